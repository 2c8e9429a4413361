/*
 * Keeps a draft in a recovery file next to the settings file and brings it back. The file is the
 * text draft_to_json makes, with one extra member for the draft file it came from; the draft
 * reader ignores members it does not know, so the same reader serves both. Reading therefore goes
 * over the text twice, once for the draft and once for that member.
 */
#include "draft/draft_recovery.h"

#include "draft/draft_file.h"
#include "settings/settings_store.h"
#include "text/file_io.h"
#include "text/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavenor {

const QString RECOVERY_FILE_NAME = QStringLiteral(".regimen_builder.recovery.kavenor.json");
const QString DRAFT_FILE_SUFFIX = QStringLiteral(".kavenor.json");

QString recovery_path()
{
    return QFileInfo(settings_path()).absoluteDir().filePath(RECOVERY_FILE_NAME);
}

namespace {

const char *const RECOVERY_OF = "recovery_of";

} // namespace

Status write_recovery(const RegimenDraft &draft, const QString &draft_file, const QString &path)
{
    QByteArray data = draft_to_json(draft);
    if (!draft_file.isEmpty()) {
        // Parsed again because draft_to_json returns finished text; for a draft without a file
        // this step and the member are skipped.
        Json root = Json::parse(data.constBegin(), data.constEnd());
        root[RECOVERY_OF] = ustr(draft_file);
        data = QByteArray::fromStdString(root.dump(2, ' ', false, Json::error_handler_t::replace))
            + '\n';
    }
    if (const Status saved = save_to_file(path, data); !saved)
        return Failure {QStringLiteral("Не вдалося записати файл відновлення:\n") + saved.error()};
    return {};
}

Result<std::optional<RecoveredWork>> read_recovery(const QString &path)
{
    if (!path_taken(path))
        return std::optional<RecoveredWork>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure {
            QStringLiteral("Не вдалося прочитати файл відновлення:\n") + file.errorString()};
    const Result<QByteArray, ReadFailure> read = read_bounded(&file);
    if (!read)
        return Failure {
            QStringLiteral("Не вдалося прочитати файл відновлення:\n") + read.error().message()};
    // Our own file: keys are taken as they were written, whatever they are.
    Result<RegimenDraft, DraftRefusal> draft = read_draft_json(*read, DraftKeys::Keep);
    if (!draft)
        return Failure {QStringLiteral("Файл відновлення пошкоджено:\n") + draft.error().message};
    RecoveredWork work;
    work.draft = std::move(draft).value();
    // Taken from the file's modification time, as the JSON holds no time of its own.
    work.written = QFileInfo(path).lastModified();
    // The file read as a draft above: its text is JSON, and an object.
    const Json root = Json::parse(read->constBegin(), read->constEnd(), nullptr, false);
    if (root.is_object()) {
        const auto of = root.find(RECOVERY_OF);
        if (of != root.end() && of->is_string())
            work.draft_file = qstr(of->get<std::string>());
    }
    return std::optional<RecoveredWork>(std::move(work));
}

bool remove_recovery(const QString &path)
{
    // An absent file already counts as removed; QFile::remove would return false for it.
    return !path_taken(path) || QFile::remove(path);
}

QString draft_display_name(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("Новий протокол");
    QString name = QFileInfo(path).fileName();
    // The longer ending goes first: "a.kavenor.json" also ends in ".json" and would otherwise be
    // shown as "a.kavenor".
    if (name.endsWith(DRAFT_FILE_SUFFIX, Qt::CaseInsensitive))
        name.chop(DRAFT_FILE_SUFFIX.size());
    else if (name.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        name.chop(5);
    return name;
}

} // namespace kavenor
