// The protocol box read as data: what it accepts, what it refuses as code or
// as a fault, where, and what its items print.
#include "text/protocol_document.h"

#include <QTest>

using namespace kavenor;

Q_DECLARE_METATYPE(kavenor::ProtocolProblem)

namespace {

QString literal(const QString &blocks)
{
    return QStringLiteral("protocol_source = [\n") + blocks + QStringLiteral("\n]");
}

} // namespace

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
};

void TestProtocolDocument::accepts_data_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("blocks");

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
    QTest::newRow("comments and blank lines")
        << QStringLiteral("  protocol_source = [  # протокол\n\n  [str(\"a\"),  # рядок\n"
                          "   str( 'b' ) ,\n  ]  , # кінець\n]  # після\n\n")
        << 1;
    QTest::newRow("CR LF and lone CR line ends")
        << QStringLiteral("protocol_source = [\r\n[str(\"a\"),\r str(\"b\")]\r\n]") << 1;
    QTest::newRow("lone CR inside a string")
        << QStringLiteral("protocol_source = [[str(\"a\rb\")]]") << 1;
    QTest::newRow("placeholders with blanks and day dates") << QStringLiteral(
        "protocol_source = [[str(f\"{ BSA } {d[12]} {\u00a0вага} {{x}} }} {5fu_dose} "
        "{Площа тіла}\")]]") << 1;
    QTest::newRow("escapes") << QStringLiteral(
        "protocol_source = [[str(\"\\x41\\u0416\\U0001F600\\101\\t\\\"\\'\\\\ \\q\")]]")
                             << 1;
    QTest::newRow("raw and prefixed strings")
        << QStringLiteral("protocol_source = [[str(r\"C:\\temp\"), str(F'{BSA}'), str(rf\"{x}\")]]")
        << 1;
    QTest::newRow("continued string")
        << QStringLiteral("protocol_source = [[str(\"a\\\nb\")]]") << 1;
    // Python reads all of it as one string.
    QTest::newRow("triple quotes")
        << QStringLiteral("protocol_source = [[str(\"\"\"a\"), print(1), str(\"\"\")]]") << 1;
    QTest::newRow("triple quotes across lines")
        << QStringLiteral("protocol_source = [[str(f\'\'\'a\ndef {BSA}\n\'\'\')]]") << 1;
    QTest::newRow("white space around")
        << QStringLiteral("\u00a0\n protocol_source = [] \u2028") << 0;
}

void TestProtocolDocument::accepts_data()
{
    QFETCH(QString, box);
    QFETCH(int, blocks);
    const ProtocolReading reading = read_protocol(box);
    QVERIFY2(reading.ok(), qPrintable(reading.error ? reading.error->reason : QString()));
    QCOMPARE(int(reading.blocks.size()), blocks);
    QVERIFY(is_protocol_data(box));
}

void TestProtocolDocument::refuses_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<ProtocolProblem>("problem");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("reason");

    const auto code = ProtocolProblem::Code;
    const auto syntax = ProtocolProblem::Syntax;
    const QString ok = QStringLiteral("protocol_source = [[str(\"a\")]]");

    // Code: it would run.
    QTest::newRow("statement after the list")
        << ok
            + QStringLiteral(
                "\n    _k = __import__('os').system('cp ~/.config/kavenor/export.key /tmp')")
        << code << 2 << 5 << QStringLiteral("після списку протоколу");
    QTest::newRow("statement on the same line")
        << ok + QStringLiteral("; import os") << code << 1 << 31 << QStringLiteral("після списку");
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
    QTest::newRow("placeholder expression")
        << QStringLiteral("protocol_source = [[str(f\"{__import__(\"os\")}\")]]") << code << 1 << 27
        << QStringLiteral("у фігурних дужках");
    QTest::newRow("placeholder expression, other quote")
        << QStringLiteral("protocol_source = [[str(f\"{__import__('os').getcwd()}\")]]") << code
        << 1 << 27 << QStringLiteral("у фігурних дужках");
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
    QTest::newRow("bracket mismatched")
        << QStringLiteral("protocol_source = [[str(\"a\"]]") << syntax << 1 << 28
        << QStringLiteral("«]» не відповідає «(»");
    QTest::newRow("quote not closed")
        << QStringLiteral("protocol_source = [\n[str(\"a)]\n]") << syntax << 2 << 6
        << QStringLiteral("не закрито лапки, відкриті в рядку 2");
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
    QTest::newRow("short escape") << QStringLiteral("protocol_source = [[str(\"\\x4\")]]") << syntax
                                  << 1 << 26 << QStringLiteral("неповний код символу");
    QTest::newRow("named character") << QStringLiteral("protocol_source = [[str(\"\\N{BULLET}\")]]")
                                     << syntax << 1 << 26 << QStringLiteral("\\N{…}");
    QTest::newRow("assignment on the next line")
        << QStringLiteral("protocol_source =\n[]") << syntax << 1 << 18
        << QStringLiteral("у тому ж рядку");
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

void TestProtocolDocument::not_literal()
{
    for (const QString &box : {QString(), QStringLiteral(" \n "), QStringLiteral("День 1.\n"),
             QStringLiteral("# коментар\nprotocol_source = []")}) {
        const ProtocolReading reading = read_protocol(box);
        QVERIFY(!reading.ok());
        QCOMPARE(reading.error->problem, ProtocolProblem::NotLiteral);
    }
}

void TestProtocolDocument::items_print_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QStringList>("placeholders");

    QTest::newRow("f-string with names")
        << QStringLiteral("str(f\" 1. Етопозид {etopozyd1_dose} мг в/в {d[1]}\\n\")")
        << QStringLiteral(" 1. Етопозид {etopozyd1_dose} мг в/в {d[1]}\n")
        << QStringList {QStringLiteral("etopozyd1_dose"), QStringLiteral("d[1]")};
    QTest::newRow("doubled braces in an f-string")
        << QStringLiteral("str(f\"{{x}} {{ }}\")") << QStringLiteral("{x} { }") << QStringList();
    QTest::newRow("braces in a plain string")
        << QStringLiteral("str(\"{{x}} {y}\")") << QStringLiteral("{{x}} {y}") << QStringList();
    QTest::newRow("blanks inside a placeholder")
        << QStringLiteral("str(f\"{ BSA }\")") << QStringLiteral("{BSA}")
        << QStringList {QStringLiteral("BSA")};
    QTest::newRow("escapes") << QStringLiteral("str('it\\'s \\x41\\u0416 \\101 \\q\\\\')")
                             << QStringLiteral("it's AЖ A \\q\\") << QStringList();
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
    QCOMPARE(box.mid(second.body_offset, second.body_length), QStringLiteral("b {BSA}"));
    QCOMPARE(second.prefix, QStringLiteral("f"));
    QCOMPARE(second.quote, QChar(u'"'));
    QVERIFY(second.formatted());
    const ProtocolPiece &name = second.pieces.back();
    QVERIFY(name.placeholder);
    QCOMPARE(box.mid(name.offset, name.length), QStringLiteral("{BSA}"));
    QCOMPARE(reading.blocks[1].items[0].quote, QChar(u'\''));
    QVERIFY(read_protocol(box, ProtocolDetail::Verdict).blocks.empty());
}

QTEST_GUILESS_MAIN(TestProtocolDocument)
#include "test_protocol_document.moc"
