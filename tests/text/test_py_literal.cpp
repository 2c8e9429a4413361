// The placeholder sanitizer, triple-quote escaping and literal rendering,
// judged by CPython: repr() of random texts, ints and doubles, eval() of
// escaped texts, and the sanitizer's rule run by Python's re module.
#include "text/py_literal.h"

#include "text_oracle.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// The same set is passed to the C++ sanitizer and sent to the Python script, so both sides decide
// on the same names.
const QSet<QString> ALLOWED {QStringLiteral("BSA"), QStringLiteral("etopozyd1_dose")};

// The raw string needs its PY delimiter because the regular expression inside contains )" and
// would end a plain raw string early. The script imports re and struct, while json, sys, enc and
// dec must already be there when it runs. A text that eval() cannot parse yields "error: ..."
// instead of ending the run, so the answers to the other samples are kept.
const char *const PY_REFERENCE = R"PY(
import re, struct
PLACEHOLDER_RE = re.compile(r"(?<!\{)\{([^{}]+)\}(?!\})")
def sanitize(text, allowed, allow_d_index):
    def replace(m):
        inner = m.group(1).strip()
        if allow_d_index and re.fullmatch(r"d\[\d+\]", inner):
            return "{" + inner + "}"
        if inner in allowed:
            return "{" + inner + "}"
        return "{{" + inner + "}}"
    return PLACEHOLDER_RE.sub(replace, text)
def unescape_triple(escaped):
    try:
        return enc(eval("'''" + escaped + "'''"))
    except SyntaxError as e:
        return 'error: ' + str(e)
data = json.load(sys.stdin)
texts = [dec(h) for h in data['texts']]
pairs = [(dec(a), dec(b)) for a, b in data['pairs']]
braced = [dec(h) for h in data['braced']]
allowed = {dec(h) for h in data['allowed']}
json.dump({
    'repr': [enc(repr(t)) for t in texts],
    'pair': [enc(repr(p)) for p in pairs],
    'int': [repr(int(i)) for i in data['ints']],
    'float': [repr(struct.unpack('>d', bytes.fromhex(h))[0]) for h in data['floats']],
    'sanitized': [enc(sanitize(t, allowed, True)) for t in braced],
    'sanitized_no_d': [enc(sanitize(t, allowed, False)) for t in braced],
    'triple': [unescape_triple(dec(h)) for h in data['triple']],
}, sys.stdout)
)PY";

// Gives the bits as 16 hex digits with the high byte first, the order the script unpacks with
// '>d': 1.0 becomes 3ff0000000000000. No decimal rounding is involved, and the sign of zero and
// NaN survive.
std::string bits_hex(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Sixteen digits and the closing NUL.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(bits));
    return buffer;
}

// The inverse step: takes a bit pattern as it is, so infinities, NaN and subnormals can come out.
double double_of_bits(std::uint64_t bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Doubles of every kind: any bit pattern, subnormals, the edges of the fixed
// notation, whole numbers, decimal fractions, huge and tiny values.
QList<double> random_doubles(std::mt19937 &rng, int count)
{
    // The 64-bit engine is seeded from the caller's, so its values repeat whenever the caller's
    // sequence does.
    std::mt19937_64 rng64(rng());
    // The fixed values sit at places where the notation or the rounding changes.
    // 9999999999999998.0 is the last double below 1e16, and 9007199254740993.0 has no exact
    // double, so it is stored as its even neighbour ending in 992.
    QList<double> values {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 20.0, 0.4, 10.5, 1e16, 1e15,
        9999999999999998.0, 1000000000000000.0, 0.0001, 0.00009999999999999999, 1e-5, 2.5e-7, 1e22,
        1e23, 123456789012345680.0, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::epsilon(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), 9007199254740993.0, 1.0 / 3.0, 2.0 / 3.0, 5e-324,
        1.7976931348623157e308};
    // For each edge this takes the nearest double below and above it, with both signs. An error of
    // one step in the choice between fixed and exponent notation shows up here.
    for (const double edge : {1e-4, 1e16, 1e15, 1.0})
        for (const double direction : {0.0, 1e300}) {
            values.append(std::nextafter(edge, direction));
            values.append(-std::nextafter(edge, direction));
        }
    while (values.size() < count) {
        // The kind follows the current size, so the eight kinds take turns. The fixed values above
        // already count towards the total.
        const int kind = int(values.size() % 8);
        double value = 0;
        switch (kind) {
        case 0: // any bit pattern
            value = double_of_bits(rng64());
            break;
        case 1: // subnormal
            // The mask clears the eleven exponent bits and keeps the sign and the fraction, which
            // leaves a subnormal, or a zero if the fraction is empty.
            value = double_of_bits(rng64() & 0x800FFFFFFFFFFFFFull);
            break;
        case 2: // whole number
            // A shift of at least 1 clears the top bit, so the cast to a signed number cannot turn
            // negative. Longer shifts give shorter numbers, so every length occurs.
            value = double(std::int64_t(rng64() >> std::uniform_int_distribution<int>(1, 63)(rng)));
            break;
        case 3: // decimal fraction as typed
            // A whole number up to 100000 divided by a power of ten, the kind of value a person
            // types: 25 / 10^8 gives 2.5e-07.
            value = double(std::uniform_int_distribution<int>(0, 100000)(rng))
                / std::pow(10.0, std::uniform_int_distribution<int>(0, 8)(rng));
            break;
        case 4: // around the fixed-notation range
            // Spans about 5e-7 to 1e18, and so crosses both ends of the fixed notation, 0.0001 and
            // 1e16.
            value = std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(rng),
                std::uniform_int_distribution<int>(-20, 60)(rng));
            break;
        case 5: // tiny and huge
            value = std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(rng),
                std::uniform_int_distribution<int>(-1074, 1024)(rng));
            break;
        case 6: // powers of ten and their neighbours
            value = std::pow(10.0, std::uniform_int_distribution<int>(-30, 30)(rng));
            // Moves one step off the computed power, down or up at random, to values whose
            // shortest decimal form tends to be long.
            value = std::nextafter(value, rng64() % 2 ? 0.0 : 1e300);
            break;
        default:
            value = -std::uniform_real_distribution<double>(0.0, 1000.0)(rng);
        }
        values.append(value);
    }
    return values;
}

// Texts rich in braces, allowed names and day indexes.
QString random_braced(std::mt19937 &rng)
{
    // Whole placeholders stand beside loose braces, so joined pieces form the hard cases: "{",
    // "{BSA}" and "}" in a row give "{{BSA}}", which must be left alone. The day indexes include a
    // non-ASCII digit, blanks inside the brackets, no digit and a tail.
    static const char16_t *const pieces[] = {
        u"{",
        u"}",
        u"{{",
        u"}}",
        u"{BSA}",
        u"{ BSA }",
        u"{bsa}",
        u"{etopozyd1_dose}",
        u"{d[1]}",
        u"{d[ 1 ]}",
        u"{ d[15] }",
        u"{d[\u0663]}",
        u"{d[]}",
        u"{d[1]x}",
        u"{вага}",
        u"{ Пацієнт }",
        u"{}",
        u"{ }",
        u"{a\nb}",
        u"d[",
        u"]",
        u"BSA",
        u" ",
        u"\n",
        u"\u00a0",
        u"\u2028",
        u"x",
        u"Доза",
        u"{\U0001F600}",
    };
    QString text;
    const int count = std::uniform_int_distribution<int>(0, 10)(rng);
    for (int k = 0; k < count; ++k) {
        // About one piece in five is random text instead, which brings in characters the list does
        // not have.
        if (std::uniform_int_distribution<int>(0, 4)(rng) == 0)
            text += random_text(rng, 4);
        else
            text += QStringView(
                pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(rng)]);
    }
    return text;
}

// A text as the comments box may hold it: no NUL (Python source cannot hold
// one), no CR (Python reads CR in source as a line break), no surrogates
// (the module text is UTF-8).
QString random_comment(std::mt19937 &rng)
{
    QString text = random_text(rng, 12);
    // Up to six extra characters, about two apostrophes for each backslash, since these two are
    // what the escaping must handle. The position may be the very end, and it may fall between the
    // halves of a surrogate pair.
    const int quotes = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int k = 0; k < quotes; ++k)
        text.insert(std::uniform_int_distribution<qsizetype>(0, text.size())(rng),
            std::uniform_int_distribution<int>(0, 2)(rng) ? u'\'' : u'\\');
    // A third of the texts end in one to seven apostrophes, which would otherwise run into the
    // closing quotes.
    if (std::uniform_int_distribution<int>(0, 2)(rng) == 0)
        text += QString(std::uniform_int_distribution<int>(1, 7)(rng), u'\'');
    // The cleaning comes last because the inserts above can split a surrogate pair. A complete
    // pair is copied in one step and its low half skipped by ++i, while a half on its own is
    // dropped.
    QString clean;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\0' || c == u'\r')
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean += c;
            clean += text[++i];
        } else if (!c.isSurrogate()) {
            clean += c;
        }
    }
    return clean;
}

} // namespace

// initTestCase builds all samples and asks Python about them in one run. The slots ending in
// cpython then compare answer k with sample k, so the lists must keep their order and content
// after that run. The table-driven slots need no Python.
class TestPyLiteral : public QObject
{
    Q_OBJECT

private:
    // Null when the run gave no answers, and then oracle_error_ holds the message. Each comparing
    // slot checks this before it reads an answer.
    Json oracle_;
    QString oracle_error_;
    QStringList texts_;
    QList<std::pair<QString, QString>> pairs_;
    QList<qint64> ints_;
    QList<double> floats_;
    QStringList braced_;
    QStringList comments_;

private slots:
    void initTestCase();

    void sanitize_data();
    void sanitize();
    void sanitize_twice_is_sanitize_once();
    void placeholder_re_is_shared();
    void triple_quotes_data();
    void triple_quotes();
    void str_literal_data();
    void str_literal();
    void pair_literal();
    void int_literal_data();
    void int_literal();
    void float_literal_data();
    void float_literal();

    void str_literal_matches_cpython();
    void pair_literal_matches_cpython();
    void int_literal_matches_cpython();
    void float_literal_matches_cpython();
    void sanitize_matches_cpython();
    void triple_quotes_read_back_by_cpython();
};

void TestPyLiteral::initTestCase()
{
    // The samples are drawn from this engine one list after another, so an added draw changes
    // every sample that comes after it.
    std::mt19937 rng(ORACLE_SEED + 3);
    // Every tenth text is given the larger size 60, the others 14.
    for (int k = 0; k < 4000; ++k)
        texts_.append(random_text(rng, k % 10 == 0 ? 60 : 14));
    // Half surrogates are put together with unit(), since a C++ literal cannot name them. In the
    // first group 0xD800 stands alone and the two units after it form a proper pair, so the
    // literal must escape the one and treat the other two as one character.
    texts_ += {QString(), u16(u"'"), u16(u"\""), u16(u"'\""), u16(u"\\'"), u16(u"\u007f\u0080"),
        u16(u"\u00ad\u00a0\u0085"), unit(0xD800) + unit(0xDBFF) + unit(0xDC00),
        unit(0xDFFF) + u16(u"'")};
    for (int k = 0; k < 500; ++k)
        pairs_.append({random_text(rng, 6), random_text(rng, 6)});
    std::mt19937_64 rng64(rng());
    ints_ = {0, 1, -1, 42, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
        std::numeric_limits<qint64>::min() + 1};
    // The shift keeps the sign and spreads the numbers over every length: shifted by 63, a value
    // ends as 0 or -1.
    while (ints_.size() < 1000)
        ints_.append(qint64(rng64()) >> std::uniform_int_distribution<int>(0, 63)(rng));
    floats_ = random_doubles(rng, 5000);
    for (int k = 0; k < 2000; ++k) {
        braced_.append(random_braced(rng));
        comments_.append(random_comment(rng));
    }

    Json input = Json::object();
    // Texts travel as hex because JSON text is Unicode and has no dependable form for a lone
    // surrogate.
    input["texts"] = hex_list(texts_);
    input["pairs"] = Json::array();
    for (const auto &[first, second] : pairs_)
        input["pairs"].push_back({to_hex(first), to_hex(second)});
    // Sent as decimal text, which Python's int() reads at any size, so no digit is lost on the
    // way.
    input["ints"] = Json::array();
    for (const qint64 value : ints_)
        input["ints"].push_back(std::to_string(value));
    // Sent as bits because JSON has no way to write infinity or NaN.
    input["floats"] = Json::array();
    for (const double value : floats_)
        input["floats"].push_back(bits_hex(value));
    input["braced"] = hex_list(braced_);
    input["allowed"] = hex_list(ALLOWED.values());
    QStringList escaped;
    // Escaped here by the function under test and read back by Python's eval(). The answer is
    // later compared with the original comment, so any correct way of escaping would pass.
    for (const QString &comment : comments_)
        escaped.append(safe_str_for_triple_quotes(comment));
    input["triple"] = hex_list(escaped);
    // The outcome is stored and not checked here: a failure in initTestCase would make QTest skip
    // the table-driven tests as well.
    oracle_ = run_oracle(QString::fromUtf8(PY_REFERENCE), input, &oracle_error_);
}

void TestPyLiteral::sanitize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<bool>("allow_d_index");
    QTest::addColumn<QString>("sanitized");

    const QStringList allowed {u16(u"BSA"), u16(u"etopozyd1_dose")};
    // {etopozyd1_dose} is allowed and stays, { BSA } is allowed once trimmed and loses its blanks,
    // {вага} is unknown and gets doubled. {{x}} is doubled already and is copied, and {d[8]}
    // passes as a day index.
    QTest::newRow("worked example")
        << u16(u"Доза {etopozyd1_dose} мг, ППТ { BSA }, {вага}, {{x}}, {d[8]}") << allowed << true
        << u16(u"Доза {etopozyd1_dose} мг, ППТ {BSA}, {{вага}}, {{x}}, {d[8]}");
    QTest::newRow("empty") << QString() << allowed << true << QString();
    QTest::newRow("no placeholders") << u16(u"Доза 5 мг") << allowed << true << u16(u"Доза 5 мг");
    QTest::newRow("blanks disappear from kept")
        << u16(u"{ BSA }") << allowed << true << u16(u"{BSA}");
    QTest::newRow("blanks disappear from doubled")
        << u16(u"{ Пацієнт }") << allowed << true << u16(u"{{Пацієнт}}");
    QTest::newRow("unicode blanks trimmed")
        << u16(u"{\u00a0BSA\u3000}") << allowed << true << u16(u"{BSA}");
    QTest::newRow("case-sensitive names") << u16(u"{bsa}") << allowed << true << u16(u"{{bsa}}");
    QTest::newRow("day index off") << u16(u"{d[1]}") << allowed << false << u16(u"{{d[1]}}");
    // Switching the day index off removes just the special rule. The name set still applies, so
    // d[1] passes when it is listed there.
    QTest::newRow("day index off but allowed by name")
        << u16(u"{d[1]}") << QStringList {u16(u"d[1]")} << false << u16(u"{d[1]}");
    QTest::newRow("day index trimmed") << u16(u"{ d[15] }") << allowed << true << u16(u"{d[15]}");
    // Trimming reaches the ends of the inner text, not the inside of the brackets, so "d[ 1 ]" is
    // no day index. The next row shows that it still passes as a listed name.
    QTest::newRow("day index with blanks inside")
        << u16(u"{d[ 1 ]}") << allowed << true << u16(u"{{d[ 1 ]}}");
    QTest::newRow("day index with blanks inside, allowed")
        << u16(u"{d[ 1 ]}") << QStringList {u16(u"d[ 1 ]")} << true << u16(u"{d[ 1 ]}");
    // The rule uses \d in Python's sense, which takes every Unicode decimal digit, and the digits
    // are copied without being converted.
    QTest::newRow("day index in other digits")
        << u16(u"{d[\u0661\u0665]}") << allowed << true << u16(u"{d[\u0661\u0665]}");
    // This digit takes two UTF-16 units in a QString, so the check has to work on whole
    // characters.
    QTest::newRow("day index in astral digits")
        << u16(u"{d[\U0001D7D9]}") << allowed << true << u16(u"{d[\U0001D7D9]}");
    QTest::newRow("day index without digits")
        << u16(u"{d[]}") << allowed << true << u16(u"{{d[]}}");
    QTest::newRow("day index with tail") << u16(u"{d[1]x}") << allowed << true << u16(u"{{d[1]x}}");
    QTest::newRow("superscript is no digit")
        << u16(u"{d[\u00b2]}") << allowed << true << u16(u"{{d[\u00b2]}}");
    QTest::newRow("doubled braces copied") << u16(u"{{x}}") << allowed << true << u16(u"{{x}}");
    // Neither opening brace qualifies: the first has a brace as its next character, and the second
    // has one before it. The text is copied as it stands.
    QTest::newRow("open run copied") << u16(u"{{x}") << allowed << true << u16(u"{{x}");
    QTest::newRow("close run copied") << u16(u"{x}}") << allowed << true << u16(u"{x}}");
    QTest::newRow("empty braces copied") << u16(u"{}") << allowed << true << u16(u"{}");
    QTest::newRow("blanks around inner text")
        << u16(u"a { b } c") << allowed << true << u16(u"a {{b}} c");
    QTest::newRow("lone open brace copied") << u16(u"a { b") << allowed << true << u16(u"a { b");
    QTest::newRow("lone close brace copied") << u16(u"} b") << allowed << true << u16(u"} b");
    // The blank counts as inner text, so the braces match, and trimming then leaves nothing
    // between the doubled braces. "{}" has no inner text at all, does not match and is copied.
    QTest::newRow("blank inner text") << u16(u"{ }") << allowed << true << u16(u"{{}}");
    QTest::newRow("spans lines") << u16(u"{a\nb}") << allowed << true << u16(u"{{a\nb}}");
    // The first brace cannot match, because inner text may not contain a brace. The second follows
    // the letter a, so {b} is a placeholder and is doubled.
    QTest::newRow("nested opening") << u16(u"{a{b}") << allowed << true << u16(u"{a{{b}}");
    // A closing brace right before an opening one does not block a match, since the pattern looks
    // for an opening brace before and a closing one after.
    QTest::newRow("adjacent placeholders")
        << u16(u"{BSA}{x}") << allowed << true << u16(u"{BSA}{{x}}");
    QTest::newRow("lone surrogate outside")
        << (unit(0xD800) + u16(u"{вага}") + unit(0xDC00)) << allowed << true
        << (unit(0xD800) + u16(u"{{вага}}") + unit(0xDC00));
    QTest::newRow("lone surrogate inside") << (u16(u"{") + unit(0xDFFF) + u16(u"}")) << allowed
                                           << true << (u16(u"{{") + unit(0xDFFF) + u16(u"}}"));
}

void TestPyLiteral::sanitize()
{
    QFETCH(QString, text);
    QFETCH(QStringList, allowed);
    QFETCH(bool, allow_d_index);
    QFETCH(QString, sanitized);
    const QSet<QString> names(allowed.begin(), allowed.end());
    QCOMPARE(sanitize_placeholders(text, names, allow_d_index), sanitized);
}

// Text that was sanitized before must not change when it is sanitized again. {вага} becomes
// {{вага}}, and the doubled braces keep the second pass from matching, while kept names are
// already trimmed.
void TestPyLiteral::sanitize_twice_is_sanitize_once()
{
    for (const QString &text : std::as_const(braced_)) {
        for (const bool allow_d_index : {true, false}) {
            const QString once = sanitize_placeholders(text, ALLOWED, allow_d_index);
            QCOMPARE(sanitize_placeholders(once, ALLOWED, allow_d_index), once);
        }
    }
}

void TestPyLiteral::placeholder_re_is_shared()
{
    QVERIFY(PLACEHOLDER_RE().isValid());
    // The function must hand out one shared object, not build the expression again at each call.
    QCOMPARE(&PLACEHOLDER_RE(), &PLACEHOLDER_RE());
    // The same pattern stands in the Python script above, so a change to one has to be made in
    // both.
    QCOMPARE(PLACEHOLDER_RE().pattern(), u16(u"(?<!\\{)\\{([^{}]+)\\}(?!\\})"));
}

void TestPyLiteral::triple_quotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    QTest::newRow("backslash") << u16(u"C:\\temp") << u16(u"C:\\\\temp");
    QTest::newRow("three apostrophes") << u16(u"x'''y") << u16(u"x\\'\\'\\'y");
    // The first three are escaped as a group, and the fourth is then alone inside the text and may
    // stay. At the end of the text, as the later rows show, all four are escaped.
    QTest::newRow("four apostrophes inside") << u16(u"x''''y") << u16(u"x\\'\\'\\''y");
    QTest::newRow("one or two inside stay") << u16(u"it's a''b") << u16(u"it's a''b");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("rest unchanged") << u16(u"a\n\"b\" {c}\t") << u16(u"a\n\"b\" {c}\t");
    // The backslash becomes two, and each apostrophe gets one of its own. Doubling the backslashes
    // after the apostrophes were escaped would double the new ones as well.
    QTest::newRow("backslash then three apostrophes") << u16(u"\\'''") << u16(u"\\\\\\'\\'\\'");
    // Apostrophes at the very end would meet the closing ''' of the string.
    QTest::newRow("final apostrophe") << u16(u"a'") << u16(u"a\\'");
    QTest::newRow("two final apostrophes") << u16(u"a''") << u16(u"a\\'\\'");
    QTest::newRow("four final apostrophes") << u16(u"a''''") << u16(u"a\\'\\'\\'\\'");
    QTest::newRow("five final apostrophes") << u16(u"'''''") << u16(u"\\'\\'\\'\\'\\'");
    QTest::newRow("final apostrophe after backslash") << u16(u"a\\'") << u16(u"a\\\\\\'");
    QTest::newRow("only an apostrophe") << u16(u"'") << u16(u"\\'");
}

void TestPyLiteral::triple_quotes()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(safe_str_for_triple_quotes(text), escaped);
}

void TestPyLiteral::str_literal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    // Follows repr(): double quotes are chosen when the text has an apostrophe and no double
    // quote. With both kinds present it returns to single quotes and escapes the apostrophe.
    QTest::newRow("it's") << u16(u"it's") << u16(u"\"it's\"");
    QTest::newRow("both quotes") << u16(u"a'b\"c") << u16(u"'a\\'b\"c'");
    QTest::newRow("cyrillic, en dash, numero") << u16(u"Схема – №1") << u16(u"'Схема – №1'");
    QTest::newRow("line break") << u16(u"a\nb") << u16(u"'a\\nb'");
    QTest::newRow("no-break space") << u16(u"\u00a0") << u16(u"'\\xa0'");
    QTest::newRow("zero-width space") << u16(u"\u200b") << u16(u"'\\u200b'");
    QTest::newRow("line separator") << u16(u"\u2028") << u16(u"'\\u2028'");
    QTest::newRow("empty") << QString() << u16(u"''");
    QTest::newRow("apostrophe") << u16(u"'") << u16(u"\"'\"");
    QTest::newRow("double quote") << u16(u"\"") << u16(u"'\"'");
    QTest::newRow("backslash") << u16(u"\\") << u16(u"'\\\\'");
    QTest::newRow("tab cr") << u16(u"\t\r") << u16(u"'\\t\\r'");
    // The length is given because the text starts with NUL, and a view built from the pointer
    // alone would be empty.
    QTest::newRow("controls") << u16(std::u16string_view(u"\0\x1b\x7f", 3))
                              << u16(u"'\\x00\\x1b\\x7f'");
    QTest::newRow("c1 control") << u16(u"\u0085") << u16(u"'\\x85'");
    QTest::newRow("soft hyphen") << u16(u"\u00ad") << u16(u"'\\xad'");
    QTest::newRow("ascii blank") << u16(u" ") << u16(u"' '");
    QTest::newRow("emoji") << u16(u"\U0001F600") << u16(u"'\U0001F600'");
    QTest::newRow("astral unassigned") << u16(u"\U0005FFFF") << u16(u"'\\U0005ffff'");
    QTest::newRow("tag character") << u16(u"\U000E0041") << u16(u"'\\U000e0041'");
    QTest::newRow("private use") << u16(u"\ue000") << u16(u"'\\ue000'");
    QTest::newRow("byte order mark") << u16(u"\ufeff") << u16(u"'\\ufeff'");
    QTest::newRow("lone surrogates")
        << (unit(0xD800) + u16(u"x") + unit(0xDFFF)) << u16(u"'\\ud800x\\udfff'");
    // A low half followed by a high half is not a pair, so each gets its own escape.
    QTest::newRow("surrogates in reverse")
        << (unit(0xDC00) + unit(0xD800)) << u16(u"'\\udc00\\ud800'");
    // This letter came with Unicode 15 and is expected as an escape, so the literal follows older
    // character tables, in which the code is unassigned.
    QTest::newRow("unicode 15 letter") << u16(u"\U0001E030") << u16(u"'\\U0001e030'");
}

void TestPyLiteral::str_literal()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(py_str_literal(text), literal);
}

void TestPyLiteral::pair_literal()
{
    QCOMPARE(py_pair_literal(u16(u"Посилання"), QString()), u16(u"('Посилання', '')"));
    // Each half chooses its quotes for itself: the first needs double quotes, the second keeps
    // single ones.
    QCOMPARE(py_pair_literal(u16(u"it's"), u16(u"a\nb")), u16(u"(\"it's\", 'a\\nb')"));
}

void TestPyLiteral::int_literal_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("literal");

    QTest::newRow("zero") << qint64(0) << u16(u"0");
    QTest::newRow("negative") << qint64(-42) << u16(u"-42");
    QTest::newRow("no grouping") << qint64(1234567) << u16(u"1234567");
    // The smallest value has no positive counterpart in 64 bits, so writing a minus and then the
    // negated value would overflow.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << u16(u"-9223372036854775808");
}

void TestPyLiteral::int_literal()
{
    QFETCH(qint64, value);
    QFETCH(QString, literal);
    QCOMPARE(py_int_literal(value), literal);
}

void TestPyLiteral::float_literal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("literal");

    QTest::newRow("20.0") << 20.0 << u16(u"20.0");
    QTest::newRow("0.4") << 0.4 << u16(u"0.4");
    QTest::newRow("10.5") << 10.5 << u16(u"10.5");
    // Fixed notation runs from 0.0001 up to, but not including, 1e16, and a whole number keeps its
    // ".0". Outside that range the exponent has a sign and at least two digits, as in 1e-05.
    QTest::newRow("1e15") << 1e15 << u16(u"1000000000000000.0");
    QTest::newRow("1e-05") << 1e-5 << u16(u"1e-05");
    QTest::newRow("2.5e-07") << 2.5e-7 << u16(u"2.5e-07");
    QTest::newRow("1e+16") << 1e16 << u16(u"1e+16");
    QTest::newRow("0.0001") << 1e-4 << u16(u"0.0001");
    QTest::newRow("zero") << 0.0 << u16(u"0.0");
    QTest::newRow("negative zero") << -0.0 << u16(u"-0.0");
    QTest::newRow("third") << 1.0 / 3.0 << u16(u"0.3333333333333333");
    // The sum is not the double nearest to 0.3, so its shortest exact form needs all 17 digits.
    QTest::newRow("sum") << 0.1 + 0.2 << u16(u"0.30000000000000004");
    QTest::newRow("negative") << -1.5 << u16(u"-1.5");
    QTest::newRow("huge") << 1.7976931348623157e308 << u16(u"1.7976931348623157e+308");
    QTest::newRow("smallest subnormal") << 5e-324 << u16(u"5e-324");
    QTest::newRow("three-digit exponent") << 1.5e-100 << u16(u"1.5e-100");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u16(u"inf");
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << u16(u"-inf");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u16(u"nan");
}

void TestPyLiteral::float_literal()
{
    QFETCH(double, value);
    QFETCH(QString, literal);
    QCOMPARE(py_float_literal(value), literal);
}

void TestPyLiteral::str_literal_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < texts_.size(); ++k) {
        const QString expected = from_hex(oracle_["repr"][size_t(k)].get<std::string>());
        const QString actual = py_str_literal(texts_[k]);
        // The counter goes up for every mismatch, but just the first ten are logged. The check at
        // the end then reports how many there were in total.
        if (actual != expected && ++mismatches <= 10)
            qWarning("py_str_literal(%s): got %s, CPython %s", qPrintable(describe(texts_[k])),
                qPrintable(describe(actual)), qPrintable(describe(expected)));
    }
    QCOMPARE(mismatches, 0);
}

void TestPyLiteral::pair_literal_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < pairs_.size(); ++k) {
        const QString expected = from_hex(oracle_["pair"][size_t(k)].get<std::string>());
        // Python answers with the repr() of a whole tuple, so the parentheses, the comma and both
        // halves are compared at once.
        const QString actual = py_pair_literal(pairs_[k].first, pairs_[k].second);
        if (actual != expected && ++mismatches <= 10)
            qWarning("py_pair_literal: got %s, CPython %s", qPrintable(describe(actual)),
                qPrintable(describe(expected)));
    }
    QCOMPARE(mismatches, 0);
}

void TestPyLiteral::int_literal_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    // Compared one by one, so this test stops at the first wrong number instead of counting them.
    for (qsizetype k = 0; k < ints_.size(); ++k)
        QCOMPARE(
            py_int_literal(ints_[k]), kavenor::qstr(oracle_["int"][size_t(k)].get<std::string>()));
}

void TestPyLiteral::float_literal_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < floats_.size(); ++k) {
        // The texts are compared, not the doubles. NaN is unequal to itself and 0.0 equals -0.0,
        // so a comparison of values would misjudge both.
        const QString expected = kavenor::qstr(oracle_["float"][size_t(k)].get<std::string>());
        const QString actual = py_float_literal(floats_[k]);
        if (actual != expected && ++mismatches <= 10)
            qWarning("py_float_literal(bits %s): got %s, CPython %s", bits_hex(floats_[k]).c_str(),
                qPrintable(actual), qPrintable(expected));
    }
    QCOMPARE(mismatches, 0);
}

void TestPyLiteral::sanitize_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < braced_.size(); ++k) {
        for (const bool allow_d_index : {true, false}) {
            // The script answered each text twice, once for each setting of the day index rule,
            // under separate keys. The key has to match the flag passed to the C++ function below.
            const Json &answers = oracle_[allow_d_index ? "sanitized" : "sanitized_no_d"];
            const QString expected = from_hex(answers[size_t(k)].get<std::string>());
            const QString actual = sanitize_placeholders(braced_[k], ALLOWED, allow_d_index);
            if (actual != expected && ++mismatches <= 10)
                qWarning("sanitize_placeholders(%s, %d): got %s, CPython %s",
                    qPrintable(describe(braced_[k])), allow_d_index, qPrintable(describe(actual)),
                    qPrintable(describe(expected)));
        }
    }
    QCOMPARE(mismatches, 0);
}

void TestPyLiteral::triple_quotes_read_back_by_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < comments_.size(); ++k) {
        const std::string answer = oracle_["triple"][size_t(k)].get<std::string>();
        // When Python could not parse the text, the answer is its error message and not hex. The
        // warning therefore prints the raw answer.
        const QString read_back = from_hex(answer);
        if (read_back != comments_[k] && ++mismatches <= 10)
            qWarning(
                "'''%s''' read back as %s", qPrintable(describe(comments_[k])), answer.c_str());
    }
    QCOMPARE(mismatches, 0);
}

// As a guiless main it needs no display. The moc output below belongs to the class defined above.
QTEST_GUILESS_MAIN(TestPyLiteral)
#include "test_py_literal.moc"
