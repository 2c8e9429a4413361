// Grouping rows into a combined infusion: the checks, the dialog's offers
// and the group record made from its answers.
#include "draft/combo_grouping.h"

#include <QTest>

using namespace kavenor;

namespace {

// Builds one table row by appending it to a throwaway draft, so it takes the same path as a real
// row and has the iid that make_group compares later. The defaults give each row the same route
// and frequency, so a test passes only the value it wants to differ.
TableRow row(const QString &name, const QString &key, const QString &days,
    const QString &solvent = {}, const QString &support = {}, const QString &route = "в/в",
    const QString &freq = "1р/д")
{
    RegimenDraft draft;
    // The values are matched by position: name, key, unit, an empty text, route, days, frequency,
    // solvent, an empty text, support. Moving one silently puts a text in another column.
    return draft.append_row(
        {name, key, "мг", "", route, days, freq, solvent, "", support, "", "", ""});
}

using Rows = std::vector<TableRow>;

} // namespace

// Lets QTest::addColumn and QFETCH carry a vector of rows inside a QVariant. It has to stand
// outside any namespace and before the first use of Rows as a column.
Q_DECLARE_METATYPE(Rows)

class TestComboGrouping : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with selection_check by the _data suffix and runs that test once for each
    // row here.
    void selection_check_data()
    {
        QTest::addColumn<Rows>("selected");
        QTest::addColumn<int>("refusal"); // -1 none, else ComboRefusal::Kind
        QTest::newRow("nothing selected") << Rows {} << int(ComboRefusal::Warning);
        QTest::newRow("one row") << Rows {row("А", "a1", "1")} << int(ComboRefusal::Warning);
        QTest::newRow("same texts") << Rows {row("А", "a1", "1,8"), row("Б", "b1", "1,8")} << -1;
        // Days are compared as text, not as parsed day lists: "1,8" and "1, 8" name the same days
        // but are still refused.
        QTest::newRow("same days, other spelling")
            << Rows {row("А", "a1", "1,8"), row("Б", "b1", "1, 8")} << int(ComboRefusal::Error);
        QTest::newRow("route differs")
            << Rows {row("А", "a1", "1"), row("Б", "b1", "1", "", "", "в/м")}
            << int(ComboRefusal::Error);
        QTest::newRow("frequency differs")
            << Rows {row("А", "a1", "1"), row("Б", "b1", "1", "", "", "в/в", "2р/д")}
            << int(ComboRefusal::Error);
        // The first two rows agree, so a check that compared only that pair would let this
        // selection through.
        QTest::newRow("third row differs") << Rows {row("А", "a1", "1"), row("Б", "b1", "1"),
            row("В", "v1", "2")} << int(ComboRefusal::Error);
    }

    void selection_check()
    {
        QFETCH(Rows, selected);
        QFETCH(int, refusal);
        const std::optional<ComboRefusal> result = check_combo_selection(selected);
        // The -1 marker works because the refusal kinds used here convert to numbers of zero or
        // more.
        QCOMPARE(result.has_value(), refusal >= 0);
        if (!result)
            return;
        QCOMPARE(int(result->kind), refusal);
        QCOMPARE(result->title, QString("Комбінований препарат"));
        // Too few rows get the hint on how to select; a mismatch of route, days or frequency gets
        // one shared text that doesn't say which differs.
        QCOMPARE(result->text,
            refusal == ComboRefusal::Warning
                ? QString("Оберіть щонайменше 2 препарати у таблиці (Ctrl + клік).")
                : QString("Для комбінованого введення шлях введення, дні та кратність "
                          "мають повністю збігатися у всіх вибраних препаратах."));
    }

    void candidates()
    {
        // A row is a candidate when its solvent holds "розрахувати" in either letter case,
        // whatever its support value. The fixed 100.0 мл and the empty solvent drop out.
        const Rows selected = {
            row("Етопозид", "etopozyd1", "1", " + розрахувати NaCl"),
            row("Ондансетрон", "ondansetron1", "1", " + Розрахувати", "yes"),
            row("Дексаметазон", "deksametazon1", "1", " + 100.0 мл NaCl", "fix"),
            row("Етопозид", "etopozyd2", "1", " + розрахувати", "fix"),
            row("Цисплатин", "tsysplatyn1", "1", ""),
        };
        const ComboCandidates found = combo_candidates(selected);
        // Names keep table order and repeats, while the map holds one key per name and the later
        // row wins: "Етопозид" is listed twice but leads to etopozyd2, so three names give two
        // keys.
        QCOMPARE(found.names, QStringList({"Етопозид", "Ондансетрон", "Етопозид"}));
        QCOMPARE(found.key_by_name.value("Етопозид"), QString("etopozyd2"));
        QCOMPARE(found.key_by_name.value("Ондансетрон"), QString("ondansetron1"));
        QCOMPARE(found.key_by_name.size(), 2);
    }

    void default_solvent_data()
    {
        QTest::addColumn<Rows>("selected");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("name");
        // The shared text is split after the unit, without the leading " + ": "100.0 мл" becomes
        // the volume and the rest the name.
        const QString common = " + 100.0 мл 0.9% розчину натрію хлориду";
        QTest::newRow("all the same")
            << Rows {row("А", "a1", "1", common), row("Б", "b1", "1", common)} << "100.0 мл"
            << "0.9% розчину натрію хлориду";
        // One differing row is enough to leave both parts empty; no part of the first row's
        // solvent is offered.
        QTest::newRow("one differs")
            << Rows {row("А", "a1", "1", common), row("Б", "b1", "1", " + 250.0 мл")} << ""
            << "";
        QTest::newRow("all empty") << Rows {row("А", "a1", "1"), row("Б", "b1", "1")} << ""
                                   << "";
    }

    void default_solvent()
    {
        QFETCH(Rows, selected);
        QFETCH(QString, volume);
        QFETCH(QString, name);
        QCOMPARE(combo_default_solvent(selected), (SolventParts {volume, name}));
    }

    void make_group_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("solvent");
        QTest::addColumn<bool>("auto_solvent");
        QTest::addColumn<QString>("base"); // "-" for nothing
        // The spaces around the component are trimmed before its key is found, so " Етопозид "
        // still gives etopozyd1.
        QTest::newRow("computed with component") << "розрахувати"
                                                 << "NaCl"
                                                 << " Етопозид "
                                                 << " + розрахувати NaCl" << true << "etopozyd1";
        // The marker is recognised in any case here, but the solvent text keeps the capital as
        // typed. With an empty name no space trails the volume.
        QTest::newRow("marker typed in capitals") << " Розрахувати "
                                                  << ""
                                                  << "Етопозид"
                                                  << " + Розрахувати" << true << "etopozyd1";
        // The solvent still counts as computed without a component; only the base stays unset.
        QTest::newRow("computed without component") << "розрахувати"
                                                    << "NaCl"
                                                    << ""
                                                    << " + розрахувати NaCl" << true << "-";
        QTest::newRow("placeholder is no component") << "розрахувати"
                                                     << ""
                                                     << "(немає препаратів з 'розрахувати')"
                                                     << " + розрахувати" << true << "-";
        // A component matters only with a computed volume: here it is a valid candidate, yet no
        // base is recorded.
        QTest::newRow("component without computed volume") << "100.0 мл"
                                                           << " NaCl "
                                                           << "Етопозид"
                                                           << " + 100.0 мл NaCl" << false << "-";
        // With both parts empty the solvent is an empty text, without a lone " + ".
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Етопозид"
                                    << "" << false << "-";
    }

    void make_group()
    {
        QFETCH(QString, volume);
        QFETCH(QString, name);
        QFETCH(QString, component);
        QFETCH(QString, solvent);
        QFETCH(bool, auto_solvent);
        QFETCH(QString, base);
        // Only the first row has a computed solvent, so "Етопозид" is the sole candidate. Both
        // rows share the days "1-3", which the group takes over.
        const Rows selected = {row("Етопозид", "etopozyd1", "1-3", " + розрахувати NaCl"),
            row("Цисплатин", "tsysplatyn1", "1-3")};
        const ComboGroup group
            = make_combo_group(selected, volume, name, component, combo_candidates(selected));
        QCOMPARE(group.items, std::vector<RowId>({selected[0].iid, selected[1].iid}));
        QCOMPARE(group.route, QString("в/в"));
        QCOMPARE(group.days, QString("1-3"));
        QCOMPARE(group.freq, QString("1р/д"));
        QCOMPARE(group.solvent, solvent);
        QCOMPARE(group.auto_solvent, auto_solvent);
        // An unset base is compared as an empty optional, which differs from an optional holding
        // an empty text.
        QCOMPARE(group.auto_solvent_base,
            base == "-" ? std::optional<QString>() : std::optional<QString>(base));
    }

    void the_same_rows_twice_make_two_groups()
    {
        RegimenDraft draft;
        // Both rows come from one draft and leave the other columns unset, so their route, days
        // and frequency match and the check passes.
        const Rows selected = {draft.append_row({"А", "a1"}), draft.append_row({"Б", "b1"})};
        QVERIFY(!check_combo_selection(selected));
        for (int i = 0; i < 2; ++i)
            draft.combo_groups.push_back(
                make_combo_group(selected, "", "", "", combo_candidates(selected)));
        QCOMPARE(draft.combo_groups.size(), std::size_t(2));
        // The groups compare equal because nothing in the record tells one grouping of the same
        // rows from another, and the draft keeps both.
        QCOMPARE(draft.combo_groups[0], draft.combo_groups[1]);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestComboGrouping)
#include "test_combo_grouping.moc"
