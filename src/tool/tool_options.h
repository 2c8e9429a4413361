// What every kavenor-tool command shares: its arguments read by
// QCommandLineParser, its input read from a file or standard input, its
// messages on standard error and its exit statuses.
#pragma once

#include "check/reference_doses.h"
#include "draft/draft_file.h"
#include "text/result.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kavenor::tool {

// The exit statuses of every command.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_INPUT = 1; // input unreadable or refused, or a write failed
inline constexpr int EXIT_USAGE = 2; // wrong arguments
inline constexpr int EXIT_FOUND = 3; // the check found an error, or the module failed
inline constexpr int EXIT_NO_PYTHON = 4; // python3 (or the stand-in of the host) not found

// How an option with a value may be given.
enum class ValueRule {
    Any, // may be left out, may be empty
    NotEmpty, // may be left out; given, it must not be empty
    Required, // must be given (empty is the command's to judge)
};

// One command's arguments and its voice on standard error.
class CommandLine
{
public:
    // command: its name ("export"); synopsis: what follows the name on the
    // usage line; help: what --help prints after the usage line.
    CommandLine(QString command, QString synopsis, QString help);

    CommandLine &flag(const QString &name);
    CommandLine &value(const QString &name, ValueRule rule = ValueRule::Any);
    // The command takes exactly one argument that is not an option, named
    // in messages by `what` ("файл чернетки"). Without this, none.
    CommandLine &one_argument(const QString &what);

    // Reads the arguments that follow the command's name: "--x V", "--x=V",
    // "-" (standard input, an argument like any other) and "--" (what
    // follows are arguments, never options). Nothing when the command goes
    // on; else the status to end with: 0 once --help or -h printed the
    // help, 2 once a usage error was said.
    [[nodiscard]] std::optional<int> parse(const QStringList &args);

    bool is_set(const QString &name) const;
    // The option's value, nothing when it was not given.
    std::optional<QString> value_of(const QString &name) const;
    // The one argument (after one_argument).
    QString argument() const;

    const QString &command() const { return command_; }
    QString usage_line() const;
    QString help_text() const;

    // Says the message and how the command is used; returns 2.
    int usage_error(const QString &message) const;
    // Says the message on one line; returns 1.
    int fail(const QString &message) const;
    // Says the message as it stands, after the command's name.
    void say(const QString &message) const;
    // Says each line of the message on a line of its own.
    void note(const QString &message) const;

private:
    struct Option
    {
        QString name;
        bool takes_value = false;
        ValueRule rule = ValueRule::Any;
    };

    const Option *find(const QString &name) const;
    QString parser_error(const QStringList &args) const;

    QString command_;
    QString synopsis_;
    QString help_;
    QString argument_what_;
    std::vector<Option> options_;
    QCommandLineParser parser_;
};

// "kavenor-tool COMMAND: " before each line the tool says for a command.
void say_line(const QString &command, const QString &line);

// A message on one line: its lines, trimmed, joined by blanks.
QString one_line(const QString &text);

// How messages name an input: the path, or "стандартний ввід" for "-".
QString input_name(const QString &path);

// The bytes of a file, or of standard input for "-", never more than
// MAX_INPUT_SIZE: "Файл завеликий (понад 64 МБ)" beyond.
Result<QByteArray> read_input(const QString &path);

// The draft in a file or on standard input; the message names the input
// and gives the reader's reason.
Result<RegimenDraft> read_draft_input(const QString &path, DraftKeys keys = DraftKeys::Refuse);

// The drug reference the tool checks doses against: the shipped one with
// the clinic's entries from the user's settings file, as the window does.
CheckingReference tool_drug_reference();

// Writes all the bytes to standard output and flushes it.
bool write_stdout(const QByteArray &bytes);
// The text in UTF-8, as QString::toUtf8 gives it, written a piece at a time:
// a module of megabytes is never held twice.
bool write_stdout(QStringView text);

// "Не вдалося записати у стандартний вивід."
QString stdout_failed_text();

} // namespace kavenor::tool
