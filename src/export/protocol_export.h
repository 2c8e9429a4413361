// Exporting a regimen as a protocol file into Tarvodesk's custom library:
// the folder, the file name (stub), the file's bytes, the index line, and
// the texts the export shows. No widgets: the export dialog and kavenor-tool
// both drive these.
#pragma once

#include "export/fernet.h"
#include "text/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kavenor {

inline constexpr char CUSTOM_INDEX_NAME[] = "custom_index.index";
inline constexpr char PROTOCOL_SUFFIX[] = ".tarvo";

// <host root, trimmed>/data/custom_lib; "" when the host root is blank.
QString custom_lib_folder(const QString &host_root);
// <folder>/<stub>.tarvo and <folder>/custom_index.index.
QString protocol_file_path(const QString &folder, const QString &stub);
QString custom_index_path(const QString &folder);

// Creates the custom library folder with its parents (an existing one is
// fine); or "Не вдалося створити папку custom_lib:\n{e}".
Status make_custom_lib_folder(const QString &folder);

// The title an export uses: the title field trimmed, "test" when empty.
QString export_title(const QString &title_field);

// The file name proposed for a title: transliterated, blanks made "_", every
// character other than A-Z, a-z, 0-9 and "_" dropped; "regimen" when nothing
// is left. "Паклітаксел + карбоплатин" gives "paklitaksel__karboplatyn".
QString default_stub(const QString &title);

// A stub, as given (no trimming): one or more of A-Z, a-z, 0-9 and "_". Only
// such a stub is ever joined to a folder to name a file.
bool is_valid_stub(const QString &stub);

enum class StubProblem { None, Empty, BadCharacters };
// The problem of a stub after trimming.
StubProblem stub_problem(const QString &stub);

struct ProtocolFile
{
    QByteArray bytes;
    // The module's fingerprint of the function map's JSON, "1a2b 3c4d 5e6f
    // 7a8b"; "" only when the digest could not be made.
    QString fingerprint;
};

// The protocol file's bytes for a module text: the function map as JSON
// (UTF-8), its Fernet token with the key, and the pickle of the token.
// Refused, with the reason, when a layer cannot be made.
Result<ProtocolFile> protocol_file_bytes(const QString &module_text, const Fernet &key);

// A regimen module must cut into exactly regimen_title, input_data, create
// and regimen_info, in that order; a line of a user text that starts with
// "def " would cut it elsewhere, and the host could not load the result.
// Refused, with the reason, when it does not.
Status check_module_functions(const QString &module_text);

// A file of the host library that is a symbolic link is never written
// through: the write would replace a file elsewhere. Refused, naming the
// file, when the path is a symbolic link.
Status check_not_symlink(const QString &path);

// Writes the file atomically: a failed write leaves any older file as it was.
// Refuses a symbolic link; or the error description.
Status write_protocol_file(const QString &path, const QByteArray &bytes);

// One index line: title (its line breaks made blanks, so it stays one line),
// ":", stub and the platform's line ending, in UTF-8.
QByteArray index_line(const QString &title, const QString &stub);

// Appends the index line to <folder>/custom_index.index (created when
// missing). An index whose last line has no line break gets one first, so the
// new line never joins it. The index is rewritten whole and atomically, under
// the index lock (FileLock on the index: "Файл індексу зайнятий іншою
// програмою" after waiting for it in vain); a symbolic link is refused.
// On failure, the error description.
Status append_index_line(const QString &folder, const QString &title, const QString &stub);

struct ProtocolExport
{
    QString folder; // the custom library folder, already created
    QString title; // as export_title gives it
    QString stub; // a valid stub
    QString module_text;
};

// A protocol file written.
struct ProtocolExported
{
    QString path; // the protocol file, in the platform's notation
    // Written, but the index line could not be appended:
    // ".tarvo збережено, але custom_index.index не оновлено:\n{e}"; or "".
    QString index_warning;
    QString fingerprint; // of the module written, "1a2b 3c4d 5e6f 7a8b"
};

// Cuts, encrypts and writes the protocol file, then appends its index line;
// or "Експорт .tarvo не вдався:\n{e}", and nothing was written. Holds the
// index lock throughout, so that parallel exports each keep their line;
// when another program holds it for too long, nothing is written. An
// interrupted save of the index found there is finished first (see
// rename_journal.h), and what to tell the user about it goes to notify at
// once, whatever follows.
Result<ProtocolExported> export_protocol(const ProtocolExport &request, const Fernet &key,
    const std::function<void(const QString &notice)> &notify = {});

// The texts of the export, for the dialogs and kavenor-tool.
namespace export_text {
QString no_host_root(); // "Спершу вкажіть шлях до Tarvodesk (Меню → Файл)."
QString empty_stub(); // "Назва файлу не може бути порожньою."
QString bad_stub(); // the multi-line "Назва файлу може містити ТІЛЬКИ: …"
QString file_exists(
    const QString &file_name); // "Файл {name} вже існує в custom_lib.\nПерезаписати?"
QString failed(const QString &error); // "Експорт .tarvo не вдався:\n{e}"
QString index_not_updated(const QString &error);
QString saved(const QString &native_path); // ".tarvo-файл збережено:\n{fn}"
QString fingerprint(const QString &fingerprint); // "Відбиток модуля: 1a2b 3c4d 5e6f 7a8b"
} // namespace export_text

} // namespace kavenor
