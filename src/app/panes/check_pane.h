// The pane "Перевірка": the findings of the regimen check on the draft as it
// stands, refreshed by itself a moment after each change, and a finding's
// place reached by activating it (double-click or Enter).
#pragma once

#include "check/finding.h"
#include "draft/regimen_draft.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kavenor {

class CheckPane : public QWidget
{
    Q_OBJECT
public:
    // A moment after the last change: long enough not to check at every
    // key press, short enough to feel live.
    static constexpr int DEFAULT_REFRESH_DELAY_MS = 300;

    explicit CheckPane(QWidget *parent = nullptr);

    // Where the draft to check comes from; called when a refresh is due.
    void set_draft_source(std::function<RegimenDraft()> source);
    void set_refresh_delay(int ms);

    // Checks the draft a moment from now; later calls put it off again.
    void schedule_refresh();
    // Checks the draft at once.
    void refresh();

    const std::vector<Finding> &findings() const { return findings_; }
    // "Помилок: N, попереджень: M".
    QString summary() const;

signals:
    // A check is done: the draft it ran on and what it found.
    void checked(const kavenor::RegimenDraft &draft, const std::vector<kavenor::Finding> &findings);
    // The user activated a finding of a table row (or of a combined group:
    // its first row).
    void row_activated(kavenor::RowId row);
    // The user activated a finding placed in a box.
    void place_activated(kavenor::Box box, int line, int column);

private:
    void show_findings();
    void activate(QTreeWidgetItem *item);
    void show_details();

    std::function<RegimenDraft()> source_;
    QTimer timer_;
    std::vector<Finding> findings_;
    // The identities of the checked draft's rows, and of each group's first
    // row, so that a finding reaches its row even after rows moved.
    std::vector<RowId> rows_;
    std::vector<RowId> group_rows_;

    QLabel *summary_ = nullptr;
    QTreeWidget *list_ = nullptr;
    QLabel *details_ = nullptr;
};

// "Помилок: N, попереджень: M" for the findings.
QString check_summary(const std::vector<Finding> &findings);

} // namespace kavenor
