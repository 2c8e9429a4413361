#include "generate/module_builder.h"

#include "generate/dose_calc.h"
#include "generate/host_interface.h"
#include "generate/module_guards.h"
#include "generate/module_line_map.h"
#include "text/protocol_document.h"
#include "text/py_literal.h"
#include "text/unicode_text.h"
#include "text/whole_number.h"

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

// Tells, when asked, where each module line came from: the builder marks
// each piece it writes with its origin, once the piece's lines are complete.
class LineTracker
{
public:
    explicit LineTracker(ModuleLineMap *map)
        : map_(map)
    {
    }

    // The lines completed in out since the last mark came from origin.
    void mark(const QString &out, DraftPlace origin = {})
    {
        if (!map_)
            return;
        for (qsizetype n = new_lines(out); n > 0; --n)
            map_->append(origin);
    }

    // They came from these lines of the box, in order; from the box as a
    // whole should the counts ever differ.
    void mark(const QString &out, Box box, const QList<int> &lines)
    {
        if (!map_)
            return;
        const qsizetype n = new_lines(out);
        for (qsizetype k = 0; k < n; ++k)
            map_->append(DraftPlace {box, n == lines.size() ? lines[k] : 0});
    }

    bool wanted() const { return map_ != nullptr; }

private:
    qsizetype new_lines(const QString &out)
    {
        const qsizetype n = QStringView(out).mid(counted_).count(u'\n');
        counted_ = out.size();
        return n;
    }

    ModuleLineMap *map_;
    qsizetype counted_ = 0;
};

// The non-empty lines of a box, each trimmed, with their line numbers.
QList<std::pair<int, QString>> numbered_trimmed_lines(const QString &text)
{
    QList<std::pair<int, QString>> lines;
    const QStringList all = split_lines(text);
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString trimmed = strip_ws(all[i]);
        if (!trimmed.isEmpty())
            lines.append({int(i + 1), trimmed});
    }
    return lines;
}

// The non-empty lines of a box, each trimmed.
QStringList trimmed_lines(const QString &text)
{
    QStringList lines;
    for (const auto &[number, line] : numbered_trimmed_lines(text))
        lines.append(line);
    return lines;
}

void append_title_block(QString &out, const RegimenDraft &draft, LineTracker &lines)
{
    const QString title = strip_ws(draft.title);
    out.append(u"def regimen_title():\n"
               u"    regimen_title = (\n");
    lines.mark(out);
    append(out,
        {u"        ", py_str_literal(title.isEmpty() ? QStringLiteral("test") : title), u",\n"});
    lines.mark(out, DraftPlace {Box::Title});
    const QList<std::pair<int, QString>> dosing = numbered_trimmed_lines(draft.std_text);
    if (dosing.isEmpty()) {
        out.append(u"        ''\n");
    } else {
        out.append(u"        'стандартне дозування:\\n' + \n");
    }
    lines.mark(out, DraftPlace {Box::StdText});
    for (qsizetype i = 0; i < dosing.size(); ++i) {
        // The line's value ends in a backslash and "n", as the examination
        // templates of the comments do.
        append(out,
            {u"            ", py_str_literal(dosing[i].second + QStringLiteral("\\n")),
                i + 1 < dosing.size() ? u" + \n" : u"\n"});
        lines.mark(out, DraftPlace {Box::StdText, dosing[i].first});
    }
    out.append(u"    )\n"
               u"    return regimen_title\n");
    lines.mark(out);
}

// CPython refuses to read an integer literal of more than 4300 digits.
constexpr qsizetype MAX_INT_LITERAL_DIGITS = 4300;

// The default of an input field as a Python number: a text of ASCII digits
// (in groups of three with blanks between them, as Ukrainian writes them,
// or without), optionally with one "." or "," and more digits. An integer is written
// without leading zeros ("007" gives 7), a decimal as Python writes its float
// ("1,5" gives 1.5). Nothing for any other text ("75 мг", "+5", "1e3"), for a
// decimal too large to be a float, and for an integer too long for CPython
// to read.
std::optional<QString> default_literal(const QString &typed)
{
    const QString text = without_digit_groups(strip_ws(typed));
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
    const QString prompt = QStringLiteral("Вкажіть дозування ") + row.drug.name
        + QStringLiteral(" (") + row.drug.units + QStringLiteral("; ") + row.drug.route
        + QLatin1Char(')');
    append(out, {u"        ('", row_key(row), u"', ", py_str_literal(prompt)});
    if (const std::optional<QString> value = default_literal(row.drug.default_dose))
        append(out, {u", ", *value});
    out.append(u"),\n");
}

void append_input_block(QString &out, const RegimenDraft &draft, LineTracker &lines)
{
    out.append(u"def input_data():\n"
               u"    input_fields = (\n"
               u"        ('patient_name', input_source()['patient_name']),\n"
               u"        ('patient_weight', input_source()['patient_weight']),\n"
               u"        ('patient_height', input_source()['patient_height']),\n");
    lines.mark(out);
    bool needs_auc = false;
    for (std::size_t i = 0; i < draft.rows.size(); ++i) {
        const TableRow &row = draft.rows[i];
        if (!is_non_support_row(row))
            continue;
        append_drug_field_line(out, row);
        lines.mark(out, DraftPlace {Box::Rows, int(i + 1)});
        needs_auc = needs_auc || to_lower_full(row.drug.units).contains(u"auc");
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
    lines.mark(out);
}

// The cycle length written into the module: the whole number typed, within
// the bounds of the longest cycle either way (0 and negative numbers as
// typed); 1 for a text that is no whole number.
qint64 cycle_length(const RegimenDraft &draft)
{
    return std::clamp<qint64>(
        parse_whole_number(draft.days_num).value_or(1), -MAX_CYCLE_DAYS, MAX_CYCLE_DAYS);
}

constexpr QStringView EMPTY_PROTOCOL = u"protocol_source = [[str('\\n')]]";

// The protocol text with only the allowed placeholders and the days of the
// cycle live, without white space around it. The module holds no line break
// but LF, and no later line of the literal starts a module line with "def ".
QString protocol_literal(const RegimenDraft &draft, const QSet<QString> &allowed, qint64 last_day)
{
    const QString text = strip_ws(guard_placeholders(
        sanitize_placeholders(draft.proto_text, allowed, true), allowed, last_day, false));
    return indent_def_lines(guard_line_breaks(text, CarriageReturn::BySource));
}

// Appends protocol_literal(). Only a box that holds nothing but data is
// written; for any other box (no protocol literal, a fault, code) the empty
// protocol stands, and false is returned. A text of plain lines (the common
// case, and the long one) is written straight into the module, in one pass:
// it changes only what stands in braces (doubled, or a day's date) and never
// a quote, so a box of data stays data. Any other box is rewritten by the
// guards, and what they wrote is read again.
bool append_protocol_literal(
    QString &out, const RegimenDraft &draft, const QSet<QString> &allowed, qint64 last_day)
{
    if (protocol_verdict(draft.proto_text)) {
        out.append(EMPTY_PROTOCOL);
        return false;
    }
    if (append_plain_protocol(out, stripped_view(draft.proto_text), allowed, last_day))
        return true;
    const qsizetype start = out.size();
    out.append(protocol_literal(draft, allowed, last_day));
    if (!is_protocol_data(QStringView(out).mid(start))) {
        out.truncate(start);
        out.append(EMPTY_PROTOCOL);
        return false;
    }
    return true;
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

// Appends comments_body(), a text of plain lines in one pass.
void append_comments_body(
    QString &out, const RegimenDraft &draft, const QSet<QString> &allowed, qint64 last_day)
{
    if (!append_plain_comments(out, draft.comments_text, allowed, last_day))
        out.append(comments_body(draft, allowed, last_day));
}

// The parts of create() that are made before the module is written.
struct CreateParts
{
    QSet<QString> allowed;
    qint64 days;
    QStringList doses;
};

// The table row (1-based) that wrote a dose line "key_dose = ...",
// "key_total = ..." or "key_solvent_vol = ..."; 0 when none did.
int dose_line_row(const RegimenDraft &draft, const QString &line)
{
    QStringView name = QStringView(line).left(line.indexOf(u" = "));
    for (const QStringView ending : {u"_dose", u"_total", u"_solvent_vol"}) {
        if (name.endsWith(ending)) {
            name.chop(ending.size());
            break;
        }
    }
    for (std::size_t i = 0; i < draft.rows.size(); ++i) {
        if (is_calculated_row(draft.rows[i]) && row_key(draft.rows[i]) == name)
            return int(i + 1);
    }
    return 0;
}

void append_create_block(
    QString &out, const RegimenDraft &draft, const CreateParts &texts, LineTracker &lines)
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
    lines.mark(out);
    for (std::size_t i = 0; i < draft.rows.size(); ++i) {
        const TableRow &row = draft.rows[i];
        if (!is_non_support_row(row))
            continue;
        const QString key = row_key(row);
        append(out, {u"    ", key, u" = var_dict['", key, u"']\n"});
        lines.mark(out, DraftPlace {Box::Rows, int(i + 1)});
    }
    out.append(u"    # дозові змінні\n");
    if (texts.doses.isEmpty())
        out.append(u"    pass\n");
    lines.mark(out);
    for (const QString &line : texts.doses) {
        append(out, {u"    ", line, u"\n"});
        if (lines.wanted()) {
            const int row = dose_line_row(draft, line);
            lines.mark(out, row > 0 ? DraftPlace::of_row(row) : DraftPlace {});
        }
    }
    append(out,
        {u"    # дати\n"
         u"    daysNum = ",
            QString::number(texts.days),
            u"\n"
            u"    date_0 = datetime.date(date) - timedelta(days=1)\n"
            u"    d = dates_list_generator(date, daysNum)[0]\n"
            u"    d.insert(0, date_0.strftime('%d.%m.%Y'))\n"
            u"    # протокол\n"
            u"    "});
    lines.mark(out);
    const bool literal = append_protocol_literal(out, draft, texts.allowed, texts.days);
    out.append(u'\n');
    if (!literal)
        lines.mark(out, DraftPlace {Box::Protocol});
    else if (lines.wanted())
        lines.mark(out, Box::Protocol, block_source_lines(draft.proto_text, true, true));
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
    lines.mark(out);
    out.append(u"    comments_source = str(f'''");
    append_comments_body(out, draft, texts.allowed, texts.days);
    out.append(u"''')\n");
    if (lines.wanted())
        lines.mark(out, Box::Comments, block_source_lines(draft.comments_text, false, false));
    out.append(u"    protocol_for_diary.append(comments_source)\n"
               u"    return protocol_for_diary, patient_name, prescription_list, dates, "
               u"comments_source, drug_list\n");
    lines.mark(out);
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

void append_info_block(QString &out, const RegimenDraft &draft, LineTracker &lines)
{
    out.append(u"def regimen_info():\n");
    lines.mark(out);
    append(out, {u"    text_widget_text = ", py_str_literal(draft.info_text), u"\n"});
    lines.mark(out, DraftPlace {Box::InfoText});
    out.append(u"    items = [");
    const QStringList items = trimmed_lines(draft.info_items);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.append(u", ");
        out.append(info_item_pair(items[i]));
    }
    out.append(u"]\n");
    lines.mark(out, DraftPlace {Box::InfoItems});
    out.append(u"    return text_widget_text, items\n");
    lines.mark(out);
}

} // namespace

QString module_notice()
{
    // Line 1 must stay one comment line whatever the build sets.
    return split_lines(QString::fromUtf8(KAVENOR_NOTICE)).join(u' ');
}

namespace {

QString build(const RegimenDraft &draft, ModuleLineMap *map)
{
    LineTracker lines(map);
    CreateParts texts;
    texts.allowed = allowed_set(draft);
    texts.days = cycle_length(draft);
    texts.doses = dose_lines(draft);
    // One buffer for the whole module, large enough as a rule: growing a text
    // of a megabyte or more copies all of it.
    qsizetype size = 8192 + draft.proto_text.size() + draft.proto_text.size() / 8
        + draft.comments_text.size() + draft.comments_text.size() / 8
        + 2
            * (draft.title.size() + draft.std_text.size() + draft.info_text.size()
                + draft.info_items.size());
    for (const QString &line : texts.doses)
        size += line.size() + 5;
    for (const TableRow &row : draft.rows)
        size += 160 + 2 * (row.drug.name.size() + row.drug.units.size() + row.drug.route.size())
            + 3 * row_key(row).size() + row.drug.default_dose.size();
    QString out;
    out.reserve(size);
    append(out, {u"#  ", module_notice(), u"\n"});
    out.append(QLatin1String(host::MODULE_IMPORTS));
    out.append(u'\n');
    lines.mark(out);
    append_title_block(out, draft, lines);
    out.append(u'\n');
    append_input_block(out, draft, lines);
    out.append(u'\n');
    append_create_block(out, draft, texts, lines);
    out.append(u'\n');
    append_info_block(out, draft, lines);
    return out;
}

} // namespace

QString build_module_text(const RegimenDraft &draft)
{
    return build(draft, nullptr);
}

BuiltModule build_module(const RegimenDraft &draft)
{
    BuiltModule module;
    module.text = build(draft, &module.lines);
    return module;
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
