// The drug table as data: keys, support flags, row identities, removal and
// clearing; and collecting the drug form into a drug record.
#include "draft/drug_form.h"
#include "draft/regimen_draft.h"

#include <QTest>

using namespace kavenor;

namespace {

// Only the name is set because keys are built from it; tests that need a route or flags add them
// to the record.
DrugRow drug(const QString &name)
{
    DrugRow row;
    row.name = name;
    return row;
}

QStringList keys_of(const RegimenDraft &draft)
{
    QStringList keys;
    for (const TableRow &row : draft.rows)
        keys << row.key;
    return keys;
}

} // namespace

// Lets a whole DrugForm travel through a test data column. The macro must stand outside any
// namespace and before the first use of the type in addColumn.
Q_DECLARE_METATYPE(kavenor::DrugForm)

class TestRegimenDraft : public QObject
{
    Q_OBJECT

private slots:
    // Names are transliterated and lower-cased, Latin letters, digits and underscores are kept,
    // and other characters become an underscore. The result carries no counter yet.
    void key_base_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::newRow("Cyrillic") << "Цисплатин"
                                  << "tsysplatyn";
        QTest::newRow("blank") << "Фолінова кислота"
                               << "folinova_kyslota";
        QTest::newRow("Latin and digits") << "Вітамін B12"
                                          << "vitamin_b12";
        // The hyphen becomes an underscore, and since the base may not begin with a digit another
        // goes in front: 5_ftoruratsyl turns into _5_ftoruratsyl.
        QTest::newRow("leading digit and hyphen") << "5-фторурацил"
                                                  << "_5_ftoruratsyl";
        QTest::newRow("apostrophe") << "Ім'я"
                                    << "im_ia";
        // The hard sign has no Latin counterpart and becomes an underscore, while ё is written as
        // io.
        QTest::newRow("hard sign") << "Подъём"
                                   << "pod_iom";
        QTest::newRow("other script") << "Ωmega"
                                      << "_mega";
        // The emoji takes two UTF-16 units in a QString but must give one underscore, so the name
        // has to be walked by code point.
        QTest::newRow("astral character is one") << "a😀b"
                                                 << "a_b";
        QTest::newRow("underscore kept") << "A_b"
                                         << "a_b";
        // The base is never empty; without this a key would be nothing but its counter.
        QTest::newRow("empty") << ""
                               << "_";
        QTest::newRow("only punctuation") << "+"
                                          << "_";
    }

    void key_base()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QCOMPARE(drug_key_base(name), base);
    }

    void key_counters()
    {
        RegimenDraft draft;
        draft.add_drug(drug("Цисплатин"));
        draft.add_drug(drug("Цисплатин"));
        QCOMPARE(keys_of(draft), QStringList({"tsysplatyn1", "tsysplatyn2"}));
        // Removing the first row frees counter 1. The next row with that name takes it although it
        // stands below tsysplatyn2, so counters say nothing about table order.
        draft.remove_row(draft.rows[0].iid);
        draft.add_drug(drug("Цисплатин"));
        QCOMPARE(keys_of(draft), QStringList({"tsysplatyn2", "tsysplatyn1"}));

        RegimenDraft cases;
        cases.add_drug(drug("Доксорубіцин"));
        // Lower-casing gives both spellings the same base, so they have to share one run of
        // counters to stay unique.
        cases.add_drug(drug("доксорубіцин"));
        // The counter is appended without a separator: vitamin_b12 and 1 give vitamin_b121.
        cases.add_drug(drug("Вітамін B12"));
        cases.add_drug(drug("Фолінова кислота"));
        cases.add_drug(drug("5-фторурацил"));
        QCOMPARE(keys_of(cases),
            QStringList({"doksorubitsyn1", "doksorubitsyn2", "vitamin_b121", "folinova_kyslota1",
                "_5_ftoruratsyl1"}));
    }

    void removing_rows_keeps_keys()
    {
        RegimenDraft draft;
        for (int i = 0; i < 3; ++i)
            draft.add_drug(drug("Етопозид"));
        QCOMPARE(keys_of(draft), QStringList({"etopozyd1", "etopozyd2", "etopozyd3"}));
        QVERIFY(draft.remove_row(draft.rows[1].iid));
        QCOMPARE(keys_of(draft), QStringList({"etopozyd1", "etopozyd3"}));
        // With etopozyd1 and etopozyd3 left, the lowest free number is 2, so the gap is filled
        // before 4 would be used.
        draft.add_drug(drug("Етопозид"));
        QCOMPARE(keys_of(draft), QStringList({"etopozyd1", "etopozyd3", "etopozyd2"}));
    }

    void key_of_a_row_without_key()
    {
        RegimenDraft draft;
        // append_row, unlike add_drug, assigns no key. row_key then falls back to the bare base of
        // the name.
        const TableRow &row = draft.append_row({"Фолінова кислота"});
        QCOMPARE(row_key(row), QString("folinova_kyslota"));
        // The row without a key does not use up a number, so the first keyed row still gets 1.
        QCOMPARE(row_key(draft.add_drug(drug("Фолінова кислота"))), QString("folinova_kyslota1"));
    }

    // Rows that share a name are told apart by the route, else by the key.
    void row_labels_data()
    {
        QTest::addColumn<QStringList>("rows"); // "name|route"
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("names differ") << QStringList {"Оксаліплатин|в/в", "Фторурацил|в/в"}
                                      << QStringList {"Оксаліплатин", "Фторурацил"};
        // Only the repeated name is given its route; Оксаліплатин is already unique and stays
        // bare.
        QTest::newRow("routes differ") << QStringList {"Фторурацил|в/в болюсно", "Оксаліплатин|в/в",
            "Фторурацил|в/в інфузія 46 год"}
                                       << QStringList {"Фторурацил (в/в болюсно)", "Оксаліплатин",
                                              "Фторурацил (в/в інфузія 46 год)"};
        QTest::newRow("routes equal")
            << QStringList {"Фторурацил|в/в", "Фторурацил|в/в"}
            << QStringList {"Фторурацил (ftoruratsyl1)", "Фторурацил (ftoruratsyl2)"};
        // Routes are compared without case or outer blanks, so " В/В " equals "в/в" and those two
        // rows need their keys. The third has a route of its own and shows it.
        QTest::newRow("two of three share the route")
            << QStringList {"Фторурацил|в/в", "Фторурацил| В/В ", "Фторурацил|в/в болюсно"}
            << QStringList {"Фторурацил (ftoruratsyl1)", "Фторурацил (ftoruratsyl2)",
                   "Фторурацил (в/в болюсно)"};
        // Names are compared the same way, but the label keeps the letter case as typed and only
        // drops the outer blanks.
        QTest::newRow("letter case and blanks aside") << QStringList {" Фторурацил |в/в",
            "фторурацил|п/ш"} << QStringList {"Фторурацил (в/в)", "фторурацил (п/ш)"};
        // An empty route cannot tell a row apart, so that row shows its key while the other can
        // still show its route.
        QTest::newRow("no route") << QStringList {"Фторурацил|", "Фторурацил|в/в"}
                                  << QStringList {"Фторурацил (ftoruratsyl1)", "Фторурацил (в/в)"};
        QTest::newRow("empty table") << QStringList {} << QStringList {};
    }

    void row_labels()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, labels);
        RegimenDraft draft;
        for (const QString &row : std::as_const(rows)) {
            DrugRow record = drug(row.section(u'|', 0, 0));
            // Everything after the first bar is the route, including an empty one.
            record.route = row.section(u'|', 1);
            draft.add_drug(record);
        }
        // The qualification is needed because inside the class the plain name means this test
        // slot, which hides the function.
        QCOMPARE(kavenor::row_labels(draft.rows), labels);
    }

    void support_flags_data()
    {
        QTest::addColumn<bool>("support_only");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QString>("flag");
        QTest::newRow("calculated") << false << false << "";
        QTest::newRow("fixed") << false << true << "fix";
        QTest::newRow("support-only") << true << false << "yes";
        // Support-only outranks a fixed dose when both are ticked, as one cell can show only one
        // of them.
        QTest::newRow("both ticked") << true << true << "yes";
    }

    void support_flags()
    {
        QFETCH(bool, support_only);
        QFETCH(bool, fixed);
        QFETCH(QString, flag);
        DrugRow record = drug("Х");
        record.support_only = support_only;
        record.fixed_dose = fixed;
        QCOMPARE(support_flag(record), flag);
        RegimenDraft draft;
        // The table cell must agree with the function, so the flag is checked along both paths.
        QCOMPARE(table_cell(draft.add_drug(record), ColSupport), flag);
    }

    void row_columns_in_order()
    {
        // The alias is filled in to show that it gets no column. The key and the support flag are
        // the cells with no text of their own in the record.
        DrugRow record;
        record.name = "Етопозид";
        record.alias = "не в таблиці";
        record.units = "мг/кв.м.";
        record.default_dose = "100";
        record.route = "в/в";
        record.days = "1-3";
        record.freq = "1р/д";
        record.solvent = " + розрахувати NaCl";
        record.comment = "к";
        record.round_step = " 10 ";
        record.init_conc = "20 мг/мл";
        record.final_conc = "0.4 мг/мл";
        RegimenDraft draft;
        const TableRow &row = draft.add_drug(record);
        // The empty cell after the comment is the support flag of a calculated dose. The rounding
        // step is trimmed to 10, while the solvent keeps its leading blank.
        const std::array<QString, ColumnCount> expected
            = {"Етопозид", "etopozyd1", "мг/кв.м.", "100", "в/в", "1-3", "1р/д",
                " + розрахувати NaCl", "к", "", "10", "20 мг/мл", "0.4 мг/мл"};
        QCOMPARE(table_cells(row), expected);
        QCOMPARE(QString(COLUMN_IDS[ColCFinal]), QString("c_final"));
    }

    // Identities are unique across drafts, not just within one: a row in a second draft must also
    // differ from rows in the first. Otherwise an old identity could find the wrong row after a
    // table is replaced.
    void identities_are_never_reused()
    {
        RegimenDraft draft;
        const RowId first = draft.add_drug(drug("А")).iid;
        draft.remove_row(first);
        draft.clear_table();
        RegimenDraft other;
        const RowId second = other.add_drug(drug("А")).iid;
        const RowId third = draft.add_drug(drug("А")).iid;
        QVERIFY(first != second && second != third && first != third);
        // A removed identity finds nothing, and removing it again reports false and leaves the
        // table as it is.
        QCOMPARE(draft.find_row(first), nullptr);
        QCOMPARE(draft.find_row(third)->iid, third);
        QVERIFY(!draft.remove_row(first));
    }

    void clearing_and_removing_groups()
    {
        RegimenDraft draft;
        const RowId a = draft.add_drug(drug("А")).iid;
        const RowId b = draft.add_drug(drug("Б")).iid;
        // At this level removing a row does not touch the groups: the group still lists a
        // afterwards. Code that reads groups must therefore expect members with no row.
        draft.combo_groups.push_back({.items = {a, b}});
        draft.remove_row(a);
        QCOMPARE(draft.combo_groups.size(), std::size_t(1));
        QCOMPARE(draft.combo_groups[0].items, std::vector<RowId>({a, b}));
        draft.clear_table();
        QVERIFY(draft.rows.empty());
        QVERIFY(draft.combo_groups.empty());
        // An empty table still forgets its groups.
        draft.combo_groups.push_back({.items = {a}});
        draft.clear_table();
        QVERIFY(draft.combo_groups.empty());
    }

    void collect_form_data()
    {
        QTest::addColumn<DrugForm>("form");
        QTest::addColumn<bool>("collected");
        QTest::addColumn<QString>("solvent");
        QTest::addColumn<QString>("round_step");

        // One form is edited step by step. Each row stores its own copy when streamed in, so later
        // edits do not change earlier rows.
        DrugForm form;
        form.drug_name = "Х";
        QTest::newRow("solvent both empty") << form << true << ""
                                            << "";
        form.drug_solvent_name = " NaCl ";
        QTest::newRow("solvent name alone") << form << true << " + NaCl"
                                            << "";
        // The solvent text is " + ", then the volume, then the name, each trimmed. A missing part
        // leaves no extra blank behind.
        form.drug_solvent_volume = " розрахувати ";
        QTest::newRow("volume and name") << form << true << " + розрахувати NaCl"
                                         << "";
        form.drug_solvent_name.clear();
        QTest::newRow("volume alone") << form << true << " + розрахувати"
                                      << "";

        form = DrugForm();
        form.drug_name = "Х";
        // A step typed while rounding is switched off is dropped, so the record's round_step alone
        // tells whether to round.
        form.drug_round_step = "10";
        QTest::newRow("step without rounding") << form << true << ""
                                               << "";
        form.drug_round_enabled = true;
        QTest::newRow("step with rounding") << form << true << ""
                                            << "10";
        form.drug_round_step.clear();
        QTest::newRow("rounding without step") << form << true << ""
                                               << "";

        form = DrugForm();
        // A no-break space counts as blank too, so this name is refused as empty.
        form.drug_name = " \t\u00a0 ";
        QTest::newRow("blank name") << form << false << ""
                                    << "";
        form.drug_name.clear();
        // An alias does not replace the name, which is the one required field here.
        form.drug_alias = "Аліас";
        QTest::newRow("alias without name") << form << false << ""
                                            << "";
    }

    void collect_form()
    {
        QFETCH(DrugForm, form);
        QFETCH(bool, collected);
        QFETCH(QString, solvent);
        QFETCH(QString, round_step);
        const Result<DrugRow> record = collect_current_drug(form);
        QCOMPARE(record.ok(), collected);
        // A refused form holds an error and no record, so the test must stop before the fields are
        // read.
        if (!collected) {
            QCOMPARE(record.error(), QString("Введіть назву препарату."));
            return;
        }
        QCOMPARE(record->solvent, solvent);
        QCOMPARE(record->round_step, round_step);
    }

    void collect_form_trims_every_text()
    {
        DrugForm form;
        form.drug_alias = " Ал ";
        // A no-break space and an em space, so trimming has to cover Unicode blanks and not just
        // ASCII ones.
        form.drug_name = "\u00a0Етопозид\u2003";
        form.drug_units = " мг/кв.м. ";
        form.drug_default = " 100 ";
        form.drug_route = " в/в ";
        form.drug_days = " 1-3 ";
        form.drug_freq = " 1р/д ";
        form.drug_comment = " к ";
        // Both flags are ticked and both must reach the record; which one wins is decided later,
        // when the table shows them.
        form.drug_support = true;
        form.drug_fixed = true;
        form.drug_init_conc = " 20 мг/мл ";
        form.drug_final_conc = " 0.4 мг/мл\n";
        DrugRow expected;
        expected.alias = "Ал";
        expected.name = "Етопозид";
        expected.units = "мг/кв.м.";
        expected.default_dose = "100";
        expected.route = "в/в";
        expected.days = "1-3";
        expected.freq = "1р/д";
        expected.comment = "к";
        expected.support_only = true;
        expected.fixed_dose = true;
        expected.init_conc = "20 мг/мл";
        expected.final_conc = "0.4 мг/мл";
        QCOMPARE(collect_current_drug(form).value(), expected);
    }

    // A cleared form preselects the first entry of the units, routes and frequencies lists, in
    // that argument order.
    void cleared_form()
    {
        DrugForm expected;
        expected.drug_units = "мг/кв.м.";
        expected.drug_route = "в/в";
        expected.drug_freq = "1р/д";
        expected.drug_days = "1";
        QCOMPARE(cleared_drug_form({"мг/кв.м.", "мг"}, {"в/в"}, {"1р/д", "2р/д"}), expected);
        // Empty lists leave their fields empty instead of failing. The days do not come from a
        // list, so they are "1" in either case.
        const DrugForm empty_lists = cleared_drug_form({}, {}, {});
        QVERIFY(empty_lists.drug_units.isEmpty() && empty_lists.drug_route.isEmpty()
            && empty_lists.drug_freq.isEmpty());
        QCOMPARE(empty_lists.drug_days, QString("1"));
        QVERIFY(!empty_lists.drug_support && !empty_lists.drug_round_enabled);
    }
};

QTEST_GUILESS_MAIN(TestRegimenDraft)
#include "test_regimen_draft.moc"
