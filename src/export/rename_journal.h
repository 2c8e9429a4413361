// Saving the custom index renames and deletes protocol files one by one; a
// program killed half-way would leave files under temporary names, or titles
// naming another regimen's file. So the save first writes down what it is
// going to do, in custom_lib/.kavenor-rename-journal.json, and removes that
// journal only after the index is written. Whoever next touches the library
// (the index editor, an export, kavenor-tool) finds the journal and carries
// the save through to the end from wherever it stopped.
//
// Every function here expects the index lock (FileLock on the index) to be
// held by the caller, except recover_interrupted_rename.
#pragma once

#include "export/reconcile_plan.h"
#include "text/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kavenor {

inline constexpr char RENAME_JOURNAL_NAME[] = ".kavenor-rename-journal.json";

QString rename_journal_path(const QString &folder);

// The temporary name of a protocol file on its way to a new name, free in the
// folder: ".<stub>.tarvo.renaming", or with "-2", "-3"… after it. Hidden, and
// no stub can spell it (stubs have no "."), so the host never lists it.
QString free_aside_name(const QString &folder, const QString &stub);

struct JournalRename
{
    QString from; // old stub
    QString to; // new stub
    QString aside; // temporary file name in the folder, ".<from>.tarvo.renaming[-n]"
    QList<qsizetype> rows; // positions in RenameJournal::rows that name `to`
    bool operator==(const JournalRename &other) const = default;
};

struct RenameJournal
{
    // Aside: files still to delete, and to move from their old names to the
    // temporary ones; nothing has reached a new name yet. Place: every file
    // listed is aside or at its new name; the old names may hold moved files.
    enum class Phase { Aside, Place };

    Phase phase = Phase::Aside;
    QList<JournalRename> renames;
    QStringList deletions;
    QList<IndexRow> rows; // the index to write at the end
    bool operator==(const RenameJournal &other) const = default;

    QByteArray to_json() const;
    // Refused, with the reason, unless the bytes are a journal whose stubs,
    // temporary names and row positions are all sound.
    static Result<RenameJournal> from_json(const QByteArray &bytes);
};

// Writes the journal (atomically; never through a symbolic link); or the
// error.
Status write_rename_journal(const QString &folder, const RenameJournal &journal);

struct RenameOutcome
{
    // As written, stubs of files that could not move kept; a row whose file
    // is stuck under a temporary name while another holds its old name has
    // an empty stub and is not written.
    QList<IndexRow> rows;
    QList<std::pair<QString, QString>> moved; // (from, to) of every file that moved
    QStringList warnings; // renames first, then deletions
    // The index written, or its error description: the files above moved
    // all the same.
    Status index_written;
};

// Carries out a journal that is already on disk, from its phase on: deletes,
// moves every file aside, then to its new name (back to its old one when the
// new one is taken), writes the index and removes the journal. While the
// index is not written the journal stays, so that the next try finishes.
RenameOutcome carry_out_rename_journal(const QString &folder, RenameJournal journal);

struct RenameRecovery
{
    qsizetype files = 0; // files the interrupted save was renaming or deleting
    bool found = false; // a journal was there
    QStringList warnings;
    // "Відновлено незавершене перейменування протоколів (N файлів)." and the
    // warnings, one per line; "" when nothing was found.
    QString notice() const;
};

// Finishes an interrupted save of the index, if its journal is there. A
// journal that cannot be read is of no use: every file it may have put under
// a temporary name goes back to its own name, and the journal is removed.
// Fails when the index could not be written, or the journal not removed.
Result<RenameRecovery> recover_interrupted_rename_locked(const QString &folder);
// The same, taking the index lock itself (and failing when it cannot).
Result<RenameRecovery> recover_interrupted_rename(const QString &folder);

// Tests stop a process at a chosen step of a save: the hook runs after each
// step that changes the disk (journal written, each file deleted or moved,
// journal rewritten, each file placed, index written, journal removed), with
// its number; writing the journal of a new save is step 1.
using RenameStepHook = void (*)(int step);
void set_rename_step_hook(RenameStepHook hook);

} // namespace kavenor
