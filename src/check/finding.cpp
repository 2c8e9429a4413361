/*
 * Renders the results of the regimen check as text lines, as JSON and as counts. finding_line()
 * joins severity, code, place and message into one string, while finding_json() keeps the parts of
 * the place as separate members. shown_value() is for code that builds messages: it keeps a typed
 * value short and on one line.
 */
#include "check/finding.h"

#include "text/unicode_text.h"

#include <algorithm>

namespace kavenor {

QString severity_id(Severity severity)
{
    return severity == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

QString place_text(const DraftPlace &place)
{
    // A row wins over a group and a group over a box, so a place with more than one of them set is
    // told by the first.
    if (const std::optional<int> row = place.row())
        return QStringLiteral("рядок %1").arg(*row);
    if (const std::optional<int> group = place.group())
        return QStringLiteral("група %1").arg(*group);
    if (place.box)
        return QStringLiteral("%1:%2:%3").arg(box_id(*place.box)).arg(place.line).arg(place.column);
    return QString();
}

QString finding_line(const Finding &finding)
{
    QString line = severity_id(finding.severity) + u' ' + finding.code;
    const QString place = place_text(finding.place);
    if (!place.isEmpty())
        line += u' ' + place;
    return line + QStringLiteral(": ") + finding.message;
}

Json finding_json(const Finding &finding)
{
    const DraftPlace &place = finding.place;
    // For a box that is not a text part, box, line and column all stay null, and only row and
    // group can tell the place.
    const bool in_text = place.box && is_text_part(*place.box);
    const auto number
        = [](const std::optional<int> &value) { return value ? Json(*value) : Json(nullptr); };
    Json item = Json::object();
    item["severity"] = ustr(severity_id(finding.severity));
    item["code"] = ustr(finding.code);
    item["row"] = number(place.row());
    item["group"] = number(place.group());
    item["box"] = in_text ? Json(ustr(box_id(*place.box))) : Json(nullptr);
    item["line"] = in_text ? Json(place.line) : Json(nullptr);
    item["column"] = in_text ? Json(place.column) : Json(nullptr);
    item["message"] = ustr(finding.message);
    item["suggestion"]
        = finding.suggestion.isEmpty() ? Json(nullptr) : Json(ustr(finding.suggestion));
    return item;
}

Json findings_json(const std::vector<Finding> &findings)
{
    Json list = Json::array();
    for (const Finding &finding : findings)
        list.push_back(finding_json(finding));
    Json root = Json::object();
    root["findings"] = std::move(list);
    return root;
}

QString shown_value(const QString &text)
{
    constexpr qsizetype MOST = 60;
    const bool plain = text.size() <= MOST && std::none_of(text.begin(), text.end(), [](QChar c) {
        return c < u' ' || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
    });
    if (plain)
        return text;
    QString one_line = split_lines(text).join(u' ');
    if (one_line.size() > MOST) {
        // A character outside the basic plane takes two QChars. If its first half is number 60,
        // the cut moves back to 59 so that no half is left behind. The ellipsis comes on top of
        // the 60.
        one_line.truncate(one_line[MOST - 1].isHighSurrogate() ? MOST - 1 : MOST);
        one_line += u'…';
    }
    return one_line;
}

int error_count(const std::vector<Finding> &findings)
{
    return int(std::count_if(findings.begin(), findings.end(),
        [](const Finding &finding) { return finding.severity == Severity::Error; }));
}

int warning_count(const std::vector<Finding> &findings)
{
    // Whatever is not an error counts as a warning, so the two counts add up to the size of the
    // list.
    return int(findings.size()) - error_count(findings);
}

QString findings_count_text(const std::vector<Finding> &findings)
{
    return QStringLiteral("Помилок: %1, попереджень: %2")
        .arg(error_count(findings))
        .arg(warning_count(findings));
}

} // namespace kavenor
