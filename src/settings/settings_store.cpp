#include "settings/settings_store.h"

#include "text/file_io.h"
#include "text/file_lock.h"
#include "text/json_reader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace kavenor {

const QString APP_NAME = QStringLiteral("Kavenor v1.6 ");

const Json &DEFAULT_SETTINGS()
{
    static const Json defaults = [] {
        Json lists = Json::object();
        lists["units"]
            = {"мг/кв.м.", "Од/кв.м.", "мг/кг", "Од/кг", "мкг/кг", "AUC", "мг", "Од", "мкг"};
        lists["routes"] = {"в/в", "в/в болюсно", "п/ш", "перорально"};
        lists["freqs"] = {"1р/д", "2р/д", "3р/д", "1р/тиж", "однократно"};
        lists["solvent_names"] = {"", "0.9% розчину натрію хлориду", "5% розчину глюкози"};
        lists["solvent_volumes"]
            = {"", "розрахувати", "100.0 мл", "200.0 мл", "250.0 мл", "400.0 мл"};
        // The "\\n" at the end of each template is backslash and n, not a line
        // break: templates are inserted into the comments text as they are.
        Json exams = Json::array();
        exams.push_back(Json::array({"Заголовок 'Обстеження:'", "Обстеження:\\n"}));
        exams.push_back(Json::array({"КАК на 2 дати",
            "1. клінічний аналіз крові з лейкоцитарною формулою: {d[1]}, {d[2]}.\\n"}));
        exams.push_back(Json::array({"КАК на 3 дати",
            "1. клінічний аналіз крові з лейкоцитарною формулою: {d[1]}, {d[2]}, {d[3]}.\\n"}));
        exams.push_back(
            Json::array({"БАК на 2 дати", "2. біохімічний аналіз крові: {d[1]}, {d[8]}.\\n"}));
        lists["exams"] = std::move(exams);

        Json window = Json::object();
        window["w"] = 1280;
        window["h"] = 840;

        Json map = Json::object();
        map["tarvo_path"] = "";
        map["drug_library"] = Json::array();
        map["lists"] = std::move(lists);
        map["window"] = std::move(window);
        map["ui_scale"] = 1.0;
        return map;
    }();
    return defaults;
}

QString settings_path()
{
    return QDir::homePath() + QStringLiteral("/.regimen_builder.json");
}

// ---------------------------------------------------------------------------
// Keeping a copy of a file that loading could not use as it was

namespace {

// A settings file whose content would be lost by the next save. Loading copies
// it aside at once; when that fails (or the file could not even be read) the
// next save retries first and refuses to overwrite the file while it cannot.
struct PendingBackup
{
    QString settings_file;
    QByteArray content;
    bool move = false; // the file could not be read: move it aside instead
};

std::optional<PendingBackup> &pending_backup()
{
    static std::optional<PendingBackup> pending;
    return pending;
}

QString backup_prefix(const QString &settings_file)
{
    return settings_file + QStringLiteral(".unreadable-");
}

// True when an earlier start already kept these very bytes (a user who keeps
// quitting without a save would otherwise collect one copy per start).
bool already_kept(const QString &settings_file, const QByteArray &content)
{
    const QFileInfo info(settings_file);
    const QStringList names = info.dir().entryList(
        {info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        QFile file(info.dir().filePath(name));
        if (file.size() != content.size() || !file.open(QIODevice::ReadOnly))
            continue;
        if (file.readAll() == content)
            return true;
    }
    return false;
}

QString free_backup_name(const QString &settings_file)
{
    const QString base = backup_prefix(settings_file)
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// Done when the file is safe, else the error description.
Status keep_backup(const PendingBackup &backup)
{
    if (backup.move) {
        if (!QFileInfo::exists(backup.settings_file))
            return {};
        QFile file(backup.settings_file);
        if (file.rename(free_backup_name(backup.settings_file)))
            return {};
        return Failure {file.errorString()};
    }
    if (already_kept(backup.settings_file, backup.content))
        return {};
    return save_to_file(free_backup_name(backup.settings_file), backup.content);
}

} // namespace

// ---------------------------------------------------------------------------
// Loading

namespace {

// The parsed top-level object, or nothing when the bytes are not a UTF-8 JSON
// object. nlohmann checks UTF-8 inside strings (bytes outside strings must be
// JSON syntax anyway) but skips a byte-order mark, which Python rejects.
std::optional<Json> parse_settings(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    Result<Json> parsed = parse_json(bytes);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return std::move(parsed).value();
}

const char *const PLAIN_LISTS[] = {"units", "routes", "freqs", "solvent_names", "solvent_volumes"};

bool is_exam_template(const Json &item)
{
    return item.is_array() && item.size() == 2 && item[0].is_string() && item[1].is_string();
}

// Puts the default of map[key] in place (same position) when the present
// value fails the test. Returns true when it did.
template <typename Test>
bool replace_wrong_kind(Json &map, const Json &defaults, const char *key, Test is_right_kind)
{
    const auto it = map.find(key);
    if (it == map.end() || is_right_kind(*it))
        return false;
    *it = defaults.at(key);
    return true;
}

// Brings every member the application reads to the kind it expects, keeping
// all else. Returns true when anything of the stored map had to change.
bool repair_shapes(Json &map)
{
    const Json &defaults = DEFAULT_SETTINGS();
    bool changed = false;

    changed |= replace_wrong_kind(
        map, defaults, "tarvo_path", [](const Json &v) { return v.is_string(); });
    changed |= replace_wrong_kind(
        map, defaults, "ui_scale", [](const Json &v) { return v.is_number(); });
    changed |= replace_wrong_kind(
        map, defaults, "drug_library", [](const Json &v) { return v.is_array(); });
    if (const auto it = map.find("drug_library"); it != map.end()) {
        Json &library = *it;
        const size_t before = library.size();
        Json kept = Json::array();
        for (Json &entry : library)
            if (entry.is_object())
                kept.push_back(std::move(entry));
        library = std::move(kept);
        changed |= library.size() != before;
    }

    changed
        |= replace_wrong_kind(map, defaults, "window", [](const Json &v) { return v.is_object(); });
    if (const auto it = map.find("window"); it != map.end()) {
        for (const char *key : {"w", "h"})
            changed |= replace_wrong_kind(*it, defaults.at("window"), key,
                [](const Json &v) { return v.is_number_integer(); });
    }

    changed
        |= replace_wrong_kind(map, defaults, "lists", [](const Json &v) { return v.is_object(); });
    if (const auto it = map.find("lists"); it != map.end()) {
        Json &lists = *it;
        const Json &default_lists = defaults.at("lists");
        for (const char *key : PLAIN_LISTS) {
            changed |= replace_wrong_kind(
                lists, default_lists, key, [](const Json &v) { return v.is_array(); });
            const auto list = lists.find(key);
            if (list == lists.end())
                continue;
            Json kept = Json::array();
            for (Json &item : *list) {
                if (item.is_string()) {
                    kept.push_back(std::move(item));
                } else {
                    changed = true;
                    if (item.is_null())
                        kept.push_back("");
                }
            }
            *list = std::move(kept);
        }
        changed |= replace_wrong_kind(
            lists, default_lists, "exams", [](const Json &v) { return v.is_array(); });
        if (const auto exams = lists.find("exams"); exams != lists.end()) {
            Json kept = Json::array();
            for (Json &item : *exams) {
                if (is_exam_template(item))
                    kept.push_back(std::move(item));
                else
                    changed = true;
            }
            *exams = std::move(kept);
        }
    }
    return changed;
}

Json defaults_copy()
{
    return DEFAULT_SETTINGS();
}

} // namespace

void deepmerge(Json &target, const Json &defaults)
{
    if (!target.is_object())
        target = Json::object();
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        if (it.value().is_object()) {
            Json &member = target[it.key()];
            if (!member.is_object())
                member = Json::object();
            deepmerge(member, it.value());
        } else if (!target.contains(it.key())) {
            target[it.key()] = it.value();
        }
    }
}

bool settings_file_exists()
{
    const QFileInfo info(settings_path());
    return info.exists() || info.isSymLink();
}

Json load_settings()
{
    const QString path = settings_path();
    pending_backup().reset();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return defaults_copy();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable but there: the next save must not destroy it unseen.
        if (info.isFile())
            pending_backup() = PendingBackup {path, {}, true};
        return defaults_copy();
    }
    const QByteArray bytes = file.readAll();
    const bool read_failed = file.error() != QFileDevice::NoError;
    file.close();

    std::optional<Json> parsed;
    if (!read_failed)
        parsed = parse_settings(bytes);
    const bool repaired = parsed && repair_shapes(*parsed);
    if (!parsed || repaired) {
        PendingBackup backup {path, bytes, read_failed};
        if (backup.move || !keep_backup(backup))
            pending_backup() = std::move(backup);
    }
    if (!parsed)
        return defaults_copy();
    deepmerge(*parsed, DEFAULT_SETTINGS());
    return std::move(*parsed);
}

// ---------------------------------------------------------------------------
// Saving

Status save_settings(const Json &map)
{
    const QString path = settings_path();
    // Another Kavenor may be saving at the same moment; the copy of an
    // unreadable file and the new content go in under one lock.
    FileLock lock(path);
    Status done = lock.take(settings_busy_text());
    if (auto &pending = pending_backup(); done && pending && pending->settings_file == path) {
        done = keep_backup(*pending);
        if (done)
            pending.reset();
    }
    if (done)
        done = save_to_file(path, settings_json_bytes(map));
    if (done)
        return {};
    return Failure {QStringLiteral("Не вдалося зберегти налаштування:\n") + done.error()};
}

} // namespace kavenor
