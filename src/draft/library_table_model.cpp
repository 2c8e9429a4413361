/*
 * Lets the library editor work on its own copy of the drugs, which drugs() hands back when the
 * edits are to be used. Rows are addressed by position, and drug() is the shared range check
 * behind reading, replacing and removing. Cell texts are built from the typed drug on request and
 * not stored, so a change to a drug needs only the matching signal.
 */
#include "draft/library_table_model.h"

#include "draft/drug_library.h"

#include <algorithm>

namespace kavenor {

namespace {

// Indexed by section, so the order has to follow LibraryColumn.
constexpr const char16_t *HEADINGS[LibraryColumnCount] = {
    u"Псевдонім",
    u"Назва (tarvo)",
    u"Одиниці",
    u"Default",
    u"ШВ",
    u"Дні",
    u"Кратність",
    u"Розчинник",
    u"Коментар",
    u"Flags",
    u"Округл.",
    u"C вих.",
    u"C кінц.",
    u"Макс. доза",
    u"Інфузія, год",
};

} // namespace

LibraryTableModel::LibraryTableModel(std::vector<DrugRow> drugs, QObject *parent)
    : QAbstractTableModel(parent)
    , drugs_(std::move(drugs))
{
}

const DrugRow *LibraryTableModel::drug(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return &drugs_[size_t(row)];
}

void LibraryTableModel::append(const DrugRow &drug)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    drugs_.push_back(drug);
    endInsertRows();
}

bool LibraryTableModel::replace(int row, const DrugRow &drug)
{
    // The parameter hides the method of the same name, hence this->.
    if (!this->drug(row))
        return false;
    drugs_[size_t(row)] = drug;
    emit dataChanged(index(row, 0), index(row, LibraryColumnCount - 1));
    return true;
}

void LibraryTableModel::remove(QList<int> rows)
{
    // Removal runs from the bottom up, so the rows still to go keep their numbers: for 1 and 3,
    // row 3 goes first. Erasing 1 first would make 3 mean the former row 4.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // unique drops only adjacent repeats, so it relies on the sort above.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : std::as_const(rows)) {
        if (!drug(row))
            continue;
        beginRemoveRows({}, row, row);
        drugs_.erase(drugs_.begin() + row);
        endRemoveRows();
    }
}

int LibraryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(drugs_.size());
}

int LibraryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : LibraryColumnCount;
}

QVariant LibraryTableModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, for which drug() returns null.
    const DrugRow *row = drug(index.row());
    if (!row || index.column() < 0 || index.column() >= LibraryColumnCount
        || role != Qt::DisplayRole)
        return {};
    return library_cells(*row)[size_t(index.column())];
}

QVariant LibraryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= LibraryColumnCount)
        return {};
    return QString::fromUtf16(HEADINGS[section]);
}

} // namespace kavenor
