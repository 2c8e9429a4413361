/*
 * Decides what each protocol file is to be called once the edited rows are saved, asking about the
 * disk only through file_exists. New rows are first matched with old ones, then the names wanted
 * are gathered by old stub, because several rows may name one file. Renames that clash are refused
 * in rounds until none is added, and what remains becomes the renames, deletions, warnings and
 * final rows.
 */
#include "export/reconcile_plan.h"

#include "export/protocol_export.h"

#include <QHash>
#include <QSet>

namespace kavenor {

namespace {

// Any value but None keeps the file under its old name; which one it is only picks the warning.
// TargetExists means a file has or will have the new name, TargetInUse that the name is claimed
// without one, and SourceHeld that the file itself may not move.
enum class Refusal { None, TargetExists, TargetInUse, SourceHeld };

} // namespace

ReconcilePlan plan_reconciliation(const QList<IndexRow> &old_rows, const QList<EditedRow> &new_rows,
    const std::function<bool(const QString &stub)> &file_exists, const QSet<QString> &held)
{
    const qsizetype old_count = old_rows.size();
    const qsizetype new_count = new_rows.size();
    // An origin out of range gives -1 like a missing one, so old_rows is never indexed with it.
    // Such a row is still not matched by title or stub below, since that search takes only rows
    // with no origin at all.
    auto origin_of = [&](qsizetype r) -> qsizetype {
        const auto &origin = new_rows[r].origin;
        return origin && *origin >= 0 && *origin < old_count ? *origin : -1;
    };

    // Which new rows each old row's file goes to, and which old row each new
    // row follows (its owner).
    QList<QList<qsizetype>> from_old(old_count);
    for (qsizetype r = 0; r < new_count; ++r) {
        if (const qsizetype o = origin_of(r); o >= 0)
            from_old[o].append(r);
    }
    QList<qsizetype> owner(new_count, -1);
    QList<QList<qsizetype>> claims(old_count);
    for (qsizetype i = 0; i < old_count; ++i) {
        if (!is_valid_stub(old_rows[i].stub))
            continue;
        if (!from_old[i].isEmpty()) {
            claims[i] = from_old[i];
            for (const qsizetype r : std::as_const(from_old[i]))
                owner[r] = i;
            continue;
        }
        auto find_unowned = [&](auto same) -> qsizetype {
            for (qsizetype r = 0; r < new_count; ++r) {
                if (!new_rows[r].origin && same(new_rows[r]))
                    return r;
            }
            return -1;
        };
        qsizetype match
            = find_unowned([&](const EditedRow &row) { return row.title == old_rows[i].title; });
        if (match < 0)
            match
                = find_unowned([&](const EditedRow &row) { return row.stub == old_rows[i].stub; });
        if (match >= 0) {
            claims[i] = {match};
            // Two old rows can find the same new row. With old rows (T, a) and (T, b) and a new
            // row (T, c) without origin, both files claim c but only the first old row owns the
            // new row. File a takes the name; b is refused and kept, not deleted.
            if (owner[match] < 0)
                owner[match] = i;
        }
    }

    // Per old stub: the names its file is wanted under, in order.
    QStringList stub_order;
    QStringList rename_order;
    QHash<QString, QStringList> wanted;
    for (qsizetype i = 0; i < old_count; ++i) {
        const QString &stub = old_rows[i].stub;
        if (!is_valid_stub(stub))
            continue;
        // The empty list is entered even when no row claims the file: a stub with no wanted names
        // is how a deletion is recognized at the end.
        if (!wanted.contains(stub)) {
            stub_order.append(stub);
            wanted.insert(stub, {});
        }
        QStringList &names = wanted[stub];
        for (const qsizetype r : std::as_const(claims[i])) {
            const QString &name = new_rows[r].stub;
            if (!names.contains(name))
                names.append(name);
            if (name != stub && !rename_order.contains(stub))
                rename_order.append(stub);
        }
    }
    // Names of rows that no old file follows, among them rows whose old stub was not valid. A file
    // renamed onto one of these would make that row point to another protocol.
    QSet<QString> unowned_names;
    for (qsizetype r = 0; r < new_count; ++r) {
        if (owner[r] < 0)
            unowned_names.insert(new_rows[r].stub);
    }
    // Goes by owner and not by claim, so a row claimed by two files is counted for one of them
    // only.
    auto rows_of = [&](const QString &from, const QString &to) {
        QList<qsizetype> rows;
        for (qsizetype r = 0; r < new_count; ++r) {
            if (owner[r] >= 0 && old_rows[owner[r]].stub == from && new_rows[r].stub == to)
                rows.append(r);
        }
        return rows;
    };
    auto is_single_rename = [&](const QString &stub) {
        const QStringList &names = wanted[stub];
        return names.size() == 1 && names.first() != stub;
    };

    // Which renames can be done. A refusal keeps a file where it is, which
    // can refuse a rename onto it in turn: repeat until nothing changes.
    QHash<QString, Refusal> refused;
    // Ends because each further round needs a new refusal, and a stub is refused at most once. For
    // a to b and b to c, where c exists and is no old stub: round one passes a and refuses b,
    // round two refuses a because b now stays, round three changes nothing. The names taken are
    // gathered afresh each round, since a refusal may free one.
    for (bool changed = true; changed;) {
        changed = false;
        QHash<QString, QString> taken; // new name -> the stub whose file takes it
        for (const QString &from : std::as_const(rename_order)) {
            if (!is_single_rename(from) || refused.contains(from))
                continue;
            const QString &to = wanted[from].first();
            Refusal why = Refusal::None;
            // For another old stub the plan decides, not the disk: its file may exist now and
            // still move away or be deleted. This is what lets swaps through. A file wanted under
            // two or more names stays where it is.
            if (const auto it = wanted.constFind(to); it != wanted.constEnd()) {
                // The name of another old file: free only when that file goes.
                const bool stays = it->contains(to) || it->size() >= 2 || refused.contains(to);
                if (stays)
                    why = file_exists(to) ? Refusal::TargetExists : Refusal::TargetInUse;
            } else if (file_exists(to)) {
                why = Refusal::TargetExists;
            }
            if (why == Refusal::None && unowned_names.contains(to))
                why = Refusal::TargetInUse;
            // Also catches a target that no row wants any more but that will not be deleted,
            // because it is held.
            if (why == Refusal::None && held.contains(to))
                why = file_exists(to) ? Refusal::TargetExists : Refusal::TargetInUse;
            if (why == Refusal::None && held.contains(from))
                why = Refusal::SourceHeld;
            // The earlier rename wins. Whether a file will then bear the name depends on whether
            // the one moving there exists, so that is the file looked up.
            if (why == Refusal::None && taken.contains(to))
                why = file_exists(taken[to]) ? Refusal::TargetExists : Refusal::TargetInUse;
            if (why != Refusal::None) {
                refused.insert(from, why);
                changed = true;
            } else {
                taken.insert(to, from);
            }
        }
    }

    ReconcilePlan plan;
    QList<QString> final_stub(new_count);
    for (qsizetype r = 0; r < new_count; ++r)
        final_stub[r] = new_rows[r].stub;
    for (const QString &from : std::as_const(rename_order)) {
        const QStringList &names = wanted[from];
        // One file cannot bear two names, so it keeps its own. If rows want both a and b for file
        // a, the row that asked for b goes back to a, with one warning for each name refused.
        if (names.size() >= 2) {
            for (const QString &to : names) {
                if (to == from)
                    continue;
                plan.warnings.append(reconcile_text::source_in_use(from, to));
                for (const qsizetype r : rows_of(from, to))
                    final_stub[r] = from;
            }
            continue;
        }
        const QString &to = names.first();
        if (const auto it = refused.constFind(from); it != refused.constEnd()) {
            plan.warnings.append(*it == Refusal::TargetExists
                    ? reconcile_text::target_exists(from, to)
                    : *it == Refusal::SourceHeld ? reconcile_text::source_in_use(from, to)
                                                 : reconcile_text::target_in_use(from, to));
            for (const qsizetype r : rows_of(from, to))
                final_stub[r] = from;
            continue;
        }
        plan.renames.append({from, to, rows_of(from, to)});
    }
    // A stub listed here can also be the target of a rename: with old stubs a and b, the second
    // row removed and the first changed to b, b is deleted and a is renamed to b. The deletion
    // must therefore come before the file takes its new name.
    for (const QString &stub : std::as_const(stub_order)) {
        if (wanted[stub].isEmpty() && !held.contains(stub))
            plan.deletions.append(stub);
    }
    // One row for each new row, in the same order, so the positions in PlannedRename::rows hold
    // for plan.rows too.
    plan.rows.reserve(new_count);
    for (qsizetype r = 0; r < new_count; ++r)
        plan.rows.append({new_rows[r].title, final_stub[r]});
    return plan;
}

namespace reconcile_text {

QString target_exists(const QString &from, const QString &to)
{
    return QStringLiteral("Не можу перейменувати %1.tarvo → %2.tarvo: файл з новою назвою вже "
                          "існує.")
        .arg(from, to);
}

QString rename_failed(const QString &from, const QString &to, const QString &error)
{
    // Passing all three texts to one arg call fills the markers in a single pass, so a "%1" inside
    // the error text is left as it is.
    return QStringLiteral("Помилка перейменування %1.tarvo → %2.tarvo:\n%3").arg(from, to, error);
}

QString delete_failed(const QString &stub, const QString &error)
{
    return QStringLiteral("Не вдалося видалити %1.tarvo: %2").arg(stub, error);
}

QString target_in_use(const QString &from, const QString &to)
{
    return QStringLiteral("Не можу перейменувати %1.tarvo → %2.tarvo: назву %2 вже має інший "
                          "рядок індексу.")
        .arg(from, to);
}

QString source_in_use(const QString &from, const QString &to)
{
    return QStringLiteral("Не можу перейменувати %1.tarvo → %2.tarvo: файл %1.tarvo потрібен "
                          "іншому рядку індексу.")
        .arg(from, to);
}

} // namespace reconcile_text

} // namespace kavenor
