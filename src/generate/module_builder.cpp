#include "generate/module_builder.h"

#include "generate/dose_calc.h"
#include "generate/host_interface.h"
#include "generate/module_guards.h"
#include "generate/whole_number.h"
#include "text/py_literal.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <system_error>

#ifndef KAVENOR_NOTICE
#error "KAVENOR_NOTICE (line 1 of every regimen module) must be defined by the build"
#endif

namespace kavenor {

namespace {

void append(QString &out, std::initializer_list<QStringView> parts)
{
    for (const QStringView part : parts)
        out.append(part);
}

// The non-empty lines of a box, each trimmed.
QStringList trimmed_lines(const QString &text)
{
    QStringList lines;
    for (const QString &line : split_lines(text)) {
        const QString trimmed = strip_ws(line);
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

void append_title_block(QString &out, const RegimenDraft &draft)
{
    const QString title = strip_ws(draft.title);
    append(out,
        {u"def regimen_title():\n"
         u"    regimen_title = (\n"
         u"        ",
            py_str_literal(title.isEmpty() ? QStringLiteral("test") : title), u",\n"});
    const QStringList dosing = trimmed_lines(draft.std_text);
    if (dosing.isEmpty()) {
        out.append(u"        ''\n");
    } else {
        out.append(u"        'стандартне дозування:\\n' + \n");
        for (qsizetype i = 0; i < dosing.size(); ++i) {
            // The line's value ends in a backslash and "n", as the
            // examination templates of the comments do.
            append(out,
                {u"            ", py_str_literal(dosing[i] + QStringLiteral("\\n")),
                    i + 1 < dosing.size() ? u" + \n" : u"\n"});
        }
    }
    out.append(u"    )\n"
               u"    return regimen_title\n");
}

// CPython refuses to read an integer literal of more than 4300 digits.
constexpr qsizetype MAX_INT_LITERAL_DIGITS = 4300;

// The default of an input field as a Python number: a text of ASCII digits,
// optionally with one "." or "," and more digits. An integer is written
// without leading zeros ("007" gives 7), a decimal as Python writes its float
// ("1,5" gives 1.5). Nothing for any other text ("75 мг", "+5", "1e3"), for a
// decimal too large to be a float, and for an integer too long for CPython
// to read.
std::optional<QString> default_literal(const QString &typed)
{
    const QString text = strip_ws(typed);
    qsizetype separator = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            continue;
        if ((c == u'.' || c == u',') && separator < 0 && i > 0 && i + 1 < text.size()) {
            separator = i;
            continue;
        }
        return std::nullopt;
    }
    if (text.isEmpty())
        return std::nullopt;
    if (separator < 0) {
        qsizetype first = 0;
        while (first + 1 < text.size() && text[first] == u'0')
            ++first;
        if (text.size() - first > MAX_INT_LITERAL_DIGITS)
            return std::nullopt;
        return text.mid(first);
    }
    std::string number = text.toStdString();
    number[std::size_t(separator)] = '.';
    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Nothing but zeros before the separator: too small, which Python
        // reads as 0.0; anything else is too large.
        if (number.find_first_not_of('0') < std::size_t(separator))
            return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return py_float_literal(value);
}

// ('key', 'Вкажіть дозування name (units; route)', default): the prompt by
// literal rendering, the default only when it is a plain number.
void append_drug_field_line(QString &out, const TableRow &row)
{
    const QString prompt = QStringLiteral("Вкажіть дозування ") + row[ColName]
        + QStringLiteral(" (") + row[ColUnits] + QStringLiteral("; ") + row[ColRoute]
        + QLatin1Char(')');
    append(out, {u"        ('", row_key(row), u"', ", py_str_literal(prompt)});
    if (const std::optional<QString> value = default_literal(row[ColDefault]))
        append(out, {u", ", *value});
    out.append(u"),\n");
}

void append_input_block(QString &out, const RegimenDraft &draft)
{
    out.append(u"def input_data():\n"
               u"    input_fields = (\n"
               u"        ('patient_name', input_source()['patient_name']),\n"
               u"        ('patient_weight', input_source()['patient_weight']),\n"
               u"        ('patient_height', input_source()['patient_height']),\n");
    bool needs_auc = false;
    for (const TableRow &row : draft.rows) {
        if (!is_non_support_row(row))
            continue;
        append_drug_field_line(out, row);
        needs_auc = needs_auc || to_lower_full(row[ColUnits]).contains(u"auc");
    }
    if (needs_auc) {
        out.append(u"        ('patient_dob', input_source()['patient_dob']),\n"
                   u"        ('patient_creat', input_source()['patient_creat']),\n"
                   u"        ('patient_gender', input_source()['patient_gender'][0], "
                   u"input_source()['patient_gender'][1]),\n");
    }
    out.append(u"        ('date', input_source()['date']),\n"
               u"    )\n"
               u"    return input_fields\n");
}

// The cycle length written into the module: the whole number typed, within
// the bounds of the longest cycle either way (0 and negative numbers as
// typed); 1 for a text that is no whole number.
qint64 cycle_length(const RegimenDraft &draft)
{
    return std::clamp<qint64>(
        parse_whole_number(draft.days_num).value_or(1), -MAX_CYCLE_DAYS, MAX_CYCLE_DAYS);
}

// The protocol text with only the allowed placeholders and the days of the
// cycle live, without white space around it, or an empty protocol when the
// text is no protocol literal. The module holds no line break but LF, and no
// later line of the literal starts a module line with "def ".
QString protocol_literal(const RegimenDraft &draft, const QSet<QString> &allowed, qint64 last_day)
{
    const QString text = strip_ws(guard_placeholders(
        sanitize_placeholders(draft.proto_text, allowed, true), allowed, last_day, false));
    if (!text.startsWith(u"protocol_source"))
        return QStringLiteral("protocol_source = [[str('\\n')]]");
    return indent_def_lines(guard_line_breaks(text, CarriageReturn::BySource));
}

// The comments as the body of a triple-quoted f-string that prints them as
// typed, apart from the live placeholders: every other brace paired, quotes
// and backslashes escaped, no line break but LF, no line starting "def ".
QString comments_body(const RegimenDraft &draft, const QSet<QString> &allowed, qint64 last_day)
{
    const QString text = guard_placeholders(
        sanitize_placeholders(draft.comments_text, allowed, true), allowed, last_day, true);
    return escape_def_lines(
        guard_line_breaks(safe_str_for_triple_quotes(text), CarriageReturn::Escape));
}

void append_create_block(QString &out, const RegimenDraft &draft, const QSet<QString> &allowed)
{
    out.append(u"def create(var_dict):\n"
               u"    patient_name = var_dict['patient_name']\n"
               u"    patient_weight = var_dict['patient_weight']\n"
               u"    patient_height = var_dict['patient_height']\n"
               u"    patient_dob = var_dict.get('patient_dob', '01-01-1970')\n"
               u"    patient_creat = var_dict.get('patient_creat', 100)\n"
               u"    patient_gender = var_dict.get('patient_gender', 'жіноча')\n"
               u"    date = var_dict['date']\n"
               u"    BSA = tarvo_calc.BSA(patient_height, patient_weight, "
               u"var_dict['bsa_capping'])\n");
    for (const TableRow &row : draft.rows) {
        if (!is_non_support_row(row))
            continue;
        const QString key = row_key(row);
        append(out, {u"    ", key, u" = var_dict['", key, u"']\n"});
    }
    const qint64 days = cycle_length(draft);
    out.append(u"    # дозові змінні\n");
    const QStringList doses = dose_lines(draft);
    if (doses.isEmpty())
        out.append(u"    pass\n");
    for (const QString &line : doses)
        append(out, {u"    ", line, u"\n"});
    append(out,
        {u"    # дати\n"
         u"    daysNum = ",
            QString::number(days),
            u"\n"
            u"    date_0 = datetime.date(date) - timedelta(days=1)\n"
            u"    d = dates_list_generator(date, daysNum)[0]\n"
            u"    d.insert(0, date_0.strftime('%d.%m.%Y'))\n"
            u"    # протокол\n"
            u"    ",
            protocol_literal(draft, allowed, days), u"\n"});
    // The day-0 tests look for the header item of a day-0 block in the first
    // day block, in both spellings.
    out.append(uR"py(    try:
        if str(f"День 0.({d[0]})\n") in protocol_source[3] or str(f"День 0. ({d[0]})\n") in protocol_source[3]:
            pass
    except Exception:
        pass
    protocol_for_diary = copy.deepcopy(protocol_source)
    dates = dates_list_generator(date, daysNum)[1]
    try:
        if str(f"День 0.({d[0]})\n") in protocol_source[3] or str(f"День 0. ({d[0]})\n") in protocol_source[3]:
            dates.insert(0, date_0.strftime('%d.%m'))
    except Exception:
        pass
    prescription_list = prescription_list_generator(protocol_source, dates)
    drug_list = drug_list_generator(prescription_list)
)py");
    append(
        out, {u"    comments_source = str(f'''", comments_body(draft, allowed, days), u"''')\n"});
    out.append(u"    protocol_for_diary.append(comments_source)\n"
               u"    return protocol_for_diary, patient_name, prescription_list, dates, "
               u"comments_source, drug_list\n");
}

// "title | address" gives the pair (title, address); a line without "|"
// gives (line, "").
QString info_item_pair(const QString &line)
{
    const qsizetype bar = line.indexOf(u'|');
    if (bar < 0)
        return py_pair_literal(line, QString());
    return py_pair_literal(strip_ws(line.left(bar)), strip_ws(line.mid(bar + 1)));
}

void append_info_block(QString &out, const RegimenDraft &draft)
{
    append(out,
        {u"def regimen_info():\n"
         u"    text_widget_text = ",
            py_str_literal(draft.info_text), u"\n    items = ["});
    const QStringList items = trimmed_lines(draft.info_items);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(u", ");
        out.append(info_item_pair(items[i]));
    }
    out.append(u"]\n"
               u"    return text_widget_text, items\n");
}

} // namespace

QString module_notice()
{
    // Line 1 must stay one comment line whatever the build sets.
    return split_lines(QString::fromUtf8(KAVENOR_NOTICE)).join(u' ');
}

QString build_module_text(const RegimenDraft &draft)
{
    const QSet<QString> allowed = allowed_set(draft);
    QString out;
    out.reserve(4096 + draft.proto_text.size() + draft.comments_text.size() + draft.std_text.size()
        + draft.info_text.size() + draft.info_items.size() + qsizetype(draft.rows.size()) * 512);
    append(out, {u"#  ", module_notice(), u"\n"});
    out.append(QLatin1String(host::MODULE_IMPORTS));
    out.append(u'\n');
    append_title_block(out, draft);
    out.append(u'\n');
    append_input_block(out, draft);
    out.append(u'\n');
    append_create_block(out, draft, allowed);
    out.append(u'\n');
    append_info_block(out, draft);
    return out;
}

std::optional<QString> input_default_literal(const QString &typed)
{
    return default_literal(typed);
}

qint64 module_cycle_length(const RegimenDraft &draft)
{
    return cycle_length(draft);
}

} // namespace kavenor
