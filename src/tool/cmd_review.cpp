// review: the printable review sheet of a draft, written as PDF without a
// display.
#include "tool/commands.h"

#include "draft/draft_file.h"
#include "review/review_printer.h"
#include "review/review_run.h"
#include "review/review_sheet.h"
#include "text/file_io.h"
#include "tool/tool_options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <optional>

namespace kavenor::tool {

namespace {

// Writes a draft's review sheet as PDF and prints the absolute path of the file. review_main()
// prepares an offscreen Qt GUI application and hands the remaining arguments to review(), which
// checks the output path, reads the draft and patient, runs the module, lays out the sheet and
// writes it. A module that fails or cannot be run does not stop the sheet: that state travels
// inside the sheet's doses and is turned into an exit status only after the PDF is written.
const char *const REVIEW_HELP
    = R"(Записує аркуш перевірки схеми з ЧЕРНЕТКИ як PDF на папері A4, щоб інша
людина (фармацевт) перевірила й підписала його, перш ніж схема піде в роботу:
назва, цикл, таблиця препаратів, комбіновані введення, календар циклу,
стандартне дозування, дози зразкового пацієнта й еталонних пацієнтів
самоперевірки (типовий дорослий, невеликий дорослий, 130 кг і 195 см з
обмеженням площі тіла, чоловік 80 років з креатиніном 200), протокол,
надрукований для зразкового пацієнта, знахідки перевірки, відбиток модуля
(експорт і "kavenor-tool inspect ФАЙЛ.tarvo --fingerprint" дають той самий
для файлу, експортованого з тієї самої чернетки), дата, версія програми й
рядки для підписів. Друкує шлях до PDF.

  --out ФАЙЛ.pdf       PDF, який записати; старіший файл замінюється лише
                       тоді, коли новий готовий
  --patient ФАЙЛ.json  зразковий пацієнт, як для "kavenor-tool preview"
                       (його --help описує файл); усталено 70 кг, 170 см,
                       початок сьогодні. Його початок датує календар.

Дози пораховано виконанням модуля з python3 і замінником хоста від Kavenor;
вони ПРИБЛИЗНІ (Tarvodesk може рахувати інакше), і аркуш це каже. Без python3
аркуш однаково записано зі словами "Дози не пораховано: не знайдено
python3". Коли модуль зазнав збою, аркуш записано зі збоєм на місці доз.
ЧЕРНЕТКА - це файл чернетки або "-" для стандартного вводу ("kavenor-tool
build --help" описує його).

Код виходу: 0 готово, 1 вхід не прочитано чи не прийнято, або PDF не
записано, 2 хибні аргументи, 3 модуль зазнав збою (аркуш записано), 4 не
знайдено python3 чи замінника хоста (аркуш записано).
)";

// Qt's own notes (fonts, runtime folders) are no business of the user's:
// only what this command says goes to standard error.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug, info and warning messages are dropped. A fatal message is told here, but Qt still
    // ends the program once the handler returns.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        say_line(QStringLiteral("review"), message);
}

int review(const QStringList &args)
{
    CommandLine line(QStringLiteral("review"),
        QStringLiteral("ЧЕРНЕТКА --out ФАЙЛ.pdf [--patient ФАЙЛ.json]"),
        QString::fromUtf8(REVIEW_HELP));
    line.one_argument(QStringLiteral("файл чернетки"))
        .value(QStringLiteral("out"), ValueRule::Required)
        .value(QStringLiteral("patient"), ValueRule::NotEmpty);
    if (const std::optional<int> status = line.parse(args))
        return *status;
    const QString out_path = line.value_of(QStringLiteral("out")).value_or(QString());
    // An empty path, whether from a missing value or from --out "", is a usage error and gets no
    // further than this.
    if (out_path.isEmpty())
        return line.usage_error(QStringLiteral("параметр «--out» потребує значення"));
    const std::optional<QString> patient_path = line.value_of(QStringLiteral("patient"));
    if (patient_path && *patient_path == u"-" && line.argument() == u"-")
        return line.usage_error(
            QStringLiteral("чернетку й пацієнта не можна обох читати зі стандартного вводу"));

    // Before the module runs: the sheet goes to a regular file or nowhere.
    if (const Status allowed = check_output_path(out_path); !allowed)
        return line.fail(allowed.error());
    const Result<RegimenDraft> draft = read_draft_input(line.argument());
    if (!draft)
        return line.fail(draft.error());
    // Stays empty without --patient, which differs from a file that was read and held no bytes.
    // Only the raw bytes are read here; they are interpreted in run_for_review(), whose error is
    // told below under the file's name.
    std::optional<QByteArray> patient_data;
    if (patient_path) {
        Result<QByteArray> data = read_input(*patient_path);
        if (!data)
            return line.fail(data.error());
        patient_data = std::move(data).value();
    }
    const CheckingReference reference = tool_drug_reference();
    Result<ReviewRun> run = run_for_review(*draft, patient_data, *reference.reference);
    if (!run)
        return line.fail(input_name(*patient_path) + QStringLiteral(": ") + run.error());

    // The doses are moved into the sheet, so from here on their state must be read from
    // sheet.doses and no longer from run->doses.
    const ReviewSheet sheet
        = review_sheet(*draft, std::move(run->doses), run->start, reference.reference);
    // Written before the dose state is looked at, so the statuses for a failed module or missing
    // python3 also mean that the sheet exists.
    if (const Status written = write_review_pdf(sheet, out_path); !written)
        return line.fail(
            QStringLiteral("Не вдалося записати %1: %2").arg(out_path, written.error()));
    // The result is kept instead of acted on at once, because a problem with the doses takes
    // precedence over a path that could not be printed. If the module failed and standard output
    // is closed too, the status is EXIT_FOUND.
    const bool printed = write_stdout(
        QDir::toNativeSeparators(QFileInfo(out_path).absoluteFilePath()).toUtf8() + '\n');
    switch (sheet.doses.state) {
    case ReviewDoses::State::Done:
    // Doses that were not run count as success here, with no note on standard error.
    case ReviewDoses::State::NotRun:
        break;
    case ReviewDoses::State::NoPython:
    case ReviewDoses::State::NoHost:
        line.note(review_text::doses_unavailable(sheet.doses));
        return EXIT_NO_PYTHON;
    case ReviewDoses::State::ModuleFailed:
        line.note(review_text::doses_unavailable(sheet.doses));
        return EXIT_FOUND;
    }
    if (!printed)
        return line.fail(stdout_failed_text());
    return EXIT_DONE;
}

} // namespace

int review_main(int &argc, char **argv)
{
    // The sheet is laid out with fonts, which need a GUI application; no
    // display is needed or used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before the application is constructed, since Qt may already write its notes while
    // starting up. The platform variable has to be set by then for the same reason: the
    // constructor reads it.
    qInstallMessageHandler(quiet);
    QGuiApplication app(argc, argv);
    // The first two entries are the program name and "review": from "kavenor-tool review a.json
    // --out a.pdf", review() gets "a.json --out a.pdf". The call stays within the lifetime of app,
    // which the fonts depend on.
    return review(app.arguments().mid(2));
}

} // namespace kavenor::tool
