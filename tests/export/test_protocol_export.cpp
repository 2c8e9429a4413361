// Protocol files: the function map and its JSON, the pickle layer, the whole
// file as the host reads it (judged by CPython), and writing it and its index
// line into the custom library.
#include "export/fernet.h"
#include "export/function_map.h"
#include "export/module_fingerprint.h"
#include "export/pickle_bytes.h"
#include "export/protocol_export.h"
#include "text/json.h"

#include "export_test_helpers.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;
using kavenor::test::read_file;
using kavenor::test::sample_module;
using kavenor::test::write_file;

// Lets a FunctionMap be a column of the test tables, as addColumn and QFETCH need a known meta
// type.
Q_DECLARE_METATYPE(kavenor::FunctionMap)

namespace {

// The same text goes to the Python scripts, so both sides work with one key.
const QByteArray KEY_TEXT = "cw_0x689RpI-jtRR7oE8h_eQsKImvJapLeSbXpwF4e4=";

// Dereferences without a check, so KEY_TEXT has to stay a valid key.
Fernet test_key()
{
    return *Fernet::from_key_text(KEY_TEXT);
}

// The map as a JSON list of pairs, all non-ASCII escaped, for handing to Python.
QByteArray pairs_json(const FunctionMap &map)
{
    // A list keeps the order of the functions whatever an object would do with it; dict() on the
    // Python side then inserts them in that order.
    Json pairs = Json::array();
    for (const auto &[name, text] : map)
        pairs.push_back(Json::array({ustr(name), ustr(text)}));
    return QByteArray::fromStdString(pairs.dump(-1, ' ', true));
}

// CPython reads a protocol file as the host does and prints the map as JSON.
const char *const PY_READ_PROTOCOL = R"(
import json, pickle, sys
from cryptography.fernet import Fernet
path, key = sys.argv[1], sys.argv[2]
raw = open(path, 'rb').read()
with open(path, 'rb') as f:
    token = pickle.load(f)
assert isinstance(token, bytes), type(token)
assert raw == pickle.dumps(token, protocol=4), 'pickle bytes differ'
data = json.loads(Fernet(key.encode()).decrypt(token).decode('utf-8'))
sys.stdout.buffer.write(json.dumps(data, ensure_ascii=False).encode('utf-8'))
)";

// CPython writes a protocol file for a map given as pairs on stdin.
const char *const PY_WRITE_PROTOCOL = R"(
import json, pickle, sys
from cryptography.fernet import Fernet
key, path = sys.argv[1], sys.argv[2]
data = dict(json.loads(sys.stdin.read()))
token = Fernet(key.encode()).encrypt(json.dumps(data, ensure_ascii=False).encode('utf-8'))
open(path, 'wb').write(pickle.dumps(token, protocol=4))
)";

} // namespace

// Follows a module through its layers: text to function map, map to JSON, JSON to Fernet token,
// token to pickle, pickle to file, with the index line at the end. The layers with a Python
// counterpart are compared with what CPython makes of the same input, and files are exchanged both
// ways. The last tests cover names, the fingerprint and what is left on disk when a step fails.
class TestProtocolExport : public QObject
{
    Q_OBJECT
private slots:
    void cut_into_functions_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<FunctionMap>("expected");
        // Lines are joined with LF and none is put after the last one, so a text that ends in LF
        // had one empty line before the next def. The last function has none because the whole
        // module is trimmed.
        QTest::newRow("regimen module")
            << sample_module()
            << FunctionMap {{"regimen_title",
                                "def regimen_title():\n    regimen_title = 'Тест'\n    return "
                                "regimen_title\n"},
                   {"input_data", "def input_data():\n    return []\n"},
                   {"create", "def create(inputs):\n    comments = ''''''\n    return comments\n"},
                   {"regimen_info",
                       "def regimen_info():\n    text_widget_text = ''\n    items = []\n"
                       "    return text_widget_text, items"}};
        QTest::newRow("empty text") << QString() << FunctionMap {};
        // Code without a function is no error at this layer; it gives an empty map.
        QTest::newRow("no def at all") << QString("import os\nx = 1\n") << FunctionMap {};
        QTest::newRow("text before the first def is dropped")
            << QString("# header\nimport os\n\nx = 1\ndef a():\n    return x")
            << FunctionMap {{"a", "def a():\n    return x"}};
        // Trimming first lets an indented first line start a function.
        QTest::newRow("whole text trimmed, Unicode white space too")
            << QString("\u2003\n\t def b(): pass\ndef a():\n    pass\n\n\u00a0\u3000")
            << FunctionMap {{"b", "def b(): pass"}, {"a", "def a():\n    pass"}};
        QTest::newRow("inner lines keep their blanks")
            << QString("def a():\n    x = 1   \n\n    return x\n")
            << FunctionMap {{"a", "def a():\n    x = 1   \n\n    return x"}};
        // The boundaries are those of Python's str.splitlines, not just CR and LF. CR LF counts as
        // one boundary, so no empty line appears after the first line.
        QTest::newRow("every line boundary becomes LF")
            << QString("def a():\r\n 1\r 2\v 3\f 4\x1c 5\x1d 6\x1e 7\u0085 8\u2028 9\u2029 10\n")
            << FunctionMap {{"a", "def a():\n 1\n 2\n 3\n 4\n 5\n 6\n 7\n 8\n 9\n 10"}};
        QTest::newRow("0x1f is not a line boundary")
            << QString("def a():\x1f x") << FunctionMap {{"a", "def a():\x1f x"}};
        // Works as assignment to a Python dict does: the second "a" replaces the text of the first
        // but does not move behind "b".
        QTest::newRow("repeated name keeps first place, last text")
            << QString("def a():\n    return 1\ndef b():\n    return 2\ndef a(x):\n    return 3")
            << FunctionMap {{"a", "def a(x):\n    return 3"}, {"b", "def b():\n    return 2"}};
        // Without a parenthesis the rest of the line is the name, as in "def tail"; with nested
        // ones only the first counts, so "t(a(b))" is named "t".
        QTest::newRow("name is up to the first parenthesis, trimmed")
            << QString("def   spaced  (x):\ndef tail\ndef t(a(b)):")
            << FunctionMap {
                   {"spaced", "def   spaced  (x):"}, {"tail", "def tail"}, {"t", "def t(a(b)):"}};
        // None of these lines opens a function, so they all stay in the body of "a". Blanks before
        // def, capitals, a longer word and a tab after def each rule a line out.
        QTest::newRow("only lower-case def and one blank at the very start")
            << QString("def a():\n    def inner():\n DEF x\nDef y\ndefine z\ndef\tw\n")
            << FunctionMap {{"a", "def a():\n    def inner():\n DEF x\nDef y\ndefine z\ndef\tw"}};
        // The nameless def still ends the function before it: its lines go neither to "a" nor to
        // "b".
        QTest::newRow("def with an empty name drops its lines")
            << QString("def a():\n  1\ndef ():\n  2\ndef  \n  3\ndef b():\n  4")
            << FunctionMap {{"a", "def a():\n  1"}, {"b", "def b():\n  4"}};
        QTest::newRow("def line at the very end") << QString(
            "def a():\n  1\ndef b()") << FunctionMap {{"a", "def a():\n  1"}, {"b", "def b()"}};
    }

    void cut_into_functions()
    {
        QFETCH(QString, code);
        QFETCH(FunctionMap, expected);
        QCOMPARE(convert_to_func_dict_from_code(code), expected);
    }

    void module_text_joins_back()
    {
        const QString module = sample_module(500);
        // Text before the first def never reaches the map, so the comparison starts there. It
        // holds for a module with LF breaks and no repeated name, since the cut changes the one
        // and drops text for the other.
        const QString from_def = module.mid(module.indexOf(QLatin1String("def ")));
        QCOMPARE(function_map_module_text(convert_to_func_dict_from_code(module)), from_def);
    }

    void json_matches_cpython_data()
    {
        QTest::addColumn<FunctionMap>("map");
        QTest::newRow("empty") << FunctionMap {};
        QTest::newRow("regimen module") << convert_to_func_dict_from_code(sample_module(300));
        QString controls;
        // Covers 0x00 to 0x1f, the range JSON demands to be escaped. The NUL is an ordinary
        // character in a QString and does not end it.
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        // 0x7f lies outside that range and shows whether the writer escapes more than Python does.
        QTest::newRow("every control character")
            << FunctionMap {{"c", controls + QStringLiteral("\x7f")}};
        QTest::newRow("quotes and backslashes")
            << FunctionMap {{"q\"k", "a \"b\" \\n \\\\ '\\u0041' /slash/"}};
        // The line separators and the byte-order mark must stay unescaped as well. The last two
        // characters are surrogate pairs in a QString and have to become one UTF-8 sequence each.
        QTest::newRow("non-ASCII as itself")
            << FunctionMap {{"ім'я", "Доза: 75 мг/м² — «день 1» \u00a0\u2028\u2029\ufeff😀𝔘"}};
        QTest::newRow("several members")
            << FunctionMap {{"a", "1"}, {"b", ""}, {"", "empty name"}, {"d", "{\"x\": [1, 2]}"}};
    }

    void json_matches_cpython()
    {
        QFETCH(FunctionMap, map);
        const Result<QByteArray> ours = function_map_json(map);
        QVERIFY2(ours, qPrintable(ours ? QString() : ours.error()));
        QByteArray python;
        QByteArray python_error;
        // The input is plain ASCII, so the encoding Python picks for stdin does not matter. The
        // output goes through the byte buffer, which adds no encoding or line break changes of its
        // own.
        const int status = test::run_python(
            QStringLiteral("import json, sys\n"
                           "d = dict(json.loads(sys.stdin.read()))\n"
                           "sys.stdout.buffer.write(json.dumps(d, ensure_ascii=False)"
                           ".encode('utf-8'))\n"),
            {}, pairs_json(map), &python, &python_error);
        QVERIFY2(status == 0, python_error.constData());
        // Compared byte by byte, so separators, order and escapes all have to match json.dumps.
        QCOMPARE(*ours, python);
        QCOMPARE(function_map_from_json(*ours).to_optional(), std::optional<FunctionMap>(map));
    }

    void json_refuses_lone_surrogate()
    {
        // Half of a surrogate pair has no UTF-8 form. It has to be refused, as a silent
        // replacement character would change the code of the module.
        const QString broken = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        const Result<QByteArray> refused = function_map_json({{"a", broken}});
        QVERIFY(!refused);
        QVERIFY(!refused.error().isEmpty());
        // A name goes through the same check as a text.
        QVERIFY(!function_map_json({{broken, "x"}}));
    }

    void json_read_back_refuses_other_shapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not JSON") << QByteArray("{\"a\": ");
        QTest::newRow("a list") << QByteArray("[\"a\", \"b\"]");
        // Valid JSON, but a function text has to be a string.
        QTest::newRow("a number member") << QByteArray("{\"a\": 1}");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"a\": \"\xff\"}");
    }

    void json_read_back_refuses_other_shapes()
    {
        QFETCH(QByteArray, json);
        const Result<FunctionMap> refused = function_map_from_json(json);
        QVERIFY(!refused);
        QVERIFY(!refused.error().isEmpty());
    }

    // The three size classes, as the host's pickle writes them.
    void pickle_shapes_data()
    {
        // The sizes sit on both sides of each limit: 255 and 256, where the length field grows,
        // and 65535 and 65536, from which no frame is written.
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("0") << 0 << QByteArray::fromHex("80049504000000000000004300");
        QTest::newRow("100") << 100 << QByteArray::fromHex("80049568000000000000004364");
        QTest::newRow("255") << 255 << QByteArray::fromHex("800495030100000000000043ff");
        QTest::newRow("256") << 256
                             << QByteArray::fromHex("800495070100000000000042"
                                                    "00010000");
        QTest::newRow("65535") << 65535
                               << QByteArray::fromHex("800495060001000000000042"
                                                      "ffff0000");
        QTest::newRow("65536") << 65536
                               << QByteArray::fromHex("800442"
                                                      "00000100");
        QTest::newRow("200000") << 200000
                                << QByteArray::fromHex("800442"
                                                       "400d0300");
    }

    void pickle_shapes()
    {
        QFETCH(int, size);
        QFETCH(QByteArray, head);
        QByteArray payload(size, '\0');
        // 64 different characters in turn, so a lost, doubled or shifted byte shows up in the
        // comparison.
        for (int i = 0; i < size; ++i)
            payload[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"[i % 64];
        const QByteArray pickle = pickle_bytes(payload);
        QCOMPARE(pickle.left(head.size()), head);
        QCOMPARE(pickle.mid(head.size(), size), payload);
        QCOMPARE(pickle.right(2), QByteArray("\x94."));
        // Head, payload and the two closing bytes add up to the whole, so nothing stands between
        // or behind them.
        QCOMPARE(pickle.size(), head.size() + size + 2);
        QCOMPARE(unpickle_bytes(pickle), std::optional<QByteArray>(payload));

        QByteArray python;
        QByteArray python_error;
        // The heads in the table are written by hand; this run checks the whole result against
        // Python's own pickle of the same bytes.
        const int status = test::run_python(
            QStringLiteral("import pickle, sys\n"
                           "sys.stdout.buffer.write(pickle.dumps(sys.stdin.buffer.read(), "
                           "protocol=4))\n"),
            {}, payload, &python, &python_error);
        QVERIFY2(status == 0, python_error.constData());
        QCOMPARE(pickle, python);
    }

    void unpickle_refuses_other_content_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // One pickle of each size class, as the reader has to check each layout on its own.
        const QByteArray small = pickle_bytes(QByteArray(100, 'x'));
        const QByteArray medium = pickle_bytes(QByteArray(300, 'x'));
        const QByteArray large = pickle_bytes(QByteArray(70000, 'x'));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("small truncated") << small.left(small.size() - 1);
        // A byte after the end is refused too, so the pickle must fill the input exactly.
        QTest::newRow("small extended") << small + QByteArray(1, '\0');
        QTest::newRow("medium truncated") << medium.left(medium.size() - 3);
        QTest::newRow("large truncated") << large.left(large.size() - 10);
        // The closing bytes are in place again, but two more payload bytes stand before them than
        // the length field says.
        QTest::newRow("large extended") << large.left(large.size() - 2) + "xx\x94.";
        // Each copy below differs from a good pickle in one byte only, so no other check can cause
        // the refusal.
        QByteArray frame = small;
        frame[3] = char(frame[3] + 1);
        QTest::newRow("frame length off") << frame;
        QByteArray protocol = small;
        protocol[1] = '\x05';
        QTest::newRow("protocol 5") << protocol;
        QByteArray stop = small;
        stop[stop.size() - 1] = 'x';
        QTest::newRow("no stop") << stop;
        // Python loads a pickle without a frame, but does not write one for 300 bytes. The reader
        // takes only the form that pickle.dumps produces.
        QTest::newRow("medium without frame") << QByteArray::fromHex("800442"
                                                                     "2c010000")
                + QByteArray(300, 'x') + "\x94.";
        // The reverse case: 70000 bytes are past the limit, so a frame around them is refused
        // although its length is there.
        QTest::newRow("large inside a frame") << QByteArray::fromHex("800495"
                                                                     "7711010000000000"
                                                                     "42"
                                                                     "70110100")
                + QByteArray(70000, 'x') + "\x94.";
        // A well-formed pickle of another type; the token has to be bytes.
        QTest::newRow("a text, not bytes") << QByteArray::fromHex("800495"
                                                                  "0500000000000000"
                                                                  "8c0178")
                + "\x94.";
    }

    void unpickle_refuses_other_content()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!unpickle_bytes(bytes));
    }

    // Files we write are read by CPython as the host reads them, for tokens
    // of each size class.
    void python_reads_our_files_data()
    {
        QTest::addColumn<QString>("module");
        // The bounds make sure that a row really lands in the size class it is named for, even if
        // the sample module changes.
        QTest::addColumn<qsizetype>("min_token");
        QTest::addColumn<qsizetype>("max_token");
        QTest::newRow("token below 256")
            << QString("def a():\n    return 'ok'") << qsizetype(100) << qsizetype(255);
        QTest::newRow("token 256 to 65535")
            << sample_module(2000) << qsizetype(256) << qsizetype(65535);
        // The upper bound is only a number far above the token; this class has no limit of its own
        // here.
        QTest::newRow("token of 65536 or more")
            << sample_module(60000) << qsizetype(65536) << qsizetype(1 << 30);
    }

    void python_reads_our_files()
    {
        QFETCH(QString, module);
        QFETCH(qsizetype, min_token);
        QFETCH(qsizetype, max_token);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.tarvo"));
        const Result<ProtocolFile> bytes = protocol_file_bytes(module, test_key());
        QVERIFY2(bytes, qPrintable(bytes ? QString() : bytes.error()));
        QVERIFY(write_protocol_file(path, bytes->bytes));
        // The token is taken from the file on disk and not from the bytes in memory, so the
        // writing is tested as well.
        const auto token = unpickle_bytes(read_file(path));
        QVERIFY(token);
        QVERIFY2(token->size() >= min_token && token->size() <= max_token,
            QByteArray::number(token->size()).constData());

        QByteArray python;
        QByteArray python_error;
        // The script loads the token, asserts that the file equals Python's own protocol 4 pickle
        // byte for byte, decrypts it and prints the JSON. A failed assertion gives a status other
        // than 0, with the reason in python_error.
        const int status = test::run_python(QString::fromLatin1(PY_READ_PROTOCOL),
            {path, QString::fromLatin1(KEY_TEXT)}, {}, &python, &python_error);
        QVERIFY2(status == 0, python_error.constData());
        // The expected JSON is made from the module again, apart from the file.
        QCOMPARE(python, *function_map_json(convert_to_func_dict_from_code(module)));
    }

    void we_read_python_files_data()
    {
        QTest::addColumn<FunctionMap>("map");
        QTest::newRow("small") << FunctionMap {{"a", "def a():\n    return 'ї'"}};
        QTest::newRow("regimen module") << convert_to_func_dict_from_code(sample_module(5000));
        QTest::newRow("large") << convert_to_func_dict_from_code(sample_module(80000));
    }

    void we_read_python_files()
    {
        QFETCH(FunctionMap, map);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("py.tarvo"));
        QByteArray python_error;
        // The script prints nothing, so there is no output to collect; its result is the file at
        // path.
        const int status = test::run_python(QString::fromLatin1(PY_WRITE_PROTOCOL),
            {QString::fromLatin1(KEY_TEXT), path}, pairs_json(map), nullptr, &python_error);
        QVERIFY2(status == 0, python_error.constData());
        const auto token = unpickle_bytes(read_file(path));
        QVERIFY(token);
        // Python stamps the token with the real time. Ten minutes leave room for a slow run and
        // still put the stamp to use.
        const auto json = test_key().decrypt(*token, 600);
        QVERIFY(json);
        QCOMPARE(function_map_from_json(*json).to_optional(), std::optional<FunctionMap>(map));
    }

    void two_exports_differ_but_decrypt_alike()
    {
        const QString module = sample_module(100);
        const Result<ProtocolFile> first = protocol_file_bytes(module, test_key());
        const Result<ProtocolFile> second = protocol_file_bytes(module, test_key());
        QVERIFY(first && second);
        // Each export encrypts with a fresh IV, so equal files would mean that it was used again.
        QVERIFY(first->bytes != second->bytes);
        QCOMPARE(test_key().decrypt(*unpickle_bytes(first->bytes)).to_optional(),
            test_key().decrypt(*unpickle_bytes(second->bytes)).to_optional());
    }

    void default_stub_data()
    {
        QTest::addColumn<QString>("title_field");
        QTest::addColumn<QString>("stub");
        // The two blanks around the plus sign become underscores and the sign is dropped, which
        // leaves two in a row.
        QTest::newRow("two drugs") << "Паклітаксел + карбоплатин"
                                   << "paklitaksel__karboplatyn";
        // export_title turns a blank field into a title of its own before the stub is made, so
        // this does not end as "regimen" like the next row.
        QTest::newRow("empty title is test") << "   "
                                             << "test";
        QTest::newRow("nothing left") << "№№(!)—"
                                      << "regimen";
        // Blanks become "_" before the filter; underscores alone name nothing.
        QTest::newRow("only signs and blanks") << "№ + №"
                                               << "regimen";
        QTest::newRow("underscores between words stay") << "a + b"
                                                        << "a__b";
        QTest::newRow("Latin and digits") << " FOLFOX 4 "
                                          << "folfox_4";
        // The blank gives "AC-T_(q.3w)"; dropping the signs and lowering the case leaves
        // "act_q3w".
        QTest::newRow("dots and hyphens dropped") << "AC-T (q.3w)"
                                                  << "act_q3w";
        // The no-break space does not count as a blank here: it is dropped like a sign, and only
        // the ordinary blank becomes "_".
        QTest::newRow("only blanks inside kept") << "a\u00a0b c"
                                                 << "ab_c";
    }

    void default_stub()
    {
        QFETCH(QString, title_field);
        QFETCH(QString, stub);
        // The qualifier is needed because this test has the same name and would hide the function.
        QCOMPARE(kavenor::default_stub(export_title(title_field)), stub);
        // A proposed name must pass the check that is applied to a typed one.
        QVERIFY(is_valid_stub(stub));
    }

    void stub_problems_data()
    {
        QTest::addColumn<QString>("stub");
        QTest::addColumn<int>("problem");
        const int none = int(StubProblem::None);
        const int empty = int(StubProblem::Empty);
        const int bad = int(StubProblem::BadCharacters);
        QTest::newRow("plain") << "folfox_4" << none;
        // The stub is judged without the blanks around it, while a blank inside is refused below.
        QTest::newRow("blanks around") << "  AC60 \t" << none;
        QTest::newRow("empty") << "" << empty;
        QTest::newRow("blanks only") << " \u3000 " << empty;
        QTest::newRow("dot") << "a.tarvo" << bad;
        QTest::newRow("hyphen") << "a-b" << bad;
        QTest::newRow("blank inside") << "a b" << bad;
        QTest::newRow("Cyrillic") << "доза" << bad;
        // Dots and separators are refused, so a stub names a file in the library folder and cannot
        // lead out of it.
        QTest::newRow("parent folder") << "../x" << bad;
        QTest::newRow("sub folder") << "a/b" << bad;
        QTest::newRow("backslash") << "a\\b" << bad;
        // Unicode counts this character as a digit, so the check has to compare with 0 to 9 and
        // not ask for the digit class. The Cyrillic row does the same for letters.
        QTest::newRow("fullwidth digit") << "a１" << bad;
    }

    void stub_problems()
    {
        QFETCH(QString, stub);
        QFETCH(int, problem);
        QCOMPARE(int(stub_problem(stub)), problem);
    }

    void custom_lib_folder_of_host_root()
    {
        QCOMPARE(custom_lib_folder(QStringLiteral("  /opt/tarvo ")),
            QStringLiteral("/opt/tarvo/data/custom_lib"));
        // A blank root gives an empty path; adding the subfolders to it would point at
        // "/data/custom_lib".
        QCOMPARE(custom_lib_folder(QStringLiteral(" \t")), QString());
    }

    void export_writes_file_and_index_line()
    {
        QTemporaryDir dir;
        const QString folder = custom_lib_folder(dir.path());
        QVERIFY(make_custom_lib_folder(folder));
        // The title holds a colon on purpose: it goes into the index as it is, before the colon
        // that separates the stub.
        const ProtocolExport request {
            folder, QStringLiteral("FOLFOX: 4"), QStringLiteral("folfox"), sample_module(10)};
        const Result<ProtocolExported> first = export_protocol(request, test_key());
        QVERIFY2(first, qPrintable(first ? QString() : first.error()));
        // An empty warning means that the index was updated too.
        QCOMPARE(first->index_warning, QString());
        QCOMPARE(first->path, QDir::toNativeSeparators(folder + QStringLiteral("/folfox.tarvo")));
        // Overwriting appends the same line again.
        const Result<ProtocolExported> second = export_protocol(request, test_key());
        QVERIFY(second);
        QCOMPARE(read_file(custom_index_path(folder)),
            QByteArray("FOLFOX: 4:folfox\n"
                       "FOLFOX: 4:folfox\n"));
        const auto json = test_key().decrypt(*unpickle_bytes(read_file(first->path)));
        QCOMPARE(json.to_optional(),
            function_map_json(convert_to_func_dict_from_code(request.module_text)).to_optional());
        // The fingerprint told is that of the bytes inside the file.
        QCOMPARE(first->fingerprint, *module_fingerprint(*json));
        // The fingerprint can be had from the module text alone, without key or file, and has to
        // be the same one.
        QCOMPARE(first->fingerprint, *module_text_fingerprint(request.module_text));
    }

    // The first 16 hex digits of SHA-256 (FIPS 180-2 vectors), in fours.
    void fingerprint_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fingerprint");
        QTest::newRow("empty") << QByteArray() << "e3b0 c442 98fc 1c14";
        QTest::newRow("abc") << QByteArray("abc") << "ba78 16bf 8f01 cfea";
        // The text has 56 bytes. With one byte of padding and eight for the length that makes 65,
        // one too many for a single block of 64.
        QTest::newRow("two blocks")
            << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
            << "248d 6a61 d206 38b8";
        QTest::newRow("a million a") << QByteArray(1000000, 'a') << "cdc7 6e5c 9914 fb92";
    }

    void fingerprint()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fingerprint);
        QCOMPARE(*module_fingerprint(bytes), fingerprint);
        // Four groups of four digits and three blanks make 19 characters.
        QCOMPARE(fingerprint.size(), FINGERPRINT_LENGTH);
    }

    // Only what the export encrypts counts: the notice and imports before the
    // first function are cut away, a changed function body is not.
    void fingerprint_of_module_text()
    {
        const QString module = sample_module(10);
        QString other_head = module;
        // The import stands before the first def, so the fingerprint must not notice the change.
        other_head.replace(QLatin1String("import math"), QLatin1String("import os"));
        QString other_body = module;
        // This changes the body of input_data, which is part of the encrypted map.
        other_body.replace(QLatin1String("return []"), QLatin1String("return ()"));
        QCOMPARE(*module_text_fingerprint(other_head), *module_text_fingerprint(module));
        QVERIFY(*module_text_fingerprint(other_body) != *module_text_fingerprint(module));
        const Result<QString> refused = module_text_fingerprint(module + QChar(0xD800));
        QVERIFY(!refused);
        QVERIFY(!refused.error().isEmpty());
    }

    void export_refuses_module_cut_by_a_user_line()
    {
        QTemporaryDir dir;
        const QString folder = custom_lib_folder(dir.path());
        QString module = sample_module(10);
        // The new line stands inside a string of the module but starts with "def ", so the cut
        // would take it for a function and tear the string in two. Such a module is refused, as
        // the host would get broken code.
        module.replace(QLatin1String("comments = '''"),
            QStringLiteral("comments = '''\ndef не функція, а коментар\n"));
        const Result<ProtocolExported> result = export_protocol(
            {folder, QStringLiteral("T"), QStringLiteral("t"), module}, test_key());
        QVERIFY(!result);
        QVERIFY(result.error().startsWith(QStringLiteral("Експорт .tarvo не вдався:\n")));
        QVERIFY(!QFileInfo::exists(protocol_file_path(folder, QStringLiteral("t"))));
        // The refusal leaves neither a protocol file nor an index line behind.
        QVERIFY(!QFileInfo::exists(custom_index_path(folder)));
    }

    void index_line_append_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("missing index is created")
            << QByteArray("<none>") << "AC" << QByteArray("AC:s\n");
        QTest::newRow("empty index") << QByteArray("") << "AC" << QByteArray("AC:s\n");
        QTest::newRow("ends with LF") << QByteArray("A:a\n") << "AC" << QByteArray("A:a\nAC:s\n");
        // The old line keeps its CR LF; only the new line ends in LF.
        QTest::newRow("ends with CR LF")
            << QByteArray("A:a\r\n") << "AC" << QByteArray("A:a\r\nAC:s\n");
        // A lone CR ends a line as well, so no LF is put before the new entry.
        QTest::newRow("ends with CR") << QByteArray("A:a\r") << "AC" << QByteArray("A:a\rAC:s\n");
        QTest::newRow("last line without break gets one")
            << QByteArray("A:a\nB:b") << "AC" << QByteArray("A:a\nB:b\nAC:s\n");
        QTest::newRow("title with colon kept")
            << QByteArray("") << "AC: 60" << QByteArray("AC: 60:s\n");
        // An entry has to stay on one line. CR LF gives one blank and not two: "60\r\nmg" becomes
        // "60 mg".
        QTest::newRow("line breaks in title become blanks")
            << QByteArray("") << "AC\n60\r\nmg\u2028x" << QByteArray("AC 60 mg x:s\n");
        // The literal is split after the mark because "A" is a hex digit and would be read as part
        // of the escape before it.
        QTest::newRow("UTF-8 with byte-order mark kept as is")
            << QByteArray("\xef\xbb\xbf"
                          "A:a")
            << "Доцетаксел"
            << QByteArray("\xef\xbb\xbf"
                          "A:a\n\xd0\x94\xd0\xbe\xd1\x86\xd0\xb5\xd1\x82\xd0\xb0\xd0"
                          "\xba\xd1\x81\xd0\xb5\xd0\xbb:s\n");
    }

    void index_line_append()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, title);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data/custom_lib"));
        if (before != "<none>")
            QVERIFY(write_file(custom_index_path(folder), before));
        QVERIFY(append_index_line(folder, title, QStringLiteral("s")));
        QCOMPARE(read_file(custom_index_path(folder)), after);
    }

    // A write that fails part-way (the disk full after a few bytes) leaves the
    // protocol file that was there, and says so.
    void failed_write_keeps_old_protocol()
    {
        QTemporaryDir dir;
        const QString folder = custom_lib_folder(dir.path());
        QVERIFY(make_custom_lib_folder(folder));
        const QString path = protocol_file_path(folder, QStringLiteral("keep"));
        // Made before the size limit is set, as the limit would hit this file's writing too if it
        // came first.
        const QByteArray old_bytes = protocol_file_bytes(sample_module(10), test_key())->bytes;
        QVERIFY(write_file(path, old_bytes));
        QVERIFY(write_file(custom_index_path(folder), "Keep:keep\n"));
        // The limit lives only inside the lambda, so it is gone before the checks below. The
        // module is large enough for its file to pass 4096 bytes, so the write fails part-way.
        const Result<ProtocolExported> result = [&] {
            test::FileSizeLimit limit(4096);
            return export_protocol(
                {folder, QStringLiteral("Keep"), QStringLiteral("keep"), sample_module(50000)},
                test_key());
        }();
        QVERIFY(!result);
        // The heading is followed by a line break, so a message that ends there would lack the
        // reason.
        QVERIFY2(result.error().startsWith(QStringLiteral("Експорт .tarvo не вдався:\n"))
                && !result.error().endsWith(QLatin1Char('\n')),
            qPrintable(result.error()));
        QCOMPARE(read_file(path), old_bytes);
        // The index is written only after the protocol file, so a failed file adds no line.
        QCOMPARE(read_file(custom_index_path(folder)), QByteArray("Keep:keep\n"));
        // The protocol file and the index: no half-written temporary file may stay, hidden ones
        // included.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void index_failure_is_a_warning_after_the_file()
    {
        QTemporaryDir dir;
        const QString folder = custom_lib_folder(dir.path());
        QVERIFY(make_custom_lib_folder(folder));
        // An index that cannot be replaced: a folder in its place.
        QVERIFY(QDir().mkpath(custom_index_path(folder)));
        const Result<ProtocolExported> result = export_protocol(
            {folder, QStringLiteral("T"), QStringLiteral("t"), sample_module(10)}, test_key());
        // The protocol is already saved when the index fails, so the export counts as done and the
        // trouble is told in index_warning.
        QVERIFY(result);
        QVERIFY(QFileInfo::exists(result->path));
        QVERIFY2(result->index_warning.startsWith(
                     QStringLiteral(".tarvo збережено, але custom_index.index не оновлено:\n")),
            qPrintable(result->index_warning));
    }

    void export_texts()
    {
        // These texts are shown to the user, so they are compared in full, line breaks included.
        QCOMPARE(export_text::file_exists(QStringLiteral("a.tarvo")),
            QStringLiteral("Файл a.tarvo вже існує в custom_lib.\nПерезаписати?"));
        QCOMPARE(export_text::saved(QStringLiteral("/x/a.tarvo")),
            QStringLiteral(".tarvo-файл збережено:\n/x/a.tarvo"));
        QCOMPARE(export_text::fingerprint(QStringLiteral("1a2b 3c4d 5e6f 7a8b")),
            QStringLiteral("Відбиток модуля: 1a2b 3c4d 5e6f 7a8b"));
        QCOMPARE(export_text::bad_stub(),
            QStringLiteral("Назва файлу може містити ТІЛЬКИ:\n• латинські літери (A–Z, "
                           "a–z)\n• цифри (0–9)\n• підкреслення (_)\n\nБудь ласка, виправте "
                           "назву."));
    }
};

QTEST_GUILESS_MAIN(TestProtocolExport)
#include "test_protocol_export.moc"
