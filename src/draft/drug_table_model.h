// The drug table as an item model over the draft's rows and combined
// infusions: the thirteen columns in their fixed order, one row per table
// row, and the combined infusions each row belongs to. Views only show it;
// every change goes through the operations below, which keep the rows'
// identities and tell the views what changed. Each change of rows or
// combined infusions is kept in a history of snapshots, so that one undo
// brings the table back as it stood before it, identities and all.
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

    explicit DrugTableModel(QObject *parent = nullptr);

    // Rows and combined infusions; the draft's texts are not kept here.
    const RegimenDraft &table() const { return table_; }
    // Replaces rows and combined infusions by the draft's (identities kept)
    // and forgets the history: another draft starts afresh.
    void set_table(const RegimenDraft &draft);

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

    // Undo and redo of the changes above (add, remove, clear, move, update,
    // group, ungroup). A new change forgets what could be redone.
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    void undo();
    void redo();
    // How many changes undo can take back at most.
    static constexpr std::size_t HISTORY_LIMIT = 200;

    // Position of the row with that identity, or -1.
    int position_of(RowId iid) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The history changed: can_undo() or can_redo() may differ.
    void history_changed();

private:
    struct Snapshot
    {
        std::vector<TableRow> rows;
        std::vector<ComboGroup> combo_groups;
    };
    Snapshot snapshot() const;
    // Keeps the table as it stands before a change.
    void remember();
    void remember(Snapshot before);
    void restore(Snapshot state);
    // Members of every combined infusion in table order again.
    void sort_group_members();

    // Membership marks (tooltips, groups) of every row may change together.
    void marks_changed();

    RegimenDraft table_;
    std::vector<Snapshot> undo_;
    std::vector<Snapshot> redo_;
};

// The headings of the drug table, in column order.
QString drug_table_heading(int column);

} // namespace kavenor
