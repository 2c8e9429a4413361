/*
 * Turns the JSON text of a regimen draft into a RegimenDraft and back, and decides which drug keys
 * a draft may carry. Reading parses the text, tests the version, then fills a local draft part by
 * part. The order matters, because combined infusions turn row positions into row identities and
 * so need the rows in place. A helper that meets a member of the wrong kind throws a DraftError,
 * which the public reader turns into a returned refusal. Writing goes the other way and maps
 * identities back to positions.
 */
#include "draft/draft_file.h"

#include "text/json.h"
#include "text/json_reader.h"

#include <QHash>

#include <cstdint>

namespace kavenor {

namespace {

// Parallel to TEXT_FIELDS by index: entry i names the JSON member for field i. Reading and writing
// both loop up to the size of this array and index the other with it, so a new text must be added
// to both at the same position.
const char *const TEXT_MEMBERS[]
    = {"std_text", "proto_text", "comments_text", "info_text", "info_items"};

QString RegimenDraft::*const TEXT_FIELDS[] = {
    &RegimenDraft::std_text,
    &RegimenDraft::proto_text,
    &RegimenDraft::comments_text,
    &RegimenDraft::info_text,
    &RegimenDraft::info_items,
};

// Thrown inside the reader only, caught in read_draft_json.
struct DraftError
{
    DraftRefusal refusal;
};

[[noreturn]] void refuse(const QString &message)
{
    throw DraftError {{message, false}};
}

QString quoted(const QString &text)
{
    return QStringLiteral("«%1»").arg(text);
}

// A value of the file as a message quotes it: never more than a line's worth.
QString quoted_value(const QString &text)
{
    return quoted(excerpt(text));
}

// Returns a pointer into object, valid only while that object lives unchanged, or null for an
// absent member. A member holding JSON null is present, so it gives a non-null pointer and callers
// have to tell the two cases apart.
const Json *member(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// where is the path prefix with its dot, as at() makes it, or empty for the root: "rows[2]." and
// "units" are reported as «rows[2].units». An absent member reads as an empty string, while null,
// or a number such as 14 without quotes, is refused.
QString text_member(const Json &object, const char *name, const QString &where)
{
    const Json *value = member(object, name);
    if (!value)
        return QString();
    if (!value->is_string())
        refuse(quoted(where + QLatin1String(name)) + QStringLiteral(" має бути текстом."));
    return qstr(value->get_ref<const std::string &>());
}

bool flag_member(const Json &object, const char *name, const QString &where)
{
    const Json *value = member(object, name);
    if (!value)
        return false;
    if (!value->is_boolean())
        refuse(quoted(where + QLatin1String(name)) + QStringLiteral(" має бути true або false."));
    return value->get<bool>();
}

const Json &array_member(const Json &object, const char *name, const QString &where)
{
    // Static, because the function returns a reference and an absent member leaves nothing in the
    // document to refer to.
    static const Json empty = Json::array();
    const Json *value = member(object, name);
    if (!value)
        return empty;
    if (!value->is_array())
        refuse(quoted(where + QLatin1String(name)) + QStringLiteral(" має бути масивом."));
    return *value;
}

// Index 2 of "rows" gives "rows[2].", with the dot ready for a member name. Messages about the
// element itself drop the dot with chopped(1).
QString at(const char *array, std::size_t index)
{
    return QStringLiteral("%1[%2].").arg(QLatin1String(array)).arg(index);
}

void read_version(const Json &root)
{
    const Json *version = member(root, "kavenor_draft");
    if (!version)
        refuse(QStringLiteral("Немає поля «kavenor_draft»: це не чернетка Kavenor."));
    if (version->is_number_integer() && version->get<std::int64_t>() == DRAFT_FILE_VERSION)
        return;
    const QString shown
        = excerpt(qstr(version->dump(-1, ' ', false, Json::error_handler_t::replace)));
    // A later Kavenor that changes the file counts its version up; the file
    // is then sound, only not ours to read.
    const bool newer = version->is_number_unsigned()
        ? version->get<std::uint64_t>() > std::uint64_t(DRAFT_FILE_VERSION)
        : version->is_number_integer() && version->get<std::int64_t>() > DRAFT_FILE_VERSION;
    // With version 1 in force, 2 is newer and sets newer_version, whereas 0, -1, 2.5 and "2" fall
    // through to the unknown-version refusal. Unsigned values are compared as unsigned, so one
    // beyond the signed 64-bit range still counts as newer instead of wrapping to a negative.
    if (newer)
        throw DraftError {{QStringLiteral("Чернетку створено новішою версією Kavenor, ця версія не "
                                          "може її відкрити.\nВерсія чернетки: %1; ця версія "
                                          "Kavenor читає версію %2.")
                               .arg(shown)
                               .arg(DRAFT_FILE_VERSION),
            true}};
    refuse(QStringLiteral("Невідома версія чернетки: «kavenor_draft» дорівнює %1, а має бути %2.")
               .arg(shown)
               .arg(DRAFT_FILE_VERSION));
}

// Reads each row as one text per entry of COLUMN_IDS, in that order, so values[column] lines up
// with the column numbers. A column missing from the file stays empty, which is how rows without a
// key reach fill_missing_keys.
void read_rows(const Json &root, RegimenDraft &draft)
{
    const Json &rows = array_member(root, "rows", QString());
    draft.rows.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString where = at("rows", i);
        if (!rows[i].is_object())
            refuse(quoted(where.chopped(1)) + QStringLiteral(" має бути об’єктом."));
        std::array<QString, ColumnCount> values;
        for (int column = 0; column < ColumnCount; ++column)
            values[column] = text_member(rows[i], COLUMN_IDS[column], where);
        draft.append_row(values);
    }
}

// Keys for rows without one, made as adding the drug would: the given keys
// of the whole file are taken from the start.
void fill_missing_keys(RegimenDraft &draft)
{
    QSet<QString> taken = draft.keys();
    for (TableRow &row : draft.rows) {
        if (!row.key.isEmpty())
            continue;
        // Each new key joins taken before the next one is made; otherwise two keyless rows with
        // the same drug name would be worked out from the same inputs and could end up with equal
        // keys.
        row.key = make_drug_key(row.drug.name, taken);
        taken.insert(row.key);
    }
}

// Every key becomes a Python name of the module, as do key_dose, key_total
// and key_solvent_vol; none of them may collide with anything else there.
void check_keys(const RegimenDraft &draft, const std::vector<bool> &given)
{
    // Maps each key to the row that has it. The first loop completes the map before the suffix
    // loop starts, because a derived name may stand above the row it derives from.
    QHash<QString, std::size_t> first_row;
    for (std::size_t i = 0; i < draft.rows.size(); ++i) {
        const QString &key = draft.rows[i].key;
        const QString where = quoted(at("rows", i) + QStringLiteral("key"));
        // Only keys from the file are tested against the naming rules, but generated ones still
        // take part in the duplicate and suffix tests below.
        if (given[i]) {
            if (const Status usable = check_drug_key(key); !usable)
                refuse(QStringLiteral("%1: ключ %2 %3.")
                           .arg(where, quoted_value(key), usable.error()));
        }
        const auto seen = first_row.constFind(key);
        if (seen != first_row.constEnd())
            refuse(QStringLiteral("%1: ключ %2 повторює ключ rows[%3].")
                       .arg(where, quoted_value(key))
                       .arg(*seen));
        first_row.insert(key, i);
    }
    static const char *const SUFFIXES[] = {"_dose", "_total", "_solvent_vol"};
    for (std::size_t i = 0; i < draft.rows.size(); ++i) {
        const QString &key = draft.rows[i].key;
        for (const char *suffix : SUFFIXES) {
            const QLatin1String ending(suffix);
            if (!key.endsWith(ending))
                continue;
            // For "abc_dose" the ending has 5 characters, so chopping leaves "abc"; if a row has
            // that key, its dose variable would be named like this row's key. Without such a row
            // the key is accepted.
            const auto owner = first_row.constFind(key.chopped(ending.size()));
            if (owner != first_row.constEnd())
                refuse(QStringLiteral("%1: ключ %2 збігається з назвою %3 для ключа rows[%4].")
                           .arg(quoted(at("rows", i) + QStringLiteral("key")), quoted_value(key),
                               ending)
                           .arg(*owner));
        }
    }
}

// Absent or null gives no base, while "" gives a base that is set but empty; draft_to_json writes
// the same distinction back.
std::optional<QString> base_member(const Json &object, const QString &where)
{
    const Json *value = member(object, "auto_solvent_base");
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        refuse(quoted(where + QStringLiteral("auto_solvent_base"))
            + QStringLiteral(" має бути текстом або null."));
    return qstr(value->get_ref<const std::string &>());
}

// Must run after read_rows, because each position in items is looked up in draft.rows to get the
// row's iid.
void read_groups(const Json &root, RegimenDraft &draft)
{
    const Json &groups = array_member(root, "combo_groups", QString());
    draft.combo_groups.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const QString where = at("combo_groups", g);
        const Json &object = groups[g];
        if (!object.is_object())
            refuse(quoted(where.chopped(1)) + QStringLiteral(" має бути об’єктом."));
        ComboGroup group;
        const Json &items = array_member(object, "items", where);
        group.items.reserve(items.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            const Json &item = items[k];
            if (!item.is_number_integer())
                refuse(QStringLiteral("«%1items[%2]» має бути цілим числом.").arg(where).arg(k));
            // A position outside the rows is a member whose row was removed:
            // it gets an identity that no row has or will ever have.
            const bool inside = item.is_number_unsigned()
                ? item.get<std::uint64_t>() < draft.rows.size()
                : item.get<std::int64_t>() >= 0
                    && std::uint64_t(item.get<std::int64_t>()) < draft.rows.size();
            // With 3 rows, item 2 gives the iid of the last row, while 3 and -1 each get a fresh
            // identity from next_row_id. The member stays in the group instead of vanishing, and
            // the range test keeps the index in bounds.
            group.items.push_back(inside ? draft.rows[item.get<std::size_t>()].iid : next_row_id());
        }
        group.route = text_member(object, "route", where);
        group.days = text_member(object, "days", where);
        group.freq = text_member(object, "freq", where);
        group.solvent = text_member(object, "solvent", where);
        group.auto_solvent = flag_member(object, "auto_solvent", where);
        group.auto_solvent_base = base_member(object, where);
        draft.combo_groups.push_back(std::move(group));
    }
}

// What the draft remembers of its protocol skeleton; absent in drafts of
// older builds, which then have none.
void read_protocol_memory(const Json &root, RegimenDraft &draft)
{
    // null has to be caught here because text_member would refuse it. An empty string still sets
    // proto_generated, so it differs from an absent one.
    if (const Json *generated = member(root, "proto_generated"); generated && !generated->is_null())
        draft.proto_generated = text_member(root, "proto_generated", QString());
    const Json &marks = array_member(root, "proto_review", QString());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const QString where = QStringLiteral("proto_review[%1].").arg(i);
        if (!marks[i].is_object())
            refuse(quoted(where.chopped(1)) + QStringLiteral(" має бути об’єктом."));
        draft.proto_review.push_back(
            {text_member(marks[i], "block", where), text_member(marks[i], "line", where)});
    }
}

RegimenDraft read_draft(const Json &root, DraftKeys keys)
{
    if (!root.is_object())
        refuse(QStringLiteral("Чернетка має бути об’єктом JSON."));
    // Comes before the other members, so that a newer file is reported as newer even when its
    // members have changed kind.
    read_version(root);
    RegimenDraft draft;
    draft.title = text_member(root, "title", QString());
    draft.days_num = text_member(root, "days_num", QString());
    draft.add_day0 = flag_member(root, "add_day0", QString());
    draft.cycles = text_member(root, "cycles", QString());
    read_rows(root, draft);
    // Noted before fill_missing_keys runs, since afterwards a generated key looks the same as a
    // given one.
    std::vector<bool> given;
    given.reserve(draft.rows.size());
    for (const TableRow &row : draft.rows)
        given.push_back(!row.key.isEmpty());
    fill_missing_keys(draft);
    if (keys == DraftKeys::Refuse)
        check_keys(draft, given);
    read_groups(root, draft);
    for (std::size_t i = 0; i < std::size(TEXT_MEMBERS); ++i)
        draft.*TEXT_FIELDS[i] = text_member(root, TEXT_MEMBERS[i], QString());
    read_protocol_memory(root, draft);
    return draft;
}

} // namespace

// Built once on the first call and returned by reference, so callers share one set. Matching is
// case-sensitive: "BSA" is taken, "bsa" is not.
const QSet<QString> &module_own_names()
{
    static const QSet<QString> names = {
        QStringLiteral("patient_name"),
        QStringLiteral("patient_weight"),
        QStringLiteral("patient_height"),
        QStringLiteral("patient_dob"),
        QStringLiteral("patient_creat"),
        QStringLiteral("patient_gender"),
        QStringLiteral("date"),
        QStringLiteral("BSA"),
        QStringLiteral("var_dict"),
        QStringLiteral("d"),
        QStringLiteral("daysNum"),
        QStringLiteral("date_0"),
        QStringLiteral("dates"),
        QStringLiteral("protocol_source"),
        QStringLiteral("protocol_for_diary"),
        QStringLiteral("prescription_list"),
        QStringLiteral("drug_list"),
        QStringLiteral("comments_source"),
        QStringLiteral("datetime"),
        QStringLiteral("timedelta"),
        QStringLiteral("tarvo_utils"),
        QStringLiteral("tarvo_calc"),
        QStringLiteral("copy"),
        QStringLiteral("source"),
        QStringLiteral("input_source"),
        QStringLiteral("prescription_list_generator"),
        QStringLiteral("drug_list_generator"),
        QStringLiteral("dates_list_generator"),
        QStringLiteral("str"),
        QStringLiteral("float"),
        QStringLiteral("round"),
        QStringLiteral("max"),
        QStringLiteral("input_fields"),
        QStringLiteral("text_widget_text"),
        QStringLiteral("items"),
        QStringLiteral("regimen_title"),
        QStringLiteral("input_data"),
        QStringLiteral("create"),
        QStringLiteral("regimen_info"),
    };
    return names;
}

// Case-sensitive as Python is: "None" is a keyword here and "none" is not.
bool is_python_keyword(const QString &word)
{
    static const QSet<QString> keywords = {
        QStringLiteral("False"),
        QStringLiteral("None"),
        QStringLiteral("True"),
        QStringLiteral("and"),
        QStringLiteral("as"),
        QStringLiteral("assert"),
        QStringLiteral("async"),
        QStringLiteral("await"),
        QStringLiteral("break"),
        QStringLiteral("class"),
        QStringLiteral("continue"),
        QStringLiteral("def"),
        QStringLiteral("del"),
        QStringLiteral("elif"),
        QStringLiteral("else"),
        QStringLiteral("except"),
        QStringLiteral("finally"),
        QStringLiteral("for"),
        QStringLiteral("from"),
        QStringLiteral("global"),
        QStringLiteral("if"),
        QStringLiteral("import"),
        QStringLiteral("in"),
        QStringLiteral("is"),
        QStringLiteral("lambda"),
        QStringLiteral("nonlocal"),
        QStringLiteral("not"),
        QStringLiteral("or"),
        QStringLiteral("pass"),
        QStringLiteral("raise"),
        QStringLiteral("return"),
        QStringLiteral("try"),
        QStringLiteral("while"),
        QStringLiteral("with"),
        QStringLiteral("yield"),
    };
    return keywords.contains(word);
}

Status check_drug_key(const QString &key)
{
    bool identifier = !key.isEmpty();
    // The loop stops at the first character that does not fit, and an empty key fails before it
    // starts. Only ASCII letters count, so a Cyrillic look-alike is refused; a digit is accepted
    // from the second place on: "a5" passes, "5a" does not.
    for (qsizetype i = 0; identifier && i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        identifier = letter || (digit && i > 0);
    }
    if (!identifier)
        return Failure {QStringLiteral("не є ідентифікатором вигляду [A-Za-z_][A-Za-z0-9_]*")};
    if (is_python_keyword(key))
        return Failure {QStringLiteral("є ключовим словом Python")};
    if (module_own_names().contains(key))
        return Failure {QStringLiteral("є назвою, яку вживає сам модуль протоколу")};
    // The protocol skeleton numbers a day's lines by replacing "{num}", so a
    // placeholder {num} of a fixed drug would print the line number.
    if (key == u"num")
        return Failure {QStringLiteral("є міткою номера рядка в каркасі протоколу")};
    return {};
}

// The boundary where a thrown DraftError becomes a returned value. Text that fails to parse is
// refused with newer_version left false, as its version cannot be read.
Result<RegimenDraft, DraftRefusal> read_draft_json(const QByteArray &data, DraftKeys keys)
{
    const Result<Json> root = parse_json(data);
    if (!root)
        return DraftRefusal {QStringLiteral("Вміст файлу не є коректним JSON.\n") + root.error()};
    try {
        return read_draft(*root, keys);
    } catch (const DraftError &e) {
        return e.refusal;
    }
}

QByteArray draft_to_json(const RegimenDraft &draft)
{
    Json root = Json::object();
    root["kavenor_draft"] = DRAFT_FILE_VERSION;
    root["title"] = ustr(draft.title);
    root["days_num"] = ustr(draft.days_num);
    root["add_day0"] = draft.add_day0;
    // Written only where given, like every member added later.
    if (!draft.cycles.isEmpty())
        root["cycles"] = ustr(draft.cycles);
    Json rows = Json::array();
    // Row identities exist only in memory, so the file needs positions. The row loop has to
    // complete this map before the groups are written, as they look their members up in it.
    QHash<RowId, qsizetype> position;
    for (const TableRow &row : draft.rows) {
        // Inserted before the row is pushed, when rows.size() is still this row's own index: 0 for
        // the first row.
        position.insert(row.iid, qsizetype(rows.size()));
        Json object = Json::object();
        const std::array<QString, ColumnCount> cells = table_cells(row);
        for (int column = 0; column < ColumnCount; ++column) {
            // The members added later are written only where given, so that
            // a draft that uses none of them is the file it always was.
            if (column >= ColMaxDose && cells[std::size_t(column)].isEmpty())
                continue;
            object[COLUMN_IDS[column]] = ustr(cells[std::size_t(column)]);
        }
        rows.push_back(std::move(object));
    }
    root["rows"] = std::move(rows);
    Json groups = Json::array();
    for (const ComboGroup &group : draft.combo_groups) {
        Json items = Json::array();
        // With two rows, a group holding the second row and a removed one is written as [1, -1].
        // Read back, -1 gets a fresh identity, so the group keeps its number of members.
        for (const RowId iid : group.items)
            items.push_back(std::int64_t(position.value(iid, -1)));
        Json object = Json::object();
        object["items"] = std::move(items);
        object["route"] = ustr(group.route);
        object["days"] = ustr(group.days);
        object["freq"] = ustr(group.freq);
        object["solvent"] = ustr(group.solvent);
        object["auto_solvent"] = group.auto_solvent;
        object["auto_solvent_base"]
            = group.auto_solvent_base ? Json(ustr(*group.auto_solvent_base)) : Json(nullptr);
        groups.push_back(std::move(object));
    }
    root["combo_groups"] = std::move(groups);
    for (std::size_t i = 0; i < std::size(TEXT_MEMBERS); ++i)
        root[TEXT_MEMBERS[i]] = ustr(draft.*TEXT_FIELDS[i]);
    // Written only when known, so that a draft without them is written as
    // older builds wrote it.
    if (draft.proto_generated)
        root["proto_generated"] = ustr(*draft.proto_generated);
    if (!draft.proto_review.empty()) {
        Json marks = Json::array();
        for (const ProtocolReviewMark &mark : draft.proto_review)
            marks.push_back({{"block", ustr(mark.block)}, {"line", ustr(mark.line)}});
        root["proto_review"] = std::move(marks);
    }
    // A bad UTF-8 sequence is written as a replacement character; the default handler would throw
    // and the draft would not be written.
    std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    return QByteArray::fromStdString(text);
}

} // namespace kavenor
