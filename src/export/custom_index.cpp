/*
 * Reads the "title:stub" lines of the index and saves an edited set of rows, moving and deleting
 * protocol files to match. open() fills old_rows_, against which save() plans the file changes,
 * and disk_rows_, against which it finds lines written by others, so open() has to come first.
 * Both hold the index lock from recovery to the last write. Changes to files go through the rename
 * journal, while a save that touches only the index writes it directly. After a failed index
 * write, journal_pending_ makes the next save replace the journal instead of recovering from it.
 */
#include "export/custom_index.h"

#include "export/protocol_export.h"
#include "export/rename_journal.h"
#include "text/file_io.h"
#include "text/file_lock.h"
#include "text/unicode_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace kavenor {

namespace {

// Rows of the index are split at LF, CR LF and CR only.
QStringList split_index_lines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is stepped over as one break, so "a\r\nb" gives "a" and "b" with no empty line
        // between them.
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text that ends in a line break adds no empty last line.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// The rows of the index file, or the error description.
Result<QList<IndexRow>> read_index_rows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure {file.errorString()};
    const Result<QByteArray, ReadFailure> read = read_bounded(&file);
    if (!read)
        return Failure {read.error().message()};
    // A byte-order mark is not dropped: it stays part of the first title.
    QStringDecoder decoder(QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // decode() converts lazily, and assigning to a QString is what runs it; hasError() tells
    // nothing before that.
    const QString text = decoder.decode(*read);
    if (decoder.hasError())
        return Failure {QStringLiteral("файл не в кодуванні UTF-8")};
    return CustomIndex::parse(text);
}

// The rows of `now` beyond those of `before` (as many of each as `now` has
// more), in the order of `now`: lines other programs added meanwhile.
QList<IndexRow> rows_added(const QList<IndexRow> &before, const QList<IndexRow> &now)
{
    // Counts rather than a set, so that repeats matter: with X before and X, Y, X now, the first X
    // uses up the count, and Y and the second X are the added rows.
    QHash<QString, qsizetype> seen;
    // The null character keeps the parts apart; without it "ab" with "c" and "a" with "bc" would
    // give the same key.
    auto key = [](const IndexRow &row) { return row.title + QChar(0) + row.stub; };
    for (const IndexRow &row : before)
        ++seen[key(row)];
    QList<IndexRow> added;
    for (const IndexRow &row : now) {
        // A row not seen before is entered with the count 0 and so falls to the added ones.
        qsizetype &left = seen[key(row)];
        if (left > 0)
            --left;
        else
            added.append(row);
    }
    return added;
}

} // namespace

QString CustomIndexSave::report_title() const
{
    return warnings.isEmpty() ? QStringLiteral("OK") : QStringLiteral("Попередження");
}

QString CustomIndexSave::report_text() const
{
    if (warnings.isEmpty())
        return QStringLiteral("custom_index.index збережено.");
    return QStringLiteral("Збережено з попередженнями:\n\n") + warnings.join(QLatin1Char('\n'));
}

CustomIndex::CustomIndex(const QString &folder)
    : folder_(folder)
{
}

QString CustomIndex::index_path() const
{
    return custom_index_path(folder_);
}

QString CustomIndex::stub_path(const QString &stub) const
{
    return protocol_file_path(folder_, stub);
}

bool CustomIndex::stub_file_exists(const QString &stub) const
{
    return path_taken(stub_path(stub));
}

Status CustomIndex::open()
{
    // Emptied first, so that an open() that fails leaves no rows or notice of an earlier one.
    old_rows_.clear();
    disk_rows_.clear();
    recovery_notice_.clear();
    if (Status made = make_custom_lib_folder(folder_); !made)
        return made;
    const QString path = index_path();
    const QString cannot_read = QStringLiteral("Не вдалося прочитати custom_index.index:\n");
    FileLock lock(path);
    if (const Status taken = lock.take(index_busy_text()); !taken)
        return Failure {cannot_read + taken.error()};
    // Has to run before the rows are read, as finishing a rename can change the index along with
    // the files.
    const Result<RenameRecovery> recovery = recover_interrupted_rename_locked(folder_);
    if (!recovery)
        return Failure {recovery.error()};
    recovery_notice_ = recovery->notice();
    if (!path_taken(path)) {
        if (const Status saved = save_to_file(path, {}); !saved)
            return Failure {
                QStringLiteral("Не вдалося створити custom_index.index:\n") + saved.error()};
    }
    Result<QList<IndexRow>> rows = read_index_rows(path);
    if (!rows)
        return Failure {cannot_read + rows.error()};
    old_rows_ = std::move(rows).value();
    disk_rows_ = old_rows_;
    return {};
}

QList<IndexRow> CustomIndex::parse(const QString &text)
{
    QList<IndexRow> rows;
    for (const QString &raw : split_index_lines(text)) {
        const QString line = strip_ws(raw);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // Only the first colon divides: "A: b:c" gives the title "A" and the stub "b:c".
        IndexRow row {strip_ws(line.left(colon)), strip_ws(line.mid(colon + 1))};
        if (row.title.isEmpty() || row.stub.isEmpty())
            continue;
        rows.append(std::move(row));
    }
    return rows;
}

Status CustomIndex::check_stub(const QString &stub)
{
    switch (stub_problem(stub)) {
    case StubProblem::None:
        return {};
    case StubProblem::Empty:
        return Failure {QStringLiteral("Назва файлу не може бути порожньою.")};
    case StubProblem::BadCharacters:
        break;
    }
    return Failure {QStringLiteral("Назва файлу може містити тільки латинські літери, цифри та "
                                   "підкреслення.\nБез пробілів, без розширення .tarvo.")};
}

Status CustomIndex::check_entry(const QString &title, const QString &stub)
{
    // The title goes first, so when both fields are empty the message is about the title.
    if (strip_ws(title).isEmpty())
        return Failure {QStringLiteral("Вкажіть назву протоколу.")};
    return check_stub(stub);
}

Result<CustomIndexSave, CustomIndexSaveFailure> CustomIndex::save(const QList<EditedRow> &rows)
{
    CustomIndexSave result;
    QList<EditedRow> new_rows;
    for (const EditedRow &row : rows) {
        // The origin is carried over unchanged. It counts in old_rows_, not in the edited list, so
        // dropping empty rows here does not shift it.
        EditedRow trimmed {strip_ws(row.title), strip_ws(row.stub), row.origin};
        if (trimmed.title.isEmpty() || trimmed.stub.isEmpty())
            continue;
        // Still ahead of the lock and of any file access, which is what lets blocked promise that
        // nothing was touched.
        if (const Status usable = check_stub(trimmed.stub); !usable)
            return CustomIndexSaveFailure {true, usable.error()};
        new_rows.append(std::move(trimmed));
    }

    const QString path = index_path();
    auto cannot_save = [](const QString &error) {
        return CustomIndexSaveFailure {
            false, QStringLiteral("Не вдалося зберегти custom_index.index:\n") + error};
    };
    // Held until the function returns, so that the plan, the file moves and the index write all
    // see the same index among programs that take this lock.
    FileLock lock(path);
    if (const Status taken = lock.take(index_busy_text()); !taken)
        return cannot_save(taken.error());
    // Refused before any file moves, not after.
    if (const Status allowed = check_not_symlink(path); !allowed)
        return cannot_save(allowed.error());
    // A save of another program that stopped half-way is finished first; its
    // notice comes with this save's warnings.
    if (!journal_pending_) {
        // Skipped while this object's own journal is pending: old_rows_ already follows the files
        // it moved, and the rows of the present save take the place of the journal's.
        const Result<RenameRecovery> recovery = recover_interrupted_rename_locked(folder_);
        if (!recovery)
            return CustomIndexSaveFailure {false, recovery.error()};
        if (recovery->found)
            result.warnings.append(recovery->notice());
    }
    // Lines that exports added while the editor was open stay in the index.
    const Result<QList<IndexRow>> on_disk = read_index_rows(path);
    const QList<IndexRow> added = on_disk ? rows_added(disk_rows_, *on_disk) : QList<IndexRow>();

    // The files such lines name stay as they are.
    QSet<QString> held;
    for (const IndexRow &row : added)
        held.insert(row.stub);
    const ReconcilePlan plan = plan_reconciliation(
        old_rows_, new_rows, [this](const QString &stub) { return stub_file_exists(stub); }, held);
    result.warnings += plan.warnings;

    RenameJournal journal;
    // The planned rows have to come first, because result.rows is later cut from the front by
    // their count.
    journal.rows = plan.rows + added;
    for (const PlannedRename &rename : plan.renames) {
        // A missing file has nothing to move; its rows take the new name.
        if (!stub_file_exists(rename.from))
            continue;
        journal.renames.append(
            {rename.from, rename.to, free_aside_name(folder_, rename.from), rename.rows});
    }
    for (const QString &stub : plan.deletions) {
        // Files already gone are left out, so a save whose deletions are all missing can still
        // take the direct way below.
        if (stub_file_exists(stub))
            journal.deletions.append(stub);
    }

    RenameOutcome outcome;
    // A pending journal rules out the direct way even with no file to move, since the old journal
    // on disk still has to be replaced.
    if (journal.renames.isEmpty() && journal.deletions.isEmpty() && !journal_pending_) {
        outcome.rows = journal.rows;
        QByteArray content;
        for (const IndexRow &row : std::as_const(outcome.rows))
            content += index_line(row.title, row.stub);
        // A refusal is kept in index_written, so it ends in the same failure branch as a write
        // that did not succeed.
        outcome.index_written = check_not_symlink(path);
        if (outcome.index_written)
            outcome.index_written = save_to_file(path, content);
    } else {
        // Written down before the first file is touched; the journal of an
        // earlier failed try is replaced, its files being placed already.
        if (const Status written = write_rename_journal(folder_, journal); !written)
            return cannot_save(written.error());
        outcome = carry_out_rename_journal(folder_, std::move(journal));
    }
    result.warnings += outcome.warnings;
    // With three planned rows and two added ones, the outcome has five and the first three are
    // taken. Cut before rows with empty stubs are removed, as removing them first would shift the
    // count.
    result.rows = outcome.rows.mid(0, plan.rows.size());
    result.rows.removeIf([](const IndexRow &row) { return row.stub.isEmpty(); });

    if (!outcome.index_written) {
        // Old rows follow the files that moved, so a second save does not
        // move them again; the journal stays until the index is written.
        QHash<QString, QString> moved;
        for (const auto &[from, to] : std::as_const(outcome.moved))
            moved.insert(from, to);
        // Each row is looked up once in the finished map, so a swap of a and b comes out right;
        // following the moves one by one could rename a row twice. A stub that did not move keeps
        // its value.
        for (IndexRow &row : old_rows_)
            row.stub = moved.value(row.stub, row.stub);
        // Once set, it stays set through further failures until a save writes the index.
        journal_pending_ = journal_pending_ || path_taken(rename_journal_path(folder_));
        return cannot_save(outcome.index_written.error());
    }
    journal_pending_ = false;
    // Origins count in this list, so rows edited after a save need origins that match the rows
    // just returned.
    old_rows_ = result.rows;
    disk_rows_ = outcome.rows;
    disk_rows_.removeIf([](const IndexRow &row) { return row.stub.isEmpty(); });
    return result;
}

} // namespace kavenor
