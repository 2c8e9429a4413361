/*
 * Presents a draft's rows and combined infusions to Qt views and carries out the changes to them.
 * The model holds a reference to the draft, so each operation edits the draft itself, wrapped in
 * the begin/end calls or signals that Qt expects around it. Rows are addressed by identity and
 * turned into positions by position_of at the moment of use, because positions shift. Changes that
 * can alter group membership or its description also go through marks_changed, which makes views
 * ask again for tooltips and group marks.
 */
#include "draft/drug_table_model.h"

#include "draft/combo_membership.h"

#include <algorithm>
#include <climits>

namespace kavenor {

QString drug_table_heading(int column)
{
    // Indexed by column number, so the order has to follow the column enum. The size is fixed by
    // ColumnCount: a heading too many does not compile, while one too few would leave a null
    // pointer at the end.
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
        u"Макс. доза",
        u"Інфузія, год",
    };
    if (column < 0 || column >= ColumnCount)
        return {};
    return QString::fromUtf16(headings[column]);
}

DrugTableModel::DrugTableModel(RegimenDraft &draft, QObject *parent)
    : QAbstractTableModel(parent)
    , table_(draft)
{
}

void DrugTableModel::restore(std::vector<TableRow> rows, std::vector<ComboGroup> combo_groups)
{
    // Rows and groups are replaced together under one reset, so views do not see new rows with old
    // groups. A reset also makes views discard their selection and indexes.
    beginResetModel();
    table_.rows = std::move(rows);
    table_.combo_groups = std::move(combo_groups);
    endResetModel();
}

const TableRow &DrugTableModel::add_drug(const DrugRow &drug)
{
    const int position = int(table_.rows.size());
    // Qt needs the announcement before the row exists; the new row's position is the row count
    // before the insertion.
    beginInsertRows(QModelIndex(), position, position);
    table_.add_drug(drug);
    endInsertRows();
    // The reference points into the row vector, so it holds only until the rows next change.
    return table_.rows.back();
}

void DrugTableModel::remove_rows(const std::vector<RowId> &rows)
{
    if (std::none_of(rows.begin(), rows.end(), [this](RowId iid) { return position_of(iid) >= 0; }))
        return;
    bool removed = false;
    for (RowId iid : rows) {
        // Looked up anew in each round, since every removal shifts the rows below it. An identity
        // listed twice is not found the second time and is skipped.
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
    if (table_.rows.empty() && table_.combo_groups.empty())
        return;
    beginResetModel();
    table_.clear_table();
    endResetModel();
}

void DrugTableModel::add_group(ComboGroup group)
{
    // Appending keeps the indexes of the existing groups, and with them the GroupRole values of
    // their rows.
    table_.combo_groups.push_back(std::move(group));
    marks_changed();
}

int DrugTableModel::ungroup(const std::vector<RowId> &rows)
{
    // Groups behind a removed one move to a lower index, so rows outside the given list can change
    // their mark too; hence the refresh of the whole table.
    const int removed = ungroup_rows(table_, rows);
    if (removed > 0)
        marks_changed();
    return removed;
}

bool DrugTableModel::move_rows(const std::vector<RowId> &rows, int delta)
{
    if (delta != -1 && delta != 1)
        return false;
    const int count = rowCount();
    // Chars and not bools, because std::vector<bool> does not hand out the plain references that
    // the swap below takes. Unknown identities are skipped.
    std::vector<char> moving(static_cast<size_t>(count), 0);
    for (RowId iid : rows)
        if (const int position = position_of(iid); position >= 0)
            moving[size_t(position)] = 1;

    // The new order as old positions; a moving row passes the nearest
    // non-moving neighbour, and a block at the edge stays where it is.
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    bool moved = false;
    // Swaps a moving row with its neighbour unless the neighbour is moving too or lies outside the
    // table. The flag travels with the row, so the next step sees the place as free.
    auto step = [&](int i) {
        const int j = i + delta;
        if (!moving[size_t(i)] || j < 0 || j >= count || moving[size_t(j)])
            return;
        std::swap(order[size_t(i)], order[size_t(j)]);
        std::swap(moving[size_t(i)], moving[size_t(j)]);
        moved = true;
    };
    // The walk starts at the edge the rows move towards, so that a block moves whole. With A B C D
    // and B, C going up, B passes A, then C passes A, giving B C A D. Walked from the bottom, C
    // would be blocked by B and stay behind.
    if (delta < 0)
        for (int i = 0; i < count; ++i)
            step(i);
    else
        for (int i = count - 1; i >= 0; --i)
            step(i);
    if (!moved)
        return false;

    // Has to be sent before the rows change, so that views can store their state as persistent
    // indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<TableRow> reordered;
    reordered.reserve(size_t(count));
    std::vector<int> new_position(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        reordered.push_back(std::move(table_.rows[size_t(order[size_t(i)])]));
        // The inverse of order: with order {1, 2, 0, 3}, the row from old position 0 is now at 2,
        // so new_position[0] is 2.
        new_position[size_t(order[size_t(i)])] = i;
    }
    table_.rows = std::move(reordered);
    // Selections and the current cell are held as persistent indexes; mapping them to the new
    // positions makes them follow their rows.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList updated;
    updated.reserve(persistent.size());
    for (const QModelIndex &old_index : persistent)
        updated.append(index(new_position[size_t(old_index.row())], old_index.column()));
    changePersistentIndexList(persistent, updated);
    // Needs the rows in their new order, because it sorts by position_of, and runs before
    // layoutChanged so that views read groups already in order.
    sort_group_members();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (!table_.combo_groups.empty())
        marks_changed();
    return true;
}

void DrugTableModel::sort_group_members()
{
    for (ComboGroup &group : table_.combo_groups)
        std::stable_sort(group.items.begin(), group.items.end(), [this](RowId a, RowId b) {
            // A member whose row is gone keeps its place after the others.
            const int pa = position_of(a);
            const int pb = position_of(b);
            // Two members without a row compare as equal, and the stable sort keeps them in their
            // mutual order.
            return (pa < 0 ? INT_MAX : pa) < (pb < 0 ? INT_MAX : pb);
        });
}

bool DrugTableModel::update_row(RowId iid, const DrugRow &drug)
{
    const int position = position_of(iid);
    if (position < 0)
        return false;
    // Only the drug part of the row is assigned, which leaves the identity and the group
    // references alone.
    table_.rows[size_t(position)].drug = row_drug(drug);
    emit dataChanged(index(position, 0), index(position, ColumnCount - 1));
    // The tooltips of other rows in the same group may describe this drug, so they are refreshed
    // as well.
    if (!table_.combo_groups.empty())
        marks_changed();
    return true;
}

int DrugTableModel::position_of(RowId iid) const
{
    const auto it = std::find_if(table_.rows.begin(), table_.rows.end(),
        [iid](const TableRow &row) { return row.iid == iid; });
    return it == table_.rows.end() ? -1 : int(it - table_.rows.begin());
}

void DrugTableModel::marks_changed()
{
    // With no rows, rowCount() - 1 would be -1 and the signal would carry an invalid index.
    if (table_.rows.empty())
        return;
    emit dataChanged(
        index(0, 0), index(rowCount() - 1, ColumnCount - 1), {Qt::ToolTipRole, GroupRole});
}

int DrugTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent has to give 0.
    return parent.isValid() ? 0 : int(table_.rows.size());
}

int DrugTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DrugTableModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid and out-of-range indexes and those of another model, so the row access
    // below stays within the vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TableRow &row = table_.rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return table_cell(row, index.column());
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
        // The empty QVariant keeps "in no group" apart from 0, which is the index of the first
        // group.
        return groups.empty() ? QVariant() : QVariant(groups.front());
    }
    default:
        return {};
    }
}

QVariant DrugTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class supplies the row numbers of the vertical header, counted from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return drug_table_heading(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

} // namespace kavenor
