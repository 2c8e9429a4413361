// The pane "Перевірка": the findings of the regimen check in the session's
// snapshot of the draft, and a finding's place reached by activating it
// (double-click or Enter).
#pragma once

#include "check/finding.h"
#include "session/draft_session.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace kavenor {

class CheckPane : public QWidget
{
    Q_OBJECT
public:
    explicit CheckPane(QWidget *parent = nullptr);

    // Lists the findings of the snapshot.
    void show_snapshot(const kavenor::DraftSnapshotPtr &snapshot);
    // Adds the preview's verdict on the snapshot's module: a module that
    // failed to run is an error like any other ("module-failed"). A new
    // snapshot drops it until the preview has run that one.
    void set_run_finding(const std::optional<Finding> &finding);

    const std::vector<Finding> &findings() const { return findings_; }
    // "Помилок: N, попереджень: M".
    QString summary() const;
    // Wide enough for a message in a few lines: the window gives the pane
    // what the form leaves, up to this.
    QSize sizeHint() const override;

signals:
    // The user activated a finding of a table row (or of a combined group:
    // its first row).
    void row_activated(kavenor::RowId row);
    // The user activated a finding placed in a box.
    void place_activated(kavenor::Box box, int line, int column);

private:
    void show_findings();
    void activate(QTreeWidgetItem *item);
    void show_details();

    std::vector<Finding> findings_; // the check's, then the run's
    std::size_t checked_ = 0; // how many of findings_ are the check's
    // The identities of the checked draft's rows, and of each group's first
    // row, so that a finding reaches its row even after rows moved.
    std::vector<RowId> rows_;
    std::vector<RowId> group_rows_;

    QLabel *summary_ = nullptr;
    QTreeWidget *list_ = nullptr;
    QLabel *details_ = nullptr;
};

} // namespace kavenor
