/*
 * Turns a module's text into the bytes of a protocol file and records that file in the library's
 * index. export_protocol first checks the stub and the module's functions and builds all bytes in
 * memory; only then does it take the index lock, finish an interrupted rename, write the protocol
 * file and, last, add the index line. A failure up to that write fails the export, while a failure
 * at the index line becomes a warning, since the file is by then in place. append_index_line takes
 * the same lock and adds a line by itself.
 */
#include "export/protocol_export.h"

#include "export/function_map.h"
#include "export/module_fingerprint.h"
#include "export/pickle_bytes.h"
#include "export/rename_journal.h"
#include "text/file_io.h"
#include "text/file_lock.h"
#include "text/text_helpers.h"
#include "text/unicode_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kavenor {

namespace {

// BINBYTES carries a 4-byte length.
constexpr qsizetype MAX_TOKEN_SIZE = 0xFFFFFFFFLL;

// Compares code units with the ASCII ranges instead of asking QChar::isLetter, which would also
// accept Cyrillic letters. Both halves of a surrogate pair fail as well.
bool is_stub_char(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
        || u == u'_';
}

QByteArray line_ending()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

// The order counts: check_module_functions compares this list as a whole with the names it finds.
const QStringList &module_functions()
{
    static const QStringList names {QStringLiteral("regimen_title"), QStringLiteral("input_data"),
        QStringLiteral("create"), QStringLiteral("regimen_info")};
    return names;
}

} // namespace

// The early return matters: QDir takes an empty path as the current directory, so a blank root
// would otherwise give a "data/custom_lib" relative to wherever the program runs. Callers test the
// result for emptiness.
QString custom_lib_folder(const QString &host_root)
{
    const QString root = strip_ws(host_root);
    if (root.isEmpty())
        return {};
    return QDir(root).filePath(QStringLiteral("data/custom_lib"));
}

// The stub must have passed is_valid_stub. QDir::filePath returns an absolute name unchanged and
// keeps "..", so another stub could name a file outside the folder.
QString protocol_file_path(const QString &folder, const QString &stub)
{
    return QDir(folder).filePath(stub + QLatin1String(PROTOCOL_SUFFIX));
}

QString custom_index_path(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(CUSTOM_INDEX_NAME));
}

Status make_custom_lib_folder(const QString &folder)
{
    if (const Status made = make_folder(folder); !made)
        return Failure {QStringLiteral("Не вдалося створити папку custom_lib:\n") + made.error()};
    return {};
}

QString export_title(const QString &title_field)
{
    const QString title = strip_ws(title_field);
    return title.isEmpty() ? QStringLiteral("test") : title;
}

// Blanks must become "_" before the filter runs, or it would drop them and join the words: "a + b"
// goes to "a_+_b" and then to "a__b", not "ab". Whatever the title, the result passes
// is_valid_stub.
QString default_stub(const QString &title)
{
    QString name = ua_translit(title);
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (name.isEmpty())
        return QStringLiteral("regimen");
    QString stub;
    stub.reserve(name.size());
    for (const QChar c : std::as_const(name)) {
        if (is_stub_char(c))
            stub += c;
    }
    // A title of nothing but signs and blanks ("№ + №") leaves only the
    // underscores of its blanks: no name for a file; use the default.
    const bool named = std::any_of(stub.cbegin(), stub.cend(), [](QChar c) { return c != u'_'; });
    return named ? stub : QStringLiteral("regimen");
}

// The test for emptiness is needed because all_of is true for an empty range.
bool is_valid_stub(const QString &stub)
{
    return !stub.isEmpty() && std::all_of(stub.cbegin(), stub.cend(), is_stub_char);
}

// Judges the trimmed text but does not hand it back. A caller must trim with strip_ws before using
// the stub, because is_valid_stub refuses one with blanks around it.
StubProblem stub_problem(const QString &stub)
{
    const QString trimmed = strip_ws(stub);
    if (trimmed.isEmpty())
        return StubProblem::Empty;
    return is_valid_stub(trimmed) ? StubProblem::None : StubProblem::BadCharacters;
}

// Each layer wraps the one before: function map, JSON, token, pickle. The fingerprint is taken
// from the JSON and not from the token, because a Fernet token carries its creation time and a
// random initialization vector and so differs between two exports of the same module.
Result<ProtocolFile> protocol_file_bytes(const QString &module_text, const Fernet &key)
{
    const Result<QByteArray> json = function_map_json(convert_to_func_dict_from_code(module_text));
    if (!json)
        return Failure {json.error()};
    const Result<QByteArray> token = key.encrypt(*json);
    if (!token)
        return Failure {token.error()};
    // Measured on the token, since that is what the pickle holds; its base64 form is about a third
    // longer than the data encrypted.
    if (token->size() > MAX_TOKEN_SIZE)
        return Failure {QStringLiteral("модуль завеликий для файлу .tarvo")};
    // A digest that cannot be made leaves the fingerprint out; it is never made up.
    return ProtocolFile {
        pickle_bytes(*token), module_fingerprint(*json).to_optional().value_or(QString())};
}

// Comparing whole lists makes a missing, extra, repeated or misplaced name fail alike. The names
// found go into the message, so the user can see where the text was cut.
Status check_module_functions(const QString &module_text)
{
    QStringList names;
    for (const auto &member : convert_to_func_dict_from_code(module_text))
        names.append(member.first);
    if (names == module_functions())
        return {};
    return Failure {
        QStringLiteral("текст модуля ділиться на функції (%1) замість %2: рядок тексту "
                       "протоколу чи коментарів, що починається з «def », розрізає модуль; "
                       "змініть цей рядок (наприклад, почніть його з пробілу)")
            .arg(names.join(QStringLiteral(", ")), module_functions().join(QStringLiteral(", ")))};
}

// isSymLink looks at the path itself and not at its target, so a link to a file that is gone is
// refused too.
Status check_not_symlink(const QString &path)
{
    if (!QFileInfo(path).isSymLink())
        return {};
    return Failure {QStringLiteral("%1 є символьним посиланням; Kavenor не записує файли через "
                                   "посилання.")
                        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))};
}

Status write_protocol_file(const QString &path, const QByteArray &bytes)
{
    if (Status allowed = check_not_symlink(path); !allowed)
        return allowed;
    return save_to_file(path, bytes);
}

// A colon in the title stays as it is: "A:B" with stub "ab" gives "A:B:ab". A valid stub holds no
// colon, so the last one in the line is the separator.
QByteArray index_line(const QString &title, const QString &stub)
{
    // The index is read line by line: a line break inside the title would
    // split the entry in two.
    const QString one_line = split_lines(title).join(QLatin1Char(' '));
    return (one_line + QLatin1Char(':') + stub).toUtf8() + line_ending();
}

namespace {

// append_index_line with the index lock already held.
Status append_index_line_locked(const QString &folder, const QString &title, const QString &stub)
{
    const QString path = custom_index_path(folder);
    if (Status allowed = check_not_symlink(path); !allowed)
        return allowed;
    // Stays empty when there is no index yet; the saved file then holds just the new line.
    QByteArray content;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Failure {file.errorString()};
        content = file.readAll();
        // readAll returns what it got even when reading fails. Without this test a partly read
        // index would be saved back and lose its remaining lines.
        if (file.error() != QFileDevice::NoError)
            return Failure {file.errorString()};
    }
    // Without this, "A:a" followed by "B:b" would become the single line "A:aB:b". An empty index
    // is left alone, or it would begin with a blank line.
    if (!content.isEmpty() && !content.endsWith('\n') && !content.endsWith('\r'))
        content += line_ending();
    content += index_line(title, stub);
    return save_to_file(path, content);
}

} // namespace

Status append_index_line(const QString &folder, const QString &title, const QString &stub)
{
    FileLock lock(custom_index_path(folder));
    if (Status taken = lock.take(index_busy_text()); !taken)
        return taken;
    return append_index_line_locked(folder, title, stub);
}

Result<ProtocolExported> export_protocol(const ProtocolExport &request, const Fernet &key,
    const std::function<void(const QString &notice)> &notify)
{
    auto failed = [](const QString &error) { return Failure {export_text::failed(error)}; };
    if (!is_valid_stub(request.stub))
        return failed(QStringLiteral("недопустима назва файлу"));
    if (const Status cut = check_module_functions(request.module_text); !cut)
        return failed(cut.error());
    // Built before the lock is taken, so other programs do not wait while the module is encrypted.
    const Result<ProtocolFile> file = protocol_file_bytes(request.module_text, key);
    if (!file)
        return failed(file.error());
    // From here to the index line, no other program changes the library.
    FileLock lock(custom_index_path(request.folder));
    if (const Status taken = lock.take(index_busy_text()); !taken)
        return failed(taken.error());
    const Result<RenameRecovery> recovery = recover_interrupted_rename_locked(request.folder);
    if (!recovery)
        return failed(recovery.error());
    // A std::function may be empty, as the default argument is, and calling an empty one throws.
    if (recovery->found && notify)
        notify(recovery->notice());
    // A linked index would be refused after the protocol file is written.
    if (const Status allowed = check_not_symlink(custom_index_path(request.folder)); !allowed)
        return failed(allowed.error());
    const QString path = protocol_file_path(request.folder, request.stub);
    if (const Status written = write_protocol_file(path, file->bytes); !written)
        return failed(written.error());
    ProtocolExported exported;
    exported.path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    exported.fingerprint = file->fingerprint;
    if (const Status indexed
        = append_index_line_locked(request.folder, request.title, request.stub);
        !indexed)
        exported.index_warning = export_text::index_not_updated(indexed.error());
    return exported;
}

namespace export_text {

QString no_host_root()
{
    return QStringLiteral("Спершу вкажіть шлях до Tarvodesk (Меню → Файл).");
}

QString empty_stub()
{
    return QStringLiteral("Назва файлу не може бути порожньою.");
}

QString bad_stub()
{
    return QStringLiteral("Назва файлу може містити ТІЛЬКИ:\n"
                          "• латинські літери (A–Z, a–z)\n"
                          "• цифри (0–9)\n"
                          "• підкреслення (_)\n\n"
                          "Будь ласка, виправте назву.");
}

QString file_exists(const QString &file_name)
{
    return QStringLiteral("Файл %1 вже існує в custom_lib.\nПерезаписати?").arg(file_name);
}

QString failed(const QString &error)
{
    return QStringLiteral("Експорт .tarvo не вдався:\n") + error;
}

// Goes with an export that counts as done, so it says first that the protocol file was saved.
QString index_not_updated(const QString &error)
{
    return QStringLiteral(".tarvo збережено, але custom_index.index не оновлено:\n") + error;
}

QString saved(const QString &native_path)
{
    return QStringLiteral(".tarvo-файл збережено:\n") + native_path;
}

QString fingerprint(const QString &fingerprint)
{
    return QStringLiteral("Відбиток модуля: ") + fingerprint;
}

} // namespace export_text

} // namespace kavenor
