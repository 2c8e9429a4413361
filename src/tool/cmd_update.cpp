// update-protocol: the protocol box of a draft brought in line with its
// drug table, the user's own lines kept.
#include "tool/commands.h"

#include "draft/draft_file.h"
#include "generate/protocol_update.h"
#include "text/file_io.h"
#include "tool/tool_options.h"

#include <optional>

namespace kavenor::tool {

namespace {

// Merges a freshly generated protocol skeleton into a draft's protocol box and writes the whole
// draft back as JSON. The command reads the draft, computes the update, applies it to the draft in
// memory, and then saves to --out or prints to standard output. Lines in conflict are named only
// after the write has succeeded, and lines left for review change the exit status, not the output.
const char *const UPDATE_HELP = R"(Оновлює поле протоколу чернетки за таблицею препаратів, як кнопка
«Оновити за таблицею»: складає новий поденний каркас і зливає його з полем
рядок за рядком. Спільним предком слугує каркас, який генератор записав у
поле востаннє ("proto_generated" чернетки): рядки, які писав генератор,
ідуть за таблицею (змінені, додані й вилучені дні, нові блоки днів, рядки
«Протокол ХТ:»), а власні рядки лікаря та його правки лишаються. Коли той
самий рядок змінили і лікар, і таблиця, лишається рядок лікаря з позначкою
для перегляду ("proto_review"; перевірка каже про нього
protocol-merge-review). У чернетці без "proto_generated" (зі старішої
версії) рядками генератора вважаються ті, що генератор написав би й тепер
для якогось препарату, та рядки препаратів, яких у таблиці вже немає.

Оновлену чернетку (JSON) записано у файл --out або на стандартний вивід;
кожен позначений рядок названо на стандартному потоці помилок.

  --out ФАЙЛ   куди записати оновлену чернетку; старіший файл замінюється
               лише тоді, коли новий готовий. Це має бути звичайний файл
               (не тека, не пристрій і не символьне посилання). Може бути
               тим самим файлом, що й ЧЕРНЕТКА.

ЧЕРНЕТКА - це файл чернетки або "-" для стандартного вводу ("kavenor-tool
build --help" описує його).

Код виходу: 0 оновлено (або нічого було змінювати), 1 чернетку не
прочитано чи не прийнято (поле протоколу не читається як протокол,
тривалість циклу не дає каркаса) або її не записано, 2 хибні аргументи,
3 оновлено й записано, але деякі рядки позначено для перегляду.

Приклад:
  kavenor-tool update-protocol regimen.kavenor.json --out regimen.kavenor.json
)";

} // namespace

int cmd_update_protocol(const QStringList &args)
{
    CommandLine line(QStringLiteral("update-protocol"), QStringLiteral("ЧЕРНЕТКА [--out ФАЙЛ]"),
        QString::fromUtf8(UPDATE_HELP));
    line.one_argument(QStringLiteral("файл чернетки"))
        .value(QStringLiteral("out"), ValueRule::NotEmpty);
    if (const std::optional<int> status = line.parse(args))
        return *status;
    // Left empty when --out is absent, which selects standard output below. A path that is given
    // is checked before the draft is read, so an unsuitable target ends the command before any
    // work is done.
    const std::optional<QString> out_path = line.value_of(QStringLiteral("out"));
    if (out_path) {
        if (const Status allowed = check_output_path(*out_path); !allowed)
            return line.fail(allowed.error());
    }

    // Not const, unlike in the review command, because the update is applied to this same object.
    Result<RegimenDraft> draft = read_draft_input(line.argument());
    if (!draft)
        return line.fail(draft.error());
    const Result<ProtocolUpdate> update = update_protocol_from_table(*draft);
    if (!update)
        return line.fail(update.error());
    apply_protocol_update(*draft, *update);
    // The input has been read in full and the new text is complete in memory before the output is
    // opened, which is what lets --out name the draft's own file.
    const QByteArray json = draft_to_json(*draft);
    if (out_path) {
        if (const Status saved = save_to_output_file(*out_path, json); !saved)
            return line.fail(
                QStringLiteral("Не вдалося записати %1: %2").arg(*out_path, saved.error()));
    } else if (!write_stdout(json)) {
        return line.fail(stdout_failed_text());
    }
    for (const ProtocolConflict &conflict : update->conflicts)
        line.say(conflict_text(conflict));
    // The status follows the review list, not the conflicts just told: a single marked line gives
    // EXIT_FOUND although the draft was written. A script must not take that status for a failed
    // update.
    return update->review.empty() ? EXIT_DONE : EXIT_FOUND;
}

} // namespace kavenor::tool
