#include "text/json_reader.h"

#include <string>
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

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t &) { return add(Json(value)); }
    bool string(string_t &value) { return add(Json(std::move(value))); }
    bool binary(binary_t &)
    {
        error = QStringLiteral("binary value");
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
        std::size_t, const std::string &last_token, const nlohmann::detail::exception &e)
    {
        error = parser_message(e.what(), last_token);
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

    // nlohmann's text without its "[json.exception...]" tag, the token it
    // quotes cut short: a 10 MB string must not come back whole in a message.
    static QString parser_message(const std::string &what, const std::string &token)
    {
        std::string text = what;
        if (text.starts_with('[')) {
            if (const size_t bracket = text.find(']'); bracket != std::string::npos)
                text.erase(0, text.find_first_not_of(' ', bracket + 1));
        }
        // The token stands between apostrophes ("last read: '…'").
        size_t at = token.empty() ? std::string::npos : text.find('\'' + token + '\'');
        if (at != std::string::npos)
            ++at;
        if (at == std::string::npos)
            return excerpt_of_message(QString::fromUtf8(text.data(), qsizetype(text.size())));
        return QString::fromUtf8(text.data(), qsizetype(at))
            + excerpt(QString::fromUtf8(token.data(), qsizetype(token.size())))
            + excerpt_of_message(QString::fromUtf8(
                text.data() + at + token.size(), qsizetype(text.size() - at - token.size())));
    }

    // What follows the token is nlohmann's own wording; it stays short, but
    // nothing of a message is left unbounded.
    static QString excerpt_of_message(const QString &text)
    {
        return text.size() <= 4 * MAX_QUOTED_CHARS ? text : excerpt(text);
    }

    bool open(Json container)
    {
        if (frames_.size() >= MAX_JSON_DEPTH) {
            error = QStringLiteral("nesting deeper than %1 levels").arg(MAX_JSON_DEPTH);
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

    std::vector<Frame> frames_;
};

} // namespace

std::optional<Json> parse_json(QByteArrayView bytes, QString *error)
{
    JsonBuilder builder;
    bool ok = false;
    try {
        ok = Json::sax_parse(bytes.begin(), bytes.end(), &builder);
    } catch (const std::bad_alloc &) {
        builder.error = QStringLiteral("not enough memory");
    } catch (const std::exception &e) {
        // The SAX parser reports through parse_error; anything else that
        // escapes it still must not end the program.
        builder.error = excerpt(QString::fromLocal8Bit(e.what()));
    }
    if (!ok) {
        if (error)
            *error = builder.error.isEmpty() ? QStringLiteral("not valid JSON") : builder.error;
        return std::nullopt;
    }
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
