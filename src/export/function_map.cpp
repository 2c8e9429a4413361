#include "export/function_map.h"

#include "text/json.h"
#include "text/json_reader.h"
#include "text/unicode_text.h"

#include <QHash>

#include <string>
#include <vector>

namespace kavenor {

namespace {

// A JSON string as CPython writes it with ensure_ascii=False: the quote, the
// backslash and control characters escaped (\b \f \n \r \t by name, the rest
// as \u00xx), everything else as itself. nlohmann's writer does the same.
Result<std::string> json_string(const QString &text)
{
    if (!QStringView(text).isValidUtf16())
        return Failure {QStringLiteral("текст містить неповну сурогатну пару UTF-16")};
    const Json value(text.toStdString());
    return value.dump(-1, ' ', false, Json::error_handler_t::strict);
}

} // namespace

FunctionMap convert_to_func_dict_from_code(const QString &code)
{
    // The lines are looked at in place: a module can be a megabyte, and a
    // function whose lines are all separated by LF is one piece of it.
    const QStringView text = stripped_view(code);
    FunctionMap map;
    QHash<QString, qsizetype> position;
    QString name;
    qsizetype start = 0; // where the current function's first line begins
    qsizetype end = 0; // where its last line so far ends
    bool lf_only = true; // no other line break between its lines
    auto store = [&]() {
        if (name.isEmpty())
            return;
        const QStringView lines = text.mid(start, end - start);
        QString function
            = lf_only ? lines.toString() : split_lines(lines.toString()).join(QLatin1Char('\n'));
        if (const auto it = position.constFind(name); it != position.constEnd()) {
            map[*it].second = std::move(function);
        } else {
            position.insert(name, map.size());
            map.append({name, std::move(function)});
        }
    };
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype line_end = i;
        qsizetype length = 0;
        while (line_end < text.size() && (length = line_break_length(text, line_end)) == 0)
            ++line_end;
        const QStringView line = text.mid(i, line_end - i);
        if (line.startsWith(QLatin1String("def "))) {
            store();
            const qsizetype paren = line.indexOf(QLatin1Char('('), 4);
            name = stripped_view(paren < 0 ? line.mid(4) : line.mid(4, paren - 4)).toString();
            start = i;
            lf_only = true;
            end = line_end;
        } else if (!name.isEmpty()) {
            lf_only = lf_only && text[end] == u'\n' && end + 1 == i;
            end = line_end;
        }
        i = line_end + length;
    }
    store();
    return map;
}

Result<QByteArray> function_map_json(const FunctionMap &map)
{
    // The members are escaped one by one, then joined into one buffer of the
    // right size: a module can be megabytes long.
    std::vector<std::string> pieces;
    pieces.reserve(std::size_t(map.size()) * 2);
    qsizetype total = 2;
    for (const auto &[name, text] : map) {
        for (const QString *part : {&name, &text}) {
            Result<std::string> piece = json_string(*part);
            if (!piece)
                return Failure {piece.error()};
            total += qsizetype(piece->size()) + 2;
            pieces.push_back(std::move(piece).value());
        }
    }
    QByteArray out;
    out.reserve(total);
    out.append('{');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out.append(i % 2 ? ": " : ", ");
        out.append(pieces[i].data(), qsizetype(pieces[i].size()));
    }
    out.append('}');
    return out;
}

Result<FunctionMap> function_map_from_json(const QByteArray &json)
{
    auto fail = [](const QString &why) { return Failure {why}; };
    const Result<Json> parsed = parse_json(json);
    if (!parsed)
        return fail(QStringLiteral("вміст не є текстом JSON"));
    const Json &value = *parsed;
    if (!value.is_object())
        return fail(QStringLiteral("вміст не є об’єктом JSON"));
    FunctionMap map;
    for (const auto &[name, text] : value.items()) {
        if (!text.is_string())
            return fail(QStringLiteral("член «%1» не є текстом").arg(excerpt(qstr(name))));
        map.append({qstr(name), qstr(text.get<std::string>())});
    }
    return map;
}

QString function_map_module_text(const FunctionMap &map)
{
    QString text;
    for (const auto &member : map) {
        text += member.second;
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace kavenor
