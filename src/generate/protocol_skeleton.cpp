#include "generate/protocol_skeleton.h"

#include "generate/dose_calc.h"
#include "generate/module_guards.h"
#include "text/day_notation.h"
#include "text/text_helpers.h"
#include "text/unicode_text.h"
#include "text/whole_number.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <initializer_list>

namespace kavenor {

namespace {

// Every text taken from a table row or a combo group goes into an item
// through here (names, units and base units, routes, frequencies, comments,
// solvents, defaults). Items are f-strings between double quotes; a value is
// escaped so that it prints exactly as typed and can neither end its item nor
// become a placeholder. Keys, day patterns and date references are made by
// the program and go in directly.
QString item_value(QStringView value)
{
    QString text;
    append_item_text(text, value, false);
    return text;
}

// The same for the values of an administration line, where a "{num}" that
// the value holds prints as the line's number, like the line's own marker.
QString line_value(QStringView value)
{
    QString text;
    append_item_text(text, value, true);
    return text;
}

void append(QString &out, std::initializer_list<QStringView> parts)
{
    for (const QStringView part : parts)
        out.append(part);
}

// Fixed lines of the literal.
constexpr char16_t OPENING[] = u"protocol_source = [";
constexpr char16_t PATIENT_BLOCK[]
    = u"        [str(\"\\n\"),\n"
      u"         str(f\"{patient_name}\\n\"),\n"
      u"         str(f\"Вага -  {patient_weight}  кг   Зріст - {patient_height} см   "
      u"Площа тіла - {BSA} кв.м.\\n\"),";
constexpr char16_t BLOCK_CLOSING[] = u"         str(\"\\n\")],";
constexpr char16_t SUMMARY_HEADER[] = u"        [str(\"Протокол ХТ:\\n\"),";
constexpr char16_t ADMINISTRATION_HEADER[] = u"        [str(\"Введення препаратів:\\n\"),";
constexpr char16_t CLOSING[] = u"]";
constexpr char16_t NUM_MARKER[] = u"{num}";

// What the generator reads from one table row during a run.
struct DrugEntry
{
    const TableRow *row = nullptr;
    QString key;
    QList<int> days;
    QString pattern;
    QString refs;
    QString base;
    bool support_only = false;
    bool fixed = false;
    bool auto_volume = false;
    QString solvent_name;

    const QString &name() const { return (*row).drug.name; }
    const QString &units() const { return (*row).drug.units; }
    const QString &default_dose() const { return (*row).drug.default_dose; }
    const QString &route() const { return (*row).drug.route; }
    const QString &freq() const { return (*row).drug.freq; }
    const QString &comment() const { return (*row).drug.comment; }
    const QString &solvent() const { return (*row).drug.solvent; }
    bool calculated() const { return !support_only && !fixed; }
};

bool is_auto_volume(const SolventParts &parts)
{
    return to_lower_full(strip_ws(parts.volume)) == QStringView(AUTO_VOLUME_MARKER);
}

DrugEntry make_entry(const TableRow &row, int cycle_length)
{
    DrugEntry entry;
    entry.row = &row;
    entry.key = row_key(row);
    entry.days = parse_days(row.drug.days, cycle_length);
    entry.pattern = compact_pattern(entry.days);
    entry.refs = compact_date_refs(entry.days);
    entry.base = dose_unit(row);
    entry.support_only = row.drug.support_only;
    entry.fixed = row.drug.fixed_dose;
    const SolventParts solvent = split_solvent_str(row.drug.solvent);
    entry.auto_volume = is_auto_volume(solvent);
    entry.solvent_name = solvent.name;
    return entry;
}

// "- name {key} units route dN ..." of the summary block.
void append_summary_line(QString &out, const DrugEntry &drug)
{
    append(out,
        {u"         str(f\"- ", item_value(drug.name()), u" {", drug.key, u"} ",
            item_value(drug.units()), u" ", item_value(drug.route()), u" д", drug.pattern});
    if (drug.calculated()) {
        append(out, {u" ({", drug.key, u"_dose} ", item_value(drug.base)});
        if (!drug.freq().isEmpty())
            append(out, {u" ", item_value(drug.freq())});
        append(out, {u" ", drug.refs, u"), СД – {", drug.key, u"_total} ", item_value(drug.base)});
        if (max_dose_of(*drug.row))
            append(out,
                {u" (не більше ", item_value(strip_ws((*drug.row).drug.max_dose)), u" ",
                    item_value(drug.base), u")"});
    }
    out.append(u"\\n\"),\n");
}

// "default base" of a support-only drug, or "" without a default; as typed.
QString support_dose_text(const DrugEntry &drug)
{
    if (strip_ws(drug.default_dose()).isEmpty())
        return QString();
    QString text;
    append(text, {drug.default_dose(), u" ", drug.base});
    return text;
}

// The drug as it stands in an administration line: support-only drugs by
// name and standard dose (trimmed inside a combined line), fixed ones by the
// value entered in the host, calculated ones by their computed dose.
QString drug_body(const DrugEntry &drug, bool trim_support = false)
{
    QString body;
    if (drug.support_only) {
        const QString text = drug.name() + u' ' + support_dose_text(drug);
        body = line_value(trim_support ? strip_ws(text) : text);
    } else if (drug.fixed) {
        append(body, {line_value(drug.name()), u" {", drug.key, u"} ", line_value(drug.base)});
    } else {
        append(body, {line_value(drug.name()), u" {", drug.key, u"_dose} ", line_value(drug.base)});
    }
    return body;
}

// A drug key as written by the program: ASCII letters, digits and "_", not
// starting with a digit.
bool is_identifier(QStringView key)
{
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9'))
            return false;
    }
    return !key.isEmpty();
}

// " + {key_solvent_vol} мл name" for a computed volume. A group's base key
// comes from a draft as typed; one that could not name a module variable is
// printed as it stands instead of becoming a placeholder.
QString computed_solvent(const QString &key, const QString &solvent_name)
{
    QString part;
    if (is_identifier(key))
        append(part, {u" + {", key, u"_solvent_vol} мл"});
    else
        append(part,
            {u" + ", item_value(QStringLiteral("{") + key + QStringLiteral("_solvent_vol}")),
                u" мл"});
    if (!solvent_name.isEmpty())
        append(part, {u" ", line_value(solvent_name)});
    return part;
}

// A pending administration line; "{num}" becomes its number within the day.
QString administration_line(const QString &body, const QString &solvent, const QString &tail)
{
    QString line;
    append(
        line, {u"         str(f\" ", NUM_MARKER, u". ", body, solvent, u" ", tail, u"\\n\"),\n"});
    return line;
}

QString group_line(const ComboGroup &group, const QHash<RowId, const DrugEntry *> &by_identity)
{
    QStringList parts;
    for (const RowId iid : group.items) {
        const DrugEntry *drug = by_identity.value(iid);
        if (!drug)
            continue; // the row was removed after grouping
        parts.append(drug_body(*drug, true));
    }
    if (parts.isEmpty())
        return QString();
    const bool computed
        = group.auto_solvent && group.auto_solvent_base && !group.auto_solvent_base->isEmpty();
    const QString solvent = computed
        ? computed_solvent(*group.auto_solvent_base, split_solvent_str(group.solvent).name)
        : line_value(group.solvent);
    QString tail = line_value(group.route);
    if (!group.freq.isEmpty())
        append(tail, {u" ", line_value(group.freq)});
    return administration_line(parts.join(u" + "), solvent, tail);
}

QString single_line(const DrugEntry &drug)
{
    QString tail = line_value(drug.route());
    if (!drug.freq().isEmpty())
        append(tail, {u" ", line_value(drug.freq())});
    // The day it starts: the infusion goes on into the next days.
    if (is_long_infusion(*drug.row))
        append(tail,
            {u" безперервна інфузія ", line_value(strip_ws((*drug.row).drug.infusion_hours)),
                u" год"});
    if (!drug.comment().isEmpty())
        append(tail, {u" (", line_value(drug.comment()), u")"});
    const QString solvent = drug.calculated() && drug.auto_volume
        ? computed_solvent(drug.key, drug.solvent_name)
        : line_value(drug.solvent());
    return administration_line(drug_body(drug), solvent, tail);
}

void append_day_block(QString &out, int day, const std::vector<QString> &lines)
{
    const QString n = QString::number(day);
    append(out, {u"        [str(f\"День ", n, u". ({d[", n, u"]})\\n\"),\n"});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        line.replace(QStringLiteral("{num}"), QString::number(i + 1));
        out.append(line);
    }
    append(out, {BLOCK_CLOSING, u"\n"});
}

} // namespace

namespace {

Result<QString> skeleton_of(const RegimenDraft &draft);

} // namespace

Result<QString> generate_protocol_skeleton(const RegimenDraft &draft)
{
    // The check, the update and the skeleton button ask for the skeleton of
    // the same table again and again while the doctor types elsewhere: the
    // last table's (per thread) is kept. The skeleton reads the cycle, the
    // rows and the combined infusions only.
    struct Kept
    {
        QString days_num;
        bool add_day0 = false;
        std::vector<TableRow> rows;
        std::vector<ComboGroup> combo_groups;
        Result<QString> skeleton = Failure {QString()};
    };
    thread_local std::optional<Kept> kept;
    if (kept && kept->days_num == draft.days_num && kept->add_day0 == draft.add_day0
        && kept->rows == draft.rows && kept->combo_groups == draft.combo_groups)
        return kept->skeleton;
    Result<QString> skeleton = skeleton_of(draft);
    kept = Kept {draft.days_num, draft.add_day0, draft.rows, draft.combo_groups, skeleton};
    return skeleton;
}

namespace {

Result<QString> skeleton_of(const RegimenDraft &draft)
{
    const std::optional<qint64> days_num = parse_whole_number(draft.days_num);
    if (!days_num || *days_num < 1)
        return Failure {DAYS_NUM_ERROR};
    // Every day gets a block, so a cycle length typed by mistake (a year in
    // days, a pasted number) must not make us lay out millions of them.
    if (*days_num > MAX_CYCLE_DAYS)
        return Failure {CYCLE_TOO_LONG_ERROR};
    const int cycle_length = int(*days_num);
    const int first_day = draft.add_day0 ? 0 : 1;

    std::vector<DrugEntry> drugs;
    drugs.reserve(draft.rows.size());
    QHash<RowId, const DrugEntry *> by_identity;
    for (const TableRow &row : draft.rows)
        drugs.push_back(make_entry(row, cycle_length));
    for (const DrugEntry &drug : drugs)
        by_identity.insert(drug.row->iid, &drug);

    QString out;
    out.reserve(4096 + qsizetype(drugs.size()) * 256 + qsizetype(cycle_length) * 64);
    append(
        out, {OPENING, u"\n", PATIENT_BLOCK, u"\n", BLOCK_CLOSING, u"\n", SUMMARY_HEADER, u"\n"});
    for (const DrugEntry &drug : drugs) {
        if (!drug.support_only)
            append_summary_line(out, drug);
    }
    append(out, {BLOCK_CLOSING, u"\n", ADMINISTRATION_HEADER, u"\n", BLOCK_CLOSING, u"\n"});

    // Pending lines per day of the cycle, index = day - first_day.
    std::vector<std::vector<QString>> day_map(std::size_t(cycle_length - first_day + 1));
    const auto in_day_map = [&](int day) { return day >= first_day && day <= cycle_length; };

    // Rows that a group gives on a day are shown that day only inside the
    // group's line; this holds for every day of the group, shown or not.
    QHash<int, QSet<RowId>> covered;
    std::vector<QList<int>> group_days;
    group_days.reserve(draft.combo_groups.size());
    for (const ComboGroup &group : draft.combo_groups) {
        group_days.push_back(parse_days(group.days, cycle_length));
        for (const int day : group_days.back()) {
            QSet<RowId> &rows = covered[day];
            for (const RowId iid : group.items)
                rows.insert(iid);
        }
    }

    for (std::size_t g = 0; g < draft.combo_groups.size(); ++g) {
        const QString line = group_line(draft.combo_groups[g], by_identity);
        if (line.isEmpty())
            continue;
        for (const int day : group_days[g]) {
            if (in_day_map(day))
                day_map[std::size_t(day - first_day)].push_back(line);
        }
    }

    for (const DrugEntry &drug : drugs) {
        if (drug.days.isEmpty())
            continue;
        const QString line = single_line(drug);
        for (const int day : drug.days) {
            if (!in_day_map(day))
                continue;
            const auto cover = covered.constFind(day);
            if (cover != covered.constEnd() && cover->contains(drug.row->iid))
                continue;
            day_map[std::size_t(day - first_day)].push_back(line);
        }
    }

    for (int day = first_day; day <= cycle_length; ++day)
        append_day_block(out, day, day_map[std::size_t(day - first_day)]);
    out.append(CLOSING);
    return out;
}

} // namespace

} // namespace kavenor
