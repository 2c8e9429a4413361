// Typed access to the members of the settings map. Loading already repairs
// the shapes of a stored file, but the map is shared and plain JSON, so the
// readers still accept anything and fall back instead of throwing.
#include "settings/settings_store.h"

#include "text/unicode_text.h"

#include <algorithm>
#include <cmath>

namespace kavenor {

namespace {

// The largest size Qt accepts for a widget.
constexpr std::int64_t MAX_WINDOW_SIDE = 16777215;

// The pointer leads into map itself, so it holds only until that map is next changed. Null covers
// both a missing key and a map that is no object.
const Json *member(const Json &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// Chains two lookups, so missing or wrongly shaped lists and a value that is no array all come
// back as null, and callers need just one test.
const Json *list_member(const Json &settings, const char *key)
{
    const Json *lists = member(settings, "lists");
    const Json *list = lists ? member(*lists, key) : nullptr;
    return list && list->is_array() ? list : nullptr;
}

Json &lists_for_writing(Json &settings)
{
    // operator[] with a text key throws on a value such as a number or an array, so the top level
    // must be an object first.
    if (!settings.is_object())
        settings = Json::object();
    Json &lists = settings["lists"];
    // A key that operator[] has just created holds null, so this covers a missing `lists` as well
    // as one of the wrong kind.
    if (!lists.is_object())
        lists = Json::object();
    return lists;
}

int window_side(const Json &settings, const char *key)
{
    const Json *window = member(settings, "window");
    const Json *side = window ? member(*window, key) : nullptr;
    // Integers only: a stored 1280.0 is a float and gives the default. at() throws for an unknown
    // key, so key must be "w" or "h".
    if (!side || !side->is_number_integer())
        return DEFAULT_SETTINGS().at("window").at(key).get<int>();
    // Large unsigned values must not pass through int64: 2^63 would turn negative and clamp to 1,
    // while here it gives 16777215. A stored -5 takes the signed branch and becomes 1.
    if (side->is_number_unsigned())
        return static_cast<int>(
            std::clamp<std::uint64_t>(side->get<std::uint64_t>(), 1, MAX_WINDOW_SIDE));
    return static_cast<int>(
        std::clamp<std::int64_t>(side->get<std::int64_t>(), 1, MAX_WINDOW_SIDE));
}

} // namespace

QStringList settings_list(const Json &settings, const char *key)
{
    QStringList items;
    const Json *list = list_member(settings, key);
    if (!list)
        return items;
    items.reserve(static_cast<qsizetype>(list->size()));
    for (const Json &item : *list) {
        // ["мг", null, 3] reads as "мг" and "": the null keeps its place as an empty choice, the
        // number leaves no gap.
        if (item.is_string())
            items.append(qstr(item.get_ref<const std::string &>()));
        else if (item.is_null())
            items.append(QString());
    }
    return items;
}

QString settings_list_first(const Json &settings, const char *key)
{
    // Goes through settings_list, so "first" means the first item left after skipping: [3, "мг"]
    // gives "мг".
    const QStringList items = settings_list(settings, key);
    return items.isEmpty() ? QString() : items.first();
}

std::vector<ExamTemplate> exam_templates(const Json &settings)
{
    std::vector<ExamTemplate> templates;
    const Json *list = list_member(settings, "exams");
    if (!list)
        return templates;
    for (const Json &item : *list) {
        // The size test must come before item[0] and item[1], because indexing a const array past
        // its end is undefined.
        if (item.is_array() && item.size() == 2 && item[0].is_string() && item[1].is_string())
            templates.emplace_back(qstr(item[0].get_ref<const std::string &>()),
                qstr(item[1].get_ref<const std::string &>()));
    }
    return templates;
}

QString tarvo_path(const Json &settings)
{
    const Json *path = member(settings, "tarvo_path");
    if (!path || !path->is_string())
        return {};
    return strip_ws(qstr(path->get_ref<const std::string &>()));
}

// The entries are copies; a change to them reaches the settings only through set_drug_library.
std::vector<Json> drug_library(const Json &settings)
{
    std::vector<Json> entries;
    const Json *library = member(settings, "drug_library");
    if (!library || !library->is_array())
        return entries;
    for (const Json &entry : *library)
        if (entry.is_object())
            entries.push_back(entry);
    return entries;
}

double ui_scale(const Json &settings)
{
    const Json *scale = member(settings, "ui_scale");
    // is_number also takes integers, so a stored 2 gives 2.0. The range that read_ui_scale checks
    // is not applied here.
    return scale && scale->is_number() ? scale->get<double>() : 1.0;
}

QString ui_scale_text(const Json &settings)
{
    const Json *scale = member(settings, "ui_scale");
    // Uses the file's own writer because QString::number would turn 1.0 into "1"; a stored integer
    // 2 stays "2".
    return QString::fromUtf8(settings_json_bytes(scale && scale->is_number() ? *scale : Json(1.0)));
}

Result<double> read_ui_scale(const QString &text)
{
    bool ok = false;
    const double factor = text.toDouble(&ok);
    if (!ok)
        return Failure {QStringLiteral("«%1» не є числом").arg(text)};
    // NaN compares false with both limits, so only isfinite stops it. The limits themselves, 0.5
    // and 4, are accepted.
    if (!std::isfinite(factor) || factor < MIN_UI_SCALE || factor > MAX_UI_SCALE)
        return Failure {
            // One arg call with all three texts fills the places in a single pass, so a "%2" typed
            // by the user is not replaced in turn.
            QStringLiteral("масштаб %1 не підтримується (дозволено від %2 до %3)")
                .arg(text, QString::number(MIN_UI_SCALE), QString::number(MAX_UI_SCALE))};
    return factor;
}

QStringList recent_drafts(const Json &settings)
{
    QStringList paths;
    const Json *list = member(settings, "recent_drafts");
    if (!list || !list->is_array())
        return paths;
    for (const Json &item : *list)
        if (item.is_string() && !item.get_ref<const std::string &>().empty())
            paths.append(qstr(item.get_ref<const std::string &>()));
    return paths;
}

QStringList with_recent_draft(QStringList recent, const QString &path)
{
    // Removal comes before prepend, or the new first entry would go as well. Paths match by exact
    // text. With ten other drafts present the list grows to eleven and the oldest falls off.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > MAX_RECENT_DRAFTS)
        recent.removeLast();
    return recent;
}

// Stores the list as given; the length limit is applied by with_recent_draft, so call that first.
void set_recent_drafts(Json &settings, const QStringList &paths)
{
    if (!settings.is_object())
        settings = Json::object();
    Json list = Json::array();
    for (const QString &path : paths)
        list.push_back(ustr(path));
    settings["recent_drafts"] = std::move(list);
}

int window_width(const Json &settings)
{
    return window_side(settings, "w");
}

int window_height(const Json &settings)
{
    return window_side(settings, "h");
}

void set_settings_list(Json &settings, const char *key, const QStringList &items)
{
    Json list = Json::array();
    for (const QString &item : items)
        list.push_back(ustr(item));
    lists_for_writing(settings)[key] = std::move(list);
}

void set_exam_templates(Json &settings, const std::vector<ExamTemplate> &templates)
{
    Json list = Json::array();
    for (const auto &[title, text] : templates)
        list.push_back(Json::array({ustr(title), ustr(text)}));
    lists_for_writing(settings)["exams"] = std::move(list);
}

void set_tarvo_path(Json &settings, const QString &path)
{
    if (!settings.is_object())
        settings = Json::object();
    settings["tarvo_path"] = ustr(path);
}

void set_drug_library(Json &settings, std::vector<Json> entries)
{
    if (!settings.is_object())
        settings = Json::object();
    Json library = Json::array();
    for (Json &entry : entries)
        library.push_back(std::move(entry));
    settings["drug_library"] = std::move(library);
}

void set_ui_scale(Json &settings, double scale)
{
    if (!settings.is_object())
        settings = Json::object();
    // Stored as a float even for whole numbers, so 2.0 is written to the file as "2.0".
    settings["ui_scale"] = scale;
}

void set_window_size(Json &settings, int width, int height)
{
    if (!settings.is_object())
        settings = Json::object();
    // Starting from an empty map drops other members of the old `window`. The sizes go in
    // unlimited; window_side clamps them on reading.
    Json window = Json::object();
    window["w"] = width;
    window["h"] = height;
    settings["window"] = std::move(window);
}

} // namespace kavenor
