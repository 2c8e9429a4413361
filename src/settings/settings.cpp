/*
 * Holds the application's settings as one JSON map and leaves the layout of its members mostly to
 * the free functions of the settings store. Readers work from the map on each call, so they see a
 * new value as soon as a writer has set it. Writers change the map first, then go through
 * saved_and_changed, which saves the whole map and emits the signal. load and set_map replace the
 * map without emitting changed, so listeners have to read the values afresh after either.
 */
#include "settings/settings.h"

#include "preview/patient.h"
#include "settings/settings_store.h"

namespace kavenor {

// These strings are the names used in the stored map: renaming one would leave values already
// saved under the old name unread.
const char *settings_key_name(SettingsKey key)
{
    switch (key) {
    case SettingsKey::TarvoPath:
        return "tarvo_path";
    case SettingsKey::DrugLibrary:
        return "drug_library";
    case SettingsKey::Units:
        return "units";
    case SettingsKey::Routes:
        return "routes";
    case SettingsKey::Freqs:
        return "freqs";
    case SettingsKey::SolventNames:
        return "solvent_names";
    case SettingsKey::SolventVolumes:
        return "solvent_volumes";
    case SettingsKey::Exams:
        return "exams";
    case SettingsKey::Window:
        return "window";
    case SettingsKey::UiScale:
        return "ui_scale";
    case SettingsKey::SamplePatient:
        return "sample_patient";
    case SettingsKey::RecentDrafts:
        return "recent_drafts";
    case SettingsKey::DrugReference:
        return "drug_reference";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // that warns about switches can point out a key added without a name.
    return "";
}

Settings::Settings(QObject *parent)
    : QObject(parent)
    , map_(DEFAULT_SETTINGS())
{
}

void Settings::load()
{
    // Asked before save() below can create the file, or a first start would look like any other.
    const bool first_start = !settings_file_exists();
    map_ = load_settings();
    // The status can be dropped because save() has already announced a failure.
    if (first_start)
        (void)save();
}

Status Settings::save()
{
    Status saved = save_settings(map_);
    if (!saved)
        emit save_failed(saved.error());
    return saved;
}

QString Settings::tarvo_path() const
{
    // The qualification is needed: inside the class the plain name finds the member, which takes
    // no map. The other accessors and writers that share a name with a store function do the same.
    return kavenor::tarvo_path(map_);
}

DrugLibrary Settings::drug_library() const
{
    return DrugLibrary(kavenor::drug_library(map_));
}

QStringList Settings::list(SettingsKey key) const
{
    // The key should be one of PLAIN_LIST_KEYS; nothing here checks it.
    return settings_list(map_, settings_key_name(key));
}

QString Settings::list_first(SettingsKey key) const
{
    return settings_list_first(map_, settings_key_name(key));
}

std::vector<ExamTemplate> Settings::exams() const
{
    return exam_templates(map_);
}

double Settings::ui_scale() const
{
    return kavenor::ui_scale(map_);
}

QString Settings::ui_scale_text() const
{
    return kavenor::ui_scale_text(map_);
}

int Settings::window_width() const
{
    return kavenor::window_width(map_);
}

int Settings::window_height() const
{
    return kavenor::window_height(map_);
}

namespace {

Json stored_patient(const Json &map)
{
    // A map that is not an object counts as having no patient, and the caller gets null. The
    // result is a copy, so it stays valid while the map is being changed.
    const auto it = map.is_object() ? map.find("sample_patient") : map.end();
    return it == map.end() ? Json() : *it;
}

} // namespace

Patient Settings::sample_patient() const
{
    return stored_sample_patient(stored_patient(map_));
}

QStringList Settings::recent_drafts() const
{
    return kavenor::recent_drafts(map_);
}

void Settings::note_recent_draft(const QString &path)
{
    // Goes through the writer below, so one noted draft means one save and one signal.
    set_recent_drafts(with_recent_draft(recent_drafts(), path));
}

void Settings::set_recent_drafts(const QStringList &paths)
{
    kavenor::set_recent_drafts(map_, paths);
    saved_and_changed(SettingsKey::RecentDrafts);
}

void Settings::saved_and_changed(SettingsKey key)
{
    (void)save();
    // Emitted even when the save failed, since the map already holds the new value; in that case
    // save_failed has come first. Directly connected slots run before the writer returns.
    emit changed(key);
}

void Settings::set_tarvo_path(const QString &path)
{
    kavenor::set_tarvo_path(map_, path);
    saved_and_changed(SettingsKey::TarvoPath);
}

void Settings::set_drug_library(DrugLibrary library)
{
    kavenor::set_drug_library(map_, library.entries());
    saved_and_changed(SettingsKey::DrugLibrary);
}

void Settings::set_list(SettingsKey key, const QStringList &items)
{
    set_settings_list(map_, settings_key_name(key), items);
    saved_and_changed(key);
}

Json Settings::drug_reference() const
{
    const auto stored = map_.find(settings_key_name(SettingsKey::DrugReference));
    return stored == map_.end() ? Json() : *stored;
}

void Settings::set_drug_reference(const Json &entries)
{
    // Null and an empty array both remove the member, so drug_reference() answers null after
    // either and no clinic entries has a single stored form.
    if (entries.is_null() || (entries.is_array() && entries.empty()))
        map_.erase(settings_key_name(SettingsKey::DrugReference));
    else
        map_[settings_key_name(SettingsKey::DrugReference)] = entries;
    saved_and_changed(SettingsKey::DrugReference);
}

void Settings::set_exams(const std::vector<ExamTemplate> &exams)
{
    set_exam_templates(map_, exams);
    saved_and_changed(SettingsKey::Exams);
}

void Settings::set_ui_scale(double scale)
{
    kavenor::set_ui_scale(map_, scale);
    saved_and_changed(SettingsKey::UiScale);
}

void Settings::set_window_size(int width, int height)
{
    // Both sizes are stored together, so a resize costs one save and one signal.
    kavenor::set_window_size(map_, width, height);
    saved_and_changed(SettingsKey::Window);
}

void Settings::set_sample_patient(const Patient &patient)
{
    const Json stored = stored_patient(map_);
    Json next = sample_patient_to_store(stored, patient);
    // Compares the merged object with the stored one. Setting the same patient twice writes the
    // file at most once, and the second call emits nothing.
    if (next == stored)
        return;
    // Indexing by name throws on a JSON value such as an array or a string, so a map of that kind
    // is replaced by an empty object, dropping what it held.
    if (!map_.is_object())
        map_ = Json::object();
    map_["sample_patient"] = std::move(next);
    saved_and_changed(SettingsKey::SamplePatient);
}

} // namespace kavenor
