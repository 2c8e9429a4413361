#include "draft/drug_table_model.h"

#include "draft/combo_membership.h"

#include <algorithm>

namespace kavenor {

QString drug_table_heading(int column)
{
    static const char16_t *const headings[ColumnCount] = {
        u"Назва (укр)",
        u"Ключ",
        u"Одиниці",
        u"Default",
        u"ШВ",
        u"Дні",
        u"Кратність",
        u"Розчинник",
        u"Коментар",
        u"Supp.",
        u"Окр.",
        u"C вих.",
        u"C кінц.",
    };
    if (column < 0 || column >= ColumnCount)
        return {};
    return QString::fromUtf16(headings[column]);
}

DrugTableModel::DrugTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void DrugTableModel::set_table(const RegimenDraft &draft)
{
    beginResetModel();
    table_.rows = draft.rows;
    table_.combo_groups = draft.combo_groups;
    endResetModel();
}

const TableRow &DrugTableModel::add_drug(const DrugRow &drug)
{
    const int position = int(table_.rows.size());
    beginInsertRows(QModelIndex(), position, position);
    table_.add_drug(drug);
    endInsertRows();
    return table_.rows.back();
}

void DrugTableModel::remove_rows(const std::vector<RowId> &rows)
{
    bool removed = false;
    for (RowId iid : rows) {
        const int position = position_of(iid);
        if (position < 0)
            continue;
        beginRemoveRows(QModelIndex(), position, position);
        table_.remove_row(iid);
        endRemoveRows();
        removed = true;
    }
    // The other members of a group are described without the removed row.
    if (removed && !table_.combo_groups.empty())
        marks_changed();
}

void DrugTableModel::clear_table()
{
    beginResetModel();
    table_.clear_table();
    endResetModel();
}

void DrugTableModel::add_group(ComboGroup group)
{
    table_.combo_groups.push_back(std::move(group));
    marks_changed();
}

int DrugTableModel::ungroup(const std::vector<RowId> &rows)
{
    const int removed = ungroup_rows(table_, rows);
    if (removed > 0)
        marks_changed();
    return removed;
}

int DrugTableModel::position_of(RowId iid) const
{
    const auto it = std::find_if(table_.rows.begin(), table_.rows.end(),
        [iid](const TableRow &row) { return row.iid == iid; });
    return it == table_.rows.end() ? -1 : int(it - table_.rows.begin());
}

void DrugTableModel::marks_changed()
{
    if (table_.rows.empty())
        return;
    emit dataChanged(
        index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::ToolTipRole, GroupRole});
}

int DrugTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(table_.rows.size());
}

int DrugTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DrugTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TableRow &row = table_.rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row[index.column()];
    case Qt::ToolTipRole: {
        const std::vector<int> groups = groups_holding(table_, row.iid);
        if (groups.empty())
            return {};
        QStringList lines;
        for (int g : groups)
            lines.append(combo_group_description(table_, table_.combo_groups[size_t(g)]));
        return lines.join(u'\n');
    }
    case RowIdRole:
        return QVariant::fromValue<qint64>(row.iid);
    case GroupRole: {
        const std::vector<int> groups = groups_holding(table_, row.iid);
        return groups.empty() ? QVariant() : QVariant(groups.front());
    }
    default:
        return {};
    }
}

QVariant DrugTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return drug_table_heading(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

} // namespace kavenor
