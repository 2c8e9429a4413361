// Work that was never saved survives a crash: the application writes the
// draft it holds to a recovery file beside the settings file while changes
// go on, removes it on a clean exit, and offers it back on the next start.
// The file is an ordinary draft file, so rows keep their keys and combined
// infusions their members; one more member, "recovery_of", names the draft
// file the work belongs to (none for a draft never saved).
#pragma once

#include "draft/regimen_draft.h"
#include "text/result.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kavenor {

// ".regimen_builder.recovery.kavenor.json"
extern const QString RECOVERY_FILE_NAME;

// The recovery file: RECOVERY_FILE_NAME in the folder of the settings file.
QString recovery_path();

// Writes the draft to the file atomically; a failure leaves the previous
// recovery file as it was and says why.
// draft_file: the draft file the work belongs to ("" a new draft).
Status write_recovery(const RegimenDraft &draft, const QString &draft_file = QString(),
    const QString &path = recovery_path());

// Work a recovery file holds: the draft, the draft file it belongs to ("" a
// new draft), and when the file was written.
struct RecoveredWork
{
    RegimenDraft draft;
    QString draft_file;
    QDateTime written;
};

// Nothing when there is no recovery file; the work it holds; or why it
// cannot be read (a file we cannot read is left where it is).
Result<std::optional<RecoveredWork>> read_recovery(const QString &path = recovery_path());

// Removes the recovery file; true when none is left.
bool remove_recovery(const QString &path = recovery_path());

// ".kavenor.json", the ending of draft files.
extern const QString DRAFT_FILE_SUFFIX;

// How the window names a draft: its file name without ".kavenor.json" (or
// without ".json"), or "Новий протокол" for a draft that has no file yet.
QString draft_display_name(const QString &path);

} // namespace kavenor
