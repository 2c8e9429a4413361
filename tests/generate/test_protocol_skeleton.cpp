// The protocol skeleton: the worked regimen byte for byte, and the rules for
// rows, groups, days and the cycle length.
#include "generate/draft_fixtures.h"
#include "generate/protocol_skeleton.h"
#include "support/test_support.h"

#include <QTest>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Skeleton for tests that expect success. A refusal is logged and becomes an empty string, which
// fails golden and "present" checks but would satisfy any check that a text is absent;
// rows_and_groups() therefore tests the frame of the text first.
QString skeleton_text(const RegimenDraft &draft)
{
    const Result<QString> result = generate_protocol_skeleton(draft);
    if (!result) {
        qWarning("skeleton refused: %s", qPrintable(result.error()));
        return QString();
    }
    return result.value();
}

// The lines of one day block, from its header to its closing line.
QStringList day_block(const QString &skeleton, int day)
{
    // The generated source holds \n as two characters inside its strings, so splitting at real
    // line breaks keeps each Python line whole.
    const QStringList lines = skeleton.split(u'\n');
    // arg() fills both %1 marks: day 2 gives "День 2. ({d[2]})". The whole line must match,
    // indentation included.
    const QString header = QStringLiteral("        [str(f\"День %1. ({d[%1]})\\n\"),").arg(day);
    const qsizetype start = lines.indexOf(header);
    // A day without a block gives an empty list, which cycle_length() uses to prove that the cycle
    // ends where it should.
    if (start < 0)
        return {};
    // Blocks share the same closing line, so the search starts at the header to find this block's
    // own. It relies on such a line following the header.
    const qsizetype end = lines.indexOf(QStringLiteral("         str(\"\\n\")],"), start);
    return lines.mid(start, end - start + 1);
}

// The full source line of a drug that comes first in its day. The text goes in unescaped, so
// callers pass it as it should stand in the Python source: "А {a1} мг в/в" becomes str(f" 1. А
// {a1} мг в/в\n"), with nine blanks before it. Lines with a higher number are written out in the
// cases.
QString single(const QString &text)
{
    return QStringLiteral("         str(f\" 1. ") + text + QStringLiteral("\\n\"),");
}

} // namespace

// Whole outputs are compared with golden files; single rules are checked by looking for exact
// pieces of the generated source. Both depend on spacing, so a change of indentation in the
// generator touches nearly every test here.
class TestProtocolSkeleton : public QObject
{
    Q_OBJECT

private slots:
    // The comparison is made on UTF-8 bytes, so a changed blank or line ending fails as surely as
    // a changed word.
    void worked_example()
    {
        QVERIFY(matches_golden(
            "generate/golden/skeleton_worked.txt", skeleton_text(worked_draft()).toUtf8()));
    }

    // The draft differs from the one in worked_example() by add_day0 alone, so the differences
    // between the two golden files show what that flag does.
    void worked_example_with_day0()
    {
        RegimenDraft draft = worked_draft();
        draft.add_day0 = true;
        QVERIFY(matches_golden(
            "generate/golden/skeleton_worked_day0.txt", skeleton_text(draft).toUtf8()));
    }

    // Joins the first drug of the worked regimen and an added support drug into one infusion. The
    // day block is compared with a golden file and the summary is checked apart, because a group
    // changes the day lines while the summary still lists drugs one by one.
    void worked_example_with_combined_infusion()
    {
        RegimenDraft draft = worked_draft();
        draft.days_num = "1";
        // The group refers to rows by iid, so the row that add_row() returns is kept for its iid.
        const TableRow ondansetron = add_row(draft, ondansetron_row());
        draft.combo_groups.push_back({.items = {draft.rows[0].iid, ondansetron.iid},
            .route = "в/в",
            .days = "1",
            .freq = "1р/д",
            .solvent = " + 100.0 мл 0.9% розчину натрію хлориду"});
        const QString text = skeleton_text(draft);
        // join() puts no line break after the last line, so one is added to match the golden
        // file's ending.
        QVERIFY(matches_golden("generate/golden/skeleton_combo_day1_block.txt",
            (day_block(text, 1).join(u'\n') + u'\n').toUtf8()));
        // The summary keeps its two lines; support-only drugs have none.
        QVERIFY(text.contains(
            "         str(f\"- Дексаметазон {deksametazon1} мг в/в д1\\n\"),\n"
            "         str(f\"- Етопозид {etopozyd1} мг/кв.м. в/в д1 ({etopozyd1_dose} мг 1р/д "
            "{d[1]}), СД – {etopozyd1_total} мг\\n\"),\n"
            "         str(\"\\n\")],"));
        // The leading "- " occurs in summary lines. In a day block a drug name follows a number or
        // a " + ", so this check does not forbid the drug in the infusion itself.
        QVERIFY(!text.contains("- Ондансетрон"));
    }

    // With no rows the fixed frame remains: patient data, two headings and a block for day 1 that
    // has just its header and closing line. The last list item is "]", which also proves that no
    // line break follows the bracket.
    void empty_table_gives_the_fixed_blocks()
    {
        const QString text = skeleton_text(draft_with("1", {}));
        QCOMPARE(text.split(u'\n'),
            QStringList({
                "protocol_source = [",
                "        [str(\"\\n\"),",
                "         str(f\"{patient_name}\\n\"),",
                "         str(f\"Вага -  {patient_weight}  кг   Зріст - {patient_height} см   "
                "Площа тіла - {BSA} кв.м.\\n\"),",
                "         str(\"\\n\")],",
                "        [str(\"Протокол ХТ:\\n\"),",
                "         str(\"\\n\")],",
                "        [str(\"Введення препаратів:\\n\"),",
                "         str(\"\\n\")],",
                "        [str(f\"День 1. ({d[1]})\\n\"),",
                "         str(\"\\n\")],",
                "]",
            }));
    }

    // An empty error means that the length is accepted. Refused rows carry 0 as last_day, which is
    // never looked at, since cycle_length() returns once the message has matched.
    void cycle_length_data()
    {
        QTest::addColumn<QString>("days_num");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("last_day");
        // The messages are compared in full, so a change of wording in the generator has to be
        // repeated here.
        const QString not_whole = "daysNum має бути цілим додатнім числом.";
        const QString too_long = "Кількість днів у циклі не може перевищувати 1000.";
        QTest::newRow("letters") << "abc" << not_whole << 0;
        QTest::newRow("empty") << "" << not_whole << 0;
        QTest::newRow("blank") << "   " << not_whole << 0;
        QTest::newRow("zero") << "0" << not_whole << 0;
        QTest::newRow("negative") << "-5" << not_whole << 0;
        QTest::newRow("fraction") << "1.5" << not_whole << 0;
        QTest::newRow("sign only") << "+" << not_whole << 0;
        // A blank between digits refuses the value; it is not dropped to read 14.
        QTest::newRow("inner blank") << "1 4" << not_whole << 0;
        QTest::newRow("blanks around") << " 3 " << QString() << 3;
        QTest::newRow("plus sign") << "+3" << QString() << 3;
        QTest::newRow("leading zeros") << "003" << QString() << 3;
        // Trimming covers the no-break space U+00A0 as well as plain blanks and tabs.
        QTest::newRow("tab and no-break space") << "\t3\u00a0" << QString() << 3;
        QTest::newRow("longest cycle") << "1000" << QString() << 1000;
        // 1000 and 1001 pin both sides of the limit.
        QTest::newRow("one day too many") << "1001" << too_long << 0;
        // This value does not fit a 32-bit integer, yet it must be called too long and not
        // malformed.
        QTest::newRow("eleven digits") << "99999999999" << too_long << 0;
        // Four hundred nines fit no built-in integer type, so the answer cannot depend on a
        // successful conversion to one.
        QTest::newRow("beyond 64 bits") << QString(400, u'9') << too_long << 0;
        // The sign decides before the size: a negative number is not a positive whole number,
        // however many digits it has.
        QTest::newRow("huge negative") << "-" + QString(400, u'9') << not_whole << 0;
    }

    void cycle_length()
    {
        QFETCH(QString, days_num);
        QFETCH(QString, error);
        QFETCH(int, last_day);
        RegimenDraft draft = worked_draft();
        draft.days_num = days_num;
        const Result<QString> result = generate_protocol_skeleton(draft);
        // Result and expectation must agree in both directions, so an accepted bad length fails
        // here as well as a refused good one.
        QCOMPARE(result.ok(), error.isEmpty());
        if (!result) {
            QCOMPARE(result.error(), error);
            return;
        }
        // Finding last_day and missing the day after it pins the end of the cycle. For " 3 " there
        // must be a block for day 3 and none for day 4.
        QVERIFY(!day_block(result.value(), last_day).isEmpty());
        QVERIFY(day_block(result.value(), last_day + 1).isEmpty());
        // The text must end with a closed day block and the bracket, with no line break after it.
        QVERIFY(result.value().endsWith("         str(\"\\n\")],\n]"));
        // Етопозид is given on days 1 to 3 whatever the cycle length.
        QCOMPARE(day_block(result.value(), 3).value(1),
            single("Етопозид {etopozyd1_dose} мг + {etopozyd1_solvent_vol} мл 0.9% розчину "
                   "натрію хлориду в/в 1р/д"));
    }

    // Each case: a draft, lines the output must hold, texts it must not hold.
    void rows_and_groups_data()
    {
        // The support field decides how a dose prints in the day lines. Empty means a computed
        // dose, {a1_dose}; "fix" prints the entered one, {a1}; "yes" prints the row's default dose
        // as plain text and leaves the drug out of the summary.
        QTest::addColumn<RegimenDraft>("draft");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        // With no default dose neither the amount nor the unit is printed, but the blank on each
        // side stays, hence the two blanks before the route.
        QTest::newRow("support-only without default or solvent") << draft_with("1",
            {{.name = "Ондансетрон",
                .key = "ondansetron1",
                .units = "мг",
                .route = "в/в",
                .days = "1",
                .support = "yes"}}) << QStringList {single("Ондансетрон  в/в")}
                                                                 << QStringList {"- Ондансетрон"};

        // The solvent text brings its own leading " + " and is set directly after the unit; route
        // and frequency follow, one blank before each.
        QTest::newRow("support-only with default and solvent")
            << draft_with("1",
                   {{.name = "Ондансетрон",
                       .key = "ondansetron1",
                       .units = "мг",
                       .default_dose = "8",
                       .route = "в/в",
                       .days = "1",
                       .freq = "2р/д",
                       .solvent = " + 100.0 мл NaCl",
                       .support = "yes"}})
            << QStringList {single("Ондансетрон 8 мг + 100.0 мл NaCl в/в 2р/д")} << QStringList {};

        // An empty frequency takes its blank with it: the summary goes from "мг" straight to the
        // date, and the day line ends with the route.
        QTest::newRow("calculated without frequency")
            << draft_with("2", { { .name = "Цисплатин", .key = "tsysplatyn1",
                                   .units = "мг/кв.м.", .route = "в/в", .days = "1" } })
            << QStringList {
                   "         str(f\"- Цисплатин {tsysplatyn1} мг/кв.м. в/в д1 ({tsysplatyn1_dose} "
                   "мг {d[1]}), СД – {tsysplatyn1_total} мг\\n\"),",
                   single("Цисплатин {tsysplatyn1_dose} мг в/в"),
               }
            << QStringList {};

        // A dose computed per kilogram or per body surface is an absolute
        // amount: the unit printed beside it drops the "/kg", "/m2" part;
        // a fixed dose prints as entered, per unit and all.
        QTest::newRow("computed per kilogram prints the amount's unit")
            << draft_with("1",
                   {{.name = "Гепарин",
                       .key = "heparyn1",
                       .units = "МО/кг",
                       .route = "п/ш",
                       .days = "1"}})
            << QStringList {"({heparyn1_dose} МО {d[1]}), СД – {heparyn1_total} МО\\n",
                   single("Гепарин {heparyn1_dose} МО п/ш")}
            << QStringList {"{heparyn1_dose} МО/кг"};
        // The cut also works for Latin units: mg/m2 leaves mg beside the computed amount.
        QTest::newRow("computed per square metre in Latin prints the amount's unit")
            << draft_with("1",
                   {{.name = "Oxaliplatin",
                       .key = "oxaliplatin1",
                       .units = "mg/m2",
                       .route = "в/в",
                       .days = "1"}})
            << QStringList {single("Oxaliplatin {oxaliplatin1_dose} mg в/в")}
            << QStringList {"{oxaliplatin1_dose} mg/m2"};
        QTest::newRow("fixed dose keeps its unit as entered") << draft_with("1",
            {{.name = "Гепарин",
                .key = "heparyn1",
                .units = "МО/кг",
                .route = "п/ш",
                .days = "1",
                .support = "fix"}}) << QStringList {single("Гепарин {heparyn1} МО/кг п/ш")}
                                                              << QStringList {};

        // Days 5 and 8 both lie beyond a cycle of 3. The drug keeps its summary line, with nothing
        // after "д" and nothing between the frequency and the bracket, but it gets no line in any
        // day block.
        QTest::newRow("no days within the cycle")
            << draft_with("3",
                   {{.name = "Цисплатин",
                       .key = "tsysplatyn1",
                       .units = "мг",
                       .route = "в/в",
                       .days = "5,8",
                       .freq = "1р/д"}})
            << QStringList {"         str(f\"- Цисплатин {tsysplatyn1} мг в/в д "
                            "({tsysplatyn1_dose} "
                            "мг 1р/д ), СД – {tsysplatyn1_total} мг\\n\"),"}
            << QStringList {" 1. Цисплатин"};

        // Of 1, 3 and 5, day 5 is cut in both places where days appear in the summary: the label
        // becomes "д1,3" and the dates {d[1]}, {d[3]}.
        QTest::newRow("days beyond the cycle are dropped")
            << draft_with("3",
                   {{.name = "Цисплатин",
                       .key = "tsysplatyn1",
                       .units = "мг",
                       .route = "в/в",
                       .days = "1,3,5",
                       .freq = "1р/д"}})
            << QStringList {"д1,3 ({tsysplatyn1_dose} мг 1р/д {d[1]}, {d[3]})"}
            << QStringList {"{d[5]}"};

        // The word "розрахувати" in a solvent stands for a volume variable in computed rows alone.
        // With "fix" or "yes" it prints as typed, and no _solvent_vol name may appear. Б also has
        // no default dose, so two blanks precede its solvent.
        QTest::newRow("fixed and support rows keep the marker literally")
            << draft_with("1",
                   {{.name = "А",
                        .key = "a1",
                        .units = "мг",
                        .route = "в/в",
                        .days = "1",
                        .solvent = " + розрахувати NaCl",
                        .support = "fix"},
                       {.name = "Б",
                           .key = "b1",
                           .units = "мг",
                           .route = "в/в",
                           .days = "1",
                           .solvent = " + розрахувати NaCl",
                           .support = "yes"}})
            << QStringList {single("А {a1} мг + розрахувати NaCl в/в"),
                   "         str(f\" 2. Б  + розрахувати NaCl в/в\\n\"),"}
            << QStringList {"_solvent_vol"};

        // The marker is found here with a capital letter too. " + Розрахувати" becomes " +
        // {a1_solvent_vol} мл", and with no solvent name after the marker there is no extra blank
        // before the route.
        QTest::newRow("computed volume without solvent name")
            << draft_with("1",
                   {{.name = "А",
                       .key = "a1",
                       .units = "мг",
                       .route = "в/в",
                       .days = "1",
                       .solvent = " + Розрахувати"}})
            << QStringList {single("А {a1_dose} мг + {a1_solvent_vol} мл в/в")} << QStringList {};

        // Both {num} marks become the number of the line, here 1, and the comment is printed in
        // brackets at the end. Left alone, {num} inside an f-string would be a placeholder for a
        // variable called num.
        QTest::newRow("number marker in a comment") << draft_with("1",
            {{.name = "А",
                .key = "a1",
                .units = "мг",
                .route = "в/в",
                .days = "1",
                .comment = "{num} і {num}",
                .support = "fix"}}) << QStringList {single("А {a1} мг в/в (1 і 1)")}
                                                    << QStringList {"{num}"};

        // Typed text must come back unchanged when Python evaluates the f-string, so quotes and
        // backslashes are escaped, braces doubled, and control characters, U+2028 and U+00A0
        // written as escapes. In the comment, {{num}} has its inner {num} turned into 1, and the
        // outer pair left over is doubled, giving {{1}}, which Python prints as {1}.
        QTest::newRow("values stay text")
            << draft_with("1",
                   {{.name = "Д\"x\\y{z}",
                       .key = "d1",
                       .units = "мг",
                       .route = "в/в\t",
                       .days = "1",
                       .freq = "1р/д\n",
                       .solvent = " + 100 мл \"NaCl\"\r",
                       .comment = "{{num}} і {num} і \u2028\u00a0"}})
            << QStringList {"         str(f\"- Д\\\"x\\\\y{{z}} {d1} мг в/в\\t д1 ({d1_dose} мг "
                            "1р/д\\n {d[1]}), СД – {d1_total} мг\\n\"),",
                   single("Д\\\"x\\\\y{{z}} {d1_dose} мг + 100 мл \\\"NaCl\\\"\\r в/в\\t "
                          "1р/д\\n ({{1}} і 1 і \\u2028\\xa0)")}
            << QStringList {};

        // A summary line has no number to put in, so {num} has its braces doubled and prints as
        // typed. The day line of the same drug replaces it: "А{num}" becomes "А1".
        QTest::newRow("number marker in the summary prints as typed")
            << draft_with("1",
                   {{.name = "А{num}",
                       .key = "a1",
                       .units = "мг",
                       .route = "в/в",
                       .days = "1",
                       .support = "fix"}})
            << QStringList {"         str(f\"- А{{num}} {a1} мг в/в д1\\n\"),",
                   single("А1 {a1} мг в/в")}
            << QStringList {};

        {
            RegimenDraft draft = draft_with(
                "1", {{.name = "А", .key = "a1", .units = "мг", .route = "в/в", .days = "1"}});
            // The base key holds a quote and a brace, so it cannot name a Python variable. The
            // would-be placeholder {x"}_solvent_vol} is then treated as text: its one opening and
            // two closing braces are doubled and the quote is escaped. The rest of the line, with
            // the computed dose and the solvent name, is built as usual.
            draft.combo_groups.push_back({.items = {draft.rows[0].iid},
                .route = "в/в",
                .days = "1",
                .solvent = " + розрахувати NaCl",
                .auto_solvent = true,
                .auto_solvent_base = "x\"}"});
            QTest::newRow("group base key that names no variable prints as typed")
                << draft
                << QStringList {single("А {a1_dose} мг + {{x\\\"}}_solvent_vol}} мл NaCl в/в")}
                << QStringList {};
        }

        // The index in d[...] must be written without a leading zero, since Python 3 refuses 010
        // as a number. The drug is due on day 10 alone, so its line can come from no other block.
        QTest::newRow("two-digit days")
            << draft_with("10",
                   {{.name = "А",
                       .key = "a1",
                       .units = "мг",
                       .route = "в/в",
                       .days = "10",
                       .support = "fix"}})
            << QStringList {"        [str(f\"День 10. ({d[10]})\\n\"),", single("А {a1} мг в/в")}
            << QStringList {"{d[010]}"};

        // The row has no key, so the variable name is made from the drug name: Latin letters,
        // lower case, an underscore for the blank and no number at the end.
        QTest::newRow("empty key falls back to the name")
            << draft_with("1",
                   {{.name = "Фолінова кислота",
                       .units = "мг",
                       .route = "в/в",
                       .days = "1",
                       .support = "fix"}})
            << QStringList {single("Фолінова кислота {folinova_kyslota} мг в/в")} << QStringList {};

        {
            RegimenDraft draft = draft_with("2",
                {{.name = "А",
                    .key = "a1",
                    .units = "мг",
                    .route = "в/в",
                    .days = "0-2",
                    .freq = "1р/д"}});
            // The row's days start at 0 while the draft does not show day 0. The summary still
            // prints the range as entered, with {d[0]} as its first date, but the blocks begin
            // with day 1.
            QTest::newRow("day 0 off keeps day 0 in the summary only")
                << draft
                << QStringList {"д0-2 ({a1_dose} мг 1р/д {d[0]}-{d[2]})",
                       "        [str(f\"День 1. ({d[1]})\\n\"),\n"
                       "         str(f\" 1. А {a1_dose} мг в/в 1р/д\\n\"),",
                       "        [str(f\"День 2. ({d[2]})\\n\"),\n"
                       "         str(f\" 1. А {a1_dose} мг в/в 1р/д\\n\"),"}
                << QStringList {"День 0"};
            // The row above already holds its own copy of the draft, so changing the flag here
            // does not alter that case.
            draft.add_day0 = true;
            // The expected text runs from the heading block to the header of day 1, which proves
            // that day 0 stands between them and is closed like other days.
            QTest::newRow("day 0 on gives day 0 its lines")
                << draft
                << QStringList {"        [str(\"Введення препаратів:\\n\"),\n"
                                "         str(\"\\n\")],\n"
                                "        [str(f\"День 0. ({d[0]})\\n\"),\n"
                                "         str(f\" 1. А {a1_dose} мг в/в 1р/д\\n\"),\n"
                                "         str(\"\\n\")],\n"
                                "        [str(f\"День 1. ({d[1]})\\n\"),"}
                << QStringList {};
        }

        {
            // Б and В in one group on day 1 only; А alone; the group line
            // comes first, the members do not repeat on day 1 but do on day 2.
            RegimenDraft draft = draft_with("2",
                {{.name = "А",
                     .key = "a1",
                     .units = "мг",
                     .route = "в/в",
                     .days = "1",
                     .support = "fix"},
                    {.name = "Б",
                        .key = "b1",
                        .units = "мг/кг",
                        .route = "в/в",
                        .days = "1-2",
                        .freq = "1р/д",
                        .solvent = " + розрахувати 5% розчину глюкози"},
                    {.name = "В",
                        .key = "v1",
                        .units = "мг",
                        .default_dose = " 4 ",
                        .route = "в/в",
                        .days = "1-2",
                        .freq = "1р/д",
                        .support = "yes"}});
            // The marker in the group's solvent takes its variable from auto_solvent_base, so "b1"
            // gives {b1_solvent_vol}. Б is entered per kilogram and prints its computed amount in
            // plain "мг"; В keeps the blanks around its default " 4 ", which makes two on each
            // side.
            draft.combo_groups.push_back({.items = {draft.rows[1].iid, draft.rows[2].iid},
                .route = "в/в",
                .days = "1",
                .freq = "1р/д",
                .solvent = " + розрахувати 5% розчину глюкози",
                .auto_solvent = true,
                .auto_solvent_base = "b1"});
            // On day 1 the group takes number 1 and А, though first in the table, becomes 2. On
            // day 2 the group does not apply: Б and В print separately, each with its own solvent,
            // and numbering starts again at 1. А is due on day 1 only.
            QTest::newRow("group with computed volume")
                << draft
                << QStringList {
                       "        [str(f\"День 1. ({d[1]})\\n\"),\n"
                       "         str(f\" 1. Б {b1_dose} мг + В  4  мг + {b1_solvent_vol} мл 5% "
                       "розчину глюкози в/в 1р/д\\n\"),\n"
                       "         str(f\" 2. А {a1} мг в/в\\n\"),\n"
                       "         str(\"\\n\")],",
                       "        [str(f\"День 2. ({d[2]})\\n\"),\n"
                       "         str(f\" 1. Б {b1_dose} мг + {b1_solvent_vol} мл 5% розчину "
                       "глюкози в/в 1р/д\\n\"),\n"
                       "         str(f\" 2. В  4  мг в/в 1р/д\\n\"),\n"
                       "         str(\"\\n\")],",
                   }
                << QStringList {};

            // Without a base key there is no variable to name, so the marker prints as typed even
            // though auto_solvent is still on. The group's empty frequency stays empty too: it is
            // not filled from the members, which both have one.
            draft.combo_groups.back().auto_solvent_base.reset();
            draft.combo_groups.back().freq.clear();
            QTest::newRow("group with auto volume but no base keeps its solvent")
                << draft
                << QStringList {"         str(f\" 1. Б {b1_dose} мг + В  4  мг + розрахувати 5% "
                                "розчину глюкози в/в\\n\"),"}
                << QStringList {};

            // Works on a copy, so the draft above keeps its three rows. The group line loses В
            // together with its " + " and goes on with the one member left.
            RegimenDraft removed = draft;
            removed.remove_row(removed.rows[2].iid);
            QTest::newRow("group member removed")
                << removed
                << QStringList {"         str(f\" 1. Б {b1_dose} мг + розрахувати 5% розчину "
                                "глюкози в/в\\n\"),"}
                << QStringList {" В "};

            // Taking out В, the last row, left Б at position 1, so this removes the other member.
            // A group without members prints no line at all, not even its solvent, and А moves up
            // to number 1.
            RegimenDraft all_removed = removed;
            all_removed.remove_row(all_removed.rows[1].iid);
            QTest::newRow("every group member removed")
                << all_removed
                << QStringList {"        [str(f\"День 1. ({d[1]})\\n\"),\n"
                                "         str(f\" 1. А {a1} мг в/в\\n\"),\n"
                                "         str(\"\\n\")],"}
                << QStringList {"розрахувати"};
        }

        {
            // A group covers its rows on every day of its own days, shown or
            // not, even when the row's own days differ from the group's.
            RegimenDraft draft = draft_with("3",
                {{.name = "А",
                     .key = "a1",
                     .units = "мг",
                     .route = "в/в",
                     .days = "1-3",
                     .support = "fix"},
                    {.name = "Б",
                        .key = "b1",
                        .units = "мг",
                        .route = "в/в",
                        .days = "1-3",
                        .support = "fix"}});
            draft.combo_groups.push_back(
                {.items = {draft.rows[0].iid, draft.rows[1].iid}, .route = "в/в", .days = "2"});
            // Б belongs to two groups on different days, and this group's route differs from the
            // row's own. Day 3 must show "п/ш", the route of the group, and not "в/в".
            draft.combo_groups.push_back(
                {.items = {draft.rows[1].iid}, .route = "п/ш", .days = "3", .solvent = " + 10 мл"});
            // Day 1 has no group, so both rows print in table order. On day 2 one line covers
            // both, and the closing line must follow at once. On day 3 the group with Б comes
            // first and А, left over, is numbered 2.
            QTest::newRow("groups in order, rows covered per day")
                << draft
                << QStringList {
                       "        [str(f\"День 1. ({d[1]})\\n\"),\n"
                       "         str(f\" 1. А {a1} мг в/в\\n\"),\n"
                       "         str(f\" 2. Б {b1} мг в/в\\n\"),\n",
                       "        [str(f\"День 2. ({d[2]})\\n\"),\n"
                       "         str(f\" 1. А {a1} мг + Б {b1} мг в/в\\n\"),\n"
                       "         str(\"\\n\")],",
                       "        [str(f\"День 3. ({d[3]})\\n\"),\n"
                       "         str(f\" 1. Б {b1} мг + 10 мл п/ш\\n\"),\n"
                       "         str(f\" 2. А {a1} мг в/в\\n\"),\n"
                       "         str(\"\\n\")],",
                   }
                << QStringList {};
        }
    }

    void rows_and_groups()
    {
        QFETCH(RegimenDraft, draft);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QString text = skeleton_text(draft);
        // A refused draft arrives as empty text, in which every "absent" part is indeed absent.
        // Checking the opening and closing lines first keeps such a case from passing.
        QVERIFY(text.startsWith("protocol_source = [\n"));
        QVERIFY(text.endsWith("\n]"));
        for (const QString &part : present) {
            // The failure message names just the missing part, so the whole skeleton is logged
            // before the check ends the test.
            if (!text.contains(part))
                qWarning("%s", qPrintable(text));
            QVERIFY2(text.contains(part), qPrintable(part));
        }
        for (const QString &part : absent)
            QVERIFY2(!text.contains(part), qPrintable(part));
    }

    // The skeleton is built from the table, so a protocol already stored in the draft must not
    // influence it. Otherwise generating again would depend on earlier text and not on the rows
    // alone.
    void draft_protocol_text_is_not_read()
    {
        RegimenDraft draft = worked_draft();
        const QString before = skeleton_text(draft);
        draft.proto_text = "protocol_source = [[str('x')]]";
        QCOMPARE(skeleton_text(draft), before);
    }
};

// The guiless main starts no graphical application, so the tests run without a display. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestProtocolSkeleton)
#include "test_protocol_skeleton.moc"
