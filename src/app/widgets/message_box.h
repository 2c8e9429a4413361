// Every message box, question, text prompt and file chooser of the
// application goes through here, so that tests can answer them in advance
// and read back what the user was told.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class QPrinter;
class QWidget;

namespace kavenor {

class MessageBox
{
public:
    enum class Kind {
        Information,
        Warning,
        Error,
        Question,
        TextInput,
        OpenFile,
        SaveFile,
        Folder,
        Print
    };

    struct Record
    {
        Kind kind;
        QString title;
        QString text;
        QString initial; // the value a text prompt offered
    };

    static void information(QWidget *parent, const QString &title, const QString &text);
    static void warning(QWidget *parent, const QString &title, const QString &text);
    static void error(QWidget *parent, const QString &title, const QString &text);
    // Yes/no question; true for yes.
    static bool question(QWidget *parent, const QString &title, const QString &text);
    // Offers one thing to do: a button labelled `action` (the default) and
    // "Скасувати"; true when the user chose the action. Recorded and
    // answered in test mode as a question.
    static bool offer(
        QWidget *parent, const QString &title, const QString &text, const QString &action);
    // A question with "Так", "Ні" and "Скасувати" ("Так" the default,
    // Escape and the window's close button "Скасувати").
    enum class Answer { Yes, No, Cancel };
    static Answer question_yes_no_cancel(
        QWidget *parent, const QString &title, const QString &text);
    // Single-line text prompt; nothing when cancelled.
    static std::optional<QString> get_text(
        QWidget *parent, const QString &title, const QString &prompt, const QString &initial);
    // File and folder choosers; "" when cancelled.
    static QString get_existing_directory(QWidget *parent, const QString &title);
    static QString get_save_file_name(QWidget *parent, const QString &title,
        const QString &suggested, const QString &filter, const QString &default_suffix);
    static QString get_open_file_name(QWidget *parent, const QString &title, const QString &filter);
    // The print dialog for the printer; true when the user chose to print.
    // In test mode the answer is a bool, or a QString: a PDF file the printer
    // then prints to, so a test reads what went to paper.
    static bool print_dialog(QWidget *parent, const QString &title, QPrinter *printer);

    // Test mode: nothing is shown; every call is recorded and takes the next
    // queued answer (a bool for questions, a QString for prompts and
    // choosers; an invalid QVariant means "cancel"; see print_dialog). An
    // empty queue answers "no" / cancel; a three-way question takes true for
    // "Так", false for "Ні", and cancels on an invalid answer or an empty
    // queue.
    static void set_test_mode(bool on);
    static bool test_mode();
    static void push_answer(const QVariant &answer);
    static int pending_answers();
    static const QList<Record> &shown();
    static void clear();

private:
    static std::optional<QVariant> take_answer();
};

} // namespace kavenor
