// What saving the custom index does to the protocol files: which files are
// renamed, which deleted, and what the index then says. Computed from the
// rows read at opening and the rows the user ends with, before any file is
// touched; CustomIndex carries it out.
//
// Each new row may name the old row it came from (kept, or replaced in
// place): it is followed by that identity, so a row whose title and stub were
// both replaced is renamed, not deleted. Old rows that no new row came from
// look among the new rows without an origin: the first with the same title,
// else the first with the same stub.
//
// A file has one name at the end. When the rows disagree, or the name a file
// should take is held by another file or by another row, the file keeps its
// name and the rows that wanted the new one keep the old one, with a warning:
// no row is ever left naming another protocol's file. Swaps and chains are
// fine: every moving file goes to a temporary name before any takes its new
// one. Old rows whose stub is not a valid file name take no part, so no path
// outside the custom library folder is ever formed.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kavenor {

// A (title, stub) pair of the index.
struct IndexRow
{
    QString title;
    QString stub;
    bool operator==(const IndexRow &other) const = default;
};

// A row of the editor: its texts and, when it came from a row read at
// opening, that row's position among the old rows.
struct EditedRow
{
    QString title;
    QString stub;
    std::optional<qsizetype> origin;
    bool operator==(const EditedRow &other) const = default;
};

struct PlannedRename
{
    QString from; // old stub
    QString to; // new stub
    QList<qsizetype> rows; // index rows that name `to` because of this rename
    bool operator==(const PlannedRename &other) const = default;
};

struct ReconcilePlan
{
    // Files renamed, in the order the old rows call for them.
    QList<PlannedRename> renames;
    // Stubs whose files no row wants any more, in old-row order (the file may
    // or may not exist).
    QStringList deletions;
    // Renames refused before anything is done, as warnings, in old-row order.
    QStringList warnings;
    // The rows the index will hold, refused renames already undone.
    QList<IndexRow> rows;
};

// new_rows must be trimmed, non-empty and carry valid stubs. file_exists
// tells whether <stub>.tarvo exists in the folder (anything of that name).
// held: stubs named by index lines that other programs added meanwhile; their
// files are neither deleted, moved away nor replaced.
ReconcilePlan plan_reconciliation(const QList<IndexRow> &old_rows, const QList<EditedRow> &new_rows,
    const std::function<bool(const QString &stub)> &file_exists, const QSet<QString> &held = {});

// Warnings of the save, with the stubs concerned.
namespace reconcile_text {
// The new name is taken by a file that stays.
QString target_exists(const QString &from, const QString &to);
// The rename itself failed.
QString rename_failed(const QString &from, const QString &to, const QString &error);
// The file could not be deleted.
QString delete_failed(const QString &stub, const QString &error);
// The new name is named by another row that keeps it, though no file holds it yet.
QString target_in_use(const QString &from, const QString &to);
// Other rows still want the file under another name.
QString source_in_use(const QString &from, const QString &to);
} // namespace reconcile_text

} // namespace kavenor
