// The writer of the settings file. Python's json module wrote the file first,
// so the exact bytes follow json.dump(obj, f, indent=2, ensure_ascii=False):
// two blanks per level, "," at line ends, ": " between key and value, empty
// containers as [] and {}, non-ASCII characters as themselves, and numbers
// as Python's repr() gives them (1.0 stays "1.0"). nlohmann's dump differs
// in several of these points, hence this walk of our own.
#include "settings/settings_store.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kavenor {

namespace {

// repr() of a Python float: the shortest digits that read back to the same
// value; positional notation for decimal exponents -4..15, else d.ddde±XX.
void append_float(std::string &out, double value)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, result.ptr - buffer);
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const size_t e_pos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e_pos))
        if (c != '.')
            digits += c;
    int exponent = 0;
    const std::string_view exponent_text = text.substr(e_pos + 1);
    std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
        exponent_text.data() + exponent_text.size(), exponent);
    // value = 0.<digits> * 10^point
    const int point = exponent + 1;
    const int count = static_cast<int>(digits.size());
    if (point <= -4 || point > 16) {
        out += digits.front();
        if (count > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
    } else if (point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (point >= count) {
        out += digits;
        out.append(static_cast<size_t>(point - count), '0');
        out += ".0";
    } else {
        out.append(digits, 0, point);
        out += '.';
        out.append(digits, point);
    }
}

// A JSON string as json's py_encode_basestring writes it: quote, backslash
// and the C0 controls escaped (\n \r \t \b \f, the rest as \u00xx); every
// other character, DEL and U+2028 included, is copied as UTF-8.
void append_string(std::string &out, const std::string &text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t run_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, run_start, i - run_start);
        run_start = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(text, run_start, text.size() - run_start);
    out += '"';
}

void append_newline(std::string &out, int level)
{
    out += '\n';
    out.append(static_cast<size_t>(level) * 2, ' ');
}

void append_value(std::string &out, const Json &value, int level)
{
    switch (value.type()) {
    case Json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            append_newline(out, level + 1);
            append_string(out, it.key());
            out += ": ";
            append_value(out, it.value(), level + 1);
        }
        append_newline(out, level);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const Json &item : value) {
            if (!first)
                out += ',';
            first = false;
            append_newline(out, level + 1);
            append_value(out, item, level + 1);
        }
        append_newline(out, level);
        out += ']';
        return;
    }
    case Json::value_t::string:
        append_string(out, value.get_ref<const std::string &>());
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        append_float(out, value.get<double>());
        return;
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
        out += "null";
        return;
    }
}

} // namespace

QByteArray settings_json_bytes(const Json &value)
{
    std::string out;
    append_value(out, value, 0);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace kavenor
