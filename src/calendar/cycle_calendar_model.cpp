/*
 * Turns a regimen draft into a grid with one row per table row and one column per cycle day, and
 * answers a view's queries from that stored result. Each new draft goes through a model reset, in
 * which the rows, the day range and the column dimming are rebuilt together; the query methods
 * then only read them. Days covered by combined groups are collected first, so that a drug's own
 * schedule fills only what they leave. The start date stays outside the layout: dates are computed
 * on request, and changing it rebuilds no cells.
 */
#include "calendar/cycle_calendar_model.h"

#include "check/regimen_check.h"
#include "generate/dose_calc.h"
#include "text/day_notation.h"
#include "text/whole_number.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kavenor {

namespace {

// Only these three codes are kept with the rows; lay_out drops findings with other codes.
bool is_day_finding(const Finding &finding)
{
    return finding.code == u"days-token" || finding.code == u"days-beyond"
        || finding.code == u"days-none";
}

} // namespace

CycleCalendarModel::CycleCalendarModel(QObject *parent)
    : QAbstractTableModel(parent)
    , start_(QDate::currentDate())
{
}

void CycleCalendarModel::set_draft(const RegimenDraft &draft)
{
    set_draft(draft, check_regimen(draft));
}

void CycleCalendarModel::set_draft(const RegimenDraft &draft, const std::vector<Finding> &findings)
{
    // Rows and columns may both change in number, so the whole rebuild sits between the reset
    // signals and views discard their old indexes.
    beginResetModel();
    lay_out(draft, findings);
    endResetModel();
}

void CycleCalendarModel::set_start_date(const QDate &date)
{
    if (date == start_)
        return;
    start_ = date;
    // Only the headers are announced, as cells store no date and their tooltips work it out when
    // asked. Without columns there is no valid last section to name, so nothing is emitted.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// The days and lines exactly as the protocol skeleton lays them out: a
// drug's own line on each day of its notation in the cycle, except the days
// a combined group holding it covers; each group's line, with every member
// that still exists, on each day of the group's notation.
void CycleCalendarModel::lay_out(const RegimenDraft &draft, const std::vector<Finding> &findings)
{
    rows_.clear();
    dimmed_.clear();
    first_day_ = draft.add_day0 ? 0 : 1;
    const std::optional<qint64> cycle = parse_whole_number(draft.days_num);
    // An unreadable or out-of-range cycle length puts the last day just before the first, which
    // makes the column count below exactly 0. A length of 21 with day 0 gives days 0 to 21, so 22
    // columns.
    last_day_ = cycle && *cycle >= 1 && *cycle <= MAX_CYCLE_DAYS ? int(*cycle) : first_day_ - 1;
    const std::size_t columns = std::size_t(last_day_ - first_day_ + 1);

    QHash<RowId, std::size_t> index;
    rows_.reserve(draft.rows.size());
    const QStringList labels = row_labels(draft.rows);
    for (const TableRow &table_row : draft.rows) {
        // Maps each row identity to its position, because groups name their members by identity
        // and not by place in the table.
        index.insert(table_row.iid, rows_.size());
        Row row;
        row.name = labels[qsizetype(rows_.size())];
        row.iid = table_row.iid;
        row.support = table_row.drug.support_only;
        row.cells.resize(columns);
        rows_.push_back(std::move(row));
    }
    // Finding places count rows from 1, so a finding on row 3 goes to rows_[2]. This runs before
    // the early return below, so row headers show their day findings even when the grid has no
    // columns.
    for (const Finding &finding : findings) {
        const std::optional<int> row = finding.place.row();
        if (row && is_day_finding(finding) && *row >= 1 && std::size_t(*row) <= rows_.size())
            rows_[std::size_t(*row - 1)].findings.push_back(finding);
    }
    // dimmed_ stays empty here, and columnCount() is its size, so the model reports no columns.
    if (columns == 0)
        return;

    // Returns the column count itself as the mark for "no such day"; callers must compare against
    // it before indexing the cells.
    const auto column = [&](int day) {
        return day >= first_day_ && day <= last_day_ ? std::size_t(day - first_day_) : columns;
    };
    // Parsed days are kept per group, in the order of draft.combo_groups, for the loop below. The
    // covered set spans all groups, so one group holding a drug on a day is enough to suppress its
    // own line there.
    std::vector<QList<int>> group_days;
    QHash<int, QSet<RowId>> covered;
    for (const ComboGroup &group : draft.combo_groups) {
        group_days.push_back(parse_days(group.days, last_day_));
        for (const int day : group_days.back()) {
            QSet<RowId> &rows = covered[day];
            for (const RowId iid : group.items)
                rows.insert(iid);
        }
    }
    for (std::size_t g = 0; g < draft.combo_groups.size(); ++g) {
        const ComboGroup &group = draft.combo_groups[g];
        const qint64 count = daily_count(group.freq);
        QSet<RowId> seen;
        for (const RowId iid : group.items) {
            const auto found = index.constFind(iid);
            if (found == index.constEnd() || seen.contains(iid))
                continue; // a removed row, or a member named twice
            seen.insert(iid);
            Row &row = rows_[*found];
            for (const int day : group_days[g]) {
                const std::size_t c = column(day);
                if (c == columns)
                    continue;
                // Groups that share a drug on one day add up, but the cell keeps the number of the
                // first. If groups 1 and 2 give it once and twice on day 3, the count is 3 and the
                // group is 1.
                row.cells[c].count += count;
                if (row.cells[c].group == 0)
                    row.cells[c].group = int(g) + 1;
            }
        }
    }
    // Uses the same position in draft.rows and rows_, which holds because rows_ was filled in
    // draft order with nothing skipped.
    for (std::size_t r = 0; r < draft.rows.size(); ++r) {
        const TableRow &table_row = draft.rows[r];
        const qint64 count = daily_count(table_row.drug.freq);
        for (const int day : parse_days(table_row.drug.days, last_day_)) {
            const std::size_t c = column(day);
            const auto cover = covered.constFind(day);
            if (c == columns || (cover != covered.constEnd() && cover->contains(table_row.iid)))
                continue;
            rows_[r].cells[c].count += count;
        }
        // The days a long infusion goes on after each start.
        const int after = running_days_after_start(table_row);
        // Walks the drug's own days again, including those a group covers. With 2 days after the
        // start, a start on day 1 marks days 2 and 3 but not day 1 itself; marks past the last
        // cycle day are cut off.
        for (const int day : parse_days(table_row.drug.days, last_day_)) {
            for (int later = day + 1; later <= day + after && later <= last_day_; ++later) {
                if (const std::size_t c = column(later); c != columns)
                    rows_[r].cells[c].running = true;
            }
        }
    }
    // Every column starts dimmed and is cleared by the first row with a dose or a running
    // infusion, so a draft without rows leaves them all dimmed.
    dimmed_.assign(columns, true);
    for (const Row &row : rows_) {
        for (std::size_t c = 0; c < columns; ++c) {
            if (row.cells[c].count > 0 || row.cells[c].running)
                dimmed_[c] = false;
        }
    }
}

int CycleCalendarModel::day_of_column(int column) const
{
    return column >= 0 && column < columnCount() ? first_day_ + column : -1;
}

int CycleCalendarModel::column_of_day(int day) const
{
    return day >= first_day_ && day <= last_day_ ? day - first_day_ : -1;
}

const std::vector<Finding> &CycleCalendarModel::day_findings(int row) const
{
    // A static empty list gives out-of-range rows something to refer to after the call. A
    // reference to a real row's findings lasts only until the next set_draft.
    static const std::vector<Finding> none;
    return row >= 0 && std::size_t(row) < rows_.size() ? rows_[std::size_t(row)].findings : none;
}

int CycleCalendarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int CycleCalendarModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(dimmed_.size());
}

const CycleCalendarModel::Cell *CycleCalendarModel::cell(int row, int column) const
{
    // Null for a place outside the grid lets the join roles look one row above the first or below
    // the last without a check of their own.
    if (row < 0 || column < 0 || std::size_t(row) >= rows_.size()
        || std::size_t(column) >= dimmed_.size())
        return nullptr;
    return &rows_[std::size_t(row)].cells[std::size_t(column)];
}

QDate CycleCalendarModel::date_of_day(int day) const
{
    return start_.isValid() ? start_.addDays(day - 1) : QDate();
}

QVariant CycleCalendarModel::data(const QModelIndex &index, int role) const
{
    // The index check also guarantees that the cell pointer below is not null, since it is used
    // without a test.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const Cell *here = cell(index.row(), index.column());
    const Row &row = rows_[std::size_t(index.row())];
    const int group = here->group;
    switch (role) {
    case Qt::DisplayRole:
        return here->count > 1 ? QStringLiteral("%1×").arg(here->count) : QString();
    case Qt::ToolTipRole: {
        const int day = day_of_column(index.column());
        // Tested before the plain empty case, which would otherwise hide it. A day with both a
        // dose and a running infusion gets the dose text.
        if (here->count == 0 && here->running)
            return QStringLiteral("%1 — день %2: триває інфузія, почата раніше")
                .arg(row.name, QString::number(day));
        if (here->count == 0)
            return QVariant();
        QString tip = QStringLiteral("%1 — день %2").arg(row.name, QString::number(day));
        if (const QDate date = date_of_day(day); date.isValid())
            tip += date.toString(QStringLiteral(" (dd.MM.yyyy)"));
        if (here->count > 1)
            tip += QStringLiteral(", %1×").arg(here->count);
        if (group > 0)
            tip += QStringLiteral(", комбіноване введення %1").arg(group);
        return tip;
    }
    case GivenRole:
        return here->count > 0;
    case DailyCountRole:
        return here->count;
    case GroupRole:
        return group;
    case RunningRole:
        return here->running;
    case JoinsPreviousRole: {
        const Cell *above = cell(index.row() - 1, index.column());
        return group > 0 && above && above->group == group;
    }
    case JoinsNextRole: {
        const Cell *below = cell(index.row() + 1, index.column());
        return group > 0 && below && below->group == group;
    }
    case DimmedRole:
        return bool(dimmed_[std::size_t(index.column())]);
    case SupportRole:
        return row.support;
    default:
        return QVariant();
    }
}

QVariant CycleCalendarModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return QVariant();
        const int day = day_of_column(section);
        const QDate date = date_of_day(day);
        switch (role) {
        case Qt::DisplayRole:
            return date.isValid()
                ? QStringLiteral("%1\n%2").arg(day).arg(date.toString(QStringLiteral("dd.MM")))
                : QString::number(day);
        case Qt::ToolTipRole:
            return date.isValid() ? QStringLiteral("День %1 (%2)")
                                        .arg(day)
                                        .arg(date.toString(QStringLiteral("dd.MM.yyyy")))
                                  : QStringLiteral("День %1").arg(day);
        case DayRole:
            return day;
        case DateRole:
            return date;
        case DimmedRole:
            return bool(dimmed_[std::size_t(section)]);
        default:
            return QVariant();
        }
    }
    if (section < 0 || section >= rowCount())
        return QVariant();
    const Row &row = rows_[std::size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    case Qt::ToolTipRole:
    case DayFindingsRole: {
        // Both roles share the collected messages: the findings role returns the list even when
        // empty, while the tooltip falls back to the row name.
        QStringList messages;
        for (const Finding &finding : row.findings)
            messages.append(finding.message);
        if (role == DayFindingsRole)
            return messages;
        return messages.isEmpty() ? row.name : messages.join(u'\n');
    }
    case SupportRole:
        return row.support;
    case RowIdRole:
        return row.iid;
    default:
        return QVariant();
    }
}

Qt::ItemFlags CycleCalendarModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> CycleCalendarModel::roleNames() const
{
    // Starts from the base names so that the standard roles keep theirs beside the added ones.
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(GivenRole, "given");
    names.insert(DailyCountRole, "dailyCount");
    names.insert(GroupRole, "group");
    names.insert(JoinsPreviousRole, "joinsPrevious");
    names.insert(JoinsNextRole, "joinsNext");
    names.insert(RunningRole, "running");
    names.insert(DimmedRole, "dimmed");
    names.insert(SupportRole, "support");
    names.insert(DayRole, "day");
    names.insert(DateRole, "date");
    names.insert(RowIdRole, "rowId");
    names.insert(DayFindingsRole, "dayFindings");
    return names;
}

} // namespace kavenor
