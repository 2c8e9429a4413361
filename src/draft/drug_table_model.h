// The drug table as an item model over a draft's rows and combined
// infusions: the thirteen columns in their fixed order, one row per table
// row, and the combined infusions each row belongs to. Views only show it;
// every change goes through the operations below, which keep the rows'
// identities and tell the views what changed. The open draft's model belongs
// to its DraftDocument, which makes each change a step of its history.
#pragma once

#include "draft/regimen_draft.h"

#include <QAbstractTableModel>

#include <vector>

namespace kavenor {

class DrugTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        // The row's identity (qint64).
        RowIdRole = Qt::UserRole + 1,
        // Index (in creation order) of the first combined infusion that holds
        // the row, or an invalid value when none does; views tint by it.
        GroupRole,
    };

    // Shows and changes the rows and combined infusions of `draft`, which
    // outlives the model.
    explicit DrugTableModel(RegimenDraft &draft, QObject *parent = nullptr);

    // The draft whose rows and combined infusions the model shows.
    const RegimenDraft &table() const { return table_; }
    // Puts these rows and combined infusions in place (identities kept).
    void restore(std::vector<TableRow> rows, std::vector<ComboGroup> combo_groups);

    // Appends a row for the drug with a new key; returns it.
    const TableRow &add_drug(const DrugRow &drug);
    // Removes the rows; combined infusions keep their references.
    void remove_rows(const std::vector<RowId> &rows);
    // Removes every row and every combined infusion.
    void clear_table();
    void add_group(ComboGroup group);
    // Removes every combined infusion that holds one of the rows; returns how
    // many went.
    int ungroup(const std::vector<RowId> &rows);

    // Moves the rows one place up (delta -1) or down (+1) as a block, past
    // the nearest row that is not moving; rows already at the edge stay.
    // Combined infusions follow their rows: their members are put back into
    // table order. Returns whether anything moved.
    bool move_rows(const std::vector<RowId> &rows, int delta);
    // Writes the drug into the row in place: the row keeps its place, its
    // identity, its key and the combined infusions it belongs to. Returns
    // false when there is no such row.
    bool update_row(RowId iid, const DrugRow &drug);

    // Position of the row with that identity, or -1.
    int position_of(RowId iid) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Members of every combined infusion in table order again.
    void sort_group_members();

    // Membership marks (tooltips, groups) of every row may change together.
    void marks_changed();

    RegimenDraft &table_;
};

// The headings of the drug table, in column order.
QString drug_table_heading(int column);

} // namespace kavenor
