#include "preview/module_run.h"

#include "preview/failure_text.h"
#include "preview/module_process.h"
#include "text/unicode_text.h"

#include <iterator>
#include <vector>

namespace kavenor {

namespace {

// The boxes a module line can come from, as the request names them.
constexpr Box LINE_BOXES[] = {Box::Title, Box::StdText, Box::Rows, Box::Protocol, Box::Comments,
    Box::InfoText, Box::InfoItems};

int box_number(const std::optional<Box> &box)
{
    if (!box)
        return 0;
    for (int k = 0; k < int(std::size(LINE_BOXES)); ++k) {
        if (LINE_BOXES[k] == *box)
            return k + 1;
    }
    return 0;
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
    for (const Box box : LINE_BOXES)
        boxes.push_back(ustr(box_name(box)));
    std::vector<int> lines;
    lines.reserve(std::size_t(request.lines.size()) * 2);
    for (const DraftPlace &origin : request.lines) {
        lines.push_back(box_number(origin.box));
        lines.push_back(origin.box ? origin.line : 0);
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
    QByteArray map_json;
    if (const Result<QByteArray> written = function_map_json(request.functions)) {
        map_json = *written;
    } else {
        Json functions = Json::object();
        for (const auto &[name, text] : request.functions)
            functions[ustr(name)] = ustr(text);
        map_json = QByteArray::fromStdString(
            functions.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    // {"functions": {...}, and the other members
    return QByteArray("{\"functions\": ") + map_json + ", " + out.mid(1);
}

QString ModuleFailure::describe() const
{
    QString text;
    if (!function.isEmpty())
        text += function + QStringLiteral("(): ");
    // A failure without a Python type is one we found ourselves (a protocol
    // refused before the run): its message is already the whole story.
    if (type.isEmpty() && !message.isEmpty())
        return text + message;
    text += ukrainian_failure(*this);
    if (module_line > 0) {
        text += QStringLiteral("\nРядок модуля %1").arg(module_line);
        if (origin.box) {
            text += QStringLiteral(" — ") + box_label(*origin.box);
            if (origin.line > 0)
                text += origin.box == Box::Rows
                    ? QStringLiteral(", рядок таблиці %1").arg(origin.line)
                    : QStringLiteral(", рядок %1").arg(origin.line);
        }
        text += QLatin1Char('.');
    }
    if (!patient.isEmpty())
        text += QStringLiteral("\nПацієнт: %1.").arg(patient);
    text += QStringLiteral("\nПодробиці: ") + failure_details(*this);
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
        {"box", text_or_null(origin.box ? box_name(*origin.box) : QString())},
        {"line", origin.line > 0 ? Json(origin.line) : Json(nullptr)},
    };
}

RunOutcome run_module(const RunRequest &request, QString python, QString host_folder)
{
    ModuleProcess process;
    process.start(request, std::move(python), std::move(host_folder));
    return process.wait();
}

} // namespace kavenor
