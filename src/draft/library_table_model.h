// The drug library as the library editor shows it: an item model over a
// working copy of the library's drugs, one row per drug and the fifteen
// columns of LibraryColumn (flags as "S" and "F"). The drugs stay typed; the
// cells are only what the view shows.
#pragma once

#include "draft/drug_row.h"

#include <QAbstractTableModel>

#include <vector>

namespace kavenor {

class LibraryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit LibraryTableModel(std::vector<DrugRow> drugs = {}, QObject *parent = nullptr);

    const std::vector<DrugRow> &drugs() const { return drugs_; }
    // The drug of a row; null outside the table.
    const DrugRow *drug(int row) const;

    void append(const DrugRow &drug);
    // Writes the drug into the row; false when there is no such row.
    bool replace(int row, const DrugRow &drug);
    // Removes these rows (any order, repeats ignored).
    void remove(QList<int> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<DrugRow> drugs_;
};

} // namespace kavenor
