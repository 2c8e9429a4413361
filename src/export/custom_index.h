// Tarvodesk's index of the custom library, custom_index.index: one line
// "title:stub" per protocol. The index editor reads it when it opens and, on
// save, renames and deletes protocol files to match the rows the user ends
// with, then rewrites the index. No widgets: the editor dialog drives this.
#pragma once

#include "export/reconcile_plan.h"
#include "text/result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kavenor {

// What a save did.
struct CustomIndexSave
{
    // Warnings collected on the way, in the order they arose.
    QStringList warnings;
    // The rows written to the index.
    QList<IndexRow> rows;

    // The closing box after a save: title "Попередження" with
    // "Збережено з попередженнями:\n\n" and the warnings one per line, or
    // title "OK" with "custom_index.index збережено.".
    QString report_title() const;
    QString report_text() const;
};

// Why a save did not happen; the dialog stays open.
struct CustomIndexSaveFailure
{
    // The save stopped before anything was touched, at the first new row
    // with an unacceptable stub; message is that stub's warning.
    bool blocked = false;
    // The stub warning, or "Не вдалося зберегти custom_index.index:\n{e}"
    // (the renames and deletions done stay done).
    QString message;
};

class CustomIndex
{
public:
    // folder: the custom library folder (see custom_lib_folder()).
    explicit CustomIndex(const QString &folder);

    const QString &folder() const { return folder_; }
    QString index_path() const;

    // Creates the folder and an empty index when they are missing, then reads
    // the rows, all under the index lock; a save that stopped half-way is
    // finished first (see rename_journal.h and recovery_notice()). On
    // failure, the message to show ("Не вдалося створити папку
    // custom_lib:\n{e}", "Не вдалося створити custom_index.index:\n{e}" or
    // "Не вдалося прочитати custom_index.index:\n{e}").
    Status open();

    // What open() has to tell about an interrupted save it finished, or "".
    const QString &recovery_notice() const { return recovery_notice_; }

    // The rows read by open(), in file order; EditedRow::origin indexes them.
    const QList<IndexRow> &old_rows() const { return old_rows_; }

    // The rows of an index text: lines split at LF, CR LF and CR and trimmed;
    // lines without ":" or with an empty title or stub are dropped; each is
    // split at its first ":" and both parts trimmed. Stubs are not checked.
    static QList<IndexRow> parse(const QString &text);

    // Whether a stub (after trimming) can be used; refused with the warning
    // to show.
    static Status check_stub(const QString &stub);
    // The checks of "Додати" and "Замінити": "Вкажіть назву протоколу." for
    // an empty title, then check_stub.
    static Status check_entry(const QString &title, const QString &stub);

    // Saves the editor's rows: trims them, drops those with an empty title or
    // stub, stops on the first unacceptable stub; then, under the index lock,
    // renames and deletes protocol files as planned (see reconcile_plan.h),
    // through the rename journal, and rewrites the index atomically. Lines
    // that other programs added to the index since open() are kept after the
    // rows. Old rows keep following their files: after a save, they are the
    // rows written; after a failed index write, the old rows with the new
    // names of the files moved, so a second save does not move them again.
    Result<CustomIndexSave, CustomIndexSaveFailure> save(const QList<EditedRow> &rows);

private:
    QString stub_path(const QString &stub) const;
    bool stub_file_exists(const QString &stub) const;

    QString folder_;
    QList<IndexRow> old_rows_;
    QList<IndexRow> disk_rows_; // the index as last read or written
    QString recovery_notice_;
    bool journal_pending_ = false; // this object's journal waits for the index
};

} // namespace kavenor
