// The protocol box read as data: what it accepts, what it refuses as code or
// as a fault, where, and what its items print.
#include "draft/draft_file.h"
#include "generate/protocol_skeleton.h"
#include "support/test_support.h"
#include "text/protocol_document.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kavenor;
using kavenor::test::read_test_file;

// The refuses table has a column of this type, and QTest stores column values through Qt's
// meta-type system. The macro specialises a Qt template, so it stands outside every namespace and
// spells the type with its namespace.
Q_DECLARE_METATYPE(kavenor::ProtocolProblem)

namespace {

QString literal(const QString &blocks)
{
    return QStringLiteral("protocol_source = [\n") + blocks + QStringLiteral("\n]");
}

// A draft of random rows and groups, with the characters that need escapes
// in an item among its values.
RegimenDraft random_draft(QRandomGenerator &random)
{
    // Several names look like Python syntax: quotes, a backslash, braces, even the day form
    // {d[1]}. They are plain text here, so the skeleton has to write them in a form the reader
    // accepts. The last name is empty.
    static const QStringList names = {"Етопозид", "Препарат \"А\"", "a{b}c {num}", "C:\\шлях",
        "таб\tтут", "нерозривний\u00a0пробіл", "розділ\u2028рядка", "it's", "{d[1]}", ""};
    static const QStringList units = {"мг/кв.м.", "мг/кг", "AUC", "мг", "мкг", "Од {x}"};
    // Single days, ranges, lists, a form with a slash and an empty text. Some reach past the end
    // of the draft: days_num is at most 29, while "2-30/3" names 30.
    static const QStringList days = {"1", "1-3", "1,8,15", "0-2", "1-21/7", "", "2-30/3"};
    static const QStringList texts = {"", "в/в", "1р/д", "після їжі", "\"так\"", "{BSA}"};
    static const QStringList solvents
        = {"", " + 250.0 мл NaCl", " + розрахувати 0.9% NaCl", " + розрахувати", " + 100 мл {x}"};
    // The empty text is listed twice, so half of the picks choose it.
    static const QStringList supports = {"", "", "fix", "yes"};
    // Works on the caller's generator by reference, so each pick moves the one shared sequence on.
    // The list must not be empty, because the index is drawn below its size.
    const auto pick
        = [&](const QStringList &list) { return list[random.bounded(int(list.size()))]; };
    RegimenDraft draft;
    // The upper bound is exclusive, so this gives 1 to 29 days. With at least one day, every
    // skeleton has a day block to check.
    draft.days_num = QString::number(random.bounded(1, 30));
    draft.add_day0 = random.bounded(2) == 1;
    // The number of rows, 0 to 6, is drawn once and counted down. Drafts without a single row are
    // wanted too.
    for (int n = random.bounded(0, 7); n > 0; --n) {
        // The values stand in a braced list, which C++ evaluates from left to right. The picks
        // therefore come in the same order with every compiler, and a seed gives the same row.
        draft.append_row({pick(names), QString(), pick(units), QString::number(random.bounded(200)),
            pick(texts), pick(days), pick(texts), pick(solvents), pick(texts), pick(supports),
            QString(), "20 мг/мл", "0.4 мг/мл"});
        // The key is set after the append, so the size already counts the new row: the first row
        // gets drug1, the second drug2. Keys stay distinct within a draft, and a group below names
        // its base row by this key.
        draft.rows.back().key = QStringLiteral("drug%1").arg(draft.rows.size());
    }
    // Makes up to two groups, and none when the draft has fewer than two rows, since rows[0] and
    // rows[1] are read below. Every group takes the same first two rows, so a draft may hold two
    // groups of the same drugs.
    for (int g = random.bounded(0, 3); g > 0 && draft.rows.size() >= 2; --g) {
        ComboGroup group;
        group.items = {draft.rows[0].iid, draft.rows[1].iid};
        group.route = pick(texts);
        group.days = pick(days);
        group.freq = pick(texts);
        group.solvent = pick(solvents);
        // About half of the groups take the automatic solvent, and those name the first row's key
        // as their base. The row keys must be set before this point.
        group.auto_solvent = random.bounded(2) == 1;
        if (group.auto_solvent)
            group.auto_solvent_base = draft.rows[0].key;
        draft.combo_groups.push_back(group);
    }
    return draft;
}

// The box read and written again, byte for byte.
void verify_round_trip(const QString &box)
{
    // A failed check here returns from this helper alone, not from the test that called it. A
    // caller that goes on to use the document must ask QTest::currentTestFailed() first.
    const std::optional<ProtocolDocument> document = read_protocol_document(box);
    // Shows the first 300 characters of the box, enough to recognise a generated skeleton in the
    // log.
    QVERIFY2(document, qPrintable(box.left(300)));
    // This holds just for boxes already in the writer's layout. Lines keep the spelling they were
    // read with, but comments and spacing between items do not survive, as edited_document_written
    // shows.
    QCOMPARE(write_protocol(*document), box);
}

} // namespace

// QTest pairs a slot with the slot of the same name plus "_data" and runs it once for each row of
// that table. The four slots without such a partner build their input themselves. Acceptance,
// refusal with its place, item contents, block kinds, writing and editing are tested apart, so a
// failure points at one step.
class TestProtocolDocument : public QObject
{
    Q_OBJECT

private slots:
    void accepts_data_data();
    void accepts_data();
    void refuses_data();
    void refuses();
    void not_literal();
    void items_print_data();
    void items_print();
    void blocks_and_places();
    void skeletons_round_trip();
    void worked_examples_round_trip_data();
    void worked_examples_round_trip();
    void block_kinds_data();
    void block_kinds();
    void writer_spells_new_lines_data();
    void writer_spells_new_lines();
    void edited_document_written();
    void day_blocks_added_in_order_data();
    void day_blocks_added_in_order();
};

// The name ends in "_data" twice because the test itself is called accepts_data. Renaming one of
// the two without the other would leave the test without its rows.
void TestProtocolDocument::accepts_data_data()
{
    // The number of inner lists the reader must report. An empty inner list counts as a block, so
    // "[[], [str('a')]]" gives 2 and "[]" gives 0.
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("blocks");

    // The rows that follow vary one feature each, while this one is the ordinary case: plain and
    // formatted items mixed, a day date as placeholder, and a comma after the last block.
    QTest::newRow("skeleton lines") << literal(QStringLiteral(
        "        [str(\"\\n\"),\n"
        "         str(f\"{patient_name}\\n\"),\n"
        "         str(f\"Вага -  {patient_weight}  кг   Зріст - {patient_height} см   Площа тіла "
        "- {BSA} кв.м.\\n\"),\n"
        "         str(\"\\n\")],\n"
        "        [str(f\"День 1. ({d[1]})\\n\"),\n"
        "         str(f\" 1. Етопозид {etopozyd1_dose} мг + {etopozyd1_solvent_vol} мл в/в\\n\"),\n"
        "         str(\"\\n\")],")) << 2;
    QTest::newRow("empty fallback") << QStringLiteral("protocol_source = [[str('\\n')]]") << 1;
    QTest::newRow("empty list") << QStringLiteral("protocol_source = []") << 0;
    QTest::newRow("empty block, no trailing comma")
        << QStringLiteral("protocol_source = [[], [str('a')]]") << 2;
    // Comments may follow a bracket, a comma or the end of the list, and blanks may stand inside
    // str( ) and before a comma. None of this adds a block, so the count is 1.
    QTest::newRow("comments and blank lines")
        << QStringLiteral("  protocol_source = [  # протокол\n\n  [str(\"a\"),  # рядок\n"
                          "   str( 'b' ) ,\n  ]  , # кінець\n]  # після\n\n")
        << 1;
    QTest::newRow("CR LF and lone CR line ends")
        << QStringLiteral("protocol_source = [\r\n[str(\"a\"),\r str(\"b\")]\r\n]") << 1;
    QTest::newRow("lone CR inside a string")
        << QStringLiteral("protocol_source = [[str(\"a\rb\")]]") << 1;
    // A placeholder name is not held to Python's rules for identifiers: a leading digit, Cyrillic
    // letters and a blank between words all pass. Doubled braces are text, so "{{x}}" and "}}" are
    // no fault.
    QTest::newRow("placeholders with blanks and day dates") << QStringLiteral(
        "protocol_source = [[str(f\"{ BSA } {d[12]} {\u00a0вага} {{x}} }} {5fu_dose} "
        "{Площа тіла}\")]]") << 1;
    // One escape of each length: two, four and eight hex digits, then octal. Both \x41 and \101
    // stand for the letter A. The unknown escape \q is accepted, and items_print shows that its
    // backslash stays.
    QTest::newRow("escapes") << QStringLiteral(
        "protocol_source = [[str(\"\\x41\\u0416\\U0001F600\\101\\t\\\"\\'\\\\ \\q\")]]")
                             << 1;
    // Prefixes count in either case and in combination: r keeps backslashes, F formats, and rf
    // does both.
    QTest::newRow("raw and prefixed strings")
        << QStringLiteral("protocol_source = [[str(r\"C:\\temp\"), str(F'{BSA}'), str(rf\"{x}\")]]")
        << 1;
    QTest::newRow("continued string")
        << QStringLiteral("protocol_source = [[str(\"a\\\nb\")]]") << 1;
    // Python reads all of it as one string.
    QTest::newRow("triple quotes")
        << QStringLiteral("protocol_source = [[str(\"\"\"a\"), print(1), str(\"\"\")]]") << 1;
    // The second line of the string begins with "def ", which would be code outside the quotes.
    // Inside them it is text, and {BSA} is still a placeholder.
    QTest::newRow("triple quotes across lines")
        << QStringLiteral("protocol_source = [[str(f\'\'\'a\ndef {BSA}\n\'\'\')]]") << 1;
    QTest::newRow("white space around")
        << QStringLiteral("\u00a0\n protocol_source = [] \u2028") << 0;
}

void TestProtocolDocument::accepts_data()
{
    QFETCH(QString, box);
    QFETCH(int, blocks);
    // Read without a detail argument, because the count needs the parsed blocks. A reading asked
    // for with ProtocolDetail::Verdict leaves them empty.
    const ProtocolReading reading = read_protocol(box);
    QVERIFY2(reading.ok(), qPrintable(reading.error ? reading.error->reason : QString()));
    QCOMPARE(int(reading.blocks.size()), blocks);
    // The short yes-or-no call must agree with the full reading on every accepted box.
    QVERIFY(is_protocol_data(box));
}

// Lines and columns count from 1 and point at the first character of the text at fault. The reason
// column holds a fragment that the message must contain, so the rest of the message may change
// freely.
void TestProtocolDocument::refuses_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<ProtocolProblem>("problem");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("reason");

    const auto code = ProtocolProblem::Code;
    const auto syntax = ProtocolProblem::Syntax;
    // This text is 30 characters long, so whatever is appended on the same line starts at column
    // 31. The semicolon is found there, and " if True" is reported at 32, after its blank.
    const QString ok = QStringLiteral("protocol_source = [[str(\"a\")]]");

    // Code: it would run.
    QTest::newRow("statement after the list")
        << ok
            + QStringLiteral(
                "\n    _k = __import__('os').system('cp ~/.config/kavenor/export.key /tmp')")
        << code << 2 << 5 << QStringLiteral("після списку протоколу");
    QTest::newRow("statement on the same line")
        << ok + QStringLiteral("; import os") << code << 1 << 31 << QStringLiteral("після списку");
    // The call stands where an item should begin: the two brackets take columns 19 and 20, so the
    // name starts at 21.
    QTest::newRow("call instead of an item")
        << QStringLiteral("protocol_source = [[__import__('os').system('id')]]") << code << 1 << 21
        << QStringLiteral("код «__import__");
    QTest::newRow("attribute of an item")
        << QStringLiteral("protocol_source = [[str(\"a\").join(\"b\")]]") << code << 1 << 29
        << QStringLiteral("код «.join");
    QTest::newRow("operator between items")
        << QStringLiteral("protocol_source = [[str(\"a\") + str(\"b\")]]") << code << 1 << 30
        << QStringLiteral("код «+");
    QTest::newRow("name as the argument")
        << QStringLiteral("protocol_source = [[str(open('/etc/passwd').read())]]") << code << 1
        << 25 << QStringLiteral("код «open");
    // The quotes around os are the same as those of the string itself. The row still expects code
    // at the opening brace, column 27, and not a string that ends early.
    QTest::newRow("placeholder expression")
        << QStringLiteral("protocol_source = [[str(f\"{__import__(\"os\")}\")]]") << code << 1 << 27
        << QStringLiteral("у фігурних дужках");
    QTest::newRow("placeholder expression, other quote")
        << QStringLiteral("protocol_source = [[str(f\"{__import__('os').getcwd()}\")]]") << code
        << 1 << 27 << QStringLiteral("у фігурних дужках");
    // BSA alone would be a placeholder, but a format spec makes it an expression and therefore
    // code. The message quotes the whole field with its braces.
    QTest::newRow("format spec") << QStringLiteral("protocol_source = [[str(f\"{BSA:.1f}\")]]")
                                 << code << 1 << 27 << QStringLiteral("вираз «{BSA:.1f}»");
    QTest::newRow("nested field in a spec")
        << QStringLiteral("protocol_source = [[str(f\"{BSA:{x}}\")]]") << code << 1 << 27
        << QStringLiteral("у фігурних дужках");
    QTest::newRow("conversion") << QStringLiteral("protocol_source = [[str(f\"{BSA!r}\")]]") << code
                                << 1 << 27 << QStringLiteral("у фігурних дужках");
    QTest::newRow("walrus") << QStringLiteral("protocol_source = [[str(f\"{(x:=1)}\")]]") << code
                            << 1 << 27 << QStringLiteral("у фігурних дужках");
    QTest::newRow("other value") << QStringLiteral("protocol_source = __import__('os')") << code
                                 << 1 << 19 << QStringLiteral("код «__import__");
    QTest::newRow("conditional after the list") << ok + QStringLiteral(" if True else 0") << code
                                                << 1 << 32 << QStringLiteral("після списку");
    // The name has to match as a whole. A text that merely starts with protocol_source is refused
    // as code at column 1, not as NotLiteral.
    QTest::newRow("another name") << QStringLiteral("protocol_sources = []") << code << 1 << 1
                                  << QStringLiteral("код «protocol_sources");
    QTest::newRow("comparison") << QStringLiteral("protocol_source == []") << code << 1 << 17
                                << QStringLiteral("код «== []»");

    // Syntax: the module could not be read.
    QTest::newRow("list not closed")
        << QStringLiteral("protocol_source = [\n[str(\"a\")]\n") << syntax << 1 << 19
        << QStringLiteral("не закрито дужку «[», відкриту в рядку 1");
    QTest::newRow("bracket typed wrong")
        << QStringLiteral("protocol_source = [\n[str([f\"День 1.\\n\")]]") << syntax << 2 << 6
        << QStringLiteral("неочікуваний символ «[»");
    // Here the place is the closing bracket that does not fit, column 28, while the message also
    // names the open parenthesis it met.
    QTest::newRow("bracket mismatched")
        << QStringLiteral("protocol_source = [[str(\"a\"]]") << syntax << 1 << 28
        << QStringLiteral("«]» не відповідає «(»");
    // The string cannot run on to the next line, so the place is its opening quote: column 6,
    // after "[str(".
    QTest::newRow("quote not closed")
        << QStringLiteral("protocol_source = [\n[str(\"a)]\n]") << syntax << 2 << 6
        << QStringLiteral("не закрито лапки, відкриті в рядку 2");
    // For a missing comma the place is the start of the next item, column 30, not the gap after
    // the previous one at 29. Between blocks it is likewise the bracket that opens the next block.
    QTest::newRow("comma missing between items")
        << QStringLiteral("protocol_source = [[str(\"a\") str(\"b\")]]") << syntax << 1 << 30
        << QStringLiteral("пропущено кому");
    QTest::newRow("comma missing between blocks")
        << QStringLiteral("protocol_source = [[str(\"a\")]\n[str(\"b\")]]") << syntax << 2 << 1
        << QStringLiteral("пропущено кому");
    QTest::newRow("comma doubled")
        << QStringLiteral("protocol_source = [[str(\"a\"),, str(\"b\")]]") << syntax << 1 << 30
        << QStringLiteral("зайва кома");
    QTest::newRow("lone closing brace") << QStringLiteral("protocol_source = [[str(f\"a } b\")]]")
                                        << syntax << 1 << 29 << QStringLiteral("одинока дужка «}»");
    QTest::newRow("lone opening brace")
        << QStringLiteral("protocol_source = [[str(f\"a { b\")]]") << syntax << 1 << 29
        << QStringLiteral("не закрито дужку «{»");
    QTest::newRow("empty braces") << QStringLiteral("protocol_source = [[str(f\"{}\")]]") << syntax
                                  << 1 << 27 << QStringLiteral("порожні дужки");
    QTest::newRow("bare string") << QStringLiteral("protocol_source = [[\"a\"]]") << syntax << 1
                                 << 21 << QStringLiteral("рядок без str(…)");
    QTest::newRow("string outside a block")
        << QStringLiteral("protocol_source = [str(\"a\")]") << syntax << 1 << 20
        << QStringLiteral("рядок поза блоком");
    QTest::newRow("block in a block") << QStringLiteral("protocol_source = [[[str(\"a\")]]]")
                                      << syntax << 1 << 21 << QStringLiteral("блок усередині");
    QTest::newRow("bytes") << QStringLiteral("protocol_source = [[str(b\"a\")]]") << syntax << 1
                           << 25 << QStringLiteral("рядок b\"…");
    // \x needs two hex digits and the closing quote comes after one. The place is the backslash,
    // column 26, not the quote.
    QTest::newRow("short escape") << QStringLiteral("protocol_source = [[str(\"\\x4\")]]") << syntax
                                  << 1 << 26 << QStringLiteral("неповний код символу");
    QTest::newRow("named character") << QStringLiteral("protocol_source = [[str(\"\\N{BULLET}\")]]")
                                     << syntax << 1 << 26 << QStringLiteral("\\N{…}");
    QTest::newRow("assignment on the next line")
        << QStringLiteral("protocol_source =\n[]") << syntax << 1 << 18
        << QStringLiteral("у тому ж рядку");
    // The text has 17 characters and the place is the last of them. Pointing one past the end
    // would leave no character to cover, and refuses() wants a length of at least 1.
    QTest::newRow("text ends") << QStringLiteral("protocol_source =") << syntax << 1 << 17
                               << QStringLiteral("текст обривається");
}

void TestProtocolDocument::refuses()
{
    QFETCH(QString, box);
    QFETCH(ProtocolProblem, problem);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, reason);
    // A verdict and a full reading must stop at the same fault with the same message and place, so
    // a caller may choose either without changing what is reported.
    for (const ProtocolDetail detail : {ProtocolDetail::Verdict, ProtocolDetail::Document}) {
        const ProtocolReading reading = read_protocol(box, detail);
        QVERIFY(!reading.ok());
        QCOMPARE(reading.error->problem, problem);
        QVERIFY2(reading.error->reason.contains(reason), qPrintable(reading.error->reason));
        QCOMPARE(reading.error->line, line);
        QCOMPARE(reading.error->column, column);
        QVERIFY(reading.error->length >= 1);
    }
    QVERIFY(!is_protocol_data(box));
}

// A text that does not begin with the protocol_source name is neither code nor a syntax fault, but
// has a problem kind of its own. Empty and blank boxes belong here.
void TestProtocolDocument::not_literal()
{
    // The last text holds a proper assignment, yet the comment ahead of it makes the box
    // NotLiteral. Comments are accepted after the opening bracket, blanks before the name.
    for (const QString &box : {QString(), QStringLiteral(" \n "), QStringLiteral("День 1.\n"),
             QStringLiteral("# коментар\nprotocol_source = []")}) {
        const ProtocolReading reading = read_protocol(box);
        QVERIFY(!reading.ok());
        QCOMPARE(reading.error->problem, ProtocolProblem::NotLiteral);
    }
}

// The item is Python source, and printed is what its text() gives: escapes resolved, placeholders
// left as {name}. The last column lists the names without braces, in the order they appear.
void TestProtocolDocument::items_print_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QStringList>("placeholders");

    QTest::newRow("f-string with names")
        << QStringLiteral("str(f\" 1. Етопозид {etopozyd1_dose} мг в/в {d[1]}\\n\")")
        << QStringLiteral(" 1. Етопозид {etopozyd1_dose} мг в/в {d[1]}\n")
        << QStringList {QStringLiteral("etopozyd1_dose"), QStringLiteral("d[1]")};
    // In an f-string each doubled brace prints as one, so "{{x}}" gives "{x}" as text and no
    // placeholder. The plain string in the next row keeps its braces as written.
    QTest::newRow("doubled braces in an f-string")
        << QStringLiteral("str(f\"{{x}} {{ }}\")") << QStringLiteral("{x} { }") << QStringList();
    QTest::newRow("braces in a plain string")
        << QStringLiteral("str(\"{{x}} {y}\")") << QStringLiteral("{{x}} {y}") << QStringList();
    // Blanks inside the braces belong neither to the name nor to the printed text.
    QTest::newRow("blanks inside a placeholder")
        << QStringLiteral("str(f\"{ BSA }\")") << QStringLiteral("{BSA}")
        << QStringList {QStringLiteral("BSA")};
    QTest::newRow("escapes") << QStringLiteral("str('it\\'s \\x41\\u0416 \\101 \\q\\\\')")
                             << QStringLiteral("it's AЖ A \\q\\") << QStringList();
    // In a raw string a backslash before a quote keeps the string open, and both characters stay
    // in the text. The \n is likewise a backslash and an n, not a line break.
    QTest::newRow("raw string") << QStringLiteral("str(r\"C:\\n\\\"\")")
                                << QStringLiteral("C:\\n\\\"") << QStringList();
    QTest::newRow("continued") << QStringLiteral("str(\"a\\\nb\")") << QStringLiteral("ab")
                               << QStringList();
}

void TestProtocolDocument::items_print()
{
    QFETCH(QString, item);
    QFETCH(QString, printed);
    QFETCH(QStringList, placeholders);
    const ProtocolReading reading
        = read_protocol(QStringLiteral("protocol_source = [[") + item + QStringLiteral("]]"));
    QVERIFY2(reading.ok(), qPrintable(reading.error ? reading.error->reason : QString()));
    // Both sizes are checked before the first block and item are taken by index. A failure ends
    // the test here instead of reading past the end.
    QCOMPARE(reading.blocks.size(), std::size_t(1));
    QCOMPARE(reading.blocks[0].items.size(), std::size_t(1));
    const ProtocolItem &read = reading.blocks[0].items[0];
    QCOMPARE(read.text(), printed);
    QStringList names;
    for (const ProtocolPiece &piece : read.pieces) {
        if (piece.placeholder)
            names.append(piece.text);
    }
    QCOMPARE(names, placeholders);
}

void TestProtocolDocument::blocks_and_places()
{
    // Offsets count from 0 at the start of the box. The first block starts at 22, after 19
    // characters, a line break and two blanks. Its second item starts at 33 and the body of that
    // item at 39, after str(f" .
    const QString box = QStringLiteral("protocol_source = [\n  [str(\"a\"), str(f\"b {BSA}\")],\n  "
                                       "[str('c')],\n]");
    const ProtocolReading reading = read_protocol(box);
    QVERIFY(reading.ok());
    QCOMPARE(reading.blocks.size(), std::size_t(2));
    const ProtocolBlock &first = reading.blocks[0];
    QCOMPARE(
        box.mid(first.offset, first.length), QStringLiteral("[str(\"a\"), str(f\"b {BSA}\")]"));
    const ProtocolItem &second = first.items[1];
    QCOMPARE(box.mid(second.offset, second.length), QStringLiteral("str(f\"b {BSA}\")"));
    // The body is what stands between the quotes, without str( ), the prefix or the quotes, and
    // still in its source spelling.
    QCOMPARE(box.mid(second.body_offset, second.body_length), QStringLiteral("b {BSA}"));
    QCOMPARE(second.prefix, QStringLiteral("f"));
    QCOMPARE(second.quote, QChar(u'"'));
    QVERIFY(second.formatted());
    const ProtocolPiece &name = second.pieces.back();
    QVERIFY(name.placeholder);
    // The place of a placeholder covers its braces, although the text of the piece is the bare
    // name, as items_print checks.
    QCOMPARE(box.mid(name.offset, name.length), QStringLiteral("{BSA}"));
    QCOMPARE(reading.blocks[1].items[0].quote, QChar(u'\''));
    // A verdict reading accepts the same box but hands back no blocks, so code that needs places
    // must ask for the document.
    QVERIFY(read_protocol(box, ProtocolDetail::Verdict).blocks.empty());
}

// Everything the skeleton writes reads back into header, summary,
// administration and day blocks, and is written again unchanged.
void TestProtocolDocument::skeletons_round_trip()
{
    // The seed is fixed, so a draft that fails comes back at the same step of the next run.
    QRandomGenerator random(20261216u);
    for (int n = 0; n < 400; ++n) {
        const RegimenDraft draft = random_draft(random);
        const Result<QString> skeleton = generate_protocol_skeleton(draft);
        QVERIFY(skeleton.ok());
        verify_round_trip(*skeleton);
        // The helper's failed checks return from the helper alone. Without this the loop would go
        // on and dereference a reading that may be empty.
        if (QTest::currentTestFailed())
            return;
        const ProtocolDocument document = *read_protocol_document(*skeleton);
        const int first_day = draft.add_day0 ? 0 : 1;
        // With days_num 5 and a day 0 this gives 5 - 0 + 1 = 6 day blocks, and without day 0 it
        // gives 5. The document then has 9 or 8 blocks, the first three being header, summary and
        // administration.
        const int days = draft.days_num.toInt() - first_day + 1;
        QCOMPARE(int(document.blocks.size()), 3 + days);
        QCOMPARE(document.blocks[0].kind, ProtocolBlockKind::Header);
        QCOMPARE(document.blocks[1].kind, ProtocolBlockKind::Summary);
        QCOMPARE(document.blocks[2].kind, ProtocolBlockKind::Administration);
        // Day blocks must follow one another without a gap from the first day on, also for days on
        // which no row of the draft falls.
        for (int d = 0; d < days; ++d) {
            QCOMPARE(document.blocks[std::size_t(3 + d)].kind, ProtocolBlockKind::Day);
            QCOMPARE(document.blocks[std::size_t(3 + d)].day, first_day + d);
        }
    }
}

void TestProtocolDocument::worked_examples_round_trip_data()
{
    QTest::addColumn<QString>("box");
    // The path doubles as the row name, so a failure names the file.
    for (const char *golden :
        {"generate/golden/skeleton_worked.txt", "generate/golden/skeleton_worked_day0.txt"})
        QTest::newRow(golden) << QString::fromUtf8(read_test_file(QString::fromLatin1(golden)));
    QString block = QString::fromUtf8(
        read_test_file(QStringLiteral("generate/golden/skeleton_combo_day1_block.txt")));
    // The file holds one block, not a whole box, and the wrapper below adds its own line break.
    // Keeping both would leave a blank line that the writer does not write, and the byte
    // comparison would fail.
    if (block.endsWith(u'\n'))
        block.chop(1);
    QTest::newRow("combined day 1")
        << QStringLiteral("protocol_source = [\n") + block + QStringLiteral("\n]");
    // These rows start from a saved draft and run the skeleton generator on it, so they cover the
    // path from JSON to box.
    for (const char *file : {"tool/drafts/etoposide.json", "tool/drafts/combo.json"}) {
        const Result<RegimenDraft, DraftRefusal> draft
            = read_draft_json(read_test_file(QString::fromLatin1(file)));
        QVERIFY(draft);
        QTest::newRow(file) << generate_protocol_skeleton(*draft).value();
    }
}

void TestProtocolDocument::worked_examples_round_trip()
{
    QFETCH(QString, box);
    verify_round_trip(box);
}

void TestProtocolDocument::block_kinds_data()
{
    // Kinds are stored as int so that the columns need no meta-type of their own. The day is -1
    // for a block that is not a day block.
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QList<int>>("days");

    const auto kind = [](ProtocolBlockKind k) { return int(k); };
    QTest::newRow("skeleton blocks")
        << "[str(\"\\n\"), str(f\"{patient_name}\\n\")], [str(\"Протокол ХТ:\\n\")], "
           "[str(\"Введення препаратів:\\n\"), str(\"\\n\")], [str(f\"День 1. ({d[1]})\\n\")]"
        << QList<int> {kind(ProtocolBlockKind::Header), kind(ProtocolBlockKind::Summary),
               kind(ProtocolBlockKind::Administration), kind(ProtocolBlockKind::Day)}
        << QList<int> {-1, -1, -1, 1};
    // {patient_name} makes a block the header just when that block comes first. In second place
    // the same line leaves it Free.
    QTest::newRow("patient only in the first block")
        << "[str('a')], [str(f'{patient_name}')]"
        << QList<int> {kind(ProtocolBlockKind::Free), kind(ProtocolBlockKind::Free)}
        << QList<int> {-1, -1};
    // The blank before the parenthesis and the final line break may be missing, and blanks inside
    // the braces are ignored. The block is Free when the two numbers differ (8 and 9), when the
    // number has a leading zero, or when the string has no f prefix, which makes {d[3]} plain
    // text. An empty block is Free too.
    QTest::newRow("day headers")
        << "[str(f'День 0.({d[0]})\\n')], [str(f'День 12. ({ d[12] })')], "
           "[str(f'День 8. ({d[9]})\\n')], [str(f'День 08. ({d[08]})\\n')], "
           "[str('День 3. ({d[3]})\\n')], []"
        << QList<int> {kind(ProtocolBlockKind::Day), kind(ProtocolBlockKind::Day),
               kind(ProtocolBlockKind::Free), kind(ProtocolBlockKind::Free),
               kind(ProtocolBlockKind::Free), kind(ProtocolBlockKind::Free)}
        << QList<int> {0, 12, -1, -1, -1, -1};
    // Blanks around a title do not matter, but its colon does: the second block lacks it and stays
    // Free.
    QTest::newRow("titles with blanks")
        << "[str(' Протокол ХТ: ')], [str('Введення препаратів')]"
        << QList<int> {kind(ProtocolBlockKind::Summary), kind(ProtocolBlockKind::Free)}
        << QList<int> {-1, -1};
}

void TestProtocolDocument::block_kinds()
{
    QFETCH(QString, blocks);
    QFETCH(QList<int>, kinds);
    QFETCH(QList<int>, days);
    const std::optional<ProtocolDocument> document
        = read_protocol_document(QStringLiteral("protocol_source = [") + blocks + u']');
    QVERIFY(document);
    // Both lists are collected in full before they are compared, so a missing or extra block fails
    // as well as a wrong kind.
    QList<int> read_kinds;
    QList<int> read_days;
    for (const ProtocolSection &block : document->blocks) {
        read_kinds.append(int(block.kind));
        read_days.append(block.day);
    }
    QCOMPARE(read_kinds, kinds);
    QCOMPARE(read_days, days);
}

// A line made from its marked text is written as the skeleton writes its
// items, and reads back as the same line.
void TestProtocolDocument::writer_spells_new_lines_data()
{
    // In marked text {name} is a placeholder, and {{ and }} stand for single braces, whatever kind
    // of string the item becomes.
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("item");

    QTest::newRow("placeholders") << "Доза {etopozyd1_dose} мг, {d[1]}\n"
                                  << "str(f\"Доза {etopozyd1_dose} мг, {d[1]}\\n\")";
    QTest::newRow("no placeholder") << " 5. Контроль\n"
                                    << "str(\" 5. Контроль\\n\")";
    // Without a placeholder the item is a plain string, where a brace needs no doubling. With
    // {BSA} in the next row it becomes an f-string, and the same braces are written doubled.
    QTest::newRow("braces, plain") << "{{x}} і }}"
                                   << "str(\"{x} і }\")";
    QTest::newRow("braces in an f-string") << "{{x}} {BSA}"
                                           << "str(f\"{{x}} {BSA}\")";
    // The writer puts its items in double quotes, so it escapes the double quote and the backslash
    // and leaves the apostrophe alone.
    QTest::newRow("quotes and backslash") << "\"а\" 'б' C:\\x"
                                          << "str(\"\\\"а\\\" 'б' C:\\\\x\")";
    // Characters that would be invisible or break the line are written as escapes, while the
    // Cyrillic letters between them stay readable.
    QTest::newRow("escapes") << "\tа\u00a0б\u2028в\r\x7f"
                             << "str(\"\\tа\\xa0б\\u2028в\\r\\x7f\")";
    QTest::newRow("empty") << ""
                           << "str(\"\")";
}

void TestProtocolDocument::writer_spells_new_lines()
{
    QFETCH(QString, marked);
    QFETCH(QString, item);
    const ProtocolLine line = ProtocolLine::from_marked(marked);
    // Marked text must survive three ways: from the line directly, through the written item, and
    // after that item is read back by the reader.
    QCOMPARE(line.marked(), marked);
    QCOMPARE(write_protocol_item(line), item);
    const std::optional<ProtocolDocument> document = read_protocol_document(
        QStringLiteral("protocol_source = [[") + item + QStringLiteral("]]"));
    QVERIFY(document);
    QCOMPARE(document->blocks[0].lines[0].marked(), marked);
}

// Lines read keep their spelling; a changed or new line is spelled by the
// writer, in the skeleton's layout.
void TestProtocolDocument::edited_document_written()
{
    std::optional<ProtocolDocument> document = read_protocol_document(
        QStringLiteral("protocol_source = [  # коментар\n [str('a'),\n str(f'{BSA}')], [] ]"));
    QVERIFY(document);
    // The block now mixes two spellings: its read lines keep their single quotes, and the new one
    // gets the writer's double quotes.
    document->blocks[0].lines.push_back(ProtocolLine::from_marked(u"б {BSA}"));
    document->blocks[1].lines.push_back(ProtocolLine::from_marked(u"в"));
    // The layout is the writer's own: each block starts on a new line, its items line up under the
    // first, and the last block ends with a comma too. The comment after the opening bracket is
    // gone.
    QCOMPARE(write_protocol(*document),
        QStringLiteral("protocol_source = [\n"
                       "        [str('a'),\n"
                       "         str(f'{BSA}'),\n"
                       "         str(f\"б {BSA}\")],\n"
                       "        [str(\"в\")],\n"
                       "]"));
    // An empty document takes two lines, so a box typed as "[]" is accepted but not written back
    // byte for byte.
    QCOMPARE(write_protocol(ProtocolDocument {}), QStringLiteral("protocol_source = [\n]"));
}

void TestProtocolDocument::day_blocks_added_in_order_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("day");
    // The position at which the day block must be found, counted from 0, so with the three leading
    // blocks the first day block has index 3.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("blocks"); // after
    // Header, summary, administration, days 1 and 8, then a free block.
    const QString skeleton = QStringLiteral("protocol_source = [\n"
                                            "        [str(f\"{patient_name}\\n\")],\n"
                                            "        [str(\"Протокол ХТ:\\n\")],\n"
                                            "        [str(\"Введення препаратів:\\n\")],\n"
                                            "        [str(f\"День 1. ({d[1]})\\n\")],\n"
                                            "        [str(f\"День 8. ({d[8]})\\n\")],\n"
                                            "        [str(\"Примітка\\n\")],\n"
                                            "]");
    // Day 3 goes behind day 1 at index 3 and takes index 4 from day 8. The six blocks become
    // seven.
    QTest::newRow("between") << skeleton << 3 << 4 << 7;
    // replace() changes the string it is called on, so it works on a copy and the rows below still
    // see days 1 and 8.
    QTest::newRow("before the first") << QString(skeleton).replace(
        QStringLiteral("День 1. ({d[1]})"), QStringLiteral("День 2. ({d[2]})"))
                                      << 1 << 3 << 7;
    QTest::newRow("after the last day, before the free block") << skeleton << 15 << 5 << 7;
    // Day 8 already stands at index 4, so its index is returned and the count stays 6.
    QTest::newRow("there already") << skeleton << 8 << 4 << 6;
    QTest::newRow("no day blocks: at the end")
        << QStringLiteral("protocol_source = [[str(\"a\")]]") << 2 << 1 << 2;
}

void TestProtocolDocument::day_blocks_added_in_order()
{
    QFETCH(QString, box);
    QFETCH(int, day);
    QFETCH(int, index);
    QFETCH(int, blocks);
    std::optional<ProtocolDocument> document = read_protocol_document(box);
    QVERIFY(document);
    // The returned index is valid whether the block was added or found, so a caller can go to the
    // day without asking which it was.
    QCOMPARE(add_day_block(*document, day), std::size_t(index));
    QCOMPARE(document->blocks.size(), std::size_t(blocks));
    // Written and read back, the block is a day block of that day.
    const std::optional<ProtocolDocument> read = read_protocol_document(write_protocol(*document));
    QVERIFY(read);
    QCOMPARE(read->blocks[std::size_t(index)].kind, ProtocolBlockKind::Day);
    QCOMPARE(read->blocks[std::size_t(index)].day, day);
}

// Runs the tests under QCoreApplication, without a display. The class is defined in this .cpp, so
// its moc output has to be included below.
QTEST_GUILESS_MAIN(TestProtocolDocument)
#include "test_protocol_document.moc"
