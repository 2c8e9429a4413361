// The drug table as an item model over the draft's rows and combined
// infusions: the thirteen columns in their fixed order, one row per table
// row, and the combined infusions each row belongs to. Views only show it;
// every change goes through the operations below, which keep the rows'
// identities and tell the views what changed.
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
    // Replaces rows and combined infusions by the draft's (identities kept).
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

    // Position of the row with that identity, or -1.
    int position_of(RowId iid) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Membership marks (tooltips, groups) of every row may change together.
    void marks_changed();

    RegimenDraft table_;
};

// The headings of the drug table, in column order.
QString drug_table_heading(int column);

} // namespace kavenor
