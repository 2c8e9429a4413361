// Transliteration, mixed-script ordering, base units, number extraction and
// solvent strings: the worked examples, the edges, and CPython running the
// same rules over random texts.
#include "text/text_helpers.h"

#include "text_oracle.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace kavenor;
using namespace kavenor::test;

// Lets the optional travel through QTest's data table: addColumn and QFETCH store values as a
// QVariant-like metatype, so the type must be declared at global scope before either uses it.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Renders a double as the 16 hex digits of its bit pattern, most significant first, so 1.0 gives
// 3ff0000000000000. This is the same text that the Python side makes with struct.pack('>d',
// ...).hex(), so results can be compared exactly as strings, including infinity and the sign of
// zero.
std::string bits_hex(double value)
{
    std::uint64_t bits = 0;
    // Copying the bytes is the well-defined way to read the bits; reading the double through an
    // integer pointer would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    // Sixteen hex digits plus the terminating null. The zero padding in the format keeps the width
    // fixed, so 0.0 prints as sixteen zeros and not as a single one.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(bits));
    return buffer;
}

// The rules of the helpers written in Python, run by CPython over the random
// inputs: str.lower, str.casefold, str.split, str.strip, re's \d and float()
// bring CPython's own Unicode behaviour into the comparison.
const char *const PY_REFERENCE = R"PY(
import re, struct
TABLE = dict(zip('абвгґдеєжзиіїйклмнопрстуфхцчшщьюяёыэ',
    ['a','b','v','h','g','d','e','ie','zh','z','y','i','i','i','k','l','m','n','o','p','r',
     's','t','u','f','kh','ts','ch','sh','shch','','iu','ia','io','y','e']))
def translit(s):
    return ''.join(TABLE.get(c, c) for c in s.lower())
def mixed_key(s):
    t = s.strip()
    if not t:
        return (3, '')
    up = t[0].upper()
    if 'A' <= up <= 'Z':
        g = 0
    elif '\u0400' <= t[0] <= '\u04ff':
        g = 1
    else:
        g = 2
    return (g, t.casefold())
def extract(s):
    m = re.search(r'[\d.,]+', s)
    if not m:
        return None
    try:
        return struct.pack('>d', float(m.group(0).replace(',', '.'))).hex()
    except ValueError:
        return None
def base_unit(units):
    if not units.strip():
        return 'мг'
    u = units.strip().lower()
    if 'auc' in u: return 'мг'
    if u.startswith('мг'): return 'мг'
    if u.startswith('мкг'): return 'мкг'
    if u.startswith('од'): return 'Од'
    if 'мг/кв' in u: return 'мг'
    if 'мг/кг' in u: return 'мг'
    if 'мкг/кг' in u: return 'мкг'
    if 'од/кг' in u or 'од/кв' in u: return 'Од'
    return units.split()[0]
def split_solvent(s):
    t = s.strip()
    if t.startswith('+'):
        t = t[1:].lstrip()
    words = t.split()
    if not words:
        return ('', '')
    if words[0].lower() == 'розрахувати':
        return ('розрахувати', ' '.join(words[1:]))
    if 'мл' in words:
        i = words.index('мл')
        return (' '.join(words[:i + 1]), ' '.join(words[i + 1:]))
    return ('', t)
data = json.load(sys.stdin)
texts = [dec(h) for h in data['texts']]
unit_texts = [dec(h) for h in data['units']]
solvents = [dec(h) for h in data['solvents']]
lists = [[dec(h) for h in names] for names in data['lists']]
json.dump({
    'translit': [enc(translit(t)) for t in texts],
    'extract': [extract(t) for t in texts],
    'base_unit': [enc(base_unit(t)) for t in unit_texts],
    'split_solvent': [[enc(v), enc(n)] for v, n in map(split_solvent, solvents)],
    'sorted': [sorted(range(len(names)), key=lambda i: mixed_key(names[i])) for names in lists],
}, sys.stdout)
)PY";

// Pieces that the rules look for, mixed with random text.
const char16_t *const WORDS[] = {
    u"мл",
    u"МЛ",
    u"Мл",
    u"розрахувати",
    u"Розрахувати",
    u"РОЗРАХУВАТИ",
    u"+",
    u"100.0",
    u"0,5",
    u"мг",
    u"мкг",
    u"Од",
    u"од",
    u"AUC",
    u"auc",
    u"мг/кв.м.",
    u"Од/кг",
    u"мкг/кг",
    u"МГ/КГ",
    u"г/кв.м.",
    u"МО/кг",
    u"5%",
    u"розчину",
    u"глюкози",
    u"1.000,5",
    u"конц.",
    u"\u0661\u0662,\u0665",
    u"\U0001D7D9",
    u"Straße",
    u"ß",
    u"Цисплатин",
    u"Ёжик",
    u"Подъём",
    u"ΟΔΟΣ",
    u"\u0130",
    u"abc",
    u"ABC",
    u"\uff21",
    u"\U0001F600",
    u"\ue000",
    u"\u0131",
    u"\u017f",
    u"\u01f0",
    u"є",
    u"я",
    u"ґ",
    u"(AC)",
    u"5-FU",
    u"",
};
// Separators between pieces. Besides plain blanks there are Unicode ones, which str.split and
// str.strip also treat as white space, so the C++ side must agree on them. The empty entry glues
// two pieces into one word.
const char16_t *const GAPS[] = {u" ", u"  ", u"\t", u"\u00a0", u"\u2028", u"\u3000", u"\n", u""};

// Builds a phrase of zero to five pieces, each followed by a separator. The result can be empty or
// only blanks, which the rules treat as cases of their own.
QString random_phrase(std::mt19937 &rng)
{
    QString text;
    const int parts = std::uniform_int_distribution<int>(0, 5)(rng);
    for (int k = 0; k < parts; ++k) {
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        // Kinds 0 to 5 out of 0 to 9 take a listed word, so about six pieces in ten hit something
        // the rules look for; the rest is random text, which on its own would seldom contain such
        // a word.
        if (kind < 6)
            text += QStringView(
                WORDS[std::uniform_int_distribution<size_t>(0, std::size(WORDS) - 1)(rng)]);
        else
            text += random_text(rng, 5);
        // The separator also follows the last piece, so many phrases end in white space and
        // exercise the trimming.
        text += QStringView(
            GAPS[std::uniform_int_distribution<size_t>(0, std::size(GAPS) - 1)(rng)]);
    }
    return text;
}

} // namespace

// Holds two kinds of test. The table-driven slots pair with a slot of the same name ending in
// _data, which QTest runs first to supply the rows. The slots ending in _matches_cpython compare
// the helpers with answers that initTestCase fetched once for all of them.
class TestTextHelpers : public QObject
{
    Q_OBJECT

private:
    // Answers from CPython, one array per helper. A null value means there are no answers to
    // compare with, and each comparison test then fails with the text in oracle_error_.
    Json oracle_;
    QString oracle_error_;
    // The four input lists are kept because the answers carry no inputs: answer k belongs to entry
    // k here. They must not be changed or reordered after initTestCase has sent them.
    QStringList texts_;
    QStringList units_;
    QStringList solvents_;
    QList<QStringList> lists_;

private slots:
    void initTestCase();

    void translit_data();
    void translit();
    void translit_capitals_as_small();
    void sort_mixed_names_data();
    void sort_mixed_names();
    void mixed_name_key_data();
    void mixed_name_key();
    void base_unit_data();
    void base_unit();
    void extract_float_data();
    void extract_float();
    void split_solvent_data();
    void split_solvent();
    void build_solvent_data();
    void build_solvent();
    void default_pick_lists_survive_round_trip();

    void translit_matches_cpython();
    void sort_mixed_names_matches_cpython();
    void base_unit_matches_cpython();
    void extract_float_matches_cpython();
    void split_solvent_matches_cpython();
};

// Generates the random inputs and sends them to CPython in one batch, so the interpreter need not
// be started for each helper. A failed run isn't reported here, since failing in initTestCase
// would also stop the worked examples, which need no Python.
void TestTextHelpers::initTestCase()
{
    // All the lists draw from this one generator, so adding, removing or reordering a draw changes
    // every input that comes after it.
    std::mt19937 rng(ORACLE_SEED + 1);
    for (int k = 0; k < 2000; ++k) {
        // Odd entries are pure random text and even ones are phrases. These texts serve both
        // transliteration and number extraction.
        texts_.append(k % 2 ? random_text(rng, 20) : random_phrase(rng));
        units_.append(random_phrase(rng));
        // Two in three get the leading plus that solvent strings carry: k = 0 has none, k = 1 and
        // k = 2 have it, k = 3 has none again. Both branches of the plus handling are thus
        // covered.
        solvents_.append((k % 3 ? QStringLiteral(" + ") : QString()) + random_phrase(rng));
    }
    for (int k = 0; k < 500; ++k) {
        QStringList names;
        // Zero is allowed, so empty lists are sorted as well.
        const int count = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int n = 0; n < count; ++n) {
            const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
            // Repeats an earlier name to produce equal keys. The emptiness check keeps the upper
            // bound from becoming -1; when the list is still empty, kind 0 falls through to a
            // random phrase.
            if (kind == 0 && !names.isEmpty())
                names.append(
                    names[std::uniform_int_distribution<qsizetype>(0, names.size() - 1)(rng)]);
            else if (kind == 1)
                names.append(random_text(rng, 6));
            else
                names.append(random_phrase(rng));
        }
        lists_.append(names);
    }

    Json input = Json::object();
    // The keys must match those that the Python script reads from its data. Strings cross as hex
    // and are decoded there with dec.
    input["texts"] = hex_list(texts_);
    input["units"] = hex_list(units_);
    input["solvents"] = hex_list(solvents_);
    input["lists"] = Json::array();
    for (const QStringList &names : lists_)
        input["lists"].push_back(hex_list(names));
    oracle_ = run_oracle(QString::fromUtf8(PY_REFERENCE), input, &oracle_error_);
}

// The expected values show a letter-by-letter mapping applied after lower-casing, with characters
// outside the table passed through.
void TestTextHelpers::translit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("latin");

    QTest::newRow("Цисплатин") << u16(u"Цисплатин") << u16(u"tsysplatyn");
    QTest::newRow("Доксорубіцин") << u16(u"Доксорубіцин") << u16(u"doksorubitsyn");
    QTest::newRow("Фолінова кислота") << u16(u"Фолінова кислота") << u16(u"folinova kyslota");
    QTest::newRow("Карбоплатин AUC5") << u16(u"Карбоплатин AUC5") << u16(u"karboplatyn auc5");
    QTest::newRow("Ім'я") << u16(u"Ім'я") << u16(u"im'ia");
    QTest::newRow("Ёжик") << u16(u"Ёжик") << u16(u"iozhyk");
    // The soft sign maps to nothing, so four letters become three.
    QTest::newRow("сіль") << u16(u"сіль") << u16(u"sil");
    QTest::newRow("two drugs") << u16(u"Цисплатин + Етопозид") << u16(u"tsysplatyn + etopozyd");
    QTest::newRow("empty") << QString() << QString();
    // The hard sign has no table entry, so it remains as a Cyrillic letter inside the Latin
    // result.
    QTest::newRow("hard sign stays") << u16(u"Подъём") << u16(u"podъiom");
    QTest::newRow("capital hard sign is lower-cased") << u16(u"ПОДЪЁМ") << u16(u"podъiom");
    QTest::newRow("digits and hyphen") << u16(u"5-фторурацил") << u16(u"5-ftoruratsyl");
    // Each letter has one spelling wherever it stands. Я gives "ia" at the start of a word too, so
    // Яєць becomes ia + ie + ts and an empty soft sign.
    QTest::newRow("word-initial forms are not used")
        << u16(u"Яєць Юрій Євген Їжак") << u16(u"iaiets iurii ievhen izhak");
    QTest::newRow("ґ and г") << u16(u"Ґанок Гора") << u16(u"ganok hora");
    QTest::newRow("щ and х") << u16(u"Щавель Хліб") << u16(u"shchavel khlib");
    QTest::newRow("russian letters") << u16(u"ЫЭЁ ыэё") << u16(u"yeio yeio");
    QTest::newRow("nothing trimmed") << u16(u"  Ж \t") << u16(u"  zh \t");
    // Lower-casing has to work on the whole string. A capital sigma at the end of a word becomes ς
    // and not σ, and İ grows into two characters, i and a combining dot.
    QTest::newRow("other scripts kept, lower-cased")
        << u16(u"Straße ΑΣ İ") << u16(u"straße ας i\u0307");
    QTest::newRow("whole alphabet") << u16(u"абвгґдеєжзиіїйклмнопрстуфхцчшщьюя")
                                    << u16(u"abvhgdeiezhzyiiiklmnoprstufkhtschshshchiuia");
}

void TestTextHelpers::translit()
{
    QFETCH(QString, text);
    QFETCH(QString, latin);
    QCOMPARE(ua_translit(text), latin);
}

// Checks that each capital gives the same result as its small letter. The two strings must stay
// aligned position by position; ъ is included although it is only lower-cased.
void TestTextHelpers::translit_capitals_as_small()
{
    const QString small = u16(u"абвгґдеєжзиіїйклмнопрстуфхцчшщьюяёыэъ");
    const QString capital = u16(u"АБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯЁЫЭЪ");
    for (qsizetype k = 0; k < small.size(); ++k)
        QCOMPARE(ua_translit(capital.mid(k, 1)), ua_translit(small.mid(k, 1)));
}

// The expected order is Latin, then Cyrillic, then everything else, then blanks, with folded text
// compared inside a group.
void TestTextHelpers::sort_mixed_names_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");

    // Іринотекан follows Цисплатин because і is U+0456 and ц is U+0446: the order is by code
    // point, not by the Ukrainian alphabet. In the third group "(" is U+0028 and sorts before "5"
    // at U+0035.
    QTest::newRow("worked example")
        << QStringList {u16(u"vincristine"), u16(u"Доксорубіцин"), u16(u"5-FU"),
               u16(u"Bevacizumab"), QString(), u16(u"Іринотекан"), u16(u"Цисплатин"), u16(u"  "),
               u16(u"Етопозид"), u16(u"(AC)")}
        << QStringList {u16(u"Bevacizumab"), u16(u"vincristine"), u16(u"Доксорубіцин"),
               u16(u"Етопозид"), u16(u"Цисплатин"), u16(u"Іринотекан"), u16(u"(AC)"), u16(u"5-FU"),
               QString(), u16(u"  ")};
    QTest::newRow("empty list") << QStringList() << QStringList();
    // All four names fold to "abc", so only a stable sort leaves them as they were. Together with
    // the next row this rules out a tie-break on letter case in either direction.
    QTest::newRow("equal keys keep input order")
        << QStringList {u16(u"abc"), u16(u"ABC"), u16(u"Abc"), u16(u"abc")}
        << QStringList {u16(u"abc"), u16(u"ABC"), u16(u"Abc"), u16(u"abc")};
    QTest::newRow("equal keys keep input order, reversed")
        << QStringList {u16(u"ABC"), u16(u"abc")} << QStringList {u16(u"ABC"), u16(u"abc")};
    // The key is taken from the trimmed text, so "  b" sorts as "b", yet the returned string still
    // has its blanks.
    QTest::newRow("leading blanks are kept but not counted") << QStringList {u16(u"  b"), u16(u"a"),
        u16(u"\u00a0c")} << QStringList {u16(u"a"), u16(u"  b"), u16(u"\u00a0c")};
    QTest::newRow("blanks last in input order") << QStringList {u16(u" \t"), u16(u"z"), QString(),
        u16(u"\u3000")} << QStringList {u16(u"z"), u16(u" \t"), QString(), u16(u"\u3000")};
    // The code points explain the order: а U+0430, я U+044F, ё U+0451, є U+0454, і U+0456, ї
    // U+0457, ґ U+0491.
    QTest::newRow("ukrainian letters after я by code point")
        << QStringList {u16(u"ґ"), u16(u"ї"), u16(u"я"), u16(u"і"), u16(u"є"), u16(u"ё"), u16(u"а")}
        << QStringList {
               u16(u"а"), u16(u"я"), u16(u"ё"), u16(u"є"), u16(u"і"), u16(u"ї"), u16(u"ґ")};
    // The group depends on the upper-case form of the first character. ß becomes SS, ı becomes I,
    // ſ becomes S and U+01F0 becomes J with a combining caron, so all four count as Latin. Inside
    // the group the folded text decides: ßa is "ssa" and ſt is "st", while ı folds to itself and
    // so comes after them. Ω stays outside A to Z.
    QTest::newRow("letters spelt with latin capitals are latin")
        << QStringList {u16(u"Ω"), u16(u"ßa"), u16(u"\u0131x"), u16(u"\u017ft"), u16(u"\u01f0"),
               u16(u"b")}
        << QStringList {
               u16(u"b"), u16(u"\u01f0"), u16(u"ßa"), u16(u"\u017ft"), u16(u"\u0131x"), u16(u"Ω")};
    // ßs folds to "sss", which lies between "ssa" and "sst". Plain lower-casing would keep ß and
    // put it last.
    QTest::newRow("full folding compares ß as ss") << QStringList {
        u16(u"sst"), u16(u"ßs"), u16(u"ssa")} << QStringList {u16(u"ssa"), u16(u"ßs"), u16(u"sst")};
    // In UTF-16 the emoji starts with the unit D83D, which is below E000, so comparing QString
    // units would put it first. Comparing code points puts U+1F600 last.
    QTest::newRow("code point order, not UTF-16 order")
        << QStringList {u16(u"\U0001F600"), u16(u"\uff21"), u16(u"\ue000")}
        << QStringList {u16(u"\ue000"), u16(u"\uff21"), u16(u"\U0001F600")};
    QTest::newRow("lone surrogate before astral") << QStringList {u16(u"\U00010000"), unit(0xD800)}
                                                  << QStringList {unit(0xD800), u16(u"\U00010000")};
    // The Cyrillic group covers U+0400 to U+04FF inclusive; U+0500 is one past the end and falls
    // into the group of other characters.
    QTest::newRow("cyrillic supplement is other") << QStringList {u16(u"\u0500"), u16(u"\u04ff"),
        u16(u"\u0400")} << QStringList {u16(u"\u0400"), u16(u"\u04ff"), u16(u"\u0500")};
}

// The namespace qualifier is needed because this slot has the same name as the function and would
// hide it inside the class. The same holds for the other qualified calls below.
void TestTextHelpers::sort_mixed_names()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    QCOMPARE(kavenor::sort_mixed_names(names), sorted);
}

// Group numbers are 0 for Latin, 1 for Cyrillic, 2 for anything else and 3 for blank text, whose
// folded part is empty.
void TestTextHelpers::mixed_name_key_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("folded");

    QTest::newRow("latin") << u16(u"  Bevacizumab ") << 0 << u16(u"bevacizumab");
    QTest::newRow("cyrillic") << u16(u"Ґанок") << 1 << u16(u"ґанок");
    QTest::newRow("digit") << u16(u"5-FU") << 2 << u16(u"5-fu");
    QTest::newRow("sharp s") << u16(u"Straße") << 0 << u16(u"strasse");
    QTest::newRow("blank") << u16(u" \u2029 ") << 3 << QString();
    // The letter lies outside the basic plane, so both the first character and its folding must be
    // handled as a surrogate pair, not as single units.
    QTest::newRow("astral") << u16(u"\U00010400") << 2 << u16(u"\U00010428");
}

void TestTextHelpers::mixed_name_key()
{
    QFETCH(QString, text);
    QFETCH(int, group);
    QFETCH(QString, folded);
    const MixedNameKey key = kavenor::mixed_name_key(text);
    QCOMPARE(key.group, group);
    QCOMPARE(key.folded, folded);
}

// Rows cover units found at the start, units found inside after a number or word, the default for
// blank input and the fallback to the first word.
void TestTextHelpers::base_unit_data()
{
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("base");

    QTest::newRow("мг/кв.м.") << u16(u"мг/кв.м.") << u16(u"мг");
    QTest::newRow("Од/кв.м.") << u16(u"Од/кв.м.") << u16(u"Од");
    QTest::newRow("мг/кг") << u16(u"мг/кг") << u16(u"мг");
    QTest::newRow("Од/кг") << u16(u"Од/кг") << u16(u"Од");
    QTest::newRow("мкг/кг") << u16(u"мкг/кг") << u16(u"мкг");
    QTest::newRow("AUC") << u16(u"AUC") << u16(u"мг");
    QTest::newRow("мг") << u16(u"мг") << u16(u"мг");
    QTest::newRow("Од") << u16(u"Од") << u16(u"Од");
    QTest::newRow("мкг") << u16(u"мкг") << u16(u"мкг");
    // The text starts with a number, so the prefix checks miss and the search for "мг/кв" inside
    // it decides.
    QTest::newRow("10 мг/кв.м") << u16(u"10 мг/кв.м") << u16(u"мг");
    // No rule matches, so the first word comes back whole, with its case and its "/кг".
    QTest::newRow("МО/кг") << u16(u"МО/кг") << u16(u"МО/кг");
    QTest::newRow("г/кв.м. тіла") << u16(u"г/кв.м. тіла") << u16(u"г/кв.м.");
    QTest::newRow("empty") << QString() << u16(u"мг");
    QTest::newRow("blank") << u16(u"   ") << u16(u"мг");
    QTest::newRow("AUC 5") << u16(u"AUC 5") << u16(u"мг");
    QTest::newRow("capitals") << u16(u" МГ/КГ ") << u16(u"мг");
    QTest::newRow("units per kg") << u16(u"1 ОД/КГ") << u16(u"Од");
    // The search for "мг/кг" runs before the one for "мкг/кг" but doesn't match here, because the
    // к stands between м and г.
    QTest::newRow("micrograms per kg inside") << u16(u"x мкг/кг") << u16(u"мкг");
    // The no-break space counts as white space, so the first word is ММОЛЬ. It is returned from
    // the original text, not from the lower-cased copy used for matching.
    QTest::newRow("first word, case kept") << u16(u"\u00a0ММОЛЬ на добу") << u16(u"ММОЛЬ");
}

void TestTextHelpers::base_unit()
{
    QFETCH(QString, units);
    QFETCH(QString, base);
    QCOMPARE(kavenor::base_unit(units), base);
}

void TestTextHelpers::extract_float_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("value");

    // A typed empty optional, because each streamed value must have exactly the column's type;
    // std::nullopt has a type of its own.
    const std::optional<double> nothing;
    QTest::newRow("40 мг/мл") << u16(u"40 мг/мл") << std::optional(40.0);
    QTest::newRow("10,5 мг/мл") << u16(u"10,5 мг/мл") << std::optional(10.5);
    QTest::newRow("0,5") << u16(u"0,5") << std::optional(0.5);
    QTest::newRow(".5") << u16(u".5") << std::optional(0.5);
    QTest::newRow("5.") << u16(u"5.") << std::optional(5.0);
    // Only digits, points and commas belong to the run, so it ends before the "e" and gives 1, not
    // 1000.
    QTest::newRow("1e3") << u16(u"1e3") << std::optional(1.0);
    // The first run is the lone point after "конц", which isn't a number. The search doesn't go on
    // to the 2, so the result is empty.
    QTest::newRow("конц. 2 мг/мл") << u16(u"конц. 2 мг/мл") << nothing;
    // The comma becomes a point, giving "1.000.5", which doesn't parse. Thousands separators
    // aren't understood.
    QTest::newRow("1.000,5") << u16(u"1.000,5") << nothing;
    QTest::newRow("мг/мл") << u16(u"мг/мл") << nothing;
    QTest::newRow("0") << u16(u"0") << std::optional(0.0);
    QTest::newRow("empty") << QString() << nothing;
    QTest::newRow("lone comma") << u16(u",") << nothing;
    QTest::newRow("two points") << u16(u"..5") << nothing;
    QTest::newRow("sign is not part of the run") << u16(u"-2,5") << std::optional(2.5);
    QTest::newRow("leading zeros") << u16(u"конц 007") << std::optional(7.0);
    // Any Unicode decimal digit counts, so this reads as 12.5. The superscript two below isn't a
    // decimal digit and gives nothing.
    QTest::newRow("arabic-indic digits") << u16(u"\u0661\u0662,\u0665 мг") << std::optional(12.5);
    QTest::newRow("astral digits") << u16(u"\U0001D7D9\U0001D7D8") << std::optional(10.0);
    QTest::newRow("superscript is no digit") << u16(u"\u00b2") << nothing;
    QTest::newRow("full-width digits") << u16(u"\uff13.\uff15") << std::optional(3.5);
    // Overflow is a value, not a failure: 400 nines exceed the largest double, about 1.8e308, and
    // the result is infinity.
    QTest::newRow("too big reads as infinity")
        << QString(400, u'9') << std::optional(std::numeric_limits<double>::infinity());
    // The value is 1e-401, below the smallest double, about 4.9e-324, so it rounds to zero and
    // still counts as a number found.
    QTest::newRow("too small reads as zero")
        << (QStringLiteral("0.") + QString(400, u'0') + u'1') << std::optional(0.0);
    QTest::newRow("correctly rounded") << u16(u"0.1") << std::optional(0.1);
}

void TestTextHelpers::extract_float()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, value);
    const std::optional<double> actual = kavenor::extract_float(text);
    // QCOMPARE returns from the slot on failure, so once this has passed, a set value guarantees
    // that actual can be dereferenced too.
    QCOMPARE(actual.has_value(), value.has_value());
    // Compares bits because QCOMPARE on two doubles allows a small relative difference, which
    // would hide a wrongly rounded last digit.
    if (value)
        QCOMPARE(bits_hex(*actual), bits_hex(*value));
}

// The volume is either the word розрахувати at the start or everything up to and including the
// first word мл; otherwise the volume is empty and all the text is the name.
void TestTextHelpers::split_solvent_data()
{
    QTest::addColumn<QString>("solvent");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("name");

    QTest::newRow("volume and name") << u16(u" + 100.0 мл 0.9% розчину натрію хлориду")
                                     << u16(u"100.0 мл") << u16(u"0.9% розчину натрію хлориду");
    QTest::newRow("auto volume") << u16(u" + розрахувати 5% розчину глюкози") << u16(u"розрахувати")
                                 << u16(u"5% розчину глюкози");
    QTest::newRow("auto volume capitalised")
        << u16(u" + Розрахувати") << u16(u"розрахувати") << QString();
    QTest::newRow("volume only") << u16(u" + 250.0 мл") << u16(u"250.0 мл") << QString();
    QTest::newRow("name only") << u16(u" + 0.9% розчину натрію хлориду") << QString()
                               << u16(u"0.9% розчину натрію хлориду");
    QTest::newRow("plus only") << u16(u"+") << QString() << QString();
    // When a volume is found, both parts are rebuilt from words joined by single blanks, so the
    // original spacing is lost.
    QTest::newRow("runs of blanks")
        << u16(u" + 100  мл   5% розчину") << u16(u"100 мл") << u16(u"5% розчину");
    // мл must be a whole word in small letters. "мл/год", "МЛ" and "100мл" don't qualify, and the
    // text stays in the name.
    QTest::newRow("мл/год is not мл")
        << u16(u"200 мл/год NaCl") << QString() << u16(u"200 мл/год NaCl");
    QTest::newRow("МЛ is not мл") << u16(u" + 100.0 МЛ NaCl") << QString() << u16(u"100.0 МЛ NaCl");
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("blank") << u16(u" \t ") << QString() << QString();
    QTest::newRow("100мл is one word") << u16(u"100мл NaCl") << QString() << u16(u"100мл NaCl");
    // Without a volume the text isn't split and joined again: only its ends are trimmed, so the
    // double blank and the no-break space survive.
    QTest::newRow("name keeps inner spacing when no volume")
        << u16(u" +  5%  розчину\u00a0глюкози ") << QString() << u16(u"5%  розчину\u00a0глюкози");
    // After one plus is dropped, the words are "+", "100" and "мл", so the second plus ends up in
    // the volume.
    QTest::newRow("only one plus dropped") << u16(u"++ 100 мл") << u16(u"+ 100 мл") << QString();
    QTest::newRow("first мл decides") << u16(u"1 мл 2 мл x") << u16(u"1 мл") << u16(u"2 мл x");
    QTest::newRow("auto volume wins over мл")
        << u16(u"розрахувати 100 мл NaCl") << u16(u"розрахувати") << u16(u"100 мл NaCl");
    QTest::newRow("no-break spaces split words")
        << u16(u"\u00a0+\u00a0100\u00a0мл\u2003NaCl") << u16(u"100 мл") << u16(u"NaCl");
}

void TestTextHelpers::split_solvent()
{
    QFETCH(QString, solvent);
    QFETCH(QString, volume);
    QFETCH(QString, name);
    QCOMPARE(split_solvent_str(solvent), (SolventParts {volume, name}));
}

// A non-empty result starts with " + ", blank before the plus included. When both parts are blank
// the result is empty, without a lone plus.
void TestTextHelpers::build_solvent_data()
{
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("solvent");

    QTest::newRow("both") << u16(u"100.0 мл") << u16(u"0.9% розчину натрію хлориду")
                          << u16(u" + 100.0 мл 0.9% розчину натрію хлориду");
    QTest::newRow("auto volume") << u16(u"розрахувати") << u16(u"5% розчину глюкози")
                                 << u16(u" + розрахувати 5% розчину глюкози");
    QTest::newRow("name only") << QString() << u16(u"5% розчину глюкози")
                               << u16(u" + 5% розчину глюкози");
    QTest::newRow("volume only") << u16(u"250.0 мл") << QString() << u16(u" + 250.0 мл");
    QTest::newRow("neither") << QString() << QString() << QString();
    QTest::newRow("blanks count as empty") << u16(u"  ") << u16(u"\u00a0") << QString();
    QTest::newRow("trimmed") << u16(u" 100 мл ") << u16(u"\tNaCl\n") << u16(u" + 100 мл NaCl");
}

void TestTextHelpers::build_solvent()
{
    QFETCH(QString, volume);
    QFETCH(QString, name);
    QFETCH(QString, solvent);
    QCOMPARE(build_solvent_str(volume, name), solvent);
}

// Builds and splits all 18 pairs of 6 volumes and 3 names. They come back unchanged because the
// values have single inner blanks and none at the ends, each volume is empty, ends in мл or is
// розрахувати, and no name contains мл as a word or starts with a plus.
void TestTextHelpers::default_pick_lists_survive_round_trip()
{
    const QStringList volumes {QString(), u16(u"розрахувати"), u16(u"100.0 мл"), u16(u"200.0 мл"),
        u16(u"250.0 мл"), u16(u"400.0 мл")};
    const QStringList names {
        QString(), u16(u"0.9% розчину натрію хлориду"), u16(u"5% розчину глюкози")};
    for (const QString &volume : volumes) {
        for (const QString &name : names)
            QCOMPARE(
                split_solvent_str(build_solvent_str(volume, name)), (SolventParts {volume, name}));
    }
}

void TestTextHelpers::translit_matches_cpython()
{
    // Missing answers are a failure, not a skip, so a broken Python setup can't pass unnoticed.
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < texts_.size(); ++k) {
        const QString expected = from_hex(oracle_["translit"][size_t(k)].get<std::string>());
        const QString actual = ua_translit(texts_[k]);
        // Every mismatch is counted, but only the first ten are printed. The increment sits behind
        // &&, so it runs only when the results differ, and the single check after the loop reports
        // the total.
        if (actual != expected && ++mismatches <= 10)
            qWarning("ua_translit(%s): got %s, CPython %s", qPrintable(describe(texts_[k])),
                qPrintable(describe(actual)), qPrintable(describe(expected)));
    }
    QCOMPARE(mismatches, 0);
}

void TestTextHelpers::sort_mixed_names_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < lists_.size(); ++k) {
        const QStringList &names = lists_[k];
        QStringList expected;
        // CPython returns positions in the input list, not strings. Turning them back into names
        // means that a swap of two identical names can't be seen, while a swap of "abc" and "ABC"
        // can.
        for (const Json &index : oracle_["sorted"][size_t(k)])
            expected.append(names[index.get<qsizetype>()]);
        if (kavenor::sort_mixed_names(names) != expected && ++mismatches <= 10) {
            QStringList shown;
            for (const QString &name : expected)
                shown.append(describe(name));
            qWarning("sort_mixed_names: CPython orders %s", qPrintable(shown.join(u", ")));
        }
    }
    QCOMPARE(mismatches, 0);
}

void TestTextHelpers::base_unit_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < units_.size(); ++k) {
        const QString expected = from_hex(oracle_["base_unit"][size_t(k)].get<std::string>());
        const QString actual = kavenor::base_unit(units_[k]);
        if (actual != expected && ++mismatches <= 10)
            qWarning("base_unit(%s): got %s, CPython %s", qPrintable(describe(units_[k])),
                qPrintable(describe(actual)), qPrintable(describe(expected)));
    }
    QCOMPARE(mismatches, 0);
}

void TestTextHelpers::extract_float_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < texts_.size(); ++k) {
        const Json &answer = oracle_["extract"][size_t(k)];
        const std::optional<double> actual = kavenor::extract_float(texts_[k]);
        // The word "none" can't be confused with a number, since a number is always 16 hex digits
        // here. Both outcomes thus fit into one string comparison.
        const std::string got = actual ? bits_hex(*actual) : "none";
        const std::string expected = answer.is_null() ? "none" : answer.get<std::string>();
        if (got != expected && ++mismatches <= 10)
            qWarning("extract_float(%s): got %s, CPython %s", qPrintable(describe(texts_[k])),
                got.c_str(), expected.c_str());
    }
    QCOMPARE(mismatches, 0);
}

void TestTextHelpers::split_solvent_matches_cpython()
{
    QVERIFY2(!oracle_.is_null(), qPrintable(oracle_error_));
    int mismatches = 0;
    for (qsizetype k = 0; k < solvents_.size(); ++k) {
        // The script returns each answer as volume first, then name.
        const QStringList pair = texts_of_hex_list(oracle_["split_solvent"][size_t(k)]);
        const SolventParts actual = split_solvent_str(solvents_[k]);
        // The inner parentheses matter: && binds tighter than ||, so without them a wrong volume
        // would be printed without being counted.
        if ((actual.volume != pair[0] || actual.name != pair[1]) && ++mismatches <= 10)
            qWarning("split_solvent_str(%s): got (%s, %s), CPython (%s, %s)",
                qPrintable(describe(solvents_[k])), qPrintable(describe(actual.volume)),
                qPrintable(describe(actual.name)), qPrintable(describe(pair[0])),
                qPrintable(describe(pair[1])));
    }
    QCOMPARE(mismatches, 0);
}

// The helpers work on strings only, so the test runs without a GUI application. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTextHelpers)
#include "test_text_helpers.moc"
