// The settings store: the per-user file ~/.regimen_builder.json, its built-in
// defaults, loading with the defaults merged in, saving, and typed access to
// the members so that no reader can trip over a hand-edited file.
//
// The file is written exactly as CPython's json.dump(map, f, indent=2,
// ensure_ascii=False) writes it, so files written by earlier versions and by
// this one are interchangeable byte for byte, and member order is kept
// through load, merge and save.
#pragma once

#include "settings/exam_template.h"
#include "text/json.h"
#include "text/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kavenor {

// "Kavenor v1.6 " (with the trailing blank the window title relies on).
extern const QString APP_NAME;

// The built-in defaults: tarvo_path, drug_library, lists (units, routes, freqs,
// solvent_names, solvent_volumes, exams), window (w, h), ui_scale. Never changed.
const Json &DEFAULT_SETTINGS();

// The home folder joined with ".regimen_builder.json".
QString settings_path();

// True when there is a settings file (or anything else under its name).
bool settings_file_exists();

// Reads the settings file and returns the map with the defaults merged in.
// - No file: a copy of the defaults (Settings::load then writes them).
// - A file that cannot be opened, is not UTF-8, starts with a byte-order mark,
//   is not JSON or whose top level is not an object: the defaults, silently.
// - Members of the wrong kind are replaced by their defaults; inside pick-lists
//   a null item becomes "" and other non-text items are dropped, exam templates
//   that are not two texts and library entries that are not objects are dropped.
// Whenever the stored file is unreadable or had to be repaired, its bytes are
// first kept beside it as ".regimen_builder.json.unreadable-<yyyyMMdd-HHmmss>"
// (a file that cannot even be read is moved there by the next save), so a save
// never destroys what the user had. Unknown members are kept as they are.
Json load_settings();

// Writes the whole map to the settings file (atomically). On failure:
// "Не вдалося зберегти налаштування:\n" + the error description; the map
// itself is never changed.
Status save_settings(const Json &map);

// The bytes of the settings file for a map: what CPython's json.dump(map, f,
// indent=2, ensure_ascii=False) writes (LF line ends, no final line break).
// Works for any JSON value, so settings_json_bytes(Json(2.0)) is "2.0".
QByteArray settings_json_bytes(const Json &value);

// Merges defaults into target: missing members are added (after the present
// ones, in the defaults' order); where the default is a map the merge goes one
// level down, replacing a target member that is not a map; other present
// members, lists included, stay untouched.
void deepmerge(Json &target, const Json &defaults);

// --- Typed readers. Each accepts any JSON value and never throws. ---

// lists.<key> as texts; a missing list is empty, a null item reads as "",
// other non-text items are skipped.
QStringList settings_list(const Json &settings, const char *key);
// The first item of lists.<key>, or "" when the list is empty.
QString settings_list_first(const Json &settings, const char *key);

// lists.exams as (title, template) pairs; items that are not two texts are skipped.
std::vector<ExamTemplate> exam_templates(const Json &settings);

// tarvo_path trimmed; "" means that no host folder has been chosen.
QString tarvo_path(const Json &settings);

// The drug library entries that are JSON objects, in stored order.
std::vector<Json> drug_library(const Json &settings);

// ui_scale as a number (1.0 when missing or not a number), and as the text the
// settings file holds for it ("1.0", "1.25", "2").
double ui_scale(const Json &settings);
QString ui_scale_text(const Json &settings);
// The interface scales the window can take, as multiples of the normal size.
inline constexpr double MIN_UI_SCALE = 0.5;
inline constexpr double MAX_UI_SCALE = 4.0;
// The scale a text gives ("1.25", as the settings file or the scale dialog
// holds it), or why it cannot be one: "«…» не є числом", or "масштаб … не
// підтримується (дозволено від 0.5 до 4)" outside the range.
Result<double> read_ui_scale(const QString &text);

// recent_drafts: the paths of the drafts opened or saved last, newest
// first; a missing or broken member is the empty list, non-text items are
// skipped. The member is not among the defaults, so a first start writes
// the same file as before it existed.
QStringList recent_drafts(const Json &settings);
// How many recent drafts the File menu lists.
inline constexpr int MAX_RECENT_DRAFTS = 10;
// The list with path first, once (its older place dropped), at most
// MAX_RECENT_DRAFTS long.
QStringList with_recent_draft(QStringList recent, const QString &path);

// window.w and window.h, limited to 1..16777215 (1280 and 840 when missing).
int window_width(const Json &settings);
int window_height(const Json &settings);

// --- Writers: each sets one member of the map in place (creating `lists`
// when it is missing or not a map); the caller saves the map afterwards. ---

void set_settings_list(Json &settings, const char *key, const QStringList &items);
void set_exam_templates(Json &settings, const std::vector<ExamTemplate> &templates);
// Stored exactly as given (readers trim).
void set_tarvo_path(Json &settings, const QString &path);
void set_drug_library(Json &settings, std::vector<Json> entries);
void set_ui_scale(Json &settings, double scale);
void set_recent_drafts(Json &settings, const QStringList &paths);
// Replaces `window` by a new map {w, h}.
void set_window_size(Json &settings, int width, int height);

} // namespace kavenor
