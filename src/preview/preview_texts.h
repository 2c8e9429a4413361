// The texts of the preview and the self-check, and the preview of a run
// written out as plain text (kavenor-tool preview).
#pragma once

#include "preview/module_run.h"
#include "text/json.h"

#include <QString>

namespace kavenor::preview_text {

QString no_python(); // "Попередній перегляд недоступний: не знайдено python3"
QString no_host(); // the same for a missing stand-in of the host
QString self_check_skipped_no_python(); // "Самоперевірку пропущено: не знайдено python3"
QString self_check_skipped_no_host();
QString self_check_failed(const QString &failure); // "Самоперевірка модуля не пройдена:\n…"
QString self_check_passed(); // "Самоперевірку пройдено"
QString approximate(); // "Дози пораховано стандартними формулами; Tarvodesk може рахувати інакше"

// The text of an outcome that is not Done, for the preview.
QString unavailable(const RunOutcome &outcome);

// "Модуль виконано без ізоляції: bubblewrap недоступний" for a module that
// ran without bubblewrap's walls; "" otherwise.
QString isolation_note(const RunOutcome &outcome);

// A text of the standard dosing or the comments as the host prints it: the
// two characters backslash and "n", with which the standard dosing lines
// and the examination templates end their lines, are a line break.
QString host_lines(const QString &text);

// One result of the runner as the host would print it, roughly: the title
// and standard dosing, the approximation notice, the entered values, the
// protocol's items one after the other (the comments last), the
// prescription list, the drug list with its counts and the references.
// The standard dosing and the comments are printed through host_lines();
// the protocol's items, whose line breaks the module makes itself, as
// they are.
QString printed(const Json &result);

} // namespace kavenor::preview_text
