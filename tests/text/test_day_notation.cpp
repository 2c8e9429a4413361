// Day notation: the worked table, the edges, ranges far beyond the cycle, and
// CPython (with its unbounded integers) enumerating random notations.
#include "text/day_notation.h"

#include "text_oracle.h"

#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// The notation rules in Python with ASCII digits; range() over big integers
// clipped to the maximum, so this reference has no limits of its own.
const char *const PY_REFERENCE = R"PY(
import re
def parse_days(text, top):
    days = set()
    for token in re.split(r'[,\s]+', text.strip()):
        if not token:
            continue
        m = re.fullmatch(r'([0-9]+)-([0-9]+)/([0-9]+)', token)
        if m:
            a, b, s = map(int, m.groups())
            if a <= b and s > 0:
                days.update(d for d in range(a, min(b, top) + 1, s) if 0 <= d <= top)
            continue
        m = re.fullmatch(r'([0-9]+)-([0-9]+)', token)
        if m:
            a, b = map(int, m.groups())
            days.update(range(a, min(b, top) + 1))
            continue
        if re.fullmatch(r'[0-9]+', token):
            if int(token) <= top:
                days.add(int(token))
    return sorted(days)
data = json.load(sys.stdin)
json.dump([parse_days(dec(h), top) for h, top in zip(data['texts'], data['tops'])], sys.stdout)
)PY";

// Joins up to six tokens, each followed by one random piece. Because that piece can be a hyphen or
// a slash, neighbouring tokens sometimes fuse: "3", "-" and "9" become the range "3-9", and
// "1-5-7" can arise too. Reversed ranges and zero steps come up because the numbers are drawn
// independently.
QString random_notation(std::mt19937 &rng)
{
    // The order matters: the first eight entries (index 0 to 7) are also the ones put after each
    // token. An entry added among them shifts another one out of that group.
    static const char16_t *const pieces[] = {
        u",",
        u" ",
        u", ",
        u"-",
        u"/",
        u"\u00a0",
        u"\u2028",
        u"\t",
        u";",
        u"+",
        u"a",
        u"0",
        u"00",
        u"\u0663",
        u"\uff11",
        u"\U0001D7D9",
    };
    // Half the draws are 0 to 40, so that many notations give days. The others aim at limits:
    // values past int32, digit strings too long for 64 bits, leading zeros, and days up to 420,
    // past the highest maximum of 400 used below.
    auto number = [&rng]() {
        switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
        case 0:
            return QString::number(std::uniform_int_distribution<qint64>(0, 4000000000LL)(rng));
        case 1:
            // The first argument is a length: 11 to 45 nines. From 19 nines on, the number no
            // longer fits a signed 64-bit integer.
            return QString(std::uniform_int_distribution<int>(11, 45)(rng), u'9');
        case 2:
            return QStringLiteral("00")
                + QString::number(std::uniform_int_distribution<int>(0, 30)(rng));
        case 3:
        case 4:
            return QString::number(std::uniform_int_distribution<int>(0, 420)(rng));
        default:
            return QString::number(std::uniform_int_distribution<int>(0, 40)(rng));
        }
    };
    QString text;
    // Zero tokens give an empty text, which has to read as no days.
    const int tokens = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int k = 0; k < tokens; ++k) {
        // Out of ten kinds, three are a single number, three a range, two a stepped range and two
        // a stray piece. C++ leaves open which number() in a sum runs first, so one seed can give
        // other texts under another compiler. Both parsers still get the same text.
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 3)
            text += number();
        else if (kind < 6)
            text += number() + u'-' + number();
        else if (kind < 8)
            text += number() + u'-' + number() + u'/' + number();
        else
            text += QStringView(
                pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(rng)]);
        text += QStringView(pieces[std::uniform_int_distribution<size_t>(0, 7)(rng)]);
    }
    return text;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data fills the
// table for the slot of the same name without the suffix, which then runs once per row, so the two
// names must change together.
class TestDayNotation : public QObject
{
    Q_OBJECT

private slots:
    void worked_examples_data();
    void worked_examples();
    void edge_cases_data();
    void edge_cases();
    void writers_data();
    void writers();
    void huge_ranges_are_clipped();
    void matches_cpython();
};

// Each row carries one notation through the parser and both writers. The values of a row must
// follow the columns in order and type, and QFETCH finds the columns by these names.
void TestDayNotation::worked_examples_data()
{
    QTest::addColumn<QString>("notation");
    QTest::addColumn<int>("max_day");
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("refs");

    QTest::newRow("1,8,15") << u16(u"1,8,15") << 21 << QList<int> {1, 8, 15} << u16(u"1,8,15")
                            << u16(u"{d[1]}, {d[8]}, {d[15]}");
    QTest::newRow("1-5") << u16(u"1-5") << 21 << QList<int> {1, 2, 3, 4, 5} << u16(u"1-5")
                         << u16(u"{d[1]}-{d[5]}");
    // Steps count from the start of the range: 1, 8, 15, and then 22, which is past the end at 21.
    QTest::newRow("1-21/7") << u16(u"1-21/7") << 21 << QList<int> {1, 8, 15} << u16(u"1,8,15")
                            << u16(u"{d[1]}, {d[8]}, {d[15]}");
    // Here 22 belongs to the range, but the maximum of 21 cuts it off, so the result equals that
    // of "1-21/7".
    QTest::newRow("1-22/7") << u16(u"1-22/7") << 21 << QList<int> {1, 8, 15} << u16(u"1,8,15")
                            << u16(u"{d[1]}, {d[8]}, {d[15]}");
    // The two writers differ on a pair: the pattern keeps a comma, "1,2", while the references
    // join the two days with a hyphen. From three days in a row on, both use a hyphen.
    QTest::newRow("1,2") << u16(u"1,2") << 21 << QList<int> {1, 2} << u16(u"1,2")
                         << u16(u"{d[1]}-{d[2]}");
    // A comma with a space, or two spaces, act as one separator. Day 0 joins the range after it,
    // so the pattern starts with "0-3".
    QTest::newRow("0, 1-3  8") << u16(u"0, 1-3  8") << 14 << QList<int> {0, 1, 2, 3, 8}
                               << u16(u"0-3,8") << u16(u"{d[0]}-{d[3]}, {d[8]}");
    QTest::newRow("1,2,3,8,9,15") << u16(u"1,2,3,8,9,15") << 21 << QList<int> {1, 2, 3, 8, 9, 15}
                                  << u16(u"1-3,8,9,15")
                                  << u16(u"{d[1]}-{d[3]}, {d[8]}-{d[9]}, {d[15]}");
    QTest::newRow("1,2,4,5,6") << u16(u"1,2,4,5,6") << 21 << QList<int> {1, 2, 4, 5, 6}
                               << u16(u"1,2,4-6") << u16(u"{d[1]}-{d[2]}, {d[4]}-{d[6]}");
    // The stepped range gives 1, 8, 15, 22, and the 2 written after it is sorted into place, where
    // it makes a pair with 1.
    QTest::newRow("1-28/7, 2") << u16(u"1-28/7, 2") << 28 << QList<int> {1, 2, 8, 15, 22}
                               << u16(u"1,2,8,15,22")
                               << u16(u"{d[1]}-{d[2]}, {d[8]}, {d[15]}, {d[22]}");
    // The result is sorted and holds no day twice; 15 is over the maximum of 14 and drops out.
    QTest::newRow("15,1,1,3") << u16(u"15,1,1,3") << 14 << QList<int> {1, 3} << u16(u"1,3")
                              << u16(u"{d[1]}, {d[3]}");
    QTest::newRow("1-3,2-4") << u16(u"1-3,2-4") << 14 << QList<int> {1, 2, 3, 4} << u16(u"1-4")
                             << u16(u"{d[1]}-{d[4]}");
    QTest::newRow("007") << u16(u"007") << 14 << QList<int> {7} << u16(u"7") << u16(u"{d[7]}");
    // Blanks split this into "1", "-" and "5". The lone hyphen is ignored, so two single days
    // remain and no range.
    QTest::newRow("1 - 5") << u16(u"1 - 5") << 14 << QList<int> {1, 5} << u16(u"1,5")
                           << u16(u"{d[1]}, {d[5]}");
    // An unreadable token is skipped by itself and does not spoil its neighbours.
    QTest::newRow("a,2,x-3") << u16(u"a,2,x-3") << 14 << QList<int> {2} << u16(u"2")
                             << u16(u"{d[2]}");
    QTest::newRow("0,1 max 0") << u16(u"0,1") << 0 << QList<int> {0} << u16(u"0") << u16(u"{d[0]}");
    QTest::newRow("22") << u16(u"22") << 21 << QList<int>() << QString() << QString();
    QTest::newRow("5-1") << u16(u"5-1") << 14 << QList<int>() << QString() << QString();
    QTest::newRow("1-10/0") << u16(u"1-10/0") << 14 << QList<int>() << QString() << QString();
    // A semicolon is no separator, so "1;8" is one unreadable token and gives neither 1 nor 8.
    QTest::newRow("1;8") << u16(u"1;8") << 14 << QList<int>() << QString() << QString();
}

void TestDayNotation::worked_examples()
{
    QFETCH(QString, notation);
    QFETCH(int, max_day);
    QFETCH(QList<int>, days);
    QFETCH(QString, pattern);
    QFETCH(QString, refs);
    // The writers get the parsed list, not the expected one. QCOMPARE leaves the function on a
    // failure, so a wrong list is reported before either writer is tried.
    const QList<int> parsed = parse_days(notation, max_day);
    QCOMPARE(parsed, days);
    QCOMPARE(compact_pattern(parsed), pattern);
    QCOMPARE(compact_date_refs(parsed), refs);
}

void TestDayNotation::edge_cases_data()
{
    QTest::addColumn<QString>("notation");
    QTest::addColumn<int>("max_day");
    QTest::addColumn<QList<int>>("days");

    QTest::newRow("empty") << QString() << 21 << QList<int>();
    QTest::newRow("blank") << u16(u" \t,\n ") << 21 << QList<int>();
    // Each of these is a single token that fits none of the three forms: number, range, stepped
    // range. A sign is never part of a number, and a readable beginning such as "1-5" in "1-5-7"
    // does not count.
    for (const char16_t *sign : {u"-3", u"+5", u"1-", u"1/2", u"1-5/", u"-", u"/", u"1--5",
             u"1-5/7/2", u"1-5-7", u"1.5", u"1-5/-1"})
        QTest::newRow(qPrintable(QStringLiteral("ignored %1").arg(u16(sign))))
            << u16(sign) << 21 << QList<int>();
    QTest::newRow("repeated") << u16(u"1,1,1") << 21 << QList<int> {1};
    QTest::newRow("runs of separators") << u16(u",,1 ,, 2,\t3,") << 21 << QList<int> {1, 2, 3};
    QTest::newRow("unicode white space separates")
        << u16(u"1\u00a02\u20283\u30004\u00855") << 21 << QList<int> {1, 2, 3, 4, 5};
    // U+200B is not white space in Unicode, so the text stays one token and is ignored whole.
    QTest::newRow("zero-width space does not separate") << u16(u"1\u200b2") << 21 << QList<int>();
    QTest::newRow("day 0 when allowed") << u16(u"0-2") << 21 << QList<int> {0, 1, 2};
    // With a maximum below zero not even day 0 is allowed.
    QTest::newRow("negative maximum") << u16(u"0,1-5") << -1 << QList<int>();
    QTest::newRow("range past maximum clipped") << u16(u"19-25") << 21 << QList<int> {19, 20, 21};
    QTest::newRow("step from past maximum") << u16(u"22-40/2") << 21 << QList<int>();
    QTest::newRow("single-day range") << u16(u"4-4") << 21 << QList<int> {4};
    QTest::newRow("single-day stepped range") << u16(u"4-4/3") << 21 << QList<int> {4};
    // The start of a range counts whatever the step: 3 is taken, and the next day would be 103.
    QTest::newRow("step beyond range") << u16(u"3-9/100") << 21 << QList<int> {3};
    QTest::newRow("leading zeros everywhere")
        << u16(u"001-0010/003") << 21 << QList<int> {1, 4, 7, 10};
    // Day numbers use the ASCII digits only.
    QTest::newRow("arabic-indic digits ignored") << u16(u"\u0663,5") << 21 << QList<int> {5};
    QTest::newRow("full-width digits ignored") << u16(u"\uff11-\uff15") << 21 << QList<int>();
    QTest::newRow("40-digit number is beyond the maximum")
        << u16(u"1234567890123456789012345678901234567890, 3") << 21 << QList<int> {3};
    // The value decides, not the number of digits: forty zeros are day 0, and 39 zeros before a 7
    // are day 7.
    QTest::newRow("40-digit zeros are day 0")
        << (QString(40, u'0') + u16(u",") + QString(39, u'0') + u'7') << 21 << QList<int> {0, 7};
    QTest::newRow("huge start") << u16(u"99999999999999999999-1") << 21 << QList<int>();
    // Adding this step to 2 passes the end at once, so only the start is left; the step itself
    // does not fit 64 bits.
    QTest::newRow("huge step") << u16(u"2-21/99999999999999999999") << 21 << QList<int> {2};
    // The range must stop at 2147483647, the largest int. A day counter kept in an int would
    // overflow on the step after it.
    QTest::newRow("int32 edge as maximum")
        << u16(u"2147483646-2147483650") << 2147483647 << QList<int> {2147483646, 2147483647};
}

void TestDayNotation::edge_cases()
{
    QFETCH(QString, notation);
    QFETCH(int, max_day);
    QFETCH(QList<int>, days);
    QCOMPARE(parse_days(notation, max_day), days);
}

// These lists go straight to the writers, including ones the parser does not give, such as days
// out of order.
void TestDayNotation::writers_data()
{
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("refs");

    QTest::newRow("empty") << QList<int>() << QString() << QString();
    QTest::newRow("one day") << QList<int> {8} << u16(u"8") << u16(u"{d[8]}");
    QTest::newRow("pair") << QList<int> {0, 1} << u16(u"0,1") << u16(u"{d[0]}-{d[1]}");
    QTest::newRow("three") << QList<int> {1, 2, 3} << u16(u"1-3") << u16(u"{d[1]}-{d[3]}");
    QTest::newRow("mixed runs") << QList<int> {1, 3, 4, 6, 7, 8, 10} << u16(u"1,3,4,6-8,10")
                                << u16(u"{d[1]}, {d[3]}-{d[4]}, {d[6]}-{d[8]}, {d[10]}");
    // The writers do not sort. A run goes on only while the next day is one more than the last, so
    // 5 stands alone and 1, 2 form a pair.
    QTest::newRow("order as given")
        << QList<int> {5, 1, 2} << u16(u"5,1,2") << u16(u"{d[5]}, {d[1]}-{d[2]}");
    // Looking for the following day as day + 1 would overflow an int at the last element here.
    QTest::newRow("largest day") << QList<int> {2147483646, 2147483647}
                                 << u16(u"2147483646,2147483647")
                                 << u16(u"{d[2147483646]}-{d[2147483647]}");
}

void TestDayNotation::writers()
{
    QFETCH(QList<int>, days);
    QFETCH(QString, pattern);
    QFETCH(QString, refs);
    QCOMPARE(compact_pattern(days), pattern);
    QCOMPARE(compact_date_refs(days), refs);
}

void TestDayNotation::huge_ranges_are_clipped()
{
    // Enumerating these unclipped would take seconds and gigabytes; clipped
    // they are as cheap as "1-21".
    const QList<int> all = parse_days(u16(u"1-21"), 21);
    // The size is checked first because this list is the yardstick for the two comparisons after
    // it.
    QCOMPARE(all.size(), 21);
    QCOMPARE(parse_days(u16(u"1-999999999"), 21), all);
    QCOMPARE(parse_days(u16(u"1-999999999/1"), 21), all);
    QCOMPARE(parse_days(u16(u"0-99999999999999999999999999999999999999/1"), 21).size(), 22);
    QCOMPARE(parse_days(u16(u"1234567890123456789012345678901234567890"), 21), QList<int>());
    // Three equal ranges still give each day once: 365 days, not 1095.
    QCOMPARE(parse_days(u16(u"1-999999999 1-999999999 1-999999999"), 365).size(), 365);
}

// Gives the same random notations and maxima to the Python reference and to parse_days, then
// compares the lists day by day. Python runs once for the whole batch.
void TestDayNotation::matches_cpython()
{
    std::mt19937 rng(ORACLE_SEED + 2);
    QStringList texts;
    Json tops = Json::array();
    QList<int> maxima;
    for (int k = 0; k < 3000; ++k) {
        texts.append(random_notation(rng));
        // Every seventh maximum lies between -2 and 2, where no day, or only the first few, may
        // pass; the others reach up to 400.
        const int top = k % 7 == 0 ? std::uniform_int_distribution<int>(-2, 2)(rng)
                                   : std::uniform_int_distribution<int>(0, 400)(rng);
        // The maxima are kept twice, as ints for parse_days and as JSON for Python. Both must stay
        // in step with the texts, since the three are matched by position.
        maxima.append(top);
        tops.push_back(top);
    }
    Json input = Json::object();
    // The keys must be the ones the Python script reads, and its dec() undoes the hex.
    input["texts"] = hex_list(texts);
    input["tops"] = tops;
    QString error;
    const Json answers = run_oracle(QString::fromUtf8(PY_REFERENCE), input, &error);
    QVERIFY2(!answers.is_null(), qPrintable(error));

    int mismatches = 0;
    for (qsizetype k = 0; k < texts.size(); ++k) {
        QList<int> expected;
        for (const Json &day : answers[size_t(k)])
            expected.append(day.get<int>());
        const QList<int> actual = parse_days(texts[k], maxima[k]);
        // The counter goes up only when the lists differ, and it counts every difference, though
        // only the first ten are printed.
        if (actual != expected && ++mismatches <= 10)
            qWarning("parse_days(%s, %d): got %lld days, CPython %lld",
                qPrintable(describe(texts[k])), maxima[k], qlonglong(actual.size()),
                qlonglong(expected.size()));
    }
    QCOMPARE(mismatches, 0);
}

// This main makes no GUI application, so the test needs no display. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDayNotation)
#include "test_day_notation.moc"
