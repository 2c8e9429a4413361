#include "preview/module_run.h"

#include "preview/python_host.h"
#include "text/unicode_text.h"

#include <QDir>
#include <QProcess>

#include <iterator>
#include <vector>

namespace kavenor {

namespace {

// The boxes a module line can come from, as the request names them.
constexpr SourceBox LINE_BOXES[] = {SourceBox::Title, SourceBox::StdText, SourceBox::Rows,
    SourceBox::ProtoText, SourceBox::CommentsText, SourceBox::InfoText, SourceBox::InfoItems};

int box_number(SourceBox box)
{
    for (int k = 0; k < int(std::size(LINE_BOXES)); ++k) {
        if (LINE_BOXES[k] == box)
            return k + 1;
    }
    return 0;
}

QString text_of(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? qstr(it->get<std::string>()) : QString();
}

int number_of(const Json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_number_integer() ? it->get<int>() : 0;
}

ModuleFailure failure_of(const Json &error)
{
    ModuleFailure failure;
    failure.function = text_of(error, "function");
    failure.type = text_of(error, "type");
    failure.message = text_of(error, "message");
    failure.module_line = number_of(error, "module_line");
    failure.origin.box = source_box_from_name(text_of(error, "box")).value_or(SourceBox::None);
    failure.origin.line = failure.origin.box == SourceBox::None ? 0 : number_of(error, "line");
    failure.patient = text_of(error, "patient");
    return failure;
}

RunOutcome failed(const QString &type, const QString &message, const QString &function = {})
{
    RunOutcome outcome;
    outcome.status = RunStatus::ModuleFailed;
    outcome.failure.type = type;
    outcome.failure.message = message;
    outcome.failure.function = function;
    return outcome;
}

// The last progress line of the runner: "kavenor-runner: PATIENT: FUNCTION".
std::pair<QString, QString> last_step(const QByteArray &err)
{
    const QString marker = QStringLiteral("kavenor-runner: ");
    const QStringList lines = QString::fromUtf8(err).split(u'\n');
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].startsWith(marker))
            continue;
        const QString step = lines[i].mid(marker.size());
        const qsizetype colon = step.lastIndexOf(QStringLiteral(": "));
        if (colon < 0)
            return {QString(), step};
        return {step.left(colon), step.mid(colon + 2)};
    }
    return {};
}

QString last_error_line(const QByteArray &err)
{
    const QStringList lines = QString::fromUtf8(err).split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

} // namespace

QHash<QString, int> function_start_lines(const QString &module_text)
{
    // The cut trims the text first; lines dropped at its start still count.
    const QStringView kept = stripped_view(module_text);
    int line = 1;
    for (qsizetype i = 0; i < kept.data() - module_text.constData();) {
        const qsizetype length = line_break_length(module_text, i);
        line += length > 0 ? 1 : 0;
        i += length > 0 ? length : 1;
    }
    QHash<QString, int> starts;
    for (const QString &text : split_lines(kept.toString())) {
        if (text.startsWith(QLatin1String("def "))) {
            const qsizetype paren = text.indexOf(QLatin1Char('('), 4);
            const QString name = strip_ws(paren < 0 ? text.mid(4) : text.mid(4, paren - 4));
            if (!name.isEmpty())
                starts.insert(name, line);
        }
        ++line;
    }
    return starts;
}

RunRequest run_request(const QString &module_text, const ModuleLineMap &lines)
{
    RunRequest request;
    request.functions = convert_to_func_dict_from_code(module_text);
    request.function_lines = function_start_lines(module_text);
    request.lines = lines;
    return request;
}

QByteArray request_json(const RunRequest &request)
{
    Json starts = Json::object();
    for (auto it = request.function_lines.constBegin(); it != request.function_lines.constEnd();
         ++it)
        starts[ustr(it.key())] = it.value();
    // Two numbers per module line, the box (0: none, else its place in
    // "line_boxes" counted from 1) and the line: a long module has many
    // thousands of lines.
    Json boxes = Json::array();
    for (const SourceBox box : LINE_BOXES)
        boxes.push_back(ustr(source_box_name(box)));
    std::vector<int> lines;
    lines.reserve(std::size_t(request.lines.size()) * 2);
    for (const LineOrigin &origin : request.lines) {
        lines.push_back(box_number(origin.box));
        lines.push_back(origin.box == SourceBox::None ? 0 : origin.line);
    }
    Json patients = Json::array();
    for (const ReferencePatient &patient : request.patients) {
        Json object = patient_to_json(patient.patient);
        object["label"] = ustr(patient.label);
        patients.push_back(std::move(object));
    }
    const Json json = {{"function_lines", starts}, {"line_boxes", boxes}, {"line_map", lines},
        {"patients", patients}, {"check", request.check}, {"variables", request.variables}};
    // The functions are written by the export's own writer of the function
    // map, which a long module needs; a text it cannot write (a lone
    // surrogate) is written with replacement characters instead.
    QByteArray out
        = QByteArray::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
    std::optional<QByteArray> map_json = function_map_json(request.functions);
    if (!map_json) {
        Json functions = Json::object();
        for (const auto &[name, text] : request.functions)
            functions[ustr(name)] = ustr(text);
        map_json = QByteArray::fromStdString(
            functions.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    // {"functions": {...}, and the other members
    return QByteArray("{\"functions\": ") + *map_json + ", " + out.mid(1);
}

QString ModuleFailure::describe() const
{
    QString text;
    if (!function.isEmpty())
        text += function + QStringLiteral("(): ");
    text += type.isEmpty() ? message : type + QStringLiteral(": ") + message;
    if (module_line > 0) {
        text += QStringLiteral("\nРядок модуля %1").arg(module_line);
        if (origin.box != SourceBox::None) {
            text += QStringLiteral(" — ") + source_box_label(origin.box);
            if (origin.line > 0)
                text += origin.box == SourceBox::Rows
                    ? QStringLiteral(", рядок таблиці %1").arg(origin.line)
                    : QStringLiteral(", рядок %1").arg(origin.line);
        }
        text += QLatin1Char('.');
    }
    if (!patient.isEmpty())
        text += QStringLiteral("\nПацієнт: %1.").arg(patient);
    return text;
}

Json ModuleFailure::to_json() const
{
    const auto text_or_null
        = [](const QString &text) { return text.isEmpty() ? Json(nullptr) : Json(ustr(text)); };
    return {
        {"function", text_or_null(function)},
        {"type", ustr(type)},
        {"message", ustr(message)},
        {"module_line", module_line > 0 ? Json(module_line) : Json(nullptr)},
        {"box", text_or_null(source_box_name(origin.box))},
        {"line", origin.line > 0 ? Json(origin.line) : Json(nullptr)},
    };
}

RunOutcome runner_outcome(
    bool finished, int exit_code, const QByteArray &out, const QByteArray &err, bool timed_out)
{
    if (timed_out) {
        const auto [patient, function] = last_step(err);
        RunOutcome outcome = failed(QStringLiteral("Timeout"),
            QStringLiteral("модуль виконувався довше %1 с, його зупинено")
                .arg(module_run_timeout_ms() / 1000),
            function);
        outcome.failure.patient = patient;
        return outcome;
    }
    if (!finished || exit_code != 0)
        return failed(QStringLiteral("RunnerError"),
            QStringLiteral("не вдалося виконати модуль (%1)")
                .arg(last_error_line(err).isEmpty() ? QStringLiteral("код %1").arg(exit_code)
                                                    : last_error_line(err)));
    Json answer;
    try {
        answer = Json::parse(out.constBegin(), out.constEnd());
    } catch (const Json::exception &) {
        return failed(QStringLiteral("RunnerError"),
            QStringLiteral("незрозуміла відповідь виконавця модуля"));
    }
    RunOutcome outcome;
    if (answer.is_object() && answer.contains("error") && answer["error"].is_object()) {
        outcome.status = RunStatus::ModuleFailed;
        outcome.failure = failure_of(answer["error"]);
        return outcome;
    }
    if (answer.is_object() && answer.contains("results") && answer["results"].is_array()) {
        outcome.results = std::move(answer["results"]);
        return outcome;
    }
    if (answer.is_object() && answer.value("ok", false) == true)
        return outcome;
    return failed(
        QStringLiteral("RunnerError"), QStringLiteral("незрозуміла відповідь виконавця модуля"));
}

RunOutcome run_module(const RunRequest &request, QString python, QString host_folder)
{
    RunOutcome unavailable;
    if (python.isEmpty())
        python = find_python3();
    if (python.isEmpty()) {
        unavailable.status = RunStatus::NoPython;
        return unavailable;
    }
    if (host_folder.isEmpty())
        host_folder = find_host_folder();
    if (host_folder.isEmpty()) {
        unavailable.status = RunStatus::NoHost;
        return unavailable;
    }
    QProcess process;
    process.start(python,
        {QStringLiteral("-I"), QStringLiteral("-B"),
            QDir(host_folder).filePath(QLatin1String(RUNNER_SCRIPT))});
    if (!process.waitForStarted(module_run_timeout_ms())) {
        unavailable.status = RunStatus::NoPython;
        return unavailable;
    }
    process.write(request_json(request));
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(module_run_timeout_ms());
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    return runner_outcome(finished && process.exitStatus() == QProcess::NormalExit,
        process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError(),
        !finished);
}

} // namespace kavenor
