// The regimen module: the worked regimen byte for byte, and what each part
// of the draft makes of the module's blocks.
#include "generate/draft_fixtures.h"
#include "generate/module_builder.h"
#include "generate/protocol_skeleton.h"
#include "support/test_support.h"
#include "text/protocol_document.h"

#include "text/py_literal.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Fills the boxes of worked_draft() that the module builder writes out. The golden file and the
// line map test both depend on these exact texts, so a change here has to be carried into both.
RegimenDraft worked_module_draft()
{
    RegimenDraft draft = worked_draft();
    draft.std_text = "- Дексаметазон: 8 мг в/в 1р/д д1\n- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3";
    draft.proto_text = generate_protocol_skeleton(draft).value();
    draft.comments_text = "Контроль аналізу крові: {d[1]}, {d[3]}.\n"
                          "Доза етопозиду {etopozyd1_dose} мг; {примітка}";
    draft.info_text = "Схема на 3 дні.";
    draft.info_items = "Настанова\nІнструкція | docs/ep.pdf";
    return draft;
}

// The module without its notice line.
QString after_line1(const QString &module)
{
    // Without a line feed indexOf gives -1, so mid(0) returns the whole text.
    return module.mid(module.indexOf(u'\n') + 1);
}

// The module's lines from the first one equal to `from` up to, not
// including, the first one after it equal to `to`.
QStringList lines_between(const QString &module, const QString &from, const QString &to)
{
    const QStringList lines = module.split(u'\n');
    const qsizetype start = lines.indexOf(from);
    // A missing start line comes back as a marker line, so the failed comparison names what was
    // looked for instead of showing an empty list.
    if (start < 0)
        return {"<no line " + from + ">"};
    // The search starts after the opening line, so `to` may equal `from`. If `to` never comes, the
    // length -1 makes mid() run to the end of the module.
    const qsizetype end = lines.indexOf(to, start + 1);
    return lines.mid(start, end < 0 ? -1 : end - start);
}

// The lines of the box that the module lines from it begin on, in order.
QList<int> origins_in(const ModuleLineMap &map, Box box)
{
    // Lines that belong to no box have an empty `box` and drop out here. Repeated line numbers are
    // kept, so the result has one entry for each module line of the box.
    QList<int> lines;
    for (const DraftPlace &origin : map) {
        if (origin.box == box)
            lines.append(origin.line);
    }
    return lines;
}

} // namespace

// Most cases fill a few fields of a draft, build the module and compare one block of its text, so
// a failure points at a single part. The line map cases use build_module(), which also returns
// where each module line comes from. Expected texts are Python source inside C++ strings: a
// backslash in the module is written here as two.
class TestModuleBuilder : public QObject
{
    Q_OBJECT

private slots:
    void worked_example()
    {
        // The notice is cut off before the comparison, so its wording can change without a new
        // golden file; notice_line() checks it instead.
        QVERIFY(matches_golden("generate/golden/module_worked.py",
            after_line1(build_module_text(worked_module_draft())).toUtf8()));
    }

    void notice_line()
    {
        // An empty draft is enough, as the first line does not depend on what the draft holds.
        const QString module = build_module_text(RegimenDraft());
        QVERIFY(!module_notice().isEmpty());
        QVERIFY(module.startsWith("#  " + module_notice() + "\nfrom datetime import datetime\n"));
        // The notice stands behind "#" as a Python comment. A line feed in it would put the rest
        // of the text outside the comment, where Python would read it as code.
        QVERIFY(!module_notice().contains(u'\n'));
    }

    void builder_only_reads_the_draft()
    {
        // The builder gets the copy, and the untouched original shows whether a field was changed
        // on the way.
        const RegimenDraft draft = worked_module_draft();
        RegimenDraft copy = draft;
        build_module_text(copy);
        QCOMPARE(copy, draft);
    }

    void title_block_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("std_text");
        QTest::addColumn<QStringList>("expected");
        // Dosing text of blanks and line feeds counts as none: the heading is left out and an
        // empty literal takes its place, so the parentheses still hold a valid expression.
        QTest::newRow("no dosing lines")
            << "Схема"
            << " \n\n  "
            << QStringList {"def regimen_title():", "    regimen_title = (", "        'Схема',",
                   "        ''", "    )", "    return regimen_title"};
        QTest::newRow("empty title is test")
            << "   "
            << ""
            << QStringList {"def regimen_title():", "    regimen_title = (", "        'test',",
                   "        ''", "    )", "    return regimen_title"};
        // Quotes are chosen as Python's repr() does: apostrophes by default, double quotes when
        // the text has an apostrophe but no double quote.
        QTest::newRow("apostrophe without double quote")
            << "Схема д'Анджело"
            << ""
            << QStringList {"def regimen_title():", "    regimen_title = (",
                   "        \"Схема д'Анджело\",", "        ''", "    )",
                   "    return regimen_title"};
        // The heading ends in a real Python line feed, but the dosing line ends in an escaped
        // backslash and the letter n: the module holds '...\\n', whose value ends in those two
        // characters. The carriage return goes with the blanks trimmed off the line.
        QTest::newRow("one dosing line, trimmed, blank lines dropped")
            << " Схема "
            << "\n   - Цисплатин: 75 мг/кв.м. \r\n\n"
            << QStringList {"def regimen_title():", "    regimen_title = (", "        'Схема',",
                   "        'стандартне дозування:\\n' + ",
                   "            '- Цисплатин: 75 мг/кв.м.\\\\n'", "    )",
                   "    return regimen_title"};
        // The first line has both kinds of quotes, so it stays in apostrophes with the inner one
        // escaped; the second has just an apostrophe and changes to double quotes. Lines are
        // joined with " + ", and the last one has none.
        QTest::newRow("dosing line with quotes and backslash")
            << "Т"
            << "a'b\"c\\d\nit's"
            << QStringList {"def regimen_title():", "    regimen_title = (", "        'Т',",
                   "        'стандартне дозування:\\n' + ", "            'a\\'b\"c\\\\d\\\\n' + ",
                   "            \"it's\\\\n\"", "    )", "    return regimen_title"};
    }

    void title_block()
    {
        QFETCH(QString, title);
        QFETCH(QString, std_text);
        QFETCH(QStringList, expected);
        RegimenDraft draft;
        draft.title = title;
        draft.std_text = std_text;
        // The block is read up to the first empty line, so a blank line written inside the
        // function would cut the comparison short and fail it.
        QCOMPARE(lines_between(build_module_text(draft), "def regimen_title():", ""), expected);
    }

    void input_data_block_data()
    {
        QTest::addColumn<RegimenDraft>("draft");
        QTest::addColumn<QStringList>("fields");
        // The three extra fields that an AUC dose brings along. The gender entry is one module
        // line, split here into two C++ literals that the compiler joins.
        const QStringList auc = {
            "        ('patient_dob', input_source()['patient_dob']),",
            "        ('patient_creat', input_source()['patient_creat']),",
            "        ('patient_gender', input_source()['patient_gender'][0], "
            "input_source()['patient_gender'][1]),",
        };
        QTest::newRow("no non-support rows")
            << draft_with("1", {ondansetron_row()}) << QStringList {};
        // The decimal comma becomes a point, and a blank default leaves a two-part entry. A row
        // with support "fix" is still asked for, unlike one with "yes" further down.
        QTest::newRow("default written as a number, blank default left out")
            << draft_with("1",
                   {{.name = "А",
                        .key = "a1",
                        .units = "мг",
                        .default_dose = "1,5",
                        .route = "в/в"},
                       {.name = "Б",
                           .key = "b1",
                           .units = "мг",
                           .default_dose = "  ",
                           .route = "п/ш",
                           .support = "fix"}})
            << QStringList {"        ('a1', 'Вкажіть дозування А (мг; в/в)', 1.5),",
                   "        ('b1', 'Вкажіть дозування Б (мг; п/ш)'),"};
        // "мг AUC 6" counts as AUC even with text around it. The extra fields follow after both
        // dose fields, not after the row that called for them.
        QTest::newRow("two AUC rows add the AUC fields once")
            << draft_with("1",
                   {{.name = "Карбоплатин",
                        .key = "karboplatyn1",
                        .units = "AUC",
                        .default_dose = "5",
                        .route = "в/в"},
                       {.name = "К2", .key = "k21", .units = "мг AUC 6", .route = "в/в"}})
            << QStringList {"        ('karboplatyn1', 'Вкажіть дозування Карбоплатин (AUC; в/в)', "
                            "5),",
                   "        ('k21', 'Вкажіть дозування К2 (мг AUC 6; в/в)'),"}
                + auc;
        // The support row is passed over before its units matter, so "auc" here must not bring in
        // the extra patient fields.
        QTest::newRow("support-only AUC row adds nothing") << draft_with(
            "1", {{.name = "К", .key = "k1", .units = "auc", .route = "в/в", .support = "yes"}})
                                                           << QStringList {};
        // Name, units and route are joined first and quoted as one literal. The line feed in the
        // units therefore becomes \n, and {x} stays as typed because the prompt is no f-string.
        QTest::newRow("prompt by literal rendering, default that is no number left out")
            << draft_with("1",
                   {{.name = "Д'Анджело",
                        .key = "d_anzhelo1",
                        .units = "мг",
                        .default_dose = "75 мг",
                        .route = "в/в"},
                       {.name = "a'b\"c\\",
                           .key = "ab1",
                           .units = "мг\n",
                           .default_dose = "007",
                           .route = "{x}"}})
            << QStringList {"        ('d_anzhelo1', \"Вкажіть дозування Д'Анджело (мг; в/в)\"),",
                   "        ('ab1', 'Вкажіть дозування a\\'b\"c\\\\ (мг\\n; {x})', 7),"};
        // The name is transliterated into a Python identifier: the hyphen becomes an underscore,
        // and one more goes in front because an identifier cannot begin with a digit.
        QTest::newRow("empty key falls back to the name")
            << draft_with("1", {{.name = "5-фторурацил", .units = "мг", .route = "в/в"}})
            << QStringList {"        ('_5_ftoruratsyl', 'Вкажіть дозування 5-фторурацил (мг; "
                            "в/в)'),"};
    }

    void input_data_block()
    {
        QFETCH(RegimenDraft, draft);
        QFETCH(QStringList, fields);
        // The fixed patient fields come first and the date last, with the fields under test in
        // between, so the comparison covers their order as well.
        const QStringList expected
            = QStringList {"def input_data():", "    input_fields = (",
                  "        ('patient_name', input_source()['patient_name']),",
                  "        ('patient_weight', input_source()['patient_weight']),",
                  "        ('patient_height', input_source()['patient_height']),"}
            + fields
            + QStringList {
                "        ('date', input_source()['date']),", "    )", "    return input_fields"};
        QCOMPARE(lines_between(build_module_text(draft), "def input_data():", ""), expected);
    }

    void default_value_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written"); // "" for no default
        QTest::newRow("integer") << "100"
                                 << "100";
        QTest::newRow("blanks around") << " 8 "
                                       << "8";
        // Leading zeros have to go: Python 3 refuses 007 as an integer literal.
        QTest::newRow("leading zeros") << "007"
                                       << "7";
        QTest::newRow("zeros") << "000"
                               << "0";
        QTest::newRow("comma") << "1,5"
                               << "1.5";
        QTest::newRow("trailing zero") << "100.50"
                                       << "100.5";
        // A number typed with a decimal part stays a float, so 2.0 is not shortened to 2, though
        // 100.50 loses its last zero.
        QTest::newRow("point zero") << "2.0"
                                    << "2.0";
        // Floats are written the way Python prints them, which for small values means an exponent,
        // although an exponent typed by the user is refused below.
        QTest::newRow("small") << "0,00001"
                               << "1e-05";
        // Whole numbers keep their digits and do not pass through a double, which would round
        // after about 17 of them.
        QTest::newRow("long integer exact") << "123456789012345678901234567890"
                                            << "123456789012345678901234567890";
        // The longest whole number written has 4300 digits; one digit more and the default is
        // dropped.
        QTest::newRow("4300 digits") << QString(4300, u'7') << QString(4300, u'7');
        QTest::newRow("4301 digits") << QString(4301, u'7') << "";
        // The limit counts digits after the leading zeros are removed: 4302 are typed and 4300
        // written.
        QTest::newRow("4301 digits with leading zeros")
            << "00" + QString(4300, u'7') << QString(4300, u'7');
        // 400 nines exceed what a double can hold, about 1.8e308, so there is no finite value to
        // write and the default is left out. A value too close to zero is kept as 0.0.
        QTest::newRow("decimal too large") << QString(400, u'9') + ".5"
                                           << "";
        QTest::newRow("decimal too small") << "0." + QString(400, u'0') + "1"
                                           << "0.0";
        QTest::newRow("units") << "75 мг"
                               << "";
        // Signs, exponents and a bare point are refused, even though Python would accept them: a
        // default is digits with at most one separator that has digits on both sides.
        QTest::newRow("plus sign") << "+5"
                                   << "";
        QTest::newRow("minus sign") << "-5"
                                    << "";
        QTest::newRow("exponent") << "1e3"
                                  << "";
        QTest::newRow("no digits after the point") << "1."
                                                   << "";
        QTest::newRow("no digits before the point") << ".5"
                                                    << "";
        QTest::newRow("two separators") << "1,5,6"
                                        << "";
        // Groups of three digits, as Ukrainian writes numbers.
        QTest::newRow("digit groups") << "30 000"
                                      << "30000";
        QTest::newRow("digit groups, decimal") << "1 000,5"
                                               << "1000.5";
        QTest::newRow("digit groups, no-break space") << "30\u00a0000"
                                                      << "30000";
        QTest::newRow("digit groups, narrow no-break space") << "1\u202f000\u202f000"
                                                             << "1000000";
        // After the first group each one needs exactly three digits, and the first has one to
        // three: "30 000" is read, while "30 00", "1 0000" and "1000 000" are not.
        QTest::newRow("group of two") << "30 00"
                                      << "";
        QTest::newRow("group of four") << "1 0000"
                                       << "";
        QTest::newRow("first group of four") << "1000 000"
                                             << "";
        // Grouping is accepted before the separator, not after it.
        QTest::newRow("blank in the decimals") << "1 000,5 5"
                                               << "";
        // An Arabic-Indic three. The dose default takes ASCII digits, whereas the cycle length
        // below also reads digits of other scripts.
        QTest::newRow("other digits") << "\u0663"
                                      << "";
        QTest::newRow("expression") << "1+1"
                                    << "";
        QTest::newRow("blank") << "  "
                               << "";
    }

    void default_value()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        const RegimenDraft draft = draft_with("1",
            {{.name = "А", .key = "a1", .units = "мг", .default_dose = typed, .route = "в/в"}});
        // The prefix stops right after the prompt. A dropped default then shows as the entry
        // closing at once, and the line feeds on both sides make the match cover the whole line.
        const QString prefix = "        ('a1', 'Вкажіть дозування А (мг; в/в)'";
        const QString line = written.isEmpty() ? prefix + "),\n" : prefix + ", " + written + "),\n";
        QVERIFY(build_module_text(draft).contains("\n" + line));
    }

    void create_head_data()
    {
        QTest::addColumn<RegimenDraft>("draft");
        QTest::addColumn<QStringList>("key_lines");
        QTest::addColumn<QStringList>("dose_lines");
        // With no dose to work out the section still needs a statement, hence "pass".
        QTest::newRow("no non-support rows")
            << draft_with("1", {ondansetron_row()}) << QStringList {} << QStringList {"    pass"};
        // The fixed row has its value read from var_dict but no dose or total worked out from it;
        // the support row leaves no trace in this part of the function.
        QTest::newRow("only fixed and support rows")
            << draft_with("1", {dexamethasone_row(), ondansetron_row()})
            << QStringList {"    deksametazon1 = var_dict['deksametazon1']"}
            << QStringList {"    pass"};
        // A dose per m² goes through r_dose_10 with BSA, a flat one is taken as entered. The total
        // multiplies by the number of administrations: days 1-2 at 2р/д make 2 * 2 = 4. Solvent
        // volumes come after the doses and totals of both rows; a dose of 200 gives 200 / 0.4 -
        // 200 / 20 = 490, and max() keeps the result from going below zero.
        QTest::newRow("calculated rows")
            << draft_with("1",
                   {etoposide_row(),
                       {.name = "Б", .key = "b1", .units = "мг", .days = "1-2", .freq = "2р/д"}})
            << QStringList {"    etopozyd1 = var_dict['etopozyd1']", "    b1 = var_dict['b1']"}
            << QStringList {"    etopozyd1_dose = float(tarvo_calc.r_dose_10("
                            "var_dict['etopozyd1'], BSA))",
                   "    etopozyd1_total = round(etopozyd1_dose * 3, 2)",
                   "    b1_dose = float(var_dict['b1'])", "    b1_total = round(b1_dose * 4, 2)",
                   "    etopozyd1_solvent_vol = round(max(0.0, (etopozyd1_dose / 0.4) - "
                   "(etopozyd1_dose / 20.0)), 1)"};
    }

    void create_head()
    {
        QFETCH(RegimenDraft, draft);
        QFETCH(QStringList, key_lines);
        QFETCH(QStringList, dose_lines);
        // Birth date, creatinine and gender are read with get() and a fallback, because
        // input_data() asks for them just when a row is dosed by AUC; plain indexing would raise
        // KeyError for other regimens.
        const QStringList expected = QStringList {
            "def create(var_dict):",
            "    patient_name = var_dict['patient_name']",
            "    patient_weight = var_dict['patient_weight']",
            "    patient_height = var_dict['patient_height']",
            "    patient_dob = var_dict.get('patient_dob', '01-01-1970')",
            "    patient_creat = var_dict.get('patient_creat', 100)",
            "    patient_gender = var_dict.get('patient_gender', 'жіноча')",
            "    date = var_dict['date']",
            "    BSA = tarvo_calc.BSA(patient_height, patient_weight, var_dict['bsa_capping'])",
        } + key_lines + QStringList { "    # дозові змінні" } + dose_lines;
        QCOMPARE(lines_between(build_module_text(draft), "def create(var_dict):", "    # дати"),
            expected);
    }

    void cycle_length_data()
    {
        QTest::addColumn<QString>("days_num");
        QTest::addColumn<QString>("written");
        // The cycle length is cleaned up more freely than a dose default: signs are accepted, and
        // text that is no whole number becomes 1 instead of being left out, since the module needs
        // a value for daysNum.
        QTest::newRow("number") << "21"
                                << "21";
        QTest::newRow("blanks and sign") << " +7 "
                                         << "7";
        QTest::newRow("leading zeros") << "007"
                                       << "7";
        QTest::newRow("zero stays") << "0"
                                    << "0";
        QTest::newRow("negative stays") << "-3"
                                        << "-3";
        QTest::newRow("letters give 1") << "abc"
                                        << "1";
        QTest::newRow("empty gives 1") << ""
                                       << "1";
        QTest::newRow("fraction gives 1") << "2.5"
                                          << "1";
        QTest::newRow("minus zero") << "-0"
                                    << "0";
        // Arabic-Indic digits for 14, written out in ASCII.
        QTest::newRow("other digits") << "\u0661\u0664"
                                      << "14";
        QTest::newRow("longest cycle") << "1000"
                                       << "1000";
        // Values are held within -1000 to 1000, so 1001 becomes 1000 and -1001 becomes -1000.
        QTest::newRow("longer cycles are written as the longest") << "1001"
                                                                  << "1000";
        // A number too long for a 64-bit integer must end at the limit, not count as unreadable
        // and turn into 1.
        QTest::newRow("beyond 64 bits") << "0099999999999999999999999"
                                        << "1000";
        QTest::newRow("5000 digits") << QString(5000, u'9') << "1000";
        QTest::newRow("far below zero") << "-1001"
                                        << "-1000";
    }

    void cycle_length()
    {
        QFETCH(QString, days_num);
        QFETCH(QString, written);
        RegimenDraft draft;
        draft.days_num = days_num;
        // The text on both sides is part of the match, so extra digits or a stray character after
        // the number would fail it.
        QVERIFY(build_module_text(draft).contains(
            "\n    # дати\n    daysNum = " + written + "\n    date_0 = "));
    }

    void protocol_and_comments_data()
    {
        QTest::addColumn<QString>("days_num");
        QTest::addColumn<QString>("proto_text");
        QTest::addColumn<QString>("comments_text");
        QTest::addColumn<QString>("expected");
        // The smallest protocol that still runs: one cell with a line feed. It ends with the
        // "try:" that follows, so leftover user text between the two would fail the match.
        const QString fallback = "    # протокол\n    protocol_source = [[str('\\n')]]\n    try:\n";
        QTest::newRow("empty protocol gives the fallback") << "14"
                                                           << ""
                                                           << "" << fallback;
        QTest::newRow("blank protocol gives the fallback") << "14"
                                                           << " \n\t "
                                                           << "" << fallback;
        // Valid Python is not enough: text that does not assign a protocol_source literal is left
        // out of the module.
        QTest::newRow("other text gives the fallback") << "14"
                                                       << "x = [1]"
                                                       << "" << fallback;
        // A known placeholder loses its inner blanks and stays live. Unknown ones get doubled
        // braces, so the f-string prints them as text and does not fail on a missing name; date_0
        // is treated this way too, although create() defines it. Later lines keep their own
        // indentation, which Python ignores inside brackets.
        QTest::newRow("protocol sanitized, first line indented only")
            << "14"
            << "protocol_source = [\n  [str(f\"{ BSA } {вага} {d[2]} {date_0} {{x}}\")]]"
            << ""
            << "    # протокол\n    protocol_source = [\n  [str(f\"{BSA} {{вага}} {d[2]} "
               "{{date_0}} {{x}}\")]]\n    try:\n";
        QTest::newRow("white space around the protocol dropped")
            << "14"
            << "\n\n  \t protocol_source = [[str('x')]]  \n\n "
            << ""
            << "    # протокол\n    protocol_source = [[str('x')]]\n    try:\n";
        // Text inside a triple-quoted string may start a line with "def" in the first column,
        // where it would look like the start of a function. One blank is put in front; a line that
        // is already indented stays as it is.
        QTest::newRow("protocol lines starting def get a blank")
            << "14"
            << "protocol_source = [[str(\"\"\"a\ndef b\n def c\"\"\")]]"
            << ""
            << "    protocol_source = [[str(\"\"\"a\n def b\n def c\"\"\")]]\n    try:\n";
        // With a cycle of 7 the days 0 to 7 are live and 8 is turned into text. [007] is rewritten
        // as [7] because Python rejects the leading zeros, and the Arabic-Indic digit is not
        // accepted as an index.
        QTest::newRow("days of the cycle only, written in decimal")
            << "7"
            << "protocol_source = [[str(f\"{d[0]} {d[007]} {d[8]} {d[\u0663]}\")]]"
            << ""
            << "    protocol_source = [[str(f\"{d[0]} {d[7]} {{d[8]}} {{d[\u0663]}}\")]]\n";
        // CR LF and a lone CR between brackets become line feeds. The other characters stand
        // inside strings and are written as escapes, which keeps their value; Python source cannot
        // hold a raw NUL at all.
        QTest::newRow("protocol line breaks")
            << "14"
            << QString("protocol_source = [\r\n[str(\"a\u2028b\x0b\")],\r[str(\"") + QChar(0)
                + "\")]]"
            << ""
            << "    protocol_source = [\n[str(\"a\\u2028b\\x0b\")],\n[str(\"\\x00\")]]\n";
        // Between brackets a lone CR is a line break, and in a normal string it becomes \r. In a
        // raw string an escape would be read as a backslash and a letter, so a blank replaces it.
        QTest::newRow("protocol lone carriage returns by where they stand")
            << "14"
            << "protocol_source = [\r[str('a\rb'), str(r'c\rd')],\r\n[]]"
            << ""
            << "    protocol_source = [\n[str('a\\rb'), str(r'c d')],\n[]]\n";
        // The comments sit inside f'''...''', so apostrophes and backslashes are escaped to keep
        // the text from closing the literal or forming escapes. {d} without an index is no known
        // placeholder and is printed as typed.
        QTest::newRow("comments sanitized and escaped")
            << "14"
            << ""
            << "a'''b \\ {BSA} {d} {d[1]}\nдруга"
            << "    comments_source = str(f'''a\\'\\'\\'b \\\\ {BSA} {{d}} {d[1]}\nдруга''')\n";
        QTest::newRow("empty comments") << "14"
                                        << ""
                                        << ""
                                        << "    comments_source = str(f'''''')\n";
        // Single braces are doubled and existing pairs kept. In {{{BSA}}} the name does not stay
        // live: four braces on each side print as two. The final apostrophes are escaped, or they
        // would run into the closing quotes.
        QTest::newRow("comments braces paired, trailing apostrophes escaped")
            << "7"
            << ""
            << "{ {{x}} } {{{BSA}}} {d[8]} {d[07]}''"
            << "    comments_source = str(f'''{{ {{x}} }} {{{{BSA}}}} {{d[8]}} {d[7]}\\'\\'''')\n";
        // \x64 is the letter d, so the module line no longer starts with "def" while the text
        // shown stays the same. A lone CR is always inside the literal here and becomes \r, unlike
        // in the protocol.
        QTest::newRow("comments line breaks and def lines")
            << "14"
            << "" << QString("a\r\ndef b\rc\u2028d") + QChar(0) + "\ndef e"
            << "    comments_source = str(f'''a\n\\x64ef b\\rc\\u2028d\\x00\n\\x64ef e''')\n";
    }

    void protocol_and_comments()
    {
        QFETCH(QString, days_num);
        QFETCH(QString, proto_text);
        QFETCH(QString, comments_text);
        QFETCH(QString, expected);
        RegimenDraft draft;
        draft.days_num = days_num;
        draft.proto_text = proto_text;
        draft.comments_text = comments_text;
        QVERIFY2(build_module_text(draft).contains(expected), qPrintable(build_module_text(draft)));
    }

    void regimen_info_data()
    {
        QTest::addColumn<QString>("info_text");
        QTest::addColumn<QString>("info_items");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << ""
                               << "    text_widget_text = ''\n    items = []\n";
        QTest::newRow("line breaks in the text")
            << "Рядок 1\nРядок 2"
            << "  \n"
            << "    text_widget_text = 'Рядок 1\\nРядок 2'\n    items = []\n";
        // Only the first bar separates name from target, so "a|b|c" gives 'a' and 'b|c'. Both
        // parts are trimmed, blank lines are skipped, and a missing side becomes an empty string.
        QTest::newRow("items split at the first bar")
            << ""
            << " Настанова \n\na|b|c\n Інструкція | docs/ep.pdf \n|x"
            << "    items = [('Настанова', ''), ('a', 'b|c'), ('Інструкція', 'docs/ep.pdf'), "
               "('', 'x')]\n";
    }

    void regimen_info()
    {
        QFETCH(QString, info_text);
        QFETCH(QString, info_items);
        QFETCH(QString, expected);
        RegimenDraft draft;
        draft.info_text = info_text;
        draft.info_items = info_items;
        const QString module = build_module_text(draft);
        QVERIFY2(module.contains(expected), qPrintable(module));
        // The return line closes the module with a single line feed, on which the line counts of
        // the map tests rely.
        QVERIFY(module.endsWith("\n    return text_widget_text, items\n"));
    }

    void line_map_of_the_worked_module()
    {
        const RegimenDraft draft = worked_module_draft();
        const BuiltModule module = build_module(draft);
        // Both entry points must give the same text, or the map would describe a module other than
        // the one written.
        QCOMPARE(module.text, build_module_text(draft));
        const QStringList lines = module.text.split(u'\n');
        // The text ends in a line feed, so split() adds one empty piece that has no entry in the
        // map.
        QCOMPARE(module.lines.size(), lines.size() - 1);
        // Finds a module line by its full text and returns its origin. A line that is not there
        // gives line -1, which matches none of the places expected below, so a changed wording
        // fails here instead of indexing out of range.
        const auto origin_of = [&](const QString &line) {
            const qsizetype at = lines.indexOf(line);
            return at < 0 ? DraftPlace {std::nullopt, -1} : module.lines[at];
        };
        QCOMPARE(origin_of("        'Етопозид + дексаметазон',"), DraftPlace {Box::Title});
        QCOMPARE(origin_of("            '- Етопозид: 100 мг/кв.м. в/в 1р/д д1-3\\\\n'"),
            (DraftPlace {Box::StdText, 2}));
        // Rows are counted from 1, like text lines, and the lines written for a row in different
        // functions all point back to it.
        QCOMPARE(
            origin_of("        ('deksametazon1', 'Вкажіть дозування Дексаметазон (мг; в/в)', 8),"),
            (DraftPlace {Box::Rows, 1}));
        QCOMPARE(origin_of("    etopozyd1 = var_dict['etopozyd1']"), (DraftPlace {Box::Rows, 2}));
        QCOMPARE(origin_of("    etopozyd1_total = round(etopozyd1_dose * 3, 2)"),
            (DraftPlace {Box::Rows, 2}));
        // The cycle length is typed by the user as well, but its line is not traced to a box.
        QCOMPARE(origin_of("    daysNum = 3"), DraftPlace {});
        // The skeleton goes into the module line for line, so the number of its lines and the
        // number of the last one are the same.
        QCOMPARE(origins_in(module.lines, Box::Protocol).size(), draft.proto_text.count(u'\n') + 1);
        QCOMPARE(origins_in(module.lines, Box::Protocol).last(), draft.proto_text.count(u'\n') + 1);
        QCOMPARE(origins_in(module.lines, Box::Comments), (QList<int> {1, 2}));
        // These two boxes each end up on a single module line, however many lines they hold. That
        // line cannot point at one of them, so it carries 0 for the box as a whole.
        QCOMPARE(origins_in(module.lines, Box::InfoText), (QList<int> {0}));
        QCOMPARE(origins_in(module.lines, Box::InfoItems), (QList<int> {0}));
    }

    // Each module line of the protocol and the comments points at the line
    // of the box it begins on, whatever line breaks and placeholders stand
    // in between.
    void line_map_of_user_texts_data()
    {
        QTest::addColumn<QString>("proto_text");
        QTest::addColumn<QString>("comments_text");
        QTest::addColumn<QList<int>>("proto_lines");
        QTest::addColumn<QList<int>>("comments_lines");
        QTest::newRow("plain lines") << "protocol_source = [\n  [],\n]"
                                     << "a\nb" << QList<int> {1, 2, 3} << QList<int> {1, 2};
        QTest::newRow("no protocol literal") << "x = 1\ny"
                                             << "" << QList<int> {0} << QList<int> {1};
        QTest::newRow("blank lines around the protocol")
            << "\n \n  protocol_source = [\n]\n\n"
            << "\n\na\n"
            << QList<int> {3, 4} << QList<int> {1, 2, 3, 4};
        QTest::newRow("CR LF and lone CR")
            << "protocol_source = [\r\n []\r ,[]\n]"
            << "a\r\nb\rc\nd" << QList<int> {1, 2, 3, 4} << QList<int> {1, 2, 4};
        QTest::newRow("breaks written as escapes")
            << QString("protocol_source = [[str('a\u2028b\x0b"
                       "c')],\n]")
            << QString("a\u2029b\fc\nd") << QList<int> {1, 4} << QList<int> {1, 4};
        QTest::newRow("white space inside placeholders")
            << "protocol_source = [[str(f\"\"\"{\n BSA \n}\"\"\"), "
               "str(f\"\"\"{\r\nнема\n}\"\"\")],\n]"
            << "a {\n BSA\n} b\nc {d[1]\n}" << QList<int> {1, 6} << QList<int> {1, 4};
        // A break in the middle of an unknown name is kept, unlike one at its edge, so the module
        // line after it has an origin of its own.
        QTest::newRow("line breaks inside a dead placeholder")
            << "protocol_source = [[str(\"\"\"{a\nb}\"\"\")],\n]"
            << "{a\ndef b}\nc" << QList<int> {1, 2, 3} << QList<int> {1, 2, 3};
        // A lone CR inside a string literal is written as "\r", one outside
        // (or after a backslash) as a line feed that begins a module line.
        QTest::newRow("lone carriage returns inside and outside literals")
            << QString("protocol_source = [[\rstr('a\rb'),\rstr('c\\\rd')]]") << QString()
            << QList<int> {1, 2, 4, 5} << QList<int> {1};
        // The emoji takes two UTF-16 units in a QString, so a count that mixed units with
        // characters would slip for the text behind it.
        QTest::newRow("plain and guarded texts alike")
            << QString("protocol_source = [\n[str(f\"\"\"😀 {\nBSA}\"\"\")]\n]")
            << QString("😀\n{ BSA\n}\nx") << QList<int> {1, 2, 4} << QList<int> {1, 2, 4};
    }

    void line_map_of_user_texts()
    {
        QFETCH(QString, proto_text);
        QFETCH(QString, comments_text);
        QFETCH(QList<int>, proto_lines);
        QFETCH(QList<int>, comments_lines);
        RegimenDraft draft;
        draft.proto_text = proto_text;
        draft.comments_text = comments_text;
        const BuiltModule module = build_module(draft);
        // One entry for each line feed, whatever the texts hold; a map that is longer or shorter
        // would shift the origins after it.
        QCOMPARE(module.lines.size(), module.text.count(u'\n'));
        QCOMPARE(origins_in(module.lines, Box::Protocol), proto_lines);
        QCOMPARE(origins_in(module.lines, Box::Comments), comments_lines);
    }

    // On any text the lines counted agree with the lines written: never the
    // box as a whole, never a line going back. A protocol box that is not
    // data alone is not written: the empty protocol stands for the box.
    void line_map_counts_every_line()
    {
        // Pieces that touch the rewriting rules: kinds of line break, braces, a known and an
        // unknown name, "def ", quotes, backslashes and a character of two UTF-16 units.
        const QStringList pieces = {"\n", "\r", "\r\n", "\u2028", "\x0b", "{", "}", " ", "BSA",
            "нема", "def ", "'", "\\", "d[1]", "😀"};
        // The fixed seed gives the same drafts on each run, so a failure can be repeated.
        QRandomGenerator random(4);
        int written = 0;
        for (int k = 0; k < 2000; ++k) {
            RegimenDraft draft;
            draft.proto_text = "protocol_source = [[str(f'''";
            // Both texts get the same number of pieces, 0 to 19, but each piece is drawn
            // separately.
            for (int n = random.bounded(0, 20); n > 0; --n) {
                draft.proto_text += pieces[random.bounded(int(pieces.size()))];
                draft.comments_text += pieces[random.bounded(int(pieces.size()))];
            }
            draft.proto_text += "''')]\n]";
            const BuiltModule module = build_module(draft);
            QCOMPARE(module.lines.size(), module.text.count(u'\n'));
            // Random apostrophes, backslashes or braces can break the literal, so the raw text is
            // asked first which of the two outcomes below to expect.
            const bool data = is_protocol_data(draft.proto_text);
            written += data ? 1 : 0;
            for (const Box box : {Box::Protocol, Box::Comments}) {
                const QList<int> lines = origins_in(module.lines, box);
                // Written as Python literals, so that control characters in the failing texts can
                // be read in the message.
                const QByteArray what = (py_str_literal(draft.proto_text) + " / "
                    + py_str_literal(draft.comments_text))
                                            .toUtf8();
                if (box == Box::Protocol && !data) {
                    QVERIFY2(lines == QList<int> {0}, what.constData());
                    continue;
                }
                // Equal neighbours would pass the sorted check; what must not happen is a step
                // back to an earlier line.
                QVERIFY2(!lines.contains(0) && std::is_sorted(lines.begin(), lines.end()),
                    what.constData());
            }
        }
        // Guards the test itself: if nearly all drafts were refused, the loop would check little
        // more than the fallback. More than 500 of the 2000 must have had their protocol written.
        QVERIFY2(written > 500, qPrintable(QString::number(written)));
    }
};

QTEST_GUILESS_MAIN(TestModuleBuilder)
#include "test_module_builder.moc"
