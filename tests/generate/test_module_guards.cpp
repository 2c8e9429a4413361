// The one-pass writers of the protocol and the comments give, for every text
// they take, exactly what the guards give one after the other.
#include "generate/module_guards.h"
#include "text/py_literal.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kavenor;

namespace {

const QSet<QString> ALLOWED = {"BSA", "patient_name", "x1", "x1_dose"};
constexpr qint64 LAST_DAY = 21;

QString staged_protocol(const QString &text)
{
    return indent_def_lines(guard_line_breaks(
        guard_placeholders(sanitize_placeholders(text, ALLOWED, true), ALLOWED, LAST_DAY, false),
        CarriageReturn::LineBreak));
}

QString staged_comments(const QString &text)
{
    return escape_def_lines(
        guard_line_breaks(safe_str_for_triple_quotes(guard_placeholders(
                              sanitize_placeholders(text, ALLOWED, true), ALLOWED, LAST_DAY, true)),
            CarriageReturn::Escape));
}

// Pieces that meet at the edges the writers care about: braces single and
// paired, placeholders live, dead and padded (also across lines), day
// indices in and out of the cycle, apostrophe runs, backslashes, lines
// starting "def ".
const QStringList PIECES = {"{", "}", "{{", "}}", "'", "''", "'''", "\\", "\n", "def ", "de", " ",
    "\t", "a", "x1", "x1_dose", "patient_name", "d[", "]", "7", "007", "99", "٣", "{x1}", "{ x1 }",
    "{\nx1\n}", "{d[3]}", "{d[022]}", "{d[99]}", "{ d[1] }", "{нема}", "\"", "ї", "f'"};

QString random_text(QRandomGenerator &random)
{
    QString text;
    const int count = random.bounded(0, 24);
    for (int k = 0; k < count; ++k)
        text += PIECES[random.bounded(int(PIECES.size()))];
    return text;
}

} // namespace

class TestModuleGuards : public QObject
{
    Q_OBJECT

private slots:
    void one_pass_equals_the_guards_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("protocol")
            << "protocol_source = [\n        [str(f\"{x1} мг {d[1]}\\n\")],\n]";
        QTest::newRow("def lines") << "a\ndef b\n def c\ndef";
        QTest::newRow("padded placeholder over lines") << "a {\n x1 \n} b {\ndef \n}";
        QTest::newRow("day indices") << "{d[0]} {d[007]} {d[22]} {d[٣]} {d[]} {d[1}";
        QTest::newRow("apostrophes at the end") << "a'''''";
        QTest::newRow("apostrophes in a dead placeholder") << "{'''} {a''}''";
        QTest::newRow("braces") << "{{x1}} {x1}} {{x1} }{ {}";
        QTest::newRow("backslashes") << "C:\\шлях\\{x1}\\";
        QRandomGenerator random(17);
        for (int k = 0; k < 3000; ++k)
            QTest::addRow("random %d", k) << random_text(random);
    }

    void one_pass_equals_the_guards()
    {
        QFETCH(QString, text);
        QString protocol = QStringLiteral("<");
        QVERIFY(append_plain_protocol(protocol, text, ALLOWED, LAST_DAY));
        QCOMPARE(protocol, QStringLiteral("<") + staged_protocol(text));
        QString comments = QStringLiteral("<");
        QVERIFY(append_plain_comments(comments, text, ALLOWED, LAST_DAY));
        QCOMPARE(comments, QStringLiteral("<") + staged_comments(text));
    }

    // Texts with other line breaks, control characters or surrogates are
    // left to the guards.
    void other_texts_are_left_to_the_guards_data()
    {
        QTest::addColumn<QString>("text");
        for (const char16_t c : {u'\r', u'\0', u'\v', u'\f', u'\x1c', u'\x1e', u'\x01', u'\x85',
                 u'\u2028', u'\u2029', u'\xd83d'})
            QTest::addRow("U+%04X", unsigned(c)) << QStringLiteral("{x1} a") + QChar(c) + "b";
        QTest::newRow("pair beyond the BMP") << QStringLiteral("a 😀 b");
    }

    void other_texts_are_left_to_the_guards()
    {
        QFETCH(QString, text);
        QString out = QStringLiteral("<");
        QVERIFY(!append_plain_protocol(out, text, ALLOWED, LAST_DAY));
        QVERIFY(!append_plain_comments(out, text, ALLOWED, LAST_DAY));
        QCOMPARE(out, QStringLiteral("<"));
    }
};

QTEST_GUILESS_MAIN(TestModuleGuards)
#include "test_module_guards.moc"
