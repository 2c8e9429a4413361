// The JSON reader every file of ours goes through: hostile bytes give a
// refusal, never an exception, a crash or a message that echoes megabytes.
#include "text/json_reader.h"

#include "text/file_io.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kavenor;

namespace {

QByteArray nested(int depth, const char *inner = "1")
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// The bytes twice: once with room after them, as read_bounded leaves it (the
// fast reader reads them in place), once as raw data without (it copies).
QList<QByteArray> both_layouts(const QByteArray &bytes)
{
    QByteArray roomy;
    roomy.reserve(bytes.size() + READ_SPARE_BYTES);
    roomy.append(bytes);
    return {roomy, QByteArray::fromRawData(bytes.constData(), bytes.size())};
}

// parse_json gives what the reader that names places gives: the same value,
// written the same (1 and 1.0, 0 and -0.0 differ), or the same refusal.
bool reads_alike(const QByteArray &bytes)
{
    const Result<Json> exact = parse_json_exact(bytes);
    for (const QByteArray &layout : both_layouts(bytes)) {
        const Result<Json> value = parse_json(layout);
        const bool alike = value && exact ? value->dump() == exact->dump()
                                          : !value && !exact && value.error() == exact.error();
        if (!alike) {
            qWarning() << "read differently:" << bytes.left(200);
            return false;
        }
    }
    return true;
}

// A draft-like text with what a reader can get wrong: escapes, pairs of
// surrogates, Cyrillic, numbers of every kind, a name given twice, nesting.
const QByteArray SAMPLE
    = "\xEF\xBB\xBF{\"kavenor_draft\": 1, \"title\": \"FOLFOX "
      "\\\"6\\\"\\n\\u00e9\\ud83d\\ude00\",\n"
      "\"rows\": [{\"name\": \"Оксаліплатин\", \"dose\": \"85\", \"n\": -0, \"f\": -0.0,\n"
      "  \"e\": 1.5e-3, \"u\": 18446744073709551615, \"b\": true, \"z\": null}],\n"
      "\"title\": \"again\", \"deep\": [[[{\"a\": []}]]], \"tab\": \"\\t\\/\\b\\f\\r\"}";

} // namespace

class TestJsonReader : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("overflow") << QByteArray(
            R"({"x": 1e400})") << "Рядок 1, позиція 7: число «1e400» завелике, щоб його прочитати.";
        QTest::newRow("negative overflow")
            << QByteArray(R"({"a": [1, {"b": -1e400}]})") << "число «-1e400» завелике";
        QTest::newRow("overflow of a long number")
            << QByteArray("[1" + QByteArray(400, '0') + "]") << "завелике, щоб його прочитати";
        QTest::newRow("257 levels") << nested(257) << "Вкладеність глибша за 256 рівнів.";
        QTest::newRow("257 levels of objects")
            << QByteArray(QByteArray("{\"a\":").repeated(257) + "1" + QByteArray(257, '}'))
            << "Вкладеність глибша за 256 рівнів.";
        QTest::newRow("100000 levels") << nested(100000) << "Вкладеність глибша за 256 рівнів.";
        QTest::newRow("100000 open levels")
            << QByteArray(100000, '[') << "Вкладеність глибша за 256 рівнів.";
        QTest::newRow("syntax") << QByteArray(
            "{\"a\": }") << "Рядок 1, позиція 7: тут не може стояти «}»; очікувалося: значення.";
        QTest::newRow("empty") << QByteArray() << "Текст порожній.";
        QTest::newRow("blanks only") << QByteArray(" \r\n") << "Текст порожній.";
        QTest::newRow("cut short") << QByteArray("{\"a\": [1,\n 2")
                                   << "Рядок 2, позиція 3: текст обривається; очікувалося: «]».";
        QTest::newRow("trailing data") << QByteArray(
            "{} {}") << "Рядок 1, позиція 4: тут не може стояти «{»; очікувалося: кінець тексту.";
        QTest::newRow("missing colon on line 2")
            << QByteArray("{\"a\": 1,\n  \"b\" 2}")
            << "Рядок 2, позиція 7: тут не може стояти число; очікувалося: «:».";
        // Positions count characters, not bytes, and the byte-order mark is
        // none of them.
        QTest::newRow("Cyrillic before the fault")
            << QByteArray("{\"ключ\": ж}") << "Рядок 1, позиція 10: невідоме слово";
        QTest::newRow("after a byte-order mark")
            << QByteArray("\xEF\xBB\xBF{\"a\":]") << "Рядок 1, позиція 6: тут не може стояти «]»";
        QTest::newRow("invalid UTF-8") << QByteArray(
            "[\"\xff\"]") << "Рядок 1, позиція 3: байт, якого не буває в тексті UTF-8.";
        QTest::newRow("raw line break in a string")
            << QByteArray("[\"ab\ncd\"]") << "Рядок 1, позиція 5: керівний знак";
        QTest::newRow("unclosed string") << QByteArray("[\"ab") << "текст у лапках не закрито";
        QTest::newRow("bad escape")
            << QByteArray("[\"\\x\"]") << "неправильна послідовність після «\\»";
        QTest::newRow("bad number")
            << QByteArray("[1.]") << "Рядок 1, позиція 4: неправильно записане число.";
        QTest::newRow("NaN") << QByteArray("[NaN]") << "Рядок 1, позиція 2: невідоме слово";
    }

    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const Result<Json> parsed = parse_json(bytes);
        QVERIFY(!parsed);
        const QString &error = parsed.error();
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!error.contains(u'\n'));
    }

    // 256 levels are still a value, and can be written back.
    void deepest_accepted_nesting()
    {
        const Result<Json> value = parse_json(nested(256));
        QVERIFY(value);
        QCOMPARE(QByteArray::fromStdString(value->dump()), nested(256));
    }

    // No message quotes more than 80 characters of what the file holds.
    void messages_quote_little_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("long string with a raw line break")
            << QByteArray("[\"" + QByteArray(10'000'000, 'x') + "\n\"]");
        QTest::newRow("long literal") << QByteArray("[" + QByteArray(1'000'000, 't') + "]");
        QTest::newRow("long overflowing number")
            << QByteArray("[9" + QByteArray(1'000'000, '9') + "e999]");
    }

    void messages_quote_little()
    {
        QFETCH(QByteArray, bytes);
        const Result<Json> parsed = parse_json(bytes);
        QVERIFY(!parsed);
        QVERIFY2(parsed.error().size() < 300, qPrintable(parsed.error().left(400)));
    }

    // Texts that readers tell apart: the fast reader must read them as the
    // exact one does, or leave them to it.
    void fast_and_exact_readers_agree_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const char *const texts[] = {"[1]", "[1.0]", "[-0]", "[-0.0]", "[1e5]", "[1E+2]",
            "[1e-400]", "[1e400]", "[01]", "[1.]", "[.5]", "[+1]", "[NaN]", "[9223372036854775807]",
            "[9223372036854775808]", "[18446744073709551615]", "[18446744073709551616]",
            "[-9223372036854775808]", "[-9223372036854775809]", "[123456789012345678901234567890]",
            "[0.1]", "[2.2250738585072011e-308]", "[\"a\nb\"]", "[\"a\tb\"]", "[\"a\x01z\"]",
            "[\"\x7f\"]", "[\"\\ud800\"]", "[\"\\udc00x\"]", "[\"\\ud800\\u0041\"]",
            "[\"\\ud83d\\ude00\"]", "[\"\\u0000\"]", "[\"\\x\"]", "[\"\xff\"]", "[\"\xc0\x80\"]",
            "[\"\xed\xa0\x80\"]", "[\"\xf4\x90\x80\x80\"]", "\xEF\xBB\xBF[1]", "\xEF\xBB[1]",
            "\xEF\xBB\xBF", "{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":{\"x\":1},\"a\":[2]}", "[1]x",
            "[1] \n", "[\f1]", "1", "\"s\"", "null", "", " ", "[1,]", "{\"a\":1,}", "{\"a\" 1}",
            "[true,false,null]", "[tru]", "{\"\":\"\"}", "[[[[[[[[]]]]]]]]"};
        for (const char *text : texts)
            QTest::addRow("%s", QByteArray(text).toPercentEncoding("[]{}:,.+-\"\\").constData())
                << QByteArray(text);
        for (const int depth : {255, 256, 257, 258})
            QTest::addRow("%d levels", depth) << nested(depth);
        QTest::newRow("draft-like") << SAMPLE;
        QTest::newRow("20000 members") << [] {
            QByteArray text = "{";
            for (int i = 0; i < 20000; ++i)
                text
                    += "\"k" + QByteArray::number(i % 15000) + "\": " + QByteArray::number(i) + ",";
            return text + "\"end\": 0}";
        }();
    }

    void fast_and_exact_readers_agree()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(reads_alike(bytes));
    }

    // Thousands of small corruptions of a draft-like text, each read by both
    // readers: a byte replaced, dropped or added, from those that matter to
    // JSON and to UTF-8.
    void corrupted_texts_read_alike()
    {
        const QByteArray alphabet = QByteArrayLiteral("\"\\{}[],:0159-+.eEuUd8ntfal \n\t\r\x01\x7f"
                                                      "\xff\xc0\xd0\x9e\xed\xa0\x80\xf0\x9f");
        QRandomGenerator random(20261218);
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = SAMPLE;
            for (int edits = 1 + int(random.bounded(3)); edits > 0; --edits) {
                const qsizetype at = random.bounded(bytes.size());
                const char byte = alphabet[random.bounded(alphabet.size())];
                switch (random.bounded(3)) {
                case 0:
                    bytes[at] = byte;
                    break;
                case 1:
                    bytes.remove(at, 1);
                    break;
                default:
                    bytes.insert(at, byte);
                }
            }
            QVERIFY(reads_alike(bytes));
        }
    }

    void excerpt_cuts_at_80_characters()
    {
        QCOMPARE(excerpt(QString(80, u'a')), QString(80, u'a'));
        QCOMPARE(excerpt(QString(81, u'a')), QString(80, u'a') + QChar(0x2026));
        // A character beyond the BMP is never cut in half.
        const QString astral = QString(79, u'a') + QStringLiteral("𝄞𝄞");
        QCOMPARE(excerpt(astral), QString(79, u'a') + QChar(0x2026));
    }

    void values_as_stored()
    {
        // A name given twice keeps its place and the last value, as in Python.
        const Result<Json> value = parse_json(
            R"({"b": 1, "a": 2, "b": 3, "big": 1.5e300, "neg": -9223372036854775808})");
        QVERIFY(value);
        QCOMPARE(QString::fromStdString(value->dump()),
            QString(R"({"b":3,"a":2,"big":1.5e+300,"neg":-9223372036854775808})"));
    }

    // Many members: a name given twice is found by the index, not by a scan.
    void many_members()
    {
        QByteArray text = "{";
        for (int i = 0; i < 20000; ++i)
            text += "\"k" + QByteArray::number(i) + "\": " + QByteArray::number(i) + ",";
        text += "\"k7\": \"again\"}";
        const Result<Json> value = parse_json(text);
        QVERIFY(value);
        QCOMPARE(value->size(), std::size_t(20000));
        QCOMPARE(value->at("k7").get<std::string>(), std::string("again"));
        QCOMPARE(value->begin().key(), std::string("k0"));
    }

    // A byte-order mark before the text is skipped; one inside a string is
    // a character of it, also at its start.
    void byte_order_marks()
    {
        const Result<Json> value = parse_json("\xEF\xBB\xBF[\"\xEF\xBB\xBF"
                                              "a\", \"\\ufeff\\ufeffb\", \"c\xEF\xBB\xBF\"]");
        QVERIFY(value);
        QCOMPARE(qstr((*value)[0].get<std::string>()), QString(QChar(0xFEFF)) + u'a');
        QCOMPARE(
            qstr((*value)[1].get<std::string>()), QString(QChar(0xFEFF)) + QChar(0xFEFF) + u'b');
        QCOMPARE(qstr((*value)[2].get<std::string>()), QString(u'c') + QChar(0xFEFF));
        QCOMPARE(ustr(qstr((*value)[0].get<std::string>())), (*value)[0].get<std::string>());
    }
};

QTEST_GUILESS_MAIN(TestJsonReader)
#include "test_json_reader.moc"
