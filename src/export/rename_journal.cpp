/*
 * Renames and deletes protocol files in two passes, then writes the index they belong to, so that
 * a stopped run can be taken up again. Files first leave their old names for hidden temporary
 * ones, the journal is rewritten to mark that point, and then they take their new names; this lets
 * names be swapped or chained. A rerun looks at which names exist on disk to tell what was already
 * done. When a move fails, the index rows of that file are edited to the name it really has, and
 * the index is written from those rows last. Recovery parses the journal strictly and either runs
 * it or returns the hidden files to their old names. The step counter and its hook are shared by
 * the whole process.
 */
#include "export/rename_journal.h"

#include "export/protocol_export.h"
#include "text/file_io.h"
#include "text/file_lock.h"
#include "text/json_reader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

namespace kavenor {

namespace {

// from_json refuses a journal with another number here, and recovery then treats it like an
// unreadable one: hidden files go back and the index is left as it is.
constexpr int JOURNAL_VERSION = 1;
// An array and not a pointer, because stub_of_aside takes the length from sizeof, which counts the
// closing zero too.
constexpr char ASIDE_SUFFIX[] = ".tarvo.renaming";

RenameStepHook &step_hook()
{
    static RenameStepHook hook = nullptr;
    return hook;
}

int &steps()
{
    static int count = 0;
    return count;
}

void step_done()
{
    ++steps();
    // With no hook set the step is counted and nothing else happens.
    if (RenameStepHook hook = step_hook())
        hook(steps());
}

// The stub whose file a temporary name holds, or "" for any other name.
QString stub_of_aside(const QString &name)
{
    if (!name.startsWith(QLatin1Char('.')))
        return {};
    // For ".abc.tarvo.renaming-2" the suffix is found at 4, so the stub is the 3 characters after
    // the dot, "abc". The suffix has 15 characters, so the tail starts at 4 + 16 - 1 = 19 and is
    // "-2".
    const qsizetype at = name.indexOf(QLatin1String(ASIDE_SUFFIX));
    if (at < 0)
        return {};
    const QString stub = name.mid(1, at - 1);
    const QString tail = name.mid(at + qsizetype(sizeof ASIDE_SUFFIX) - 1);
    if (!is_valid_stub(stub))
        return {};
    if (tail.isEmpty())
        return stub;
    // A tail must be a dash and at least one digit: "-2" passes, while "-" and "-2x" make the
    // whole name foreign.
    bool number = tail.size() >= 2 && tail.front() == u'-';
    for (qsizetype i = 1; number && i < tail.size(); ++i)
        number = tail[i] >= u'0' && tail[i] <= u'9';
    return number ? stub : QString();
}

// The order in which moved files take their new names: a file whose new name
// is another moving file's old name goes after that one, so that if the other
// cannot take its new name and returns, this one finds its target taken and
// returns too, instead of the two ending up crossed. (In a cycle every old
// name is free by then.)
QList<qsizetype> targets_first(const QList<JournalRename> &renames)
{
    // Maps an old name to its rename, so that the holder of a wanted name is found in one lookup.
    // It relies on old names being unique, which from_json checks.
    QHash<QString, qsizetype> by_source;
    for (qsizetype i = 0; i < renames.size(); ++i)
        by_source.insert(renames[i].from, i);
    QList<int> state(renames.size(), 0); // 0 not seen, 1 on the way, 2 placed
    QList<qsizetype> order;
    // Iterative: a chain of thousands of renames must not use up the stack.
    for (qsizetype start = 0; start < renames.size(); ++start) {
        QList<qsizetype> path;
        // Follows each new name to the rename that has to free it. It ends at a name no rename
        // leaves (-1) or at a rename already seen, which also closes a cycle.
        for (qsizetype i = start; i >= 0 && state[i] == 0; i = by_source.value(renames[i].to, -1)) {
            state[i] = 1;
            path.append(i);
        }
        // The path is placed backwards. With A to B as 0 and B to C as 1, the path is 0, 1 and the
        // order 1, 0: B leaves for C before A takes B.
        for (qsizetype k = path.size() - 1; k >= 0; --k) {
            state[path[k]] = 2;
            order.append(path[k]);
        }
    }
    return order;
}

Json rows_json(const QList<qsizetype> &rows)
{
    Json list = Json::array();
    for (const qsizetype r : rows)
        list.push_back(std::int64_t(r));
    return list;
}

// One run over one journal. It works on its own copy, whose rows are corrected as moves fail, and
// run() hands its outcome away, so an object serves for a single run.
class JournalRun
{
public:
    JournalRun(const QString &folder, RenameJournal journal)
        : folder_(folder)
        , journal_(std::move(journal))
    {
    }

    RenameOutcome run()
    {
        // A journal in the Place phase skips this pass; its deletions must not be repeated, since
        // a deleted name may now hold a moved file.
        if (journal_.phase == RenameJournal::Phase::Aside)
            move_aside();
        place();
        outcome_.warnings = rename_warnings_ + delete_warnings_;
        // Copied after both passes, because either may still change a stub through keep_stub.
        outcome_.rows = journal_.rows;
        write_index();
        return std::move(outcome_);
    }

private:
    QString file(const QString &stub) const { return protocol_file_path(folder_, stub); }
    QString aside(const JournalRename &rename) const
    {
        return QDir(folder_).filePath(rename.aside);
    }

    // Makes the rows of a rename name the file where it really is. An empty stub takes them out of
    // the index.
    void keep_stub(const JournalRename &rename, const QString &stub)
    {
        for (const qsizetype r : rename.rows)
            journal_.rows[r].stub = stub;
    }

    void move_aside()
    {
        for (const QString &stub : std::as_const(journal_.deletions)) {
            const QString path = file(stub);
            // A missing file is no error: an earlier run may have deleted it already.
            if (!path_taken(path))
                continue;
            QFile doomed(path);
            // A failed delete is reported and not tried again. The file keeps its name, and
            // place() then finds that name taken if a rename wants it.
            if (!doomed.remove())
                delete_warnings_.append(reconcile_text::delete_failed(stub, doomed.errorString()));
            step_done();
        }
        QList<JournalRename> waiting;
        for (const JournalRename &rename : std::as_const(journal_.renames)) {
            // Already aside when an earlier run stopped after moving it.
            if (path_taken(aside(rename))) {
                // Must stay listed for place() to move it on. Tested before the old name, because
                // the file would otherwise count as gone and stay hidden.
                waiting.append(rename);
                continue;
            }
            // Gone meanwhile: nothing to move, its rows take the new name.
            if (!path_taken(file(rename.from)))
                continue;
            QFile source(file(rename.from));
            if (source.rename(aside(rename))) {
                waiting.append(rename);
            } else {
                rename_warnings_.append(
                    reconcile_text::rename_failed(rename.from, rename.to, source.errorString()));
                // Done before the journal is rewritten below, so the corrected rows reach the disk
                // and a later run knows of the failure.
                keep_stub(rename, rename.from);
            }
            step_done();
        }
        journal_.renames = waiting;
        // Emptied together with the change of phase. With "delete B, rename A to B", a rerun that
        // still had the deletion would remove the file that had just moved from A to B. Until the
        // rewrite succeeds, the old journal can be repeated: deleted files are skipped and moved
        // ones are found aside.
        journal_.deletions.clear();
        journal_.phase = RenameJournal::Phase::Place;
        if (const Status written = write_rename_journal(folder_, journal_); !written) {
            // Files may take old names only while the journal tells which
            // ones wait aside: without it, every file goes back.
            for (const JournalRename &rename : std::as_const(waiting)) {
                rename_warnings_.append(reconcile_text::rename_failed(rename.from, rename.to,
                    QStringLiteral("журнал перейменування не записано: ") + written.error()));
                put_back(rename);
            }
            // Leaves place() nothing to do; the run goes on to write an index with the names that
            // put_back settled.
            journal_.renames.clear();
        }
    }

    void place()
    {
        const QList<JournalRename> &renames = journal_.renames;
        // All the new names of the journal, which settle_placed needs to tell whose file holds an
        // old name.
        QSet<QString> targets;
        for (const JournalRename &rename : renames)
            targets.insert(rename.to);
        // The order matters when a move fails. With A to B and B to C, and C taken by another
        // file, B returns first; A then finds B taken and returns too, so both rows still name
        // their own files.
        for (const qsizetype i : targets_first(renames)) {
            const JournalRename &rename = renames[i];
            if (!path_taken(aside(rename))) {
                settle_placed(rename, targets);
                continue;
            }
            // Taken after all: a file meant to leave this name could not be
            // deleted, or could not move and went back.
            if (path_taken(file(rename.to))) {
                rename_warnings_.append(reconcile_text::target_exists(rename.from, rename.to));
                put_back(rename);
            } else if (QFile moving(aside(rename)); moving.rename(file(rename.to))) {
                outcome_.moved.append({rename.from, rename.to});
            } else {
                // The file object declared in the condition above is still in scope here, so its
                // error can be quoted.
                rename_warnings_.append(
                    reconcile_text::rename_failed(rename.from, rename.to, moving.errorString()));
                put_back(rename);
            }
            step_done();
        }
    }

    // A file no longer aside when an earlier run stopped: it reached its new
    // name, or went back to its old one. Only when both names are taken is
    // there doubt; the old name then holds another file that moved onto it
    // if some rename of the journal goes there.
    void settle_placed(const JournalRename &rename, const QSet<QString> &targets)
    {
        const bool at_old = path_taken(file(rename.from));
        const bool at_new = path_taken(file(rename.to));
        // If just the old name is taken, the file went back; if the old name is free, it counts as
        // moved. With A to B and B to C both done, B and C are both taken, but B is a target of
        // the journal, so the file at B is the one from A and B to C counts as moved.
        const bool went_back = at_old && (!at_new || !targets.contains(rename.from));
        if (went_back)
            keep_stub(rename, rename.from);
        else
            outcome_.moved.append({rename.from, rename.to});
    }

    // The file returns to its old name; when that is taken too, to a free
    // name of its own, so that it never stays hidden and its rows name it.
    void put_back(const JournalRename &rename)
    {
        QFile waiting(aside(rename));
        // The name is tested first so that a file already there is left alone. A plain return is
        // not listed as moved.
        if (!path_taken(file(rename.from)) && waiting.rename(file(rename.from))) {
            keep_stub(rename, rename.from);
            return;
        }
        // Tries "abc_2", "abc_3" and so on up to "abc_999" for a file from "abc".
        for (int n = 2; n < 1000; ++n) {
            const QString stub = rename.from + QLatin1Char('_') + QString::number(n);
            if (path_taken(file(stub)))
                continue;
            if (waiting.rename(file(stub))) {
                keep_stub(rename, stub);
                rename_warnings_.append(
                    QStringLiteral("Файл %1.tarvo не зміг ні отримати назву %2.tarvo, ні "
                                   "повернутися до своєї; його збережено як %3.tarvo.")
                        .arg(rename.from, rename.to, stub));
                // Reports the name the file really got, not the one that was asked for.
                outcome_.moved.append({rename.from, stub});
                return;
            }
            // A taken name leads to the next number, but a free name that refuses the file ends
            // the search.
            break;
        }
        // Stuck under its temporary name: its rows may name its old name only
        // while no other file holds it, else they go from the index.
        const bool old_name_free = !path_taken(file(rename.from));
        // With the old name held by another file, keeping it in the row would pair this title with
        // that file's regimen.
        keep_stub(rename, old_name_free ? rename.from : QString());
        rename_warnings_.append(reconcile_text::rename_failed(rename.from, rename.to,
            waiting.errorString() + QStringLiteral("; файл лишився під назвою ") + rename.aside
                + (old_name_free ? QString() : QStringLiteral(", його рядок прибрано з індексу"))));
    }

    void write_index()
    {
        QByteArray content;
        for (const IndexRow &row : std::as_const(journal_.rows)) {
            // Rows emptied by put_back are left out; the others keep their order.
            if (!row.stub.isEmpty())
                content += index_line(row.title, row.stub);
        }
        const QString path = custom_index_path(folder_);
        // The save is tried only if this check passes; either error ends up in index_written.
        Status written = check_not_symlink(path);
        if (written)
            written = save_to_file(path, content);
        if (!written) {
            // The journal stays, so that the next try writes the index these
            // files belong to.
            outcome_.index_written = written;
            return;
        }
        step_done();
        // Comes after the index is saved. A run stopped between the two finds the files already
        // placed and writes the index again.
        QFile::remove(rename_journal_path(folder_));
        step_done();
    }

    QString folder_;
    // The working copy; its rows become the index. It goes back to disk once, at the change of
    // phase, so later corrections live in memory.
    RenameJournal journal_;
    RenameOutcome outcome_;
    // Kept apart from the delete warnings because deletions run first but are reported last.
    QStringList rename_warnings_;
    QStringList delete_warnings_;
};

// Files left under a temporary name by a save whose journal is unreadable
// go back to their own names. Returns how many did.
qsizetype salvage(const QString &folder, QStringList *warnings)
{
    const QDir dir(folder);
    qsizetype count = 0;
    // The pattern is wider than the names wanted, and stub_of_aside sorts out the rest. The names
    // start with a dot, so hidden files have to be asked for.
    const QStringList names
        = dir.entryList({QStringLiteral(".*") + QLatin1String(ASIDE_SUFFIX) + QLatin1Char('*')},
            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        const QString stub = stub_of_aside(name);
        if (stub.isEmpty())
            continue;
        ++count;
        QFile waiting(dir.filePath(name));
        const QString target = protocol_file_path(folder, stub);
        // An existing target is left alone. If two temporary names share a stub, the first one
        // takes the name and the other stays hidden with a warning.
        if (path_taken(target) || !waiting.rename(target))
            warnings->append(
                QStringLiteral("Файл %1 не вдалося повернути до назви %2.tarvo.").arg(name, stub));
    }
    return count;
}

} // namespace

QString free_aside_name(const QString &folder, const QString &stub)
{
    const QString base = QLatin1Char('.') + stub + QLatin1String(ASIDE_SUFFIX);
    QString name = base;
    // The name is tested but not reserved: until a file takes it, asking again for the same stub
    // gives the same answer.
    for (int n = 2; path_taken(QDir(folder).filePath(name)); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

QString rename_journal_path(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(RENAME_JOURNAL_NAME));
}

QByteArray RenameJournal::to_json() const
{
    Json root = Json::object();
    root["kavenor_rename_journal"] = JOURNAL_VERSION;
    root["phase"] = phase == Phase::Aside ? "aside" : "place";
    Json moves = Json::array();
    for (const JournalRename &rename : renames) {
        Json move = Json::object();
        move["from"] = ustr(rename.from);
        move["to"] = ustr(rename.to);
        move["aside"] = ustr(rename.aside);
        move["rows"] = rows_json(rename.rows);
        moves.push_back(std::move(move));
    }
    root["renames"] = std::move(moves);
    Json doomed = Json::array();
    for (const QString &stub : deletions)
        doomed.push_back(ustr(stub));
    root["deletions"] = std::move(doomed);
    // Renames refer to these pairs by position, so their order must be kept.
    Json index = Json::array();
    for (const IndexRow &row : rows)
        index.push_back(Json::array({ustr(row.title), ustr(row.stub)}));
    root["rows"] = std::move(index);
    // Text that is not valid UTF-8 gets replacement characters; the default handler would throw
    // here.
    return QByteArray::fromStdString(root.dump(1, ' ', false, Json::error_handler_t::replace));
}

Result<RenameJournal> RenameJournal::from_json(const QByteArray &bytes)
{
    auto refuse = [](const QString &why) { return Failure {why}; };
    const Result<Json> parsed = parse_json(bytes);
    if (!parsed)
        return refuse(parsed.error());
    const Json &root = *parsed;
    auto text = [](const Json &value, const char *name) -> std::optional<QString> {
        const auto it = value.find(name);
        if (it == value.end() || !it->is_string())
            return std::nullopt;
        return qstr(it->get_ref<const std::string &>());
    };
    // The pointer leads into the parsed document and is good while that lives.
    auto list = [](const Json &value, const char *name) -> const Json * {
        const auto it = value.find(name);
        return it == value.end() || !it->is_array() ? nullptr : &*it;
    };
    // The object test comes first because value() throws on other types. A missing version reads
    // as null, which differs from 1, and is refused.
    if (!root.is_object() || root.value("kavenor_rename_journal", Json()) != JOURNAL_VERSION)
        return refuse(QStringLiteral("not a rename journal"));
    RenameJournal journal;
    const std::optional<QString> phase = text(root, "phase");
    // A missing or non-text phase is an empty optional, equal to neither word, and ends in the
    // refusal.
    if (phase == u"aside")
        journal.phase = Phase::Aside;
    else if (phase == u"place")
        journal.phase = Phase::Place;
    else
        return refuse(QStringLiteral("unknown phase"));

    // Read before the renames, whose positions are checked against the number of rows.
    const Json *rows = list(root, "rows");
    if (!rows)
        return refuse(QStringLiteral("no rows"));
    for (const Json &row : *rows) {
        if (!row.is_array() || row.size() != 2 || !row[0].is_string() || !row[1].is_string())
            return refuse(QStringLiteral("a row is not two texts"));
        journal.rows.append({qstr(row[0].get_ref<const std::string &>()),
            qstr(row[1].get_ref<const std::string &>())});
    }

    const Json *moves = list(root, "renames");
    if (!moves)
        return refuse(QStringLiteral("no renames"));
    // An old name may appear once, as one file cannot make two moves. A repeated new name is let
    // through; place() finds it taken for the second file and puts that one back.
    QSet<QString> sources;
    for (const Json &move : *moves) {
        if (!move.is_object())
            return refuse(QStringLiteral("a rename is not an object"));
        JournalRename rename;
        rename.from = text(move, "from").value_or(QString());
        rename.to = text(move, "to").value_or(QString());
        rename.aside = text(move, "aside").value_or(QString());
        // Only names that stay inside the folder and belong to this rename.
        if (!is_valid_stub(rename.from) || !is_valid_stub(rename.to)
            || stub_of_aside(rename.aside) != rename.from || sources.contains(rename.from))
            return refuse(QStringLiteral("a rename names other files"));
        sources.insert(rename.from);
        const Json *positions = list(move, "rows");
        if (!positions)
            return refuse(QStringLiteral("a rename has no rows"));
        for (const Json &position : *positions) {
            // Compared as 64-bit numbers before the conversion to qsizetype. With 3 rows, 0 to 2
            // pass and 3 is refused; keep_stub indexes the rows without a check of its own.
            if (!position.is_number_integer() || position.get<std::int64_t>() < 0
                || position.get<std::int64_t>() >= journal.rows.size())
                return refuse(QStringLiteral("a rename names a row that is not there"));
            rename.rows.append(qsizetype(position.get<std::int64_t>()));
        }
        journal.renames.append(std::move(rename));
    }

    const Json *deletions = list(root, "deletions");
    if (!deletions)
        return refuse(QStringLiteral("no deletions"));
    for (const Json &stub : *deletions) {
        if (!stub.is_string() || !is_valid_stub(qstr(stub.get_ref<const std::string &>())))
            return refuse(QStringLiteral("a deletion names another file"));
        journal.deletions.append(qstr(stub.get_ref<const std::string &>()));
    }
    return journal;
}

// Used for both phases: the Place journal replaces the Aside one under the same name. On failure
// no step is counted.
Status write_rename_journal(const QString &folder, const RenameJournal &journal)
{
    const QString path = rename_journal_path(folder);
    if (Status allowed = check_not_symlink(path); !allowed)
        return allowed;
    if (Status saved = save_to_file(path, journal.to_json()); !saved)
        return saved;
    // A new save starts counting its steps.
    if (journal.phase == RenameJournal::Phase::Aside)
        steps() = 0;
    step_done();
    return {};
}

// The journal must already be on disk, since the run itself writes it just once, when it leaves
// the Aside phase.
RenameOutcome carry_out_rename_journal(const QString &folder, RenameJournal journal)
{
    return JournalRun(folder, std::move(journal)).run();
}

QString RenameRecovery::notice() const
{
    if (!found)
        return {};
    QString text = QStringLiteral("Відновлено незавершене перейменування протоколів (%1 файлів).")
                       .arg(files);
    for (const QString &warning : warnings)
        text += QLatin1Char('\n') + warning;
    return text;
}

Result<RenameRecovery> recover_interrupted_rename_locked(const QString &folder)
{
    RenameRecovery recovery;
    const QString path = rename_journal_path(folder);
    if (!path_taken(path))
        return recovery;
    recovery.found = true;
    QFile file(path);
    // Stays empty when opening, reading or parsing fails; all three lead to the salvage below.
    std::optional<RenameJournal> journal;
    if (file.open(QIODevice::ReadOnly)) {
        if (const Result<QByteArray, ReadFailure> read = read_bounded(&file))
            journal = RenameJournal::from_json(*read).to_optional();
    }
    if (!journal) {
        recovery.files = salvage(folder, &recovery.warnings);
        QFile broken(path);
        // Left in place, the unreadable journal would be found again on the next call.
        if (!broken.remove())
            return Failure {QStringLiteral("Не вдалося видалити %1: %2")
                                .arg(QDir::toNativeSeparators(path), broken.errorString())};
        return recovery;
    }
    // Counted before the journal is moved away. 3 renames and 2 deletions give 5; after the change
    // of phase the deletions are gone from the journal, so a later recovery counts 3 at most.
    recovery.files = journal->renames.size() + journal->deletions.size();
    const RenameOutcome outcome = carry_out_rename_journal(folder, std::move(*journal));
    if (!outcome.index_written)
        return Failure {QStringLiteral("Не вдалося зберегти custom_index.index:\n")
            + outcome.index_written.error()};
    recovery.warnings = outcome.warnings;
    return recovery;
}

Result<RenameRecovery> recover_interrupted_rename(const QString &folder)
{
    // Spares taking the lock when there is nothing to do. The locked function looks again, because
    // another process may have finished the journal before the lock was obtained.
    if (!path_taken(rename_journal_path(folder)))
        return RenameRecovery {};
    FileLock lock(custom_index_path(folder));
    if (const Status taken = lock.take(index_busy_text()); !taken)
        return Failure {taken.error()};
    return recover_interrupted_rename_locked(folder);
}

void set_rename_step_hook(RenameStepHook hook)
{
    // A null hook turns the calls off; the step count goes on.
    step_hook() = hook;
}

} // namespace kavenor
