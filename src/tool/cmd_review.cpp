// review: the printable review sheet of a draft, written as PDF without a
// display.
#include "tool/commands.h"

#include "draft/draft_file.h"
#include "review/review_printer.h"
#include "review/review_run.h"
#include "review/review_sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <optional>

namespace kavenor::tool {

namespace {

const char *const REVIEW_HELP
    = R"(usage: kavenor-tool review DRAFT --out FILE.pdf [--patient FILE.json]

Writes the review sheet of the regimen in DRAFT as a PDF on A4 paper, for a
second person to check and sign before the regimen goes live: the title, the
cycle, the drug table, the combined infusions, the cycle calendar, the
standard dosing text, the doses of the sample patient and of the reference
patients of the self-check (a typical adult, a small adult, 130 kg and 195
cm with BSA capping, a man of 80 with creatinine 200), the protocol printed
for the sample patient, the findings of the regimen check, the module's
fingerprint ("kavenor-tool inspect FILE.tarvo --fingerprint" and the export
give the same for the file exported from the same draft), the date, the
program's version and the lines to sign. Prints the path of the PDF.

  --out FILE.pdf       the PDF to write; an older file is replaced only once
                       the new one is complete
  --patient FILE.json  the sample patient, as for "kavenor-tool preview"
                       (its --help describes the file); by default 70 kg,
                       170 cm, starting today. Its start dates the calendar.

The doses come from running the module with python3 and Kavenor's stand-in
of the host; they are APPROXIMATE (Tarvodesk may compute them differently),
and the sheet says so. Without python3 the sheet is still written, saying
"Дози не пораховано: не знайдено python3". When the module fails, the sheet
is written with the failure in place of the doses.
DRAFT is a draft file, or "-" for standard input ("kavenor-tool build --help"
describes it).

Exit status: 0 done, 1 input unreadable or refused, or the PDF not written,
2 wrong arguments, 3 the module failed (sheet written), 4 python3 or the
stand-in of the host not found (sheet written).
)";

constexpr int EXIT_INPUT = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_MODULE = 3;
constexpr int EXIT_NO_PYTHON = 4;

void say(const QString &message)
{
    for (const QString &line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        std::fprintf(stderr, "kavenor-tool review: %s\n", line.toUtf8().constData());
}

int usage_error(const QString &message)
{
    say(message);
    std::fputs("\"kavenor-tool review --help\" tells more\n", stderr);
    return EXIT_USAGE;
}

std::optional<QByteArray> read_input(const QString &path, QString *error)
{
    QFile file;
    const bool from_stdin = path == u"-";
    const bool opened = from_stdin ? file.open(stdin, QIODevice::ReadOnly)
                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    const QString shown = from_stdin ? QStringLiteral("стандартного вводу") : path;
    QByteArray data;
    if (opened)
        data = file.readAll();
    if (!opened || file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Не вдалося прочитати %1: %2").arg(shown, file.errorString());
        return std::nullopt;
    }
    return data;
}

// Qt's own notes (fonts, runtime folders) are no business of the user's:
// only what this command says goes to standard error.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "kavenor-tool review: %s\n", message.toUtf8().constData());
}

int review(const QStringList &args)
{
    QStringList paths;
    std::optional<QString> out_path;
    std::optional<QString> patient_path;
    bool options_done = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (options_done || arg == u"-" || !arg.startsWith(u'-')) {
            paths.append(arg);
        } else if (arg == u"--") {
            options_done = true;
        } else if (arg == u"--help" || arg == u"-h") {
            std::fputs(REVIEW_HELP, stdout);
            return 0;
        } else if (arg == u"--out" || arg.startsWith(u"--out=")) {
            QString value;
            if (arg.startsWith(u"--out="))
                value = arg.mid(6);
            else if (i + 1 < args.size())
                value = args[++i];
            if (value.isEmpty())
                return usage_error(QStringLiteral("--out needs a file"));
            out_path = value;
        } else if (arg == u"--patient" || arg.startsWith(u"--patient=")) {
            QString value;
            if (arg.startsWith(u"--patient="))
                value = arg.mid(10);
            else if (i + 1 < args.size())
                value = args[++i];
            if (value.isEmpty())
                return usage_error(QStringLiteral("--patient needs a file"));
            patient_path = value;
        } else {
            return usage_error(QStringLiteral("unknown option '%1'").arg(arg));
        }
    }
    if (paths.size() != 1)
        return usage_error(QStringLiteral("one draft file expected"));
    if (!out_path)
        return usage_error(QStringLiteral("--out is required"));
    if (patient_path && *patient_path == u"-" && paths.front() == u"-")
        return usage_error(QStringLiteral("the draft and the patient cannot both be \"-\""));

    QString error;
    const std::optional<QByteArray> data = read_input(paths.front(), &error);
    if (!data) {
        say(error);
        return EXIT_INPUT;
    }
    const std::optional<RegimenDraft> draft = read_draft_json(*data, &error);
    if (!draft) {
        say((paths.front() == u"-" ? QStringLiteral("standard input") : paths.front())
            + QStringLiteral(": ") + error);
        return EXIT_INPUT;
    }
    std::optional<QByteArray> patient_data;
    if (patient_path) {
        patient_data = read_input(*patient_path, &error);
        if (!patient_data) {
            say(error);
            return EXIT_INPUT;
        }
    }
    std::optional<ReviewRun> run = run_for_review(*draft, patient_data, &error);
    if (!run) {
        say((patient_path ? *patient_path + QStringLiteral(": ") : QString()) + error);
        return EXIT_INPUT;
    }

    const ReviewSheet sheet = review_sheet(*draft, std::move(run->doses), run->start);
    if (const QString write_error = write_review_pdf(sheet, *out_path); !write_error.isEmpty()) {
        say(QStringLiteral("Не вдалося записати %1: %2").arg(*out_path, write_error));
        return EXIT_INPUT;
    }
    const QByteArray shown
        = QDir::toNativeSeparators(QFileInfo(*out_path).absoluteFilePath()).toUtf8() + '\n';
    const bool printed = std::fwrite(shown.constData(), 1, std::size_t(shown.size()), stdout)
            == std::size_t(shown.size())
        && std::fflush(stdout) == 0;
    switch (sheet.doses.status) {
    case ReviewDoses::Status::Done:
    case ReviewDoses::Status::NotRun:
        break;
    case ReviewDoses::Status::NoPython:
    case ReviewDoses::Status::NoHost:
        say(review_text::doses_unavailable(sheet.doses));
        return EXIT_NO_PYTHON;
    case ReviewDoses::Status::ModuleFailed:
        say(review_text::doses_unavailable(sheet.doses));
        return EXIT_MODULE;
    }
    if (!printed) {
        say(QStringLiteral("Не вдалося записати у стандартний вивід."));
        return EXIT_INPUT;
    }
    return 0;
}

} // namespace

bool is_review_command(int argc, char **argv)
{
    return argc > 1 && std::strcmp(argv[1], "review") == 0;
}

int review_main(int &argc, char **argv)
{
    // The sheet is laid out with fonts, which need a GUI application; no
    // display is needed or used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    QGuiApplication app(argc, argv);
    return review(app.arguments().mid(2));
}

} // namespace kavenor::tool
