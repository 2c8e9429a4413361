// Trimming, line splitting, full case mapping and character classes, with
// CPython 3.11 as the judge of every code point and of random texts.
#include "text/unicode_text.h"

#include "text_oracle.h"

#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

// Checks text functions in two ways: against small tables of expected results written by hand, and
// against answers computed by a Python process. The set-up slot builds one list of samples, sends
// it to Python once and keeps the parsed reply. The slots ending in cpython then compare our
// results with that reply, matching sample and answer by index, so the list must not change after
// the set-up. The table tests need no Python and still run when it fails. Qt Test feeds each slot
// from the slot of the same name ending in _data.
class TestUnicodeText : public QObject
{
    Q_OBJECT

private:
    // Parsed reply, an object with one entry per key of the script's out dictionary. It is null
    // when the Python run failed, so the slots that use it test for null first.
    Json oracle_;
    QStringList samples_;
    // Filled by run_oracle on failure and shown by the null checks as the reason.
    QString oracle_error_;

private slots:
    void initTestCase();

    void strip_data();
    void strip();
    void split_lines_data();
    void split_lines();
    void case_mapping_data();
    void case_mapping();
    void lone_surrogates_survive_case_mapping();
    void character_classes_data();
    void character_classes();
    void code_point_order_data();
    void code_point_order();

    void every_code_point_classified_as_cpython();
    void strip_matches_cpython();
    void split_lines_matches_cpython();
    void case_mapping_matches_cpython();
};

// Qt Test calls this once before the other slots. It verifies nothing itself: a failed Python run
// only leaves oracle_ null, and the slots that depend on it report the failure.
void TestUnicodeText::initTestCase()
{
    // The same seed draws the same texts again with the same standard library. Distributions may
    // differ between libraries, so a failing sample found on one platform may not appear on
    // another.
    std::mt19937 rng(ORACLE_SEED);
    // Every tenth text may hold up to 60 code points and the others up to 16, which gives 300
    // longer texts among the 3000. Lengths start at 0, so empty texts can occur too.
    for (int k = 0; k < 3000; ++k)
        samples_.append(random_text(rng, k % 10 == 0 ? 60 : 16));
    // Texts built to meet the edges: white space runs at both ends, breaks in
    // a row, CR LF split over the end, final sigma contexts.
    samples_ += {u16(u"\u00a0\u2028 a \u3000\u0085"), u16(u"\r\n\r\n"), u16(u"\n\r"), u16(u"a\r"),
        u16(u"\u0391\u03a3"), u16(u"\u0391\u03a3 \u03a3\u0391 \u03a3"),
        u16(u"\u0391\u0301\u03a3\u0301."), u16(u"\u0391\u03a3\u0391"), u16(u"\u0130\u0049\u0307"),
        u16(u"\u00df\ufb00\u0149\u01f0\u1e9e")};

    Json input = Json::object();
    // Texts travel as hex of their UTF-16 little-endian units, because JSON in UTF-8 cannot carry
    // lone surrogates. For example "A" becomes "4100".
    input["texts"] = hex_list(samples_);
    // The json and sys imports and the dec and enc helpers come from the text run_oracle puts
    // before this script. The last three results hold one ASCII character per code point, so the
    // code point itself is the index. The isdecimal test guards int(), which raises an error for
    // characters such as U+0061.
    const QString script = QStringLiteral(R"PY(
data = json.load(sys.stdin)
texts = [dec(h) for h in data['texts']]
def bitmap(test):
    return ''.join('1' if test(chr(c)) else '0' for c in range(0x110000))
def digit(c):
    return str(int(c)) if c.isdecimal() else '-'
out = {
    'strip': [enc(t.strip()) for t in texts],
    'lstrip': [enc(t.lstrip()) for t in texts],
    'rstrip': [enc(t.rstrip()) for t in texts],
    'splitlines': [[enc(line) for line in t.splitlines()] for t in texts],
    'lower': [enc(t.lower()) for t in texts],
    'upper': [enc(t.upper()) for t in texts],
    'casefold': [enc(t.casefold()) for t in texts],
    'isspace': bitmap(str.isspace),
    'isprintable': bitmap(str.isprintable),
    'digits': ''.join(digit(chr(c)) for c in range(0x110000)),
}
json.dump(out, sys.stdout)
)PY");
    oracle_ = run_oracle(script, input, &oracle_error_);
}

void TestUnicodeText::strip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("both");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    // QString counts a null and an empty string as equal, so the functions may return either one
    // here.
    QTest::newRow("empty") << QString() << QString() << QString() << QString();
    QTest::newRow("blanks only") << u16(u" \t\n") << QString() << QString() << QString();
    QTest::newRow("ascii") << u16(u"  a b \t") << u16(u"a b") << u16(u"a b \t") << u16(u"  a b");
    QTest::newRow("no-break and ideographic space")
        << u16(u"\u00a0x\u3000") << u16(u"x") << u16(u"x\u3000") << u16(u"\u00a0x");
    QTest::newRow("separators and next line")
        << u16(u"\u2028\u0085x\u2029") << u16(u"x") << u16(u"x\u2029") << u16(u"\u2028\u0085x");
    // U+001C to U+001F lack the Unicode White_Space property, yet Python strips them, so a test
    // based on that property alone would fail this row.
    QTest::newRow("information separators") << u16(u"\u001c\u001f x \u001d\u001e") << u16(u"x")
                                            << u16(u"x \u001d\u001e") << u16(u"\u001c\u001f x");
    QTest::newRow("en quad to hair space, narrow, math")
        << u16(u"\u2000\u200a\u202f\u205f\u1680x\u2005") << u16(u"x") << u16(u"x\u2005")
        << u16(u"\u2000\u200a\u202f\u205f\u1680x");
    QTest::newRow("zero-width characters stay")
        << u16(u"\u200bx\u200d\ufeff") << u16(u"\u200bx\u200d\ufeff") << u16(u"\u200bx\u200d\ufeff")
        << u16(u"\u200bx\u200d\ufeff");
    QTest::newRow("mongolian vowel separator stays")
        << u16(u"\u180ex\u180e") << u16(u"\u180ex\u180e") << u16(u"\u180ex\u180e")
        << u16(u"\u180ex\u180e");
    // Trimming works on the ends only: the inner run of blank, no-break space and blank is neither
    // shortened nor replaced.
    QTest::newRow("inner white space stays")
        << u16(u" Цисплатин \u00a0 75 ") << u16(u"Цисплатин \u00a0 75")
        << u16(u"Цисплатин \u00a0 75 ") << u16(u" Цисплатин \u00a0 75");
    // A lone surrogate cannot be written as an escape in a literal, so it is joined on as a single
    // unit. It is not white space and must stop the trimming from the right.
    QTest::newRow("astral and lone surrogate kept")
        << (u16(u" \U0001F600") + unit(0xD800) + u16(u" ")) << (u16(u"\U0001F600") + unit(0xD800))
        << (u16(u"\U0001F600") + unit(0xD800) + u16(u" ")) << (u16(u" \U0001F600") + unit(0xD800));
}

void TestUnicodeText::strip()
{
    QFETCH(QString, text);
    QFETCH(QString, both);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QCOMPARE(strip_ws(text), both);
    QCOMPARE(lstrip_ws(text), left);
    QCOMPARE(rstrip_ws(text), right);
}

// A break ends a line instead of separating two. So "a\n" gives one line, "\n" gives one empty
// line, "a\n\n" gives "a" and an empty line, and an empty text gives no lines at all.
void TestUnicodeText::split_lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("one line") << u16(u"a b") << QStringList {u16(u"a b")};
    QTest::newRow("lf") << u16(u"a\nb") << QStringList {u16(u"a"), u16(u"b")};
    QTest::newRow("cr lf is one break") << u16(u"a\r\nb") << QStringList {u16(u"a"), u16(u"b")};
    QTest::newRow("cr cr") << u16(u"a\r\rb") << QStringList {u16(u"a"), QString(), u16(u"b")};
    // Only CR followed by LF counts as one break. In the reverse order each ends a line of its
    // own, which leaves an empty line between "a" and "b".
    QTest::newRow("lf cr is two breaks")
        << u16(u"a\n\rb") << QStringList {u16(u"a"), QString(), u16(u"b")};
    QTest::newRow("final break adds no line") << u16(u"a\n") << QStringList {u16(u"a")};
    QTest::newRow("final cr lf adds no line") << u16(u"a\r\n") << QStringList {u16(u"a")};
    QTest::newRow("two final breaks") << u16(u"a\n\n") << QStringList {u16(u"a"), QString()};
    QTest::newRow("break only") << u16(u"\n") << QStringList {QString()};
    QTest::newRow("leading break") << u16(u"\nx") << QStringList {QString(), u16(u"x")};
    QTest::newRow("every break") << u16(
        u"a\u000bb\u000cc\u001cd\u001de\u001ef\u0085g\u2028h\u2029i")
                                 << QStringList {u16(u"a"), u16(u"b"), u16(u"c"), u16(u"d"),
                                        u16(u"e"), u16(u"f"), u16(u"g"), u16(u"h"), u16(u"i")};
    // U+001F, tab and no-break space are white space for trimming but do not break lines, so the
    // two sets of characters must stay separate.
    QTest::newRow("unit separator and tab are no breaks")
        << u16(u"a\u001fb\tc\u00a0d") << QStringList {u16(u"a\u001fb\tc\u00a0d")};
    QTest::newRow("lines keep their blanks")
        << u16(u"  x \n\ty") << QStringList {u16(u"  x "), u16(u"\ty")};
}

void TestUnicodeText::split_lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    // The namespace is needed: inside this class the plain name would find the test slot, which
    // takes no arguments.
    QCOMPARE(kavenor::split_lines(text), lines);
}

void TestUnicodeText::case_mapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("folded");

    QTest::newRow("empty") << QString() << QString() << QString() << QString();
    QTest::newRow("ukrainian") << u16(u"Доксорубіцин ҐЄЇ") << u16(u"доксорубіцин ґєї")
                               << u16(u"ДОКСОРУБІЦИН ҐЄЇ") << u16(u"доксорубіцин ґєї");
    // Full mapping can change the length: one sharp s becomes two letters in upper case and in the
    // folded form, while lower case leaves it alone.
    QTest::newRow("sharp s") << u16(u"Straße") << u16(u"straße") << u16(u"STRASSE")
                             << u16(u"strasse");
    QTest::newRow("capital sharp s")
        << u16(u"\u1e9e") << u16(u"\u00df") << u16(u"\u1e9e") << u16(u"ss");
    // Lower case turns this one code point into two, i and the combining dot U+0307, so a mapping
    // from one code point to one cannot pass.
    QTest::newRow("dotted capital i")
        << u16(u"\u0130") << u16(u"i\u0307") << u16(u"\u0130") << u16(u"i\u0307");
    QTest::newRow("ligature ff") << u16(u"\ufb00") << u16(u"\ufb00") << u16(u"FF") << u16(u"ff");
    QTest::newRow("n preceded by apostrophe")
        << u16(u"\u0149") << u16(u"\u0149") << u16(u"\u02bcN") << u16(u"\u02bcn");
    // A capital sigma lowers to the final form when a cased letter comes before it and none
    // follows. The first word therefore ends in ς while the sigma of ΣΑ becomes σ. Folding ignores
    // the position and gives σ in both.
    QTest::newRow("final sigma") << u16(u"ΟΔΟΣ ΣΑ") << u16(u"οδος σα") << u16(u"ΟΔΟΣ ΣΑ")
                                 << u16(u"οδοσ σα");
    QTest::newRow("lone sigma is not final") << u16(u"Σ") << u16(u"σ") << u16(u"Σ") << u16(u"σ");
    // Folding goes the opposite way from most scripts here: small U+AB70 folds to capital U+13A0,
    // so folding cannot be built as plain lower-casing.
    QTest::newRow("cherokee folds to capitals") << u16(u"\u13a0\uab70") << u16(u"\uab70\uab70")
                                                << u16(u"\u13a0\u13a0") << u16(u"\u13a0\u13a0");
    QTest::newRow("astral deseret")
        << u16(u"\U00010400") << u16(u"\U00010428") << u16(u"\U00010400") << u16(u"\U00010428");
    QTest::newRow("kelvin sign") << u16(u"\u212a") << u16(u"k") << u16(u"\u212a") << u16(u"k");
}

void TestUnicodeText::case_mapping()
{
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(QString, folded);
    QCOMPARE(to_lower_full(text), lower);
    QCOMPARE(to_upper_full(text), upper);
    QCOMPARE(case_fold_full(text), folded);
}

void TestUnicodeText::lone_surrogates_survive_case_mapping()
{
    // A letter stands between the low and the high surrogate, so they cannot form a pair. Both
    // must come through unchanged while the letters around them are still mapped.
    const QString text = u16(u"A") + unit(0xDC00) + u16(u"Б") + unit(0xD800);
    QCOMPARE(to_lower_full(text), u16(u"a") + unit(0xDC00) + u16(u"б") + unit(0xD800));
    QCOMPARE(to_upper_full(text), u16(u"A") + unit(0xDC00) + u16(u"Б") + unit(0xD800));
    QCOMPARE(case_fold_full(text), u16(u"a") + unit(0xDC00) + u16(u"б") + unit(0xD800));
}

void TestUnicodeText::character_classes_data()
{
    QTest::addColumn<uint>("code_point");
    QTest::addColumn<bool>("white_space");
    QTest::addColumn<bool>("printable");
    QTest::addColumn<int>("digit");

    QTest::newRow("letter a") << 0x61u << false << true << -1;
    // The ASCII blank is expected to be not printable, although str.isprintable says it is. The
    // comparison with CPython makes the same exception.
    QTest::newRow("blank") << 0x20u << true << false << -1;
    QTest::newRow("tab") << 0x09u << true << false << -1;
    QTest::newRow("unit separator") << 0x1Fu << true << false << -1;
    QTest::newRow("escape") << 0x1Bu << false << false << -1;
    QTest::newRow("delete") << 0x7Fu << false << false << -1;
    QTest::newRow("next line") << 0x85u << true << false << -1;
    QTest::newRow("no-break space") << 0xA0u << true << false << -1;
    QTest::newRow("soft hyphen") << 0xADu << false << false << -1;
    QTest::newRow("cyrillic") << 0x0456u << false << true << -1;
    QTest::newRow("unassigned bmp") << 0x0378u << false << false << -1;
    QTest::newRow("mongolian vowel separator") << 0x180Eu << false << false << -1;
    QTest::newRow("zero-width space") << 0x200Bu << false << false << -1;
    QTest::newRow("line separator") << 0x2028u << true << false << -1;
    QTest::newRow("en dash") << 0x2013u << false << true << -1;
    QTest::newRow("numero sign") << 0x2116u << false << true << -1;
    QTest::newRow("surrogate") << 0xD800u << false << false << -1;
    QTest::newRow("private use") << 0xE000u << false << false << -1;
    QTest::newRow("byte order mark") << 0xFEFFu << false << false << -1;
    QTest::newRow("emoji") << 0x1F600u << false << true << -1;
    QTest::newRow("private use plane") << 0x10FFFFu << false << false << -1;
    // Assigned in Unicode 15 only: unassigned for Python 3.11 and for us.
    QTest::newRow("cyrillic extended-d") << 0x1E030u << false << false << -1;
    QTest::newRow("digit zero") << 0x30u << false << true << 0;
    QTest::newRow("digit nine") << 0x39u << false << true << 9;
    QTest::newRow("arabic-indic three") << 0x0663u << false << true << 3;
    QTest::newRow("devanagari seven") << 0x096Du << false << true << 7;
    QTest::newRow("full-width five") << 0xFF15u << false << true << 5;
    QTest::newRow("mathematical double-struck zero") << 0x1D7D8u << false << true << 0;
    QTest::newRow("superscript two is no decimal digit") << 0xB2u << false << true << -1;
    QTest::newRow("roman numeral eight") << 0x2167u << false << true << -1;
    QTest::newRow("circled one") << 0x2460u << false << true << -1;
}

void TestUnicodeText::character_classes()
{
    QFETCH(uint, code_point);
    QFETCH(bool, white_space);
    QFETCH(bool, printable);
    QFETCH(int, digit);
    const char32_t c = code_point;
    QCOMPARE(is_white_space(c), white_space);
    QCOMPARE(is_printable(c), printable);
    // Both digit functions are checked against one column, where -1 means no decimal digit, so
    // they cannot disagree unnoticed.
    QCOMPARE(is_decimal_digit(c), digit >= 0);
    QCOMPARE(decimal_digit_value(c), digit);
}

void TestUnicodeText::code_point_order_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");

    QTest::newRow("equal") << u16(u"abc") << u16(u"abc") << 0;
    QTest::newRow("empty") << QString() << QString() << 0;
    QTest::newRow("prefix") << u16(u"ab") << u16(u"abc") << -1;
    // U+10000 is stored as D800 DC00, so comparing UTF-16 units would place it before U+FFFF.
    // Comparing by code point places it after.
    QTest::newRow("bmp top before astral") << u16(u"\uffff") << u16(u"\U00010000") << -1;
    QTest::newRow("astral after private use") << u16(u"\U0001F600") << u16(u"\ue000") << 1;
    // The order is by number and not by alphabet: я is U+044F and є is U+0454.
    QTest::newRow("cyrillic order") << u16(u"я") << u16(u"є") << -1;
    QTest::newRow("lone high surrogate before its pair")
        << unit(0xD800) << u16(u"\U00010000") << -1;
    QTest::newRow("lone low surrogate before private use") << unit(0xDC00) << unit(0xE000) << -1;
    QTest::newRow("lone low surrogate after high one") << unit(0xDC00) << unit(0xD800) << 1;
}

void TestUnicodeText::code_point_order()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // The result must be exactly -1, 0 or 1, not just any negative or positive number. The swapped
    // call then checks that the sign turns round.
    QCOMPARE(compare_code_points(a, b), order);
    QCOMPARE(compare_code_points(b, a), -order);
}

void TestUnicodeText::every_code_point_classified_as_cpython()
{
    // This must come before the lookups. Indexing a null Json by key turns it into an object,
    // which would make the get_ref calls throw and defeat the null checks of later slots.
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    const std::string &space = oracle_["isspace"].get_ref<const std::string &>();
    const std::string &printable = oracle_["isprintable"].get_ref<const std::string &>();
    const std::string &digits = oracle_["digits"].get_ref<const std::string &>();
    QCOMPARE(space.size(), size_t(0x110000));
    int mismatches = 0;
    // The range includes the surrogates, since Python's chr accepts them as well.
    for (char32_t c = 0; c < 0x110000; ++c) {
        const bool py_space = space[c] == '1';
        // str.isprintable counts the ASCII blank as printable; literal
        // rendering handles ASCII before asking about printability.
        const bool py_printable = printable[c] == '1' && c != U' ';
        const int py_digit = digits[c] == '-' ? -1 : digits[c] - '0';
        if (is_white_space(c) != py_space || is_printable(c) != py_printable
            || decimal_digit_value(c) != py_digit || is_decimal_digit(c) != (py_digit >= 0)) {
            // A code point counts once even if several properties differ. Only the first 20 are
            // printed, but counting goes on so that the final comparison shows the full number.
            if (++mismatches <= 20)
                qWarning("U+%04X: space %d/%d printable %d/%d digit %d/%d", uint(c),
                    is_white_space(c), py_space, is_printable(c), py_printable,
                    decimal_digit_value(c), py_digit);
        }
    }
    QCOMPARE(mismatches, 0);
}

namespace {

// Compares one text function with CPython's answers for every sample.
template <typename Function>
int count_mismatches(
    const char *name, const QStringList &samples, const Json &answers, Function function)
{
    int mismatches = 0;
    for (qsizetype k = 0; k < samples.size(); ++k) {
        // Sample k is judged by answer k. Indexing a const Json array does no range check, so
        // answers must be at least as long as samples.
        const QString expected = from_hex(answers[size_t(k)].get<std::string>());
        const QString actual = function(samples[k]);
        // The counter rises only on a difference, because && skips its right side otherwise. After
        // ten warnings differences are still counted.
        if (actual != expected && ++mismatches <= 10)
            qWarning("%s(%s): got %s, CPython %s", name, qPrintable(describe(samples[k])),
                qPrintable(describe(actual)), qPrintable(describe(expected)));
    }
    return mismatches;
}

} // namespace

void TestUnicodeText::strip_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    QCOMPARE(count_mismatches("strip_ws", samples_, oracle_["strip"], strip_ws), 0);
    QCOMPARE(count_mismatches("lstrip_ws", samples_, oracle_["lstrip"], lstrip_ws), 0);
    QCOMPARE(count_mismatches("rstrip_ws", samples_, oracle_["rstrip"], rstrip_ws), 0);
}

void TestUnicodeText::split_lines_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < samples_.size(); ++k) {
        // Each answer is itself a list of hex lines, so this slot has its own loop instead of
        // using count_mismatches, which expects one string per sample.
        const QStringList expected = texts_of_hex_list(oracle_["splitlines"][size_t(k)]);
        const QStringList actual = kavenor::split_lines(samples_[k]);
        // Whole lists are compared but the warning shows only line counts, so equal counts in a
        // message mean that the contents differ.
        if (actual != expected && ++mismatches <= 10)
            qWarning("split_lines(%s): got %lld lines, CPython %lld",
                qPrintable(describe(samples_[k])), qlonglong(actual.size()),
                qlonglong(expected.size()));
    }
    QCOMPARE(mismatches, 0);
}

void TestUnicodeText::case_mapping_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    QCOMPARE(count_mismatches("to_lower_full", samples_, oracle_["lower"], to_lower_full), 0);
    QCOMPARE(count_mismatches("to_upper_full", samples_, oracle_["upper"], to_upper_full), 0);
    QCOMPARE(count_mismatches("case_fold_full", samples_, oracle_["casefold"], case_fold_full), 0);
}

// Creates a main function with a QCoreApplication, so no display is needed. The moc output is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestUnicodeText)
#include "test_unicode_text.moc"
