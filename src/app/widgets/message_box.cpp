/*
 * Shows Qt's message boxes, prompts and choosers, or in test mode stands in for them. Each call
 * that would show something first goes to record(): when that returns true, the call is logged and
 * nothing appears on screen, otherwise the real dialog runs. Calls that need a reply then take one
 * from the front of a queue that the test filled beforehand. The switch, the queue and the log are
 * one state shared by the whole process, so a test clears them before the next one relies on them.
 */
#include "app/widgets/message_box.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace kavenor {

namespace {

struct TestState
{
    bool on = false;
    QList<QVariant> answers;
    QList<MessageBox::Record> shown;
};

TestState &state()
{
    // Built on first use and shared by all the static methods, so what one test leaves in it is
    // still there for the next.
    static TestState s;
    return s;
}

bool record(MessageBox::Kind kind, const QString &title, const QString &text,
    const QString &initial = QString())
{
    // False means test mode is off: nothing is logged and the caller must show the real dialog.
    if (!state().on)
        return false;
    state().shown.append({kind, title, text, initial});
    return true;
}

} // namespace

void MessageBox::set_test_mode(bool on)
{
    // Only the switch changes; queued answers and records stay until clear().
    state().on = on;
}
bool MessageBox::test_mode()
{
    return state().on;
}
void MessageBox::push_answer(const QVariant &answer)
{
    state().answers.append(answer);
}
int MessageBox::pending_answers()
{
    return int(state().answers.size());
}
const QList<MessageBox::Record> &MessageBox::shown()
{
    return state().shown;
}

void MessageBox::clear()
{
    state().answers.clear();
    state().shown.clear();
}

std::optional<QVariant> MessageBox::take_answer()
{
    // An empty queue gives nullopt, which differs from a queued invalid QVariant: the latter is an
    // answer and is used up. Answers leave in the order they were pushed.
    if (state().answers.isEmpty())
        return std::nullopt;
    return state().answers.takeFirst();
}

void MessageBox::information(QWidget *parent, const QString &title, const QString &text)
{
    // Messages that ask nothing take no answer from the queue, so a test must not push one for
    // them.
    if (!record(Kind::Information, title, text))
        QMessageBox::information(parent, title, text);
}

void MessageBox::warning(QWidget *parent, const QString &title, const QString &text)
{
    if (!record(Kind::Warning, title, text))
        QMessageBox::warning(parent, title, text);
}

void MessageBox::error(QWidget *parent, const QString &title, const QString &text)
{
    if (!record(Kind::Error, title, text))
        QMessageBox::critical(parent, title, text);
}

bool MessageBox::question(QWidget *parent, const QString &title, const QString &text)
{
    if (record(Kind::Question, title, text)) {
        const auto answer = take_answer();
        // No answer and an invalid one both come out as false, as No does.
        return answer && answer->toBool();
    }
    // No is the default button, so a stray Enter does not agree to anything.
    return QMessageBox::question(
               parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool MessageBox::offer(
    QWidget *parent, const QString &title, const QString &text, const QString &action)
{
    if (record(Kind::Question, title, text)) {
        const auto answer = take_answer();
        return answer && answer->toBool();
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Cancel, parent);
    QPushButton *chosen = box.addButton(action, QMessageBox::AcceptRole);
    box.setDefaultButton(chosen);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // The button is compared rather than the result of exec(), because that result is not a
    // standard button value for a button added with its own text.
    return box.clickedButton() == chosen;
}

MessageBox::Answer MessageBox::question_yes_no_cancel(
    QWidget *parent, const QString &title, const QString &text)
{
    if (record(Kind::Question, title, text)) {
        const auto answer = take_answer();
        // Validity is checked before toBool(), which turns an invalid QVariant into false and
        // would make a cancel look like No.
        if (!answer || !answer->isValid())
            return Answer::Cancel;
        return answer->toBool() ? Answer::Yes : Answer::No;
    }
    QMessageBox box(QMessageBox::Question, title, text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

std::optional<QString> MessageBox::get_text(
    QWidget *parent, const QString &title, const QString &prompt, const QString &initial)
{
    if (record(Kind::TextInput, title, prompt, initial)) {
        const auto answer = take_answer();
        if (!answer || !answer->isValid())
            return std::nullopt;
        return answer->toString();
    }
    bool ok = false;
    const QString text
        = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    // The flag tells a cancelled prompt from one accepted with empty text, which is returned as an
    // empty string.
    if (!ok)
        return std::nullopt;
    return text;
}

QString MessageBox::get_existing_directory(QWidget *parent, const QString &title)
{
    if (record(Kind::Folder, title, QString())) {
        const auto answer = take_answer();
        return answer && answer->isValid() ? answer->toString() : QString();
    }
    return QFileDialog::getExistingDirectory(parent, title);
}

QString MessageBox::get_save_file_name(QWidget *parent, const QString &title,
    const QString &suggested, const QString &filter, const QString &default_suffix)
{
    // The suggested name is logged as the record's text; the filter and suffix are not logged, and
    // a queued name comes back without the suffix added.
    if (record(Kind::SaveFile, title, suggested)) {
        const auto answer = take_answer();
        return answer && answer->isValid() ? answer->toString() : QString();
    }
    QFileDialog dialog(parent, title, suggested, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt appends this suffix to a typed name that has none.
    if (!default_suffix.isEmpty())
        dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString MessageBox::get_open_file_name(QWidget *parent, const QString &title, const QString &filter)
{
    // A chooser for opening has no suggested name, so its filter is logged as the text.
    if (record(Kind::OpenFile, title, filter)) {
        const auto answer = take_answer();
        return answer && answer->isValid() ? answer->toString() : QString();
    }
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

bool MessageBox::print_dialog(QWidget *parent, const QString &title, QPrinter *printer)
{
    if (record(Kind::Print, title, QString())) {
        const auto answer = take_answer();
        if (!answer || !answer->isValid())
            return false;
        // The type is tested before toBool(), since a file path would also convert to true and the
        // printer would never be pointed at the PDF.
        if (answer->typeId() == QMetaType::QString) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(answer->toString());
            return true;
        }
        return answer->toBool();
    }
    QPrintDialog dialog(printer, parent);
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kavenor
