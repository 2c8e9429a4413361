#include "text_oracle.h"

#include "support/test_support.h"

#include <QChar>

#include <unicode/uchar.h>

namespace kavenor::test {

namespace {

struct Pool
{
    char32_t first;
    char32_t last;
    int weight;
};

// Weighted ranges; plain ASCII and Cyrillic dominate as in real input.
constexpr Pool POOLS[] = {
    {0x0020, 0x007E, 40}, // ASCII printable
    {0x0000, 0x001F, 6}, // ASCII controls, including the line breaks
    {0x007F, 0x00A0, 3}, // DEL, C1 controls (U+0085) and the no-break space
    {U'\'', U'\'', 6}, // quotes and backslash, often together
    {U'"', U'"', 5}, {U'\\', U'\\', 5}, {U'{', U'}', 3}, {0x0400, 0x04FF, 30}, // Cyrillic
    {0x0410, 0x044F, 15}, // basic Cyrillic letters
    {0x0370, 0x03FF, 6}, // Greek
    {0x03A3, 0x03A3, 3}, // capital sigma, for the final-sigma rule
    {0x00A1, 0x024F, 6}, // Latin-1 supplement and extended Latin (ß, ŉ, ǰ, İ)
    {0x1E00, 0x1FFF, 4}, // Latin extended additional, Greek extended
    {0xFB00, 0xFB4F, 2}, // ligatures (ﬀ, ﬓ)
    {0x0530, 0x058F, 2}, // Armenian (ﬓ's letters, ՙ, և)
    {0x10A0, 0x10FF, 1}, // Georgian
    {0x1C90, 0x1CBF, 1}, // Georgian Mtavruli
    {0x13A0, 0x13FF, 1}, // Cherokee capitals
    {0xAB70, 0xABBF, 1}, // Cherokee small letters
    {0x2100, 0x218F, 2}, // letterlike symbols (Kelvin sign, Ω)
    {0x2C00, 0x2C7F, 1}, // Glagolitic
    {0x0300, 0x036F, 3}, // combining marks
    {0x0085, 0x0085, 2}, // the white space set, one range each
    {0x1680, 0x1680, 1}, {0x2000, 0x200A, 3}, {0x2028, 0x2029, 3}, // line and paragraph separators
    {0x202F, 0x202F, 1}, {0x205F, 0x205F, 1}, {0x3000, 0x3000, 1}, {0x001C, 0x001F, 2},
    {0x180E, 0x180E, 1}, // once a space, now a format character
    {0x200B, 0x200F, 3}, // zero-width characters
    {0xFEFF, 0xFEFF, 1}, {0x2060, 0x206F, 1}, {0x0660, 0x0669, 2}, // digits of other scripts
    {0x06F0, 0x06F9, 1}, {0x0966, 0x096F, 1}, {0xFF10, 0xFF5A, 2}, // full-width digits and letters
    {0xD800, 0xDFFF, 3}, // surrogates: lone ones, sometimes a pair by chance
    {0xE000, 0xF8FF, 2}, // private use
    {0xFFF0, 0xFFFF, 1}, // specials and non-characters
    {0x10400, 0x1044F, 2}, // Deseret: astral letters with case
    {0x1E900, 0x1E95F, 1}, // Adlam: astral letters with case
    {0x1D400, 0x1D7FF, 2}, // mathematical letters and digits
    {0x1F300, 0x1F64F, 3}, // emoji
    {0x10000, 0x2FFFF, 2}, // astral planes 1 and 2, often unassigned
    {0xE0000, 0xE007F, 1}, // tags (format characters)
    {0xF0000, 0x10FFFF, 1}, // private use planes
    {0x0378, 0x0379, 1}, // unassigned in the BMP
    {0x2FE0, 0x2FEF, 1}, {0x50000, 0x5FFFF, 1}, // unassigned plane 5
    {0x0000, 0x10FFFF, 3}, // anything at all
};

int total_weight()
{
    int sum = 0;
    for (const Pool &pool : POOLS)
        sum += pool.weight;
    return sum;
}

} // namespace

bool assigned_after_unicode_14(char32_t c)
{
    UVersionInfo age;
    u_charAge(UChar32(c), age);
    return age[0] >= 15;
}

char32_t random_code_point(std::mt19937 &rng)
{
    static const int total = total_weight();
    for (;;) {
        int pick = std::uniform_int_distribution<int>(0, total - 1)(rng);
        const Pool *pool = POOLS;
        while (pick >= pool->weight) {
            pick -= pool->weight;
            ++pool;
        }
        const char32_t c
            = std::uniform_int_distribution<std::uint32_t>(pool->first, pool->last)(rng);
        if (!assigned_after_unicode_14(c))
            return c;
    }
}

QString random_text(std::mt19937 &rng, int max_length)
{
    const int length = std::uniform_int_distribution<int>(0, max_length)(rng);
    QString text;
    for (int k = 0; k < length; ++k) {
        const char32_t c = random_code_point(rng);
        if (QChar::requiresSurrogates(c)) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(char16_t(c));
        }
    }
    return text;
}

std::string to_hex(const QString &text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size_t(text.size()) * 4);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        for (const int byte : {u & 0xFF, u >> 8}) {
            hex += digits[byte >> 4];
            hex += digits[byte & 0xF];
        }
    }
    return hex;
}

QString from_hex(const std::string &hex)
{
    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(hex));
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8)));
    return text;
}

Json hex_list(const QStringList &texts)
{
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(to_hex(text));
    return list;
}

QStringList texts_of_hex_list(const Json &list)
{
    QStringList texts;
    for (const Json &item : list)
        texts.append(from_hex(item.get<std::string>()));
    return texts;
}

const char *const PY_HEX_HELPERS = R"PY(
import json, sys
def dec(h):
    return bytes.fromhex(h).decode('utf-16-le', 'surrogatepass')
def enc(s):
    return s.encode('utf-16-le', 'surrogatepass').hex()
)PY";

Json run_oracle(const QString &script, const Json &input, QString *error)
{
    QByteArray out;
    QByteArray err;
    const QByteArray stdin_bytes = QByteArray::fromStdString(input.dump());
    const int code = run_python(
        QString::fromUtf8(PY_HEX_HELPERS) + script, {}, stdin_bytes, &out, &err, 300000);
    if (code != 0) {
        *error = QStringLiteral("python3 exited with %1: %2").arg(code).arg(QString::fromUtf8(err));
        return nullptr;
    }
    Json result = Json::parse(out.toStdString(), nullptr, false);
    if (result.is_discarded()) {
        *error = QStringLiteral("python3 printed no JSON: ") + QString::fromUtf8(out.left(500));
        return nullptr;
    }
    return result;
}

QString describe(const QString &text)
{
    QString shown = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F)
            shown += c;
        else
            shown += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    }
    return shown + u'"';
}

} // namespace kavenor::test
