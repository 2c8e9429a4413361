/*
 * Turns a failed module run into a finding the user can read and, where the failure is traced to a
 * box, jump to. module_failed_finding assembles it: ukrainian_failure chooses the sentence by the
 * Python exception type, failure_details keeps the original wording for the end of the message,
 * and place_in_box turns a line number into a text range. Nothing is shared between calls except
 * one compiled pattern.
 */
#include "preview/failure_text.h"

#include "text/unicode_text.h"

#include <QRegularExpression>

namespace kavenor {

namespace {

// The first text in apostrophes or quotes of a Python message: the name in
// "name 'x' is not defined", the key in "'etopozyd1'".
QString quoted_name(const QString &message)
{
    // Takes 1 to 80 characters with no quote mark of either kind among them. A message without
    // such a run, such as a KeyError for the number 3, gives "", and the caller falls back to a
    // sentence without a name.
    static const QRegularExpression QUOTED(QStringLiteral(R"(['"]([^'"]{1,80})['"])"));
    const QRegularExpressionMatch match = QUOTED.match(message);
    return match.hasMatch() ? match.captured(1) : QString();
}

// A finding's place for a failure that came from a line of a box.
void place_in_box(DraftPlace &place, Box box, const QString &text, int line)
{
    place.box = box;
    place.line = std::max(line, 1);
    place.column = 1;
    qsizetype start = 0;
    int at = 1;
    while (at < line && start < text.size()) {
        const qsizetype length = line_break_length(text, start);
        if (length > 0) {
            start += length;
            ++at;
        } else {
            ++start;
        }
    }
    // The range stops before the line's break, so an empty line has length 0.
    qsizetype end = start;
    while (end < text.size() && line_break_length(text, end) == 0)
        ++end;
    place.offset = start;
    place.length = end - start;
}

} // namespace

QString ukrainian_failure(const ModuleFailure &failure)
{
    const QString &type = failure.type;
    const QString name = quoted_name(failure.message);
    // Picks the sentence without a name when the message quoted none, so the user never sees empty
    // «».
    const auto named = [&](const QString &with, const QString &without) {
        return name.isEmpty() ? without : with.arg(name);
    };
    if (type == u"SyntaxError")
        return QStringLiteral("Синтаксична помилка: Python не може прочитати текст модуля.");
    if (type == u"NameError")
        return named(QStringLiteral("Значення «%1» не визначено: модуль звертається до назви, якої "
                                    "немає."),
            QStringLiteral("Модуль звертається до назви, якої не визначено."));
    if (type == u"TypeError")
        return QStringLiteral("Значення не того типу: наприклад, текст там, де потрібне число.");
    if (type == u"ZeroDivisionError")
        return QStringLiteral("Ділення на нуль.");
    if (type == u"KeyError")
        return named(QStringLiteral("Немає значення «%1»: його не введено або його не передає "
                                    "Tarvodesk."),
            QStringLiteral("Немає потрібного значення серед введених."));
    if (type == u"IndexError")
        return QStringLiteral("Номер поза списком: наприклад, дата дня, якого немає в циклі.");
    if (type == u"ValueError")
        return QStringLiteral("Неприпустиме значення: його не вдалося перетворити чи обчислити.");
    if (type == u"Timeout")
        return QStringLiteral("Модуль рахував надто довго, і його зупинено.");
    if (type == u"ShapeError")
        return QStringLiteral("Модуль повернув дані не того вигляду, якого чекає Tarvodesk.");
    if (type == u"ProcessExit")
        return QStringLiteral("Модуль завершив свій процес, не давши результату.");
    if (type.isEmpty())
        return QStringLiteral("Помилка виконання модуля.");
    // Types are matched by exact name, so a Python subclass of a type above also lands here, with
    // its own name shown.
    return QStringLiteral("Помилка виконання модуля (%1).").arg(type);
}

// The colon appears only between two non-empty parts; with both empty the result is "".
QString failure_details(const ModuleFailure &failure)
{
    if (failure.type.isEmpty())
        return failure.message;
    if (failure.message.isEmpty())
        return failure.type;
    return failure.type + QStringLiteral(": ") + failure.message;
}

std::optional<Finding> module_failed_finding(const RunOutcome &outcome, const RegimenDraft &draft)
{
    if (outcome.status != RunStatus::ModuleFailed)
        return std::nullopt;
    const ModuleFailure &failure = outcome.failure;
    Finding finding;
    finding.severity = Severity::Error;
    finding.code = QStringLiteral("module-failed");
    finding.message = ukrainian_failure(failure);
    // The function goes in front and the patient after, giving for example "f(): Ділення на нуль.
    // Пацієнт: 2. (Python: ZeroDivisionError: division by zero)".
    if (!failure.function.isEmpty())
        finding.message = failure.function + QStringLiteral("(): ") + finding.message;
    if (!failure.patient.isEmpty())
        finding.message += QStringLiteral(" Пацієнт: %1.").arg(failure.patient);
    QString details = failure_details(failure);
    // Python messages can span several lines; line feeds become spaces to keep the finding on one.
    details.replace(u'\n', u' ');
    finding.message += QStringLiteral(" (Python: %1)").arg(details.trimmed());
    const DraftPlace &origin = failure.origin;
    if (!origin.box)
        return finding;
    switch (*origin.box) {
    case Box::Rows:
        // For the table, origin.line is a row number, not a line of text.
        if (origin.line > 0)
            finding.place = DraftPlace::of_row(origin.line);
        break;
    case Box::Groups:
        break;
    case Box::Title:
    case Box::Cycle:
    case Box::Cycles:
        // These boxes are always marked at their first line, whatever origin.line says.
        place_in_box(finding.place, *origin.box, draft_text(draft, *origin.box), 1);
        break;
    case Box::StdText:
    case Box::Protocol:
    case Box::Comments:
    case Box::InfoText:
    case Box::InfoItems:
        place_in_box(finding.place, *origin.box, draft_text(draft, *origin.box), origin.line);
        break;
    }
    finding.suggestion = QStringLiteral("Виправте текст у цьому місці.");
    return finding;
}

} // namespace kavenor
