/*
 * Supplies the Ukrainian messages shown around a module run and writes one JSON result of a run as
 * plain text. unavailable() and isolation_note() pick a message from a RunOutcome, and an empty
 * text from them means there is nothing to tell. printed() reads the result key by key in the
 * order of the page and hands the values to text_of() and joined(), which turn odd-shaped values
 * into text instead of rejecting them. Nothing is kept between calls.
 */
#include "preview/preview_texts.h"

namespace kavenor::preview_text {

namespace {

// A JSON string comes out without its quotes and null as an empty text; other values come out as
// their JSON, so the number 3 gives "3" and a nested list keeps its brackets.
QString text_of(const Json &value)
{
    if (value.is_string())
        return qstr(value.get<std::string>());
    if (value.is_null())
        return QString();
    return qstr(value.dump());
}

// The items of a list, each as text, joined by separator.
QString joined(const Json &value, const QString &separator)
{
    // A value that is not a list leaves parts empty and so gives "", without an error.
    QStringList parts;
    if (value.is_array()) {
        for (const Json &item : value)
            parts.append(text_of(item));
    }
    return parts.join(separator);
}

} // namespace

QString no_python()
{
    return QStringLiteral("Попередній перегляд недоступний: не знайдено python3");
}

QString no_host()
{
    return QStringLiteral("Попередній перегляд недоступний: не знайдено виконавця модулів "
                          "(kavenor_runner.py і tarvo_tools у share/kavenor/host)");
}

QString self_check_skipped_no_python()
{
    return QStringLiteral("Самоперевірку пропущено: не знайдено python3");
}

QString self_check_skipped_no_host()
{
    return QStringLiteral("Самоперевірку пропущено: не знайдено виконавця модулів "
                          "(kavenor_runner.py і tarvo_tools у share/kavenor/host)");
}

QString self_check_failed(const QString &failure)
{
    return QStringLiteral("Самоперевірка модуля не пройдена:\n") + failure;
}

QString self_check_passed()
{
    return QStringLiteral("Самоперевірку пройдено");
}

QString approximate()
{
    return QStringLiteral("Дози пораховано стандартними формулами; Tarvodesk може рахувати "
                          "інакше");
}

QString unavailable(const RunOutcome &outcome)
{
    switch (outcome.status) {
    case RunStatus::NoPython:
        return no_python();
    case RunStatus::NoHost:
        return no_host();
    case RunStatus::ModuleFailed:
        return outcome.failure.describe();
    case RunStatus::Done:
        break;
    }
    return QString();
}

QString isolation_note(const RunOutcome &outcome)
{
    // The sandboxed flag counts only once a module was started; without python3 or the host
    // nothing ran, so there is no missing isolation to report.
    const bool ran = outcome.status == RunStatus::Done || outcome.status == RunStatus::ModuleFailed;
    return ran && !outcome.sandboxed
        ? QStringLiteral("Модуль виконано без ізоляції: bubblewrap недоступний")
        : QString();
}

QString host_lines(const QString &text)
{
    // replace() changes the string it is called on, so it works on a copy of the caller's text.
    QString lines = text;
    return lines.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

QString printed(const Json &result)
{
    // The result must be a JSON object: value() gives the default for a missing key but throws
    // when called on another JSON type.
    QString out;
    out += text_of(result.value("title", Json())) + QLatin1Char('\n');
    if (const QString dosing = host_lines(text_of(result.value("std_dosing", Json())));
        !dosing.isEmpty()) {
        out += dosing;
        if (!out.endsWith(QLatin1Char('\n')))
            out += QLatin1Char('\n');
    }
    out += QStringLiteral("(") + approximate() + QStringLiteral(")\n\nВведені значення:\n");
    for (const Json &input : result.value("inputs", Json::array()))
        out += QStringLiteral("  ") + joined(input, QStringLiteral(": ")) + QLatin1Char('\n');
    out += QLatin1Char('\n');
    // The protocol's blocks and then the comments (the last item, a text),
    // as printed one after the other.
    for (const Json &block : result.value("protocol", Json::array()))
        out += block.is_array() ? joined(block, QString()) : host_lines(text_of(block));
    // The protocol may or may not end its last line; the break is added only when missing, so the
    // next heading stands one blank line below either way.
    if (!out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    out += QStringLiteral("\nЛист призначень:\n");
    for (const Json &line : result.value("prescriptions", Json::array()))
        out += QStringLiteral("  ") + joined(line, QStringLiteral("  ")) + QLatin1Char('\n');
    out += QStringLiteral("\nПрепарати:\n");
    for (const Json &drug : result.value("drugs", Json::array())) {
        // A pair such as ["X", 2] is printed as "X × 2", other shapes as their plain text. Both
        // markers are filled in one arg() call, so a "%2" inside a drug's name is left alone.
        if (drug.is_array() && drug.size() == 2)
            out += QStringLiteral("  %1 × %2\n").arg(text_of(drug[0]), text_of(drug[1]));
        else
            out += QStringLiteral("  ") + text_of(drug) + QLatin1Char('\n');
    }
    const Json info = result.value("info", Json::object());
    const QString info_text = text_of(info.value("text", Json()));
    const Json links = info.value("links", Json::array());
    // The heading is printed only when a text or at least one link will follow it.
    if (!info_text.isEmpty() || !links.empty()) {
        out += QStringLiteral("\nДовідка:\n");
        if (!info_text.isEmpty())
            out += info_text + QLatin1Char('\n');
        for (const Json &link : links) {
            // A link of two items is a caption and an address; anything else is printed whole as
            // the caption, without the dash.
            const bool pair = link.is_array() && link.size() == 2;
            const QString address = pair ? text_of(link[1]) : QString();
            out += QStringLiteral("  ") + (pair ? text_of(link[0]) : text_of(link))
                + (address.isEmpty() ? QString() : QStringLiteral(" — ") + address)
                + QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace kavenor::preview_text
