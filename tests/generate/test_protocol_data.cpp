// CPython as the judge of the protocol box: whatever box the reader takes for
// data, the module writes a protocol that Python parses as a list of blocks
// of str("…") items whose placeholders are names or day dates, followed by
// nothing; every other box is written as the empty protocol. The boxes are
// the skeletons, payloads that once ran, and thousands of mutations.
#include "generate/draft_fixtures.h"
#include "generate/module_builder.h"
#include "generate/protocol_skeleton.h"
#include "support/test_support.h"
#include "text/json.h"
#include "text/protocol_document.h"

#include <QRandomGenerator>
#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Reads a JSON list of module texts on standard input and prints, for each,
// "data" when create() holds `protocol_source = [...]` of data alone followed
// by the module's own try:, else why not.
const char *const JUDGE = R"py(
import ast, json, sys

def placeholder(node):
    if isinstance(node, ast.Name):
        return True
    return (isinstance(node, ast.Subscript) and isinstance(node.value, ast.Name)
            and node.value.id == 'd' and isinstance(node.slice, ast.Constant)
            and type(node.slice.value) is int)

def item_ok(item):
    if not (isinstance(item, ast.Call) and isinstance(item.func, ast.Name)
            and item.func.id == 'str' and len(item.args) == 1 and not item.keywords):
        return False
    arg = item.args[0]
    if isinstance(arg, ast.Constant):
        return type(arg.value) is str
    if not isinstance(arg, ast.JoinedStr):
        return False
    for value in arg.values:
        if isinstance(value, ast.Constant):
            continue
        if not (isinstance(value, ast.FormattedValue) and value.conversion == -1
                and value.format_spec is None and placeholder(value.value)):
            return False
    return True

def verdict(text):
    try:
        tree = ast.parse(text)
    except SyntaxError as error:
        return 'syntax: %s: %r' % (error, error.text)
    create = [node for node in tree.body
              if isinstance(node, ast.FunctionDef) and node.name == 'create']
    if len(create) != 1:
        return 'no create()'
    body = create[0].body
    for k, node in enumerate(body):
        if (isinstance(node, ast.Assign) and len(node.targets) == 1
                and isinstance(node.targets[0], ast.Name)
                and node.targets[0].id == 'protocol_source'):
            break
    else:
        return 'no protocol_source'
    if k + 1 >= len(body) or not isinstance(body[k + 1], ast.Try):
        return 'a statement after the protocol'
    if not isinstance(node.value, ast.List):
        return 'not a list'
    for block in node.value.elts:
        if not isinstance(block, ast.List):
            return 'a block is not a list'
        for item in block.elts:
            if not item_ok(item):
                return 'not data: ' + ast.dump(item)[:200]
    return 'data'

texts = json.loads(sys.stdin.buffer.read().decode('utf-8'))
print(json.dumps([verdict(text) for text in texts]))
)py";

// The doubled backslash puts the two characters \n into the module, so Python reads an escape
// there and not a real line break. The check on refused boxes searches for this exact text, so the
// four-space indent, the quotes and the final newline must stay equal to what the module writer
// prints.
const QString EMPTY_PROTOCOL = QStringLiteral("    protocol_source = [[str('\\n')]]\n");

// Draft with a combined infusion, so that the mutated skeleton also holds a group line. Positions
// 6 and 7 name the two added rows only while six_drug_draft() gives exactly six rows and add_row()
// puts new ones at the end.
RegimenDraft grouped_draft()
{
    RegimenDraft draft = six_drug_draft();
    add_row(draft, dexamethasone_row());
    add_row(draft, ondansetron_row());
    ComboGroup group;
    group.items = {draft.rows[6].iid, draft.rows[7].iid};
    group.route = QStringLiteral("в/в");
    group.days = QStringLiteral("1");
    group.solvent = QStringLiteral(" + 100.0 мл 0.9% розчину натрію хлориду");
    draft.combo_groups.push_back(group);
    return draft;
}

QString skeleton_of(const RegimenDraft &draft)
{
    // A refused draft gives an empty string. mutated() hands an empty box back unchanged, so all
    // the mutants would then be equal, fall on one side of the reader and fail one of the two
    // count checks.
    const Result<QString> skeleton = generate_protocol_skeleton(draft);
    return skeleton ? *skeleton : QString();
}

// One random edit of the box: a character that matters to Python put in,
// taken out or put in place of another.
QString mutated(QString box, QRandomGenerator &random)
{
    // Single characters stand beside whole Python fragments, so one edit can put a call inside a
    // placeholder. "\n" is a real line break here, while "\\n" is the two-character escape.
    static const QStringList PIECES = {QStringLiteral("\""), QStringLiteral("'"),
        QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("\\"), QStringLiteral("["),
        QStringLiteral("]"), QStringLiteral("("), QStringLiteral(")"), QStringLiteral(","),
        QStringLiteral("#"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral(";"),
        QStringLiteral("."), QStringLiteral("f"), QStringLiteral("x"), QStringLiteral("="),
        QStringLiteral("str("), QStringLiteral("{x}"), QStringLiteral("{__import__('os')}"),
        QStringLiteral("\"\"\""), QStringLiteral(" "), QStringLiteral("\\n"),
        QStringLiteral("__import__('os').system('true')"), QStringLiteral("\u2028")};
    // bounded(3) gives 0 to 2, so a box gets one to three edits, applied one upon another. The
    // loop stops early once a removal has emptied the box, because no position is left to draw.
    const int edits = 1 + int(random.bounded(3));
    for (int e = 0; e < edits && !box.isEmpty(); ++e) {
        // The position runs from 0 to size - 1, so an insertion lands before some character and
        // never after the last one.
        const qsizetype at = qsizetype(random.bounded(quint32(box.size())));
        switch (random.bounded(3)) {
        case 0:
            box.insert(at, PIECES[qsizetype(random.bounded(quint32(PIECES.size())))]);
            break;
        case 1:
            // Takes out one to three characters; near the end QString::remove() stops at the last
            // character.
            box.remove(at, 1 + qsizetype(random.bounded(3)));
            break;
        default:
            // The piece may equal the character it replaces, so a mutant can come out identical to
            // the skeleton. The test therefore never assumes that a mutant is refused.
            box.replace(at, 1, PIECES[qsizetype(random.bounded(quint32(PIECES.size())))]);
            break;
        }
    }
    return box;
}

} // namespace

class TestProtocolData : public QObject
{
    Q_OBJECT

private slots:
    void only_data_is_written();
};

void TestProtocolData::only_data_is_written()
{
    const RegimenDraft base = grouped_draft();
    // The order matters: boxes[1], the grouped skeleton, is the source of the mutants below.
    QStringList boxes {skeleton_of(worked_draft()), skeleton_of(base)};
    const QString ok = QStringLiteral("protocol_source = [[str(f\"{BSA}\\n\")]]");
    // In turn: a statement after the list, a call as a placeholder, a call nested in a format
    // specification, doubled braces between two placeholders, bare carriage returns inside and
    // between strings, and a backslash before a CR LF. In the fourth, {x}}}{{{y} reads as {x}, a
    // literal }, a literal { and {y}.
    boxes << ok + QStringLiteral("\n    _k = __import__('os').system('true')")
          << QStringLiteral("protocol_source = [[str(f\"{__import__(\"os\")}\")]]")
          << QStringLiteral("protocol_source = [[str(f\"{x:{__import__('os').getcwd()}}\")]]")
          << QStringLiteral("protocol_source = [[str(f\"{x}}}{{{y}\")]]")
          << QStringLiteral("protocol_source = [[str(\"a\rb\"),\r str(r\"c\rd\")]]")
          << QStringLiteral("protocol_source = [[str(\"a\\\r\nb\")]]");
    // KAVENOR_PROTOCOL_SEED and KAVENOR_PROTOCOL_MUTANTS choose other boxes.
    bool seeded = false;
    // An unset or non-numeric variable leaves seeded false, and the fixed default makes plain runs
    // repeat the same mutants. A seed of 0 counts as given.
    const quint32 seed = qEnvironmentVariable("KAVENOR_PROTOCOL_SEED").toUInt(&seeded);
    bool counted = false;
    const int count = qEnvironmentVariableIntValue("KAVENOR_PROTOCOL_MUTANTS", &counted);
    QRandomGenerator random(seeded ? seed : 20261216u);
    const QString skeleton = boxes[1];
    // A zero, negative or unreadable count falls back to 3000. With the 8 fixed boxes, fewer than
    // 994 mutants cannot pass, since both kinds must reach 501.
    for (int k = 0; k < (counted && count > 0 ? count : 3000); ++k)
        boxes.append(mutated(skeleton, random));

    QStringList written; // modules whose box the reader took for data
    int refused = 0;
    for (const QString &box : boxes) {
        RegimenDraft draft = base;
        draft.proto_text = box;
        // The module is built whatever the reader says: is_protocol_data() sets the expectation
        // and the module text is held against it.
        const QString module = build_module_text(draft);
        if (is_protocol_data(box)) {
            written.append(module);
        } else {
            ++refused;
            QVERIFY2(module.contains(EMPTY_PROTOCOL), qPrintable(box));
            // This searches the whole module, not just the protocol, so no piece of a refused box
            // may turn up elsewhere either.
            QVERIFY2(!module.contains(u"__import__"), qPrintable(box));
        }
    }
    // Both kinds are well represented.
    QVERIFY(refused > 500);
    // Without these bounds a reader that refuses everything would pass, since Python judges only
    // the accepted modules.
    QVERIFY(written.size() > 500);

    // All modules go to one Python process as a single array, which saves thousands of starts.
    Json texts = Json::array();
    for (const QString &module : written)
        texts.push_back(ustr(module));
    QByteArray out;
    QByteArray err;
    QCOMPARE(run_python(
                 QString::fromUtf8(JUDGE), {}, QByteArray::fromStdString(texts.dump()), &out, &err),
        0);
    const Json verdicts = Json::parse(out.toStdString());
    // The loop below runs over the verdicts, so a short answer would leave modules unjudged
    // without this comparison.
    QCOMPARE(verdicts.size(), std::size_t(written.size()));
    for (std::size_t k = 0; k < verdicts.size(); ++k) {
        QVERIFY2(verdicts[k] == "data", qPrintable(qstr(verdicts[k].get<std::string>())));
    }
}

QTEST_GUILESS_MAIN(TestProtocolData)
#include "test_protocol_data.moc"
