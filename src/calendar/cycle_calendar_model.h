// The cycle calendar: a grid of the regimen's drugs over the days of its
// cycle, marked where the protocol skeleton gives each drug, as an item model
// over the draft. A view only draws it.
#pragma once

#include "check/finding.h"
#include "draft/regimen_draft.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QString>

#include <vector>

namespace kavenor {

class CycleCalendarModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role {
        // Cells
        GivenRole = Qt::UserRole + 1, // bool: the drug has a line in the day's block
        DailyCountRole, // int: administrations that day from the frequency, 0 when not given
        GroupRole, // int: the combined group (from 1) whose line gives it that day, or 0
        JoinsPreviousRole, // bool: the row above has the same group's mark that day
        JoinsNextRole, // bool: the row below has the same group's mark that day
        RunningRole, // bool: a long infusion started on an earlier day still runs
        // Cells and headers
        DimmedRole, // bool: no drug at all on the column's day
        SupportRole, // bool: the row's drug is support-only
        // Horizontal header
        DayRole, // int: the column's cycle day
        DateRole, // QDate: the column's day for the start date
        // Vertical header
        RowIdRole, // qint64: the row identity in the draft
        DayFindingsRole, // QStringList: days-token, days-beyond and days-none of the row
    };

    explicit CycleCalendarModel(QObject *parent = nullptr);

    // Lays the draft out again (a model reset); the day findings are taken
    // from the regimen check. The second form takes findings already made.
    void set_draft(const RegimenDraft &draft);
    void set_draft(const RegimenDraft &draft, const std::vector<Finding> &findings);

    // Day 1 of the cycle; day n falls n - 1 days later, day 0 the day before.
    void set_start_date(const QDate &date);
    QDate start_date() const { return start_; }

    // The cycle day of a column, and the column of a day (-1 when the grid
    // has no such day).
    int day_of_column(int column) const;
    int column_of_day(int day) const;

    // The day findings of a table row (days-token, days-beyond, days-none).
    const std::vector<Finding> &day_findings(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Cell
    {
        qint64 count = 0; // administrations that day
        int group = 0; // first group (from 1) whose line holds the drug that day
        bool running = false; // an infusion started earlier still runs
    };
    struct Row
    {
        QString name; // as row_labels() names the row
        RowId iid = 0;
        bool support = false;
        std::vector<Finding> findings;
        std::vector<Cell> cells; // one per column
    };

    void lay_out(const RegimenDraft &draft, const std::vector<Finding> &findings);
    const Cell *cell(int row, int column) const;
    QDate date_of_day(int day) const;

    std::vector<Row> rows_;
    std::vector<bool> dimmed_; // per column
    int first_day_ = 1;
    int last_day_ = 0; // no columns while the cycle length is unusable
    QDate start_;
};

} // namespace kavenor
