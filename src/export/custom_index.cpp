#include "export/custom_index.h"

#include "export/protocol_export.h"
#include "text/file_io.h"
#include "text/unicode_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <functional>

namespace kavenor {

namespace {

// Anything at the path, a dangling symbolic link included.
bool occupied(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A protocol file on its way to a new name waits under a hidden name that no
// stub can spell (stubs have no "."), and that the host does not list.
QString free_temporary_path(const QString &folder, const QString &stub)
{
    const QString base
        = QDir(folder).filePath(QLatin1Char('.') + stub + QLatin1String(".tarvo.renaming"));
    QString path = base;
    for (int n = 2; occupied(path); ++n)
        path = base + QLatin1Char('-') + QString::number(n);
    return path;
}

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
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// The order in which moved files take their new names: a file whose new name
// is another moving file's old name goes after that one, so that if the other
// cannot take its new name and returns, this one finds its target taken and
// returns too, instead of the two ending up crossed. (In a cycle every old
// name is free by then.)
QList<qsizetype> targets_first(const QList<PlannedRename> &renames)
{
    QHash<QString, qsizetype> by_source;
    for (qsizetype i = 0; i < renames.size(); ++i)
        by_source.insert(renames[i].from, i);
    QList<int> state(renames.size(), 0); // 0 not seen, 1 on the way, 2 placed
    QList<qsizetype> order;
    std::function<void(qsizetype)> visit = [&](qsizetype i) {
        if (state[i] != 0)
            return;
        state[i] = 1;
        if (const qsizetype next = by_source.value(renames[i].to, -1); next >= 0)
            visit(next);
        state[i] = 2;
        order.append(i);
    };
    for (qsizetype i = 0; i < renames.size(); ++i)
        visit(i);
    return order;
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
    return occupied(stub_path(stub));
}

QString CustomIndex::open()
{
    old_rows_.clear();
    if (const QString error = make_custom_lib_folder(folder_); !error.isEmpty())
        return error;
    const QString path = index_path();
    if (!occupied(path)) {
        if (const QString error = save_to_file(path, {}); !error.isEmpty())
            return QStringLiteral("Не вдалося створити custom_index.index:\n") + error;
    }
    const QString cannot_read = QStringLiteral("Не вдалося прочитати custom_index.index:\n");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return cannot_read + file.errorString();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return cannot_read + file.errorString();
    // A byte-order mark is not dropped: it stays part of the first title.
    QStringDecoder decoder(QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return cannot_read + QStringLiteral("файл не в кодуванні UTF-8");
    old_rows_ = parse(text);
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
        IndexRow row {strip_ws(line.left(colon)), strip_ws(line.mid(colon + 1))};
        if (row.title.isEmpty() || row.stub.isEmpty())
            continue;
        rows.append(std::move(row));
    }
    return rows;
}

QString CustomIndex::stub_warning(const QString &stub)
{
    switch (stub_problem(stub)) {
    case StubProblem::None:
        return {};
    case StubProblem::Empty:
        return QStringLiteral("Назва файлу не може бути порожньою.");
    case StubProblem::BadCharacters:
        break;
    }
    return QStringLiteral("Назва файлу може містити тільки латинські літери, цифри та "
                          "підкреслення.\nБез пробілів, без розширення .tarvo.");
}

QString CustomIndex::entry_warning(const QString &title, const QString &stub)
{
    if (strip_ws(title).isEmpty())
        return QStringLiteral("Вкажіть назву протоколу.");
    return stub_warning(stub);
}

CustomIndexSave CustomIndex::save(const QList<EditedRow> &rows)
{
    CustomIndexSave result;
    QList<EditedRow> new_rows;
    for (const EditedRow &row : rows) {
        EditedRow trimmed {strip_ws(row.title), strip_ws(row.stub), row.origin};
        if (trimmed.title.isEmpty() || trimmed.stub.isEmpty())
            continue;
        if (QString warning = stub_warning(trimmed.stub); !warning.isEmpty()) {
            result.blocked = std::move(warning);
            return result;
        }
        new_rows.append(std::move(trimmed));
    }

    const ReconcilePlan plan = plan_reconciliation(
        old_rows_, new_rows, [this](const QString &stub) { return stub_file_exists(stub); });
    result.warnings = plan.warnings;
    result.rows = plan.rows;

    // Files no row wants go first, so their names are free for the renames.
    QStringList delete_warnings;
    for (const QString &stub : plan.deletions) {
        const QString path = stub_path(stub);
        if (!occupied(path))
            continue;
        QFile file(path);
        if (!file.remove())
            delete_warnings.append(reconcile_text::delete_failed(stub, file.errorString()));
    }

    // Every moving file steps aside to a temporary name, then each takes its
    // new one: swaps and chains never meet a file in their way.
    enum class Step { Missing, Aside, Failed, Done };
    const QList<PlannedRename> &renames = plan.renames;
    QList<Step> step(renames.size(), Step::Missing);
    QStringList aside(renames.size());
    auto keep_old_stub = [&](const PlannedRename &rename) {
        for (const qsizetype r : rename.rows)
            result.rows[r].stub = rename.from;
    };
    for (qsizetype i = 0; i < renames.size(); ++i) {
        const PlannedRename &rename = renames[i];
        const QString source = stub_path(rename.from);
        // A missing file has nothing to move; its rows take the new name.
        if (!occupied(source))
            continue;
        aside[i] = free_temporary_path(folder_, rename.from);
        QFile file(source);
        if (file.rename(aside[i])) {
            step[i] = Step::Aside;
            continue;
        }
        step[i] = Step::Failed;
        result.warnings.append(
            reconcile_text::rename_failed(rename.from, rename.to, file.errorString()));
        keep_old_stub(rename);
    }
    for (const qsizetype i : targets_first(renames)) {
        const PlannedRename &rename = renames[i];
        if (step[i] == Step::Failed)
            continue;
        auto put_back = [&]() {
            if (step[i] != Step::Aside)
                return;
            QFile file(aside[i]);
            if (!file.rename(stub_path(rename.from)))
                result.warnings.append(reconcile_text::rename_failed(rename.from, rename.to,
                    file.errorString() + QStringLiteral("; файл лишився під назвою ")
                        + QFileInfo(aside[i]).fileName()));
        };
        // Taken after all: a file meant to leave this name could not be
        // deleted, or could not move and went back.
        if (occupied(stub_path(rename.to))) {
            result.warnings.append(reconcile_text::target_exists(rename.from, rename.to));
            put_back();
            keep_old_stub(rename);
            continue;
        }
        if (step[i] != Step::Aside)
            continue;
        QFile file(aside[i]);
        if (!file.rename(stub_path(rename.to))) {
            result.warnings.append(
                reconcile_text::rename_failed(rename.from, rename.to, file.errorString()));
            put_back();
            keep_old_stub(rename);
            continue;
        }
        step[i] = Step::Done;
    }
    result.warnings += delete_warnings;

    QByteArray content;
    for (const IndexRow &row : std::as_const(result.rows))
        content += index_line(row.title, row.stub);
    if (const QString error = save_to_file(index_path(), content); !error.isEmpty()) {
        result.error = QStringLiteral("Не вдалося зберегти custom_index.index:\n") + error;
        QHash<QString, QString> moved;
        for (qsizetype i = 0; i < renames.size(); ++i) {
            if (step[i] == Step::Done)
                moved.insert(renames[i].from, renames[i].to);
        }
        for (IndexRow &row : old_rows_)
            row.stub = moved.value(row.stub, row.stub);
        return result;
    }
    old_rows_ = result.rows;
    return result;
}

} // namespace kavenor
