// The settings of the running application as one object: the map read from
// the settings file, typed accessors for its members, and writers that store
// a member, save the whole map and announce the change. Windows read it and
// listen to changed(); none of them reaches into another to refresh it.
#pragma once

#include "draft/drug_library.h"
#include "settings/exam_template.h"
#include "text/json.h"
#include "text/result.h"

#include <QObject>
#include <QStringList>

#include <utility>
#include <vector>

namespace kavenor {

struct Patient;

// The members a writer can change; each plain pick-list is a key of its own.
enum class SettingsKey {
    TarvoPath,
    DrugLibrary,
    Units,
    Routes,
    Freqs,
    SolventNames,
    SolventVolumes,
    Exams,
    Window,
    UiScale,
    SamplePatient,
    RecentDrafts,
    DrugReference,
};

// The five plain pick-lists, in the settings file's order.
inline constexpr SettingsKey PLAIN_LIST_KEYS[] = {SettingsKey::Units, SettingsKey::Routes,
    SettingsKey::Freqs, SettingsKey::SolventNames, SettingsKey::SolventVolumes};

// The member's name in the settings file: "units" for SettingsKey::Units (a
// list inside "lists"), "tarvo_path" for SettingsKey::TarvoPath.
const char *settings_key_name(SettingsKey key);

class Settings : public QObject
{
    Q_OBJECT
public:
    // Holds the defaults until load().
    explicit Settings(QObject *parent = nullptr);

    // Reads the settings file with the defaults merged in; on the first start
    // (no file) writes the defaults, announcing a failure like any save.
    void load();
    // Writes the whole map. A failure is also announced by save_failed.
    Status save();

    const Json &map() const { return map_; }
    // Takes a whole map as the settings in force, as loading does: nothing is
    // saved and nothing announced.
    void set_map(Json map) { map_ = std::move(map); }

    QString tarvo_path() const; // trimmed; "" when no host folder was chosen
    DrugLibrary drug_library() const; // the entries that are objects
    QStringList list(SettingsKey key) const; // a plain pick-list
    QString list_first(SettingsKey key) const; // its first item, or ""
    std::vector<ExamTemplate> exams() const;
    double ui_scale() const;
    QString ui_scale_text() const; // as the file writes it: "1.0", "1.25", "2"
    int window_width() const;
    int window_height() const;
    // The sample patient of the preview, the calendar and the review sheet
    // ("sample_patient"): the stored object read over the preview's own
    // sample patient; that one itself when nothing usable is stored.
    Patient sample_patient() const;
    QStringList recent_drafts() const; // newest first
    // The clinic's entries of the drug reference ("drug_reference"), as
    // stored: null when there are none.
    Json drug_reference() const;

    // Each writer sets its member, saves the whole map and then emits
    // changed(key); a failed save leaves the new value in force.
    void set_tarvo_path(const QString &path); // stored as given
    void set_drug_library(DrugLibrary library);
    void set_list(SettingsKey key, const QStringList &items);
    void set_exams(const std::vector<ExamTemplate> &exams);
    void set_ui_scale(double scale);
    void set_window_size(int width, int height);
    // Writes the patient's members over the stored object (whose other
    // members stay); nothing is saved when that changes nothing.
    void set_sample_patient(const Patient &patient);
    // Puts the draft's path first among the recent drafts.
    void note_recent_draft(const QString &path);
    void set_recent_drafts(const QStringList &paths);
    // The clinic's entries; an empty array removes the member.
    void set_drug_reference(const Json &entries);

signals:
    void changed(kavenor::SettingsKey key);
    // "Не вдалося зберегти налаштування:\n{e}"
    void save_failed(const QString &message);

private:
    void saved_and_changed(SettingsKey key);

    Json map_;
};

} // namespace kavenor
