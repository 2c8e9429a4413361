#include "text/json_reader.h"

#include "text/file_io.h"

#include <simdjson.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavenor {

namespace {

// Builds the value from nlohmann's SAX events. The DOM parser of
// ordered_json looks every member name up by a linear search, which makes an
// object with many members quadratic to load; here big objects get a hash
// index. The DOM parser also throws on a number beyond a double, and knows no
// bound on nesting: both end here as a refusal.
class JsonBuilder
{
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit JsonBuilder(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t &) { return add(Json(value)); }
    bool string(string_t &value) { return add(Json(std::move(value))); }
    bool binary(binary_t &)
    {
        error = QStringLiteral("Двійкове значення там, де чекали текст JSON.");
        return false;
    }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(string_t &name)
    {
        frames_.back().key = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(
        std::size_t position, const std::string &last_token, const nlohmann::detail::exception &e)
    {
        error = parser_message(position, last_token, e);
        return false;
    }

    Json result;
    QString error;

private:
    static constexpr size_t INDEX_FROM = 16;

    struct Frame
    {
        Json value;
        std::string key;
        std::unordered_map<std::string, size_t> index; // built once the object is big
    };

    // "Рядок 2, позиція 5" of the byte at offset: lines end at line feeds,
    // positions count characters (the bytes that begin one in UTF-8), as an
    // editor shows them.
    QString place(std::size_t offset) const
    {
        offset = std::min(offset, bytes_.size());
        qsizetype line = 1;
        qsizetype column = 1;
        // A byte-order mark is no character of the first line.
        const std::size_t from = bytes_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        for (std::size_t i = from; i < offset; ++i) {
            const auto byte = static_cast<unsigned char>(bytes_[i]);
            if (byte == '\n') {
                ++line;
                column = 1;
            } else if ((byte & 0xC0) != 0x80) {
                ++column;
            }
        }
        return QStringLiteral("Рядок %1, позиція %2").arg(line).arg(column);
    }

    // What nlohmann names a token, in our words.
    static QString token_words(std::string_view name)
    {
        if (name == "end of input")
            return QStringLiteral("кінець тексту");
        if (name == "string literal")
            return QStringLiteral("текст у лапках");
        if (name == "number literal")
            return QStringLiteral("число");
        if (name == "'[', '{', or a literal")
            return QStringLiteral("значення");
        for (const std::string_view literal : {"true", "false", "null"}) {
            if (name.starts_with(literal) && name.substr(literal.size()) == " literal")
                return QStringLiteral("«%1»").arg(QLatin1StringView(literal));
        }
        if (name.size() == 3 && name.front() == '\'' && name.back() == '\'')
            return QStringLiteral("«%1»").arg(QLatin1Char(name[1]));
        return QStringLiteral("незрозумілий знак");
    }

    // nlohmann's lexer errors, in our words.
    static QString lexer_words(std::string_view text)
    {
        if (text.starts_with("invalid string: ill-formed UTF-8"))
            return QStringLiteral("байт, якого не буває в тексті UTF-8");
        if (text.starts_with("invalid string: control character"))
            return QStringLiteral("керівний знак (розрив рядка, табуляція) у тексті в лапках: "
                                  "його пишуть як \\n чи \\t");
        if (text.starts_with("invalid string: missing closing quote"))
            return QStringLiteral("текст у лапках не закрито");
        if (text.starts_with("invalid string"))
            return QStringLiteral("неправильна послідовність після «\\» у тексті в лапках");
        if (text.starts_with("invalid literal"))
            return QStringLiteral("невідоме слово: значенням може бути текст у лапках, число, "
                                  "«true», «false» чи «null»");
        if (text.starts_with("invalid number"))
            return QStringLiteral("неправильно записане число");
        return QStringLiteral("синтаксична помилка");
    }

    // The parser's complaint in Ukrainian words, after the place where it
    // stopped. nlohmann writes "syntax error while parsing CONTEXT - WHAT",
    // WHAT being a lexer error ("…; last read: '…'") or "unexpected TOKEN",
    // either followed by "; expected TOKEN". What it read last is not quoted:
    // it may be megabytes long.
    QString parser_message(
        std::size_t position, const std::string &token, const nlohmann::detail::exception &e) const
    {
        const std::string_view what(e.what());
        if (dynamic_cast<const nlohmann::detail::out_of_range *>(&e)) {
            // A number beyond a double: the token is the number.
            const std::size_t start = position >= token.size() ? position - token.size() : 0;
            return QStringLiteral("%1: число «%2» завелике, щоб його прочитати.")
                .arg(place(start),
                    excerpt(QString::fromUtf8(token.data(), qsizetype(token.size()))));
        }
        const std::size_t dash = what.find(" - ");
        if (!dynamic_cast<const nlohmann::detail::parse_error *>(&e) || dash == std::string::npos)
            return excerpt(QString::fromUtf8(what.data(), qsizetype(what.size())));
        if (bytes_.find_first_not_of(" \t\r\n") == std::string_view::npos)
            return QStringLiteral("Текст порожній.");
        std::string_view detail = what.substr(dash + 3);
        std::string_view expected;
        // "invalid number; expected digit after '-'" is one lexer error.
        if (const std::size_t at = detail.find("; expected ");
            at != std::string_view::npos && !detail.starts_with("invalid number")) {
            expected = detail.substr(at + 11);
            detail = detail.substr(0, at);
        }
        QString words;
        if (detail == "unexpected end of input")
            words = QStringLiteral("текст обривається");
        else if (detail.starts_with("unexpected "))
            words = QStringLiteral("тут не може стояти %1").arg(token_words(detail.substr(11)));
        else
            words = lexer_words(detail);
        if (!expected.empty())
            words += QStringLiteral("; очікувалося: %1").arg(token_words(expected));
        // The byte read last is where the parser stopped.
        return place(position == 0 ? 0 : position - 1) + QStringLiteral(": ") + words + u'.';
    }

    bool open(Json container)
    {
        if (frames_.size() >= MAX_JSON_DEPTH) {
            error = QStringLiteral("Вкладеність глибша за %1 рівнів.").arg(MAX_JSON_DEPTH);
            return false;
        }
        frames_.push_back(Frame {std::move(container), {}, {}});
        return true;
    }

    bool close()
    {
        Json value = std::move(frames_.back().value);
        frames_.pop_back();
        return add(std::move(value));
    }

    bool add(Json value)
    {
        if (frames_.empty()) {
            result = std::move(value);
            return true;
        }
        Frame &frame = frames_.back();
        if (frame.value.is_array()) {
            frame.value.get_ref<Json::array_t &>().push_back(std::move(value));
            return true;
        }
        auto &members
            = static_cast<Json::object_t::Container &>(frame.value.get_ref<Json::object_t &>());
        // A member's name is const, which makes the vector copy, not move,
        // its members when it grows: every value, each long text in full.
        // Grown here, the names are copied and the values moved.
        if (members.size() == members.capacity()) {
            Json::object_t::Container grown;
            grown.reserve(std::max<std::size_t>(8, members.size() * 2));
            for (auto &member : members)
                grown.emplace_back(member.first, std::move(member.second));
            members.swap(grown);
        }
        if (members.size() >= INDEX_FROM && frame.index.empty()) {
            for (size_t i = 0; i < members.size(); ++i)
                frame.index.emplace(members[i].first, i);
        }
        if (frame.index.empty()) {
            for (auto &member : members) {
                if (member.first == frame.key) {
                    member.second = std::move(value);
                    return true;
                }
            }
        } else if (const auto it = frame.index.find(frame.key); it != frame.index.end()) {
            members[it->second].second = std::move(value);
            return true;
        } else {
            frame.index.emplace(frame.key, members.size());
        }
        members.emplace_back(std::move(frame.key), std::move(value));
        return true;
    }

    std::string_view bytes_;
    std::vector<Frame> frames_;
};

// Hands the builder the events of a value simdjson has read, in document
// order; false where the builder refuses (nesting too deep). simdjson
// refused anything deeper than the limit it was given, which bounds the
// recursion.
bool replay(simdjson::dom::element value, JsonBuilder &builder)
{
    using simdjson::dom::element_type;
    switch (value.type()) {
    case element_type::ARRAY: {
        simdjson::dom::array items;
        if (value.get_array().get(items) != simdjson::SUCCESS || !builder.start_array(0))
            return false;
        for (const simdjson::dom::element item : items) {
            if (!replay(item, builder))
                return false;
        }
        return builder.end_array();
    }
    case element_type::OBJECT: {
        simdjson::dom::object members;
        if (value.get_object().get(members) != simdjson::SUCCESS || !builder.start_object(0))
            return false;
        for (const simdjson::dom::key_value_pair member : members) {
            std::string name(member.key);
            builder.key(name);
            if (!replay(member.value, builder))
                return false;
        }
        return builder.end_object();
    }
    case element_type::STRING: {
        std::string text(value.get_string().value_unsafe());
        return builder.string(text);
    }
    case element_type::INT64:
        return builder.number_integer(value.get_int64().value_unsafe());
    case element_type::UINT64:
        return builder.number_unsigned(value.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return builder.number_float(value.get_double().value_unsafe(), {});
    case element_type::BOOL:
        return builder.boolean(value.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
        return builder.null();
    }
    return false;
}

// The value by simdjson, which reads a large draft some ten times faster
// than nlohmann's lexer. It is as strict as nlohmann (UTF-8, escapes,
// control characters, numbers) but names no place of a fault and refuses a
// few texts nlohmann reads (an integer beyond 64 bits); for every refusal
// the caller reads the text again the slow way, which decides and words the
// reason. Duplicate names and the nesting limit go through the same builder.
// simdjson reads in blocks, past the end of the text: with room enough
// after it (spare_after) it reads the text in place, else from a copy.
std::optional<Json> parse_fast(std::string_view bytes, std::size_t spare_after)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    simdjson::dom::parser parser;
    if (parser.allocate(bytes.size(), MAX_JSON_DEPTH + 1) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::element root;
    const bool copy = spare_after < simdjson::SIMDJSON_PADDING;
    if (parser.parse(bytes.data(), bytes.size(), copy).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    JsonBuilder builder(bytes);
    if (!replay(root, builder))
        return std::nullopt;
    return std::move(builder.result);
}

} // namespace

static_assert(READ_SPARE_BYTES >= qsizetype(simdjson::SIMDJSON_PADDING));

Result<Json> parse_json(const QByteArray &bytes)
{
    try {
        // Raw data and literals have no capacity of their own (0).
        const qsizetype spare = std::max<qsizetype>(0, bytes.capacity() - bytes.size());
        if (std::optional<Json> value = parse_fast(
                std::string_view(bytes.data(), std::size_t(bytes.size())), std::size_t(spare)))
            return std::move(*value);
    } catch (const std::exception &) {
        // Out of memory or a refusal thrown: the slow reader decides.
    }
    return parse_json_exact(bytes);
}

Result<Json> parse_json_exact(QByteArrayView bytes)
{
    JsonBuilder builder(std::string_view(bytes.data(), std::size_t(bytes.size())));
    bool ok = false;
    try {
        ok = Json::sax_parse(bytes.begin(), bytes.end(), &builder);
    } catch (const std::bad_alloc &) {
        builder.error = QStringLiteral("Забракло пам’яті.");
    } catch (const std::exception &e) {
        // The SAX parser reports through parse_error; anything else that
        // escapes it still must not end the program.
        builder.error = excerpt(QString::fromLocal8Bit(e.what()));
    }
    if (!ok)
        return Failure {
            builder.error.isEmpty() ? QStringLiteral("Текст не є JSON.") : builder.error};
    return std::move(builder.result);
}

QString excerpt(QStringView text)
{
    if (text.size() <= MAX_QUOTED_CHARS)
        return text.toString();
    qsizetype cut = MAX_QUOTED_CHARS;
    if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate())
        --cut;
    return text.first(cut).toString() + QChar(0x2026);
}

} // namespace kavenor
