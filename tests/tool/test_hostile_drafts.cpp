// A few hundred drafts full of hostile texts and numbers go through
// "kavenor-tool build"; CPython must compile and run every module, imported
// and as the host runs it, alike, and the texts must print as typed.
//
// The drafts come from a fixed seed; KAVENOR_HOSTILE_SEED and
// KAVENOR_HOSTILE_COUNT choose others.
#include "check/regimen_check.h"
#include "draft/draft_file.h"
#include "generate/module_harness.h"
#include "generate/protocol_skeleton.h"
#include "support/test_support.h"
#include "text/text_helpers.h"
#include "text/unicode_text.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Pieces of text that have broken generated Python one way or another.
const QStringList HOSTILE_PIECES = {
    "'",
    "\"",
    "'''",
    "\"\"\"",
    "\\",
    "\\n",
    "\\x",
    "\\N{",
    "{",
    "}",
    "{{",
    "}}",
    "{num}",
    "{{num}}",
    "{BSA}",
    "{ BSA }",
    "{x}",
    "{date_0}",
    "{d[1]}",
    "{d[8]}",
    "{d[007]}",
    "{d[\u0663]}",
    "{d[99999999999999999999]}",
    "\ndef ",
    "def ",
    "\r\n",
    "\r",
    "\n",
    "\n\n",
    "\u2028",
    "\u2029",
    "\u0085",
    "\x0b",
    "\x0c",
    "\x1c",
    "\x1d",
    "\x1e",
    QString(QChar(0)),
    "\x01",
    "\x7f",
    "\t",
    " ",
    "  ",
    "\u00a0",
    "\u200b",
    "\ufeff",
    "☃",
    "𝄞",
    "#",
    "%s",
    "f\"",
    "\"),",
    "]]",
    "[[",
    ")",
    "мг",
    "Цисплатин",
    "Етопозид",
    "кв.м",
    "кг",
    "AUC",
    "розрахувати",
    "мл",
    "1р/д",
    "99999999999999999999999",
    "1,5",
    "+",
    "-",
    "/",
    "|",
};

// One seeded generator feeds each choice made here, so a draft depends on the seed and on the
// draws made before it. A draw that is added, removed or moved changes the drafts that follow for
// the same seed. To see draft 57 of a seed again, the 57 drafts before it (0 to 56) have to be
// made first.
class DraftMaker
{
public:
    explicit DraftMaker(quint32 seed)
        : random_(seed)
    {
    }

    // The order of the parts matters. Groups refer to ids and keys of rows, so rows come first,
    // and the protocol comes last because its skeleton is generated from the rest of the draft.
    // The call also overwrites summary_as_generated, which tells about the latest draft alone.
    RegimenDraft make()
    {
        RegimenDraft draft;
        draft.title = maybe_hostile({"Схема", "", "   "});
        // hostile() inside a list is evaluated while the list is built, so it uses up draws even
        // when another entry is picked. Here it is one entry of 15.
        draft.days_num = pick({"1", "3", "7", "14", "21", "0", "-3", "abc", "007", " 5 ", "1000",
            "1001", "99999999999", QString(400, u'9'), hostile()});
        draft.add_day0 = chance(3);
        // The draw is 0 to 4, so a table without rows is among the cases.
        const int rows = int(random_.bounded(5));
        for (int i = 0; i < rows; ++i)
            add_row(draft);
        // add_group() draws an index below the number of rows and needs at least one row, hence no
        // groups for an empty table.
        const int groups = draft.rows.empty() ? 0 : int(random_.bounded(3));
        for (int g = 0; g < groups; ++g)
            add_group(draft);
        draft.std_text = maybe_hostile({"", "- Цисплатин: 75 мг/кв.м. в/в 1р/д д1"});
        // The test compares printed comments with the typed ones when they hold no brace. This
        // branch, taken once in three, gives it long mixed texts of that kind.
        draft.comments_text
            = chance(3) ? without_braces(hostile(12)) : maybe_hostile({"", "{d[1]}, {d[2]}"});
        draft.info_text = maybe_hostile({"", "Схема на 3 дні."});
        draft.info_items = maybe_hostile({"", "Настанова\nІнструкція | docs/ep.pdf"});
        draft.proto_text = protocol(draft);
        return draft;
    }

    // Whether the protocol box holds the skeleton with its summary lines as
    // generated.
    bool summary_as_generated = false;

private:
    // True once in one_in draws on average: chance(2) is an even choice, chance(6) one in six.
    // one_in must be positive.
    bool chance(int one_in) { return random_.bounded(one_in) == 0; }

    QString pick(const QStringList &choices)
    {
        // The draw is used as an index below the list's size, so the list must not be empty.
        return choices[qsizetype(random_.bounded(quint32(choices.size())))];
    }

    // Pieces are drawn independently and may repeat, so they also form sequences that the list
    // lacks: "{" followed by "{num}" gives "{{num}", and "\\" followed by "'" gives an escaped
    // quote.
    QString hostile(int max_pieces = 6)
    {
        QString text;
        // bounded(6) gives 0 to 5, so the default yields 1 to 6 pieces and the text is never
        // empty. Empty texts come from the plain lists instead.
        const int pieces = 1 + int(random_.bounded(max_pieces));
        for (int i = 0; i < pieces; ++i)
            text += pick(HOSTILE_PIECES);
        return text;
    }

    // Half of the results are hostile, whatever the length of the plain list; with hostile() as
    // one entry of a pick() list its share shrinks as the list grows.
    QString maybe_hostile(const QStringList &plain) { return chance(2) ? pick(plain) : hostile(); }

    static QString without_braces(QString text) { return text.remove(u'{').remove(u'}'); }

    void add_row(RegimenDraft &draft)
    {
        QString name = maybe_hostile({"Цисплатин", "Етопозид", "Вінкристин", "Філграстим",
            "Фолінова кислота", "5-фторурацил", "Вітамін B12"});
        // Pieces such as "\t" and "  " can add up to a name of which nothing is left after
        // stripping. Such a row gets a fixed name instead.
        if (strip_ws(name).isEmpty())
            name = "Препарат";
        std::array<QString, ColumnCount> values;
        values[ColName] = name;
        // The keys of the rows added so far are passed in, so the key has to be made before
        // append_row() adds this one.
        values[ColKey] = make_drug_key(name, draft.keys());
        values[ColUnits] = maybe_hostile(
            {"мг/кв.м.", "мг/кг", "AUC", "мг", "мкг", "мкг/кг", "Од/кв.м.", "Од", ""});
        // Two of these values lie outside the range of a double: "0," with 400 zeros and a 1 is
        // 1e-401, too small to differ from zero, and 400 nines are far above the largest double of
        // about 1.8e308.
        values[ColDefault]
            = pick({"", "100", "1,5", "0.5", "007", "75 мг", "1e3", "+5", QString(5000, u'9'),
                "0," + QString(400, u'0') + "1", QString(400, u'9') + ".5", hostile()});
        values[ColRoute] = maybe_hostile({"в/в", "п/ш", "per os", ""});
        // Days are drawn without regard to days_num, so a row may reach outside the cycle, as
        // "0-2" and "1-400" do for a cycle of 3 days.
        values[ColDays] = pick({"1", "1-3", "0-2", "1,8,15", "1-21/7", "", "1-400", "x",
            "99999999999999999999", hostile()});
        values[ColFreq]
            = maybe_hostile({"1р/д", "2р/д", "", "однократно", QString(30, u'9') + "р/д", "0р/д"});
        values[ColSolvent]
            = build_solvent_str(pick({"", "100.0 мл", "розрахувати", "Розрахувати", hostile()}),
                maybe_hostile({"", "0.9% розчину натрію хлориду", "5% розчину глюкози"}));
        values[ColComment] = maybe_hostile({"", "перед етопозидом"});
        // The empty value is listed twice, so about half of the rows get it. Rows that end up with
        // support_only set are passed over when the summary lines are compared.
        values[ColSupport] = pick({"", "", "fix", "yes"});
        values[ColRound] = pick({"", "1", "10", "100", "0.1", "0.01", "5"});
        values[ColCInit] = pick({"", "20 мг/мл", "10,5", "0", QString(400, u'9'), hostile()});
        values[ColCFinal] = pick({"", "0.4 мг/мл", "2", "0", "1e-300", hostile()});
        draft.append_row(values);
    }

    // Needs a draft with at least one row. Each row joins on its own even draw, so a group may
    // hold no row or the whole table, and two groups may share a row.
    void add_group(RegimenDraft &draft)
    {
        ComboGroup group;
        for (const TableRow &row : draft.rows) {
            if (chance(2))
                group.items.push_back(row.iid);
        }
        if (chance(4))
            group.items.push_back(next_row_id()); // a row removed after grouping
        group.route = maybe_hostile({"в/в", ""});
        group.days = pick({"1", "1-3", "0", "", hostile()});
        group.freq = maybe_hostile({"1р/д", ""});
        group.solvent = build_solvent_str(pick({"", "250.0 мл", "розрахувати", hostile()}),
            maybe_hostile({"", "5% розчину глюкози"}));
        group.auto_solvent = chance(2);
        if (chance(2)) {
            // The base comes from the whole table, not from group.items, so it may be the key of a
            // drug outside the group. It is also set without regard to auto_solvent, which leaves
            // a base on groups that have the flag off.
            const TableRow &base = draft.rows[random_.bounded(quint32(draft.rows.size()))];
            group.auto_solvent_base = chance(4) ? hostile() : base.key;
        }
        draft.combo_groups.push_back(std::move(group));
    }

    // The skeleton as generated, the skeleton edited by hand into other valid
    // Python, or a text that is no protocol literal.
    QString protocol(const RegimenDraft &draft)
    {
        // Cleared first because the early return below leaves it as it is; otherwise the value of
        // the draft before would be reported for this one.
        summary_as_generated = false;
        const Result<QString> skeleton = generate_protocol_skeleton(draft);
        // A cycle length such as "0" yields no skeleton, and value() may be read only after ok().
        // When the skeleton fails, chance() is not evaluated and uses up no draw.
        if (!skeleton.ok() || chance(6))
            return maybe_hostile({"", "x = [1]", "   "});
        // This holds for the edited text as well: the edits below insert an item, convert line
        // breaks and add blanks around the text, and none of them rewrites a summary line.
        summary_as_generated = true;
        QString text = skeleton.value();
        if (chance(2))
            return text;
        // An item that Python reads before the cut: placeholders of any day,
        // a "def " line inside a string, raw line separators inside a string.
        const QString item
            = QStringLiteral("        [str(f\"{d[0]} {d[1]} {d[999]} {d[007]} {x} {BSA}\\n\"), "
                             "str(\"\"\"a\ndef b\n\"\"\"), str(\"")
            + pick({"\u2028", "\u2029", "\x0b", "\x0c", "\x1c", "\u0085", QString(QChar(0))})
            + QStringLiteral("\")],\n");
        // Must come before the line breaks are converted. With "\r" alone there would be no "\n"
        // to find, indexOf() would give -1, and the item would land at position 0, before the
        // list.
        text.insert(text.indexOf(u'\n') + 1, item);
        // Python accepts "\r\n" and a lone "\r" as line ends. The conversion also reaches the
        // breaks within the triple-quoted string of the item.
        if (chance(3))
            text.replace(u'\n', chance(2) ? QStringLiteral("\r\n") : QStringLiteral("\r"));
        // Added after the conversion, so the padding keeps its "\n" and one text can mix two kinds
        // of line ends.
        if (chance(2))
            text = "\n \t\n  " + text + "\n\n  ";
        return text;
    }

    QRandomGenerator random_;
};

// The regimen check reads whatever a draft holds; its places lie within the
// table, the groups and the texts, and its findings make valid JSON.
bool check_places_fit(const RegimenDraft &draft)
{
    for (const Finding &finding : check_regimen(draft)) {
        const DraftPlace &place = finding.place;
        // Rows and groups count from 1: in a table of 4 rows, 1 to 4 pass while 0 and 5 fail. A
        // finding without a row or group passes these tests.
        if (place.row() && (*place.row() < 1 || *place.row() > int(draft.rows.size())))
            return false;
        if (place.group()
            && (*place.group() < 1 || *place.group() > int(draft.combo_groups.size())))
            return false;
        if (place.box && is_text_part(*place.box)) {
            // The offsets of a finding count within the text of its own box. The last branch takes
            // any text part other than the first three as the cycle length.
            const QString &text = *place.box == Box::Protocol ? draft.proto_text
                : *place.box == Box::Comments                 ? draft.comments_text
                : *place.box == Box::Title                    ? draft.title
                                                              : draft.days_num;
            // Line and column count from 1, the offset from 0. The end may equal the size, so a
            // finding at the end of a text passes, as does offset 0 with length 0 for an empty
            // one.
            if (place.line < 1 || place.column < 1 || place.offset < 0
                || place.offset + place.length > text.size())
                return false;
        }
        // With the default handler dump() throws on invalid UTF-8, which would end the test
        // without naming the draft; the replace handler writes substitute characters instead.
        if (finding.message.isEmpty()
            || finding_json(finding).dump(-1, ' ', false, Json::error_handler_t::replace).empty())
            return false;
    }
    return true;
}

// Text that is unset, not a number or beyond 32 bits gives the default seed. "0" is a valid seed,
// because ok decides and not the value.
quint32 seed_from_environment()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("KAVENOR_HOSTILE_SEED").toUInt(&ok);
    return ok ? seed : 20250303u;
}

// Unlike the seed, a count of 0 or less also gives the default; otherwise the loops would be
// skipped and the test would pass without a draft.
int count_from_environment()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("KAVENOR_HOSTILE_COUNT", &ok);
    return ok && count > 0 ? count : 300;
}

} // namespace

class TestHostileDrafts : public QObject
{
    Q_OBJECT

private slots:
    // Works in three stages: each draft goes through the tool on its own, the modules collected
    // from it are run by one run_modules() call, and the outcomes are then compared with the
    // drafts they came from.
    void hostile_drafts_give_valid_modules()
    {
        const quint32 seed = seed_from_environment();
        const int count = count_from_environment();
        DraftMaker maker(seed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        // These lists and the outcomes below share one index: entry i of each belongs to draft i,
        // so each pass of the loop has to add one entry to each.
        std::vector<RegimenDraft> drafts;
        std::vector<bool> summaries;
        std::vector<ModuleCase> modules;
        for (int i = 0; i < count; ++i) {
            drafts.push_back(maker.make());
            // Copied at once, since the next make() overwrites it.
            summaries.push_back(maker.summary_as_generated);
            const QByteArray json = draft_to_json(drafts.back());
            QByteArray out;
            QByteArray err;
            const int status = run_program(QStringLiteral(KAVENOR_TOOL_PATH),
                {QStringLiteral("build"), QStringLiteral("-")}, json, &out, &err);
            // A failure prints the number, the seed and the JSON sent, which is enough to feed the
            // same draft to the tool by hand.
            QVERIFY2(status == 0,
                qPrintable(QStringLiteral("draft %1 of seed %2: %3\n%4")
                               .arg(i)
                               .arg(seed)
                               .arg(QString::fromUtf8(err), QString::fromUtf8(json))));
            modules.push_back({QStringLiteral("draft %1").arg(i), QString::fromUtf8(out)});
            QVERIFY2(check_places_fit(drafts.back()),
                qPrintable(QStringLiteral("check of draft %1 of seed %2").arg(i).arg(seed)));
        }

        QString error;
        const std::optional<std::vector<ModuleOutcome>> outcomes = run_modules(modules, &error);
        // The outcomes are dereferenced below, so a failed run has to stop the test here.
        QVERIFY2(outcomes, qPrintable(error));

        for (int i = 0; i < count; ++i) {
            const RegimenDraft &draft = drafts[std::size_t(i)];
            const ModuleOutcome &outcome = (*outcomes)[std::size_t(i)];
            // The last two texts go in through one arg() call, which fills both places in a single
            // pass. In separate calls, a marker such as "%4" within the first text would be taken
            // for a place to fill.
            const auto where = [&](const QString &what) {
                return QStringLiteral("draft %1 of seed %2: %3\n%4")
                    .arg(i)
                    .arg(seed)
                    .arg(what, QString::fromUtf8(draft_to_json(draft)))
                    .toUtf8();
            };
            QVERIFY2(outcome.problem.isEmpty(), where(outcome.problem).constData());

            // The module prints the title without outer blanks, and "test" when nothing is left: "
            // " is expected as "test".
            const QString title = strip_ws(draft.title);
            QVERIFY2(outcome.text("title") == (title.isEmpty() ? QStringLiteral("test") : title),
                where("title").constData());
            QVERIFY2(outcome.text("info_text") == draft.info_text, where("info text").constData());
            // Braces can be read as placeholders and replaced by values, so the printed comments
            // then need not equal the typed ones.
            if (!draft.comments_text.contains(u'{') && !draft.comments_text.contains(u'}')) {
                QString typed = draft.comments_text;
                // Only the pair becomes one "\n", a lone "\r" is expected to stay: "a\r\nb\rc"
                // prints as "a\nb\rc". Neighbouring "\r" and "\n" pieces form such a pair too.
                typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                QVERIFY2(outcome.text("comments") == typed, where("comments").constData());
            }
            if (summaries[std::size_t(i)]) {
                // Every drug with an input field has its summary line, its
                // name, units and route printed exactly as typed.
                const QString protocol = outcome.text("protocol");
                for (const TableRow &row : draft.rows) {
                    if (row.drug.support_only)
                        continue;
                    QVERIFY2(protocol.contains("- " + row.drug.name + " "),
                        where(row.drug.name).constData());
                    // The blanks pin down both ends of each value. Units "мг" with route "в/в" are
                    // looked for as " мг в/в д", and with both empty three blanks before "д" are
                    // expected.
                    QVERIFY2(protocol.contains(" " + row.drug.units + " " + row.drug.route + " д"),
                        where(row.drug.units + " / " + row.drug.route).constData());
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestHostileDrafts)
#include "test_hostile_drafts.moc"
