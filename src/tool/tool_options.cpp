/*
 * Turns the words after a kavenor-tool command into checked options and at most one argument, and
 * gives the commands their shared input, output and messages. A command declares what it takes
 * with flag, value and one_argument, then calls parse; the getters answer from that parse, so they
 * come after it. Options are kept twice: the Qt parser reads the arguments, while options_ serves
 * the checks and the Ukrainian error texts. Messages go to standard error and help and results to
 * standard output, so piped output stays free of messages.
 */
#include "tool/tool_options.h"

#include "settings/settings.h"
#include "settings/settings_store.h"
#include "text/file_io.h"
#include "text/unicode_text.h"

#include <QCommandLineOption>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace kavenor::tool {

namespace {

const QString HELP = QStringLiteral("help");

QString quoted(const QString &text)
{
    return QStringLiteral("«%1»").arg(text);
}

// One letter gets one dash and longer names two: "h" gives "-h", "stub" gives "--stub". Messages
// thus show one spelling even when the user typed "-stub".
QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The name an argument gives an option: "--stub=x" and "-stub" give "stub".
QString option_name(const QString &arg)
{
    // The dashes go first, then everything from the first "=": "--x=a=b" becomes "x=a=b" and then
    // "x".
    const QString name = arg.startsWith(u"--") ? arg.mid(2) : arg.mid(1);
    return name.section(u'=', 0, 0);
}

// A lone "-" means standard input, hence the size test. "--" does pass, so a caller must deal with
// it before asking.
bool is_option(const QString &arg)
{
    return arg.size() > 1 && arg.startsWith(u'-');
}

} // namespace

CommandLine::CommandLine(QString command, QString synopsis, QString help)
    : command_(std::move(command))
    , synopsis_(std::move(synopsis))
    , help_(std::move(help))
{
    // "-x.json" is one unknown option, not the options x, ., j, s, o, n.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Qt holds one option with two names, so isSet(HELP) is true for -h as well. options_ needs an
    // entry for each name, because find compares a single name.
    parser_.addOption(QCommandLineOption(QStringList {QStringLiteral("h"), HELP}));
    options_.push_back({QStringLiteral("h")});
    options_.push_back({HELP});
}

CommandLine &CommandLine::flag(const QString &name)
{
    parser_.addOption(QCommandLineOption(name));
    options_.push_back({name});
    return *this;
}

CommandLine &CommandLine::value(const QString &name, ValueRule rule)
{
    // The non-empty value name is what tells Qt that the option takes a value; flag leaves it out.
    // The rule is only stored here, parse applies it.
    parser_.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    options_.push_back({name, true, rule});
    return *this;
}

CommandLine &CommandLine::one_argument(const QString &what)
{
    argument_what_ = what;
    return *this;
}

// The pointer goes into options_, so a later flag or value call, which may move the vector's
// storage, makes it invalid.
const CommandLine::Option *CommandLine::find(const QString &name) const
{
    for (const Option &option : options_) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// What was wrong, told from the arguments as the parser walks them: Qt's own
// error text is English.
QString CommandLine::parser_error(const QStringList &args) const
{
    // The walk below must step through the arguments as Qt does, or it would blame the wrong one.
    // Qt's list of unknown names confirms a name that options_ lacks.
    const QStringList unknown = parser_.unknownOptionNames();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == u"--")
            break;
        if (!is_option(arg))
            continue;
        const QString name = option_name(arg);
        const Option *option = find(name);
        if (!option) {
            if (unknown.contains(name))
                return QStringLiteral("невідомий параметр %1").arg(quoted(arg.section(u'=', 0, 0)));
            continue;
        }
        const bool inline_value = arg.contains(u'=');
        if (!option->takes_value && inline_value)
            return QStringLiteral("параметр %1 не приймає значення").arg(quoted(dashed(name)));
        if (option->takes_value && !inline_value) {
            // The parser takes the next argument as the value, whatever it is.
            if (i + 1 == args.size())
                return QStringLiteral("параметр %1 потребує значення").arg(quoted(dashed(name)));
            // Steps over the value, so in "--out --stub" the second word is the value of "out" and
            // is not judged as an option.
            ++i;
        }
    }
    // Reached when Qt refused the arguments but the walk recognised none of the mistakes above.
    return QStringLiteral("неправильні аргументи");
}

// Qt takes the first entry of the list for the program's name, so one is put before args; without
// it the first real argument would be lost. The checks run in a fixed order and the first that
// fails decides the message.
std::optional<int> CommandLine::parse(const QStringList &args)
{
    // parse(), never process(): that one ends the program with its own
    // status and English text.
    const bool parsed
        = parser_.parse(QStringList {QStringLiteral("kavenor-tool ") + command_} + args);
    // Asked before the parse result is looked at, so --help next to a mistyped option still prints
    // the help.
    if (parser_.isSet(HELP)) {
        write_stdout(help_text().toUtf8());
        return EXIT_DONE;
    }
    if (!parsed)
        return usage_error(parser_error(args));
    // "--x=" counts as set but has an empty value, which NotEmpty refuses; an option left out
    // passes.
    for (const Option &option : options_) {
        if (option.rule == ValueRule::NotEmpty && parser_.isSet(option.name)
            && parser_.value(option.name).isEmpty())
            return usage_error(
                QStringLiteral("параметр %1 потребує значення").arg(quoted(dashed(option.name))));
    }
    const QStringList arguments = parser_.positionalArguments();
    // Also the index of the first surplus argument: with one wanted and two given, arguments[1] is
    // the one named in the message.
    const qsizetype wanted = argument_what_.isEmpty() ? 0 : 1;
    if (arguments.size() < wanted)
        return usage_error(QStringLiteral("не вказано %1").arg(argument_what_));
    if (arguments.size() > wanted)
        return usage_error(QStringLiteral("зайвий аргумент %1").arg(quoted(arguments[wanted])));
    // Only presence is tested, so "--x=" satisfies Required and the command judges the empty
    // value.
    for (const Option &option : options_) {
        if (option.rule == ValueRule::Required && !parser_.isSet(option.name))
            return usage_error(
                QStringLiteral("параметр %1 обов’язковий").arg(quoted(dashed(option.name))));
    }
    return std::nullopt;
}

bool CommandLine::is_set(const QString &name) const
{
    return parser_.isSet(name);
}

// Keeps "not given" apart from "given empty": without the option the result is nullopt, with
// "--x=" it is an empty string. Of a repeated option Qt returns the last value.
std::optional<QString> CommandLine::value_of(const QString &name) const
{
    if (!parser_.isSet(name))
        return std::nullopt;
    return parser_.value(name);
}

QString CommandLine::argument() const
{
    const QStringList arguments = parser_.positionalArguments();
    return arguments.isEmpty() ? QString() : arguments.front();
}

QString CommandLine::usage_line() const
{
    return QStringLiteral("Використання: kavenor-tool %1 %2").arg(command_, synopsis_);
}

QString CommandLine::help_text() const
{
    return usage_line() + QStringLiteral("\n\n") + help_;
}

int CommandLine::usage_error(const QString &message) const
{
    say_line(command_, message);
    const QString how
        = usage_line() + QStringLiteral("\nДокладніше: kavenor-tool %1 --help\n").arg(command_);
    // fputs prints the text as it is, so a percent sign in the synopsis is not read as a format.
    std::fputs(how.toUtf8().constData(), stderr);
    return EXIT_USAGE;
}

int CommandLine::fail(const QString &message) const
{
    say_line(command_, one_line(message));
    return EXIT_INPUT;
}

void CommandLine::say(const QString &message) const
{
    say_line(command_, message);
}

void CommandLine::note(const QString &message) const
{
    // Blank lines are dropped, but the others are said untrimmed, so indentation inside a longer
    // report survives.
    for (const QString &line : split_lines(message)) {
        if (!strip_ws(line).isEmpty())
            say_line(command_, line);
    }
}

void say_line(const QString &command, const QString &line)
{
    std::fprintf(
        stderr, "kavenor-tool %s: %s\n", command.toUtf8().constData(), line.toUtf8().constData());
}

QString one_line(const QString &text)
{
    // Empty lines add no part, so "a", "" and "  b " give "a b" with a single blank.
    QStringList parts;
    for (const QString &line : split_lines(text)) {
        const QString trimmed = strip_ws(line);
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    return parts.join(QLatin1Char(' '));
}

QString input_name(const QString &path)
{
    return path == u"-" ? QStringLiteral("стандартний ввід") : path;
}

Result<QByteArray> read_input(const QString &path)
{
    QFile file;
    const bool from_stdin = path == u"-";
    bool opened;
    if (from_stdin) {
        // QFile does not close a handle it was given already open, so stdin outlives this object.
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    const QString shown = from_stdin ? QStringLiteral("стандартного вводу") : path;
    if (!opened)
        return Failure {
            QStringLiteral("Не вдалося прочитати %1: %2").arg(shown, file.errorString())};
    Result<QByteArray, ReadFailure> read = read_bounded(&file);
    // The size refusal has its own text without the input's name; other failures name the input
    // and the device's reason.
    if (!read && read.error().too_large)
        return Failure {input_too_large_text()};
    if (!read)
        return Failure {
            QStringLiteral("Не вдалося прочитати %1: %2").arg(shown, read.error().device_error)};
    return std::move(read).value();
}

Result<RegimenDraft> read_draft_input(const QString &path, DraftKeys keys)
{
    Result<QByteArray> data = read_input(path);
    // The message of read_input passes unchanged. Only a refusal by the draft reader gets the
    // input's name in front.
    if (!data)
        return Failure {data.error()};
    Result<RegimenDraft, DraftRefusal> draft = read_draft_json(*data, keys);
    if (!draft)
        return Failure {input_name(path) + QStringLiteral(": ") + draft.error().message};
    return std::move(draft).value();
}

bool write_stdout(const QByteArray &bytes)
{
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout)
        == std::size_t(bytes.size());
    // stdout is buffered, so a full disk may show only at the flush. The flush comes first in the
    // condition so that it also runs after a short write.
    return std::fflush(stdout) == 0 && written;
}

bool write_stdout(QStringView text)
{
    constexpr qsizetype PIECE = qsizetype(16) * 1024;
    bool written = true;
    for (qsizetype at = 0; written && at < text.size();) {
        // Counted in UTF-16 units. A full piece of 16384 that ends in a high surrogate shrinks to
        // 16383 and the pair opens the next piece. Shortening happens only when text follows, so
        // length stays above zero and the loop advances.
        qsizetype length = std::min(PIECE, text.size() - at);
        // A pair of surrogates stays in one piece, encoded as a whole.
        if (at + length < text.size() && text[at + length - 1].isHighSurrogate())
            --length;
        const QByteArray bytes = text.sliced(at, length).toUtf8();
        written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout)
            == std::size_t(bytes.size());
        at += length;
    }
    return std::fflush(stdout) == 0 && written;
}

QString stdout_failed_text()
{
    return QStringLiteral("Не вдалося записати у стандартний вивід.");
}

CheckingReference tool_drug_reference()
{
    const Json settings = load_settings();
    const auto clinic = settings.find(settings_key_name(SettingsKey::DrugReference));
    // Without a clinic entry in the settings a null Json is handed on in its place.
    return checking_reference(clinic == settings.end() ? Json() : *clinic);
}

} // namespace kavenor::tool
