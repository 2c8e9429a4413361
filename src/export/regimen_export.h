// The export of a regimen as a protocol file: one procedure, in one order,
// for the application and kavenor-tool alike. The front ends answer its two
// questions (the file name, an overwrite) and turn its outcome into their
// messages or exit codes.
//
// Order: the host root is set; the export key is usable; the protocol box
// holds data alone; the regimen check
// and the self-check (each run only when the front end plugs one in); then
// the custom library folder (with an interrupted save of the index finished
// first), the file name, the overwrite, the protocol file and its index line.
#pragma once

#include "check/finding.h"
#include "draft/regimen_draft.h"
#include "generate/module_builder.h"
#include "text/result.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kavenor {

struct ExportRequest
{
    QString host_root; // as stored or given; trimmed here
    RegimenDraft draft;

    // The file name (stub) for the proposed one: the user's answer, an
    // option, or the proposal itself. Nothing: the export is cancelled.
    std::function<std::optional<QString>(const QString &proposed)> choose_stub;
    // Whether a protocol file of that name ("<stub>.tarvo") may be replaced.
    std::function<bool(const QString &file_name)> may_overwrite;

    // The regimen check, when the front end wants one: its findings come
    // back in the outcome; with stop_on_check_errors an error stops the
    // export before anything is created or asked.
    std::function<std::vector<Finding>(const RegimenDraft &draft)> regimen_check;
    bool stop_on_check_errors = false;
    // Asked when the check found errors and does not stop by itself:
    // whether to export all the same (the app's question). false stops the
    // export as CheckErrors before anything is created or asked; when not
    // plugged in, the export goes on.
    std::function<bool(const std::vector<Finding> &findings)> export_despite_errors;
    // The self-check of the built module, when the front end wants one; a
    // failure stops the export before anything is created or asked.
    std::function<Status(const BuiltModule &module)> self_check;

    // Told at once, and the export goes on: an interrupted save of the index
    // that was finished first ("Відновлено незавершене перейменування …").
    std::function<void(const QString &notice)> notify;
};

// Why an export stopped; None when the protocol file was written.
enum class ExportProblem {
    None,
    NoHostRoot, // message: "Спершу вкажіть шлях до Tarvodesk (Меню → Файл)."
    KeyUnusable, // message: why (names key_path, never the key)
    // The protocol box holds code or cannot be read: findings hold the one
    // finding (protocol-code, protocol-syntax), message its text. Nothing
    // asked can let it through.
    ProtocolRefused,
    CheckErrors, // findings hold them (stopped, or the export was declined for them)
    SelfCheckFailed, // message: what the self-check said
    FolderNotCreated, // message: "Не вдалося створити папку custom_lib:\n{e}"
    LibraryNotRecovered, // message: why an interrupted index save could not be finished
    Cancelled, // the file name was not given; the folder stays created
    EmptyStub, // message: "Назва файлу не може бути порожньою."
    BadStub, // message: "Назва файлу може містити ТІЛЬКИ: …"
    FileExists, // file_name may not be replaced
    Failed, // message: "Експорт .tarvo не вдався:\n{e}"; no index line
};

struct [[nodiscard]] ExportOutcome
{
    ExportProblem problem = ExportProblem::None;
    QString message;
    QString key_path; // KeyUnusable: where the key is expected
    QString file_name; // FileExists: "<stub>.tarvo"
    std::vector<Finding> findings; // what the regimen check found, when it ran
    QString path; // written: the protocol file, full path in the platform's notation
    // written: the module's fingerprint, "1a2b 3c4d 5e6f 7a8b", which the
    // review sheet prints for the same module ("" only when it could not be made)
    QString fingerprint;
    // Written, but the index line could not be appended:
    // ".tarvo збережено, але custom_index.index не оновлено:\n{e}".
    QString index_warning;

    bool written() const { return problem == ExportProblem::None; }
};

ExportOutcome export_regimen(const ExportRequest &request);

// The module text of the draft, or why it could not be built (the builder
// has no failure of its own, but a huge draft can run out of memory).
Result<QString> module_text_of(const RegimenDraft &draft);

// The module as a plain source file ("Зберегти .py"): UTF-8 with the
// platform's line ending.
QByteArray plain_module_bytes(const QString &module_text);

} // namespace kavenor
