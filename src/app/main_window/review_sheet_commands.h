// "Аркуш перевірки…" and "Друк…": the review sheet of the session's
// snapshot (the draft as it stands and the sample patient) saved as PDF or
// printed, for a second person to check and sign before the regimen goes
// live. The module is run for the sample and reference patients first
// (bounded in time) under the busy cursor.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace kavenor {

class DraftSession;
struct ReviewSheet;

class ReviewSheetCommands : public QObject
{
    Q_OBJECT
public:
    // window: where the questions are asked; folder: where the file chooser
    // starts. Both, and the session, outlive the commands.
    ReviewSheetCommands(QWidget *window, DraftSession *session, std::function<QString()> folder);

public slots:
    void save();
    void print();

private:
    ReviewSheet compose() const;

    QWidget *window_;
    DraftSession *session_;
    std::function<QString()> folder_;
};

} // namespace kavenor
