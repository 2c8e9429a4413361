// The pane "Календар циклу": draws the cycle calendar model (drugs over the
// cycle's days with their dates) and, beside the grid, the day findings of
// the regimen check. It only shows the model and tells what the user
// activated; whoever owns it leads there.
#pragma once

#include "draft/regimen_draft.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QTableView;

namespace kavenor {

class CycleCalendarModel;

class CalendarPane : public QWidget
{
    Q_OBJECT
public:
    // model: outlives the pane.
    explicit CalendarPane(CycleCalendarModel *model, QWidget *parent = nullptr);

    QTableView *grid() const { return grid_; }
    QListWidget *findings() const { return findings_; }

signals:
    // A cell was activated: the cycle day of its column.
    void day_activated(int day);
    // A day finding was activated: the table row it is about.
    void row_activated(kavenor::RowId row);

private:
    void model_reset();

    CycleCalendarModel *model_;
    QTableView *grid_;
    QListWidget *findings_;
    QLabel *empty_;
};

} // namespace kavenor
