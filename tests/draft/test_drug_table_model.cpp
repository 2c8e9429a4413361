// The drug table as an item model: Qt's model tester watches every change,
// and the rows, keys, tooltips and group marks follow the draft.
#include "draft/combo_membership.h"
#include "draft/drug_table_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kavenor;

namespace {

DrugRow drug(const char *name, const char *days = "1")
{
    DrugRow row;
    row.name = QString::fromUtf8(name);
    row.route = QStringLiteral("в/в");
    row.days = QString::fromUtf8(days);
    row.freq = QStringLiteral("1р/д");
    return row;
}

QStringList column(const DrugTableModel &model, int column)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.index(row, column).data().toString());
    return values;
}

ComboGroup group_of(const DrugTableModel &model, std::vector<int> positions)
{
    ComboGroup group;
    for (int position : positions)
        group.items.push_back(model.table().rows[size_t(position)].iid);
    group.route = QStringLiteral("в/в");
    group.days = QStringLiteral("1");
    group.freq = QStringLiteral("1р/д");
    group.solvent = QStringLiteral(" + 100.0 мл 0.9% розчину натрію хлориду");
    return group;
}

} // namespace

class TestDrugTableModel : public QObject
{
    Q_OBJECT

private slots:
    void columns_and_headings()
    {
        DrugTableModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 13);
        const QStringList headings {"Назва (укр)", "Ключ", "Одиниці", "Default", "ШВ", "Дні",
            "Кратність", "Розчинник", "Коментар", "Supp.", "Окр.", "C вих.", "C кінц."};
        for (int column = 0; column < 13; ++column)
            QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headings[column]);
        QCOMPARE(model.rowCount(), 0);
    }

    void rows_added_removed_and_cleared()
    {
        DrugTableModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 0; i < 3; ++i)
            model.add_drug(drug("Цисплатин"));
        DrugRow support = drug("Ондансетрон");
        support.support_only = true;
        model.add_drug(support);
        QCOMPARE(column(model, ColKey),
            QStringList({"tsysplatyn1", "tsysplatyn2", "tsysplatyn3", "ondansetron1"}));
        QCOMPARE(column(model, ColSupport), QStringList({"", "", "", "yes"}));
        QCOMPARE(model.index(0, ColName).data(DrugTableModel::RowIdRole).toLongLong(),
            model.table().rows[0].iid);

        model.remove_rows({model.table().rows[1].iid, model.table().rows[3].iid});
        QCOMPARE(column(model, ColKey), QStringList({"tsysplatyn1", "tsysplatyn3"}));
        model.add_drug(drug("Цисплатин"));
        QCOMPARE(column(model, ColKey).constLast(), QStringLiteral("tsysplatyn2"));
        QCOMPARE(model.position_of(model.table().rows[2].iid), 2);
        QCOMPARE(model.position_of(-1), -1);

        // A removed identity removes nothing more.
        const RowId gone = model.table().rows[0].iid;
        model.remove_rows({gone});
        model.remove_rows({gone});
        QCOMPARE(model.rowCount(), 2);

        model.add_group(group_of(model, {0, 1}));
        model.clear_table();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.table().combo_groups.empty());
    }

    void groups_mark_their_rows()
    {
        DrugTableModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char *name : {"Дексаметазон", "Ондансетрон", "Етопозид"})
            model.add_drug(drug(name));
        QVERIFY(!model.index(0, 0).data(DrugTableModel::GroupRole).isValid());
        QVERIFY(model.index(0, 0).data(Qt::ToolTipRole).toString().isEmpty());

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.add_group(group_of(model, {0, 1}));
        QCOMPARE(changed.size(), 1);
        const QString description = QStringLiteral(
            "Комбіноване введення: Дексаметазон + Ондансетрон, розчинник 100.0 мл 0.9% "
            "розчину натрію хлориду");
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), description);
        QCOMPARE(model.index(1, 5).data(Qt::ToolTipRole).toString(), description);
        QCOMPARE(model.index(1, 0).data(DrugTableModel::GroupRole), QVariant(0));
        QVERIFY(!model.index(2, 0).data(DrugTableModel::GroupRole).isValid());

        // A removed member leaves the others described without it.
        model.remove_rows({model.table().rows[0].iid});
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(),
            QStringLiteral("Комбіноване введення: Ондансетрон, розчинник 100.0 мл 0.9% "
                           "розчину натрію хлориду"));

        // A row in two groups names both, one per line; ungrouping forgets
        // every group that holds the row.
        model.add_group(group_of(model, {0, 1}));
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString().count(u'\n'), 1);
        QCOMPARE(model.ungroup({model.table().rows[0].iid}), 2);
        QVERIFY(!model.index(0, 0).data(DrugTableModel::GroupRole).isValid());
        QCOMPARE(model.ungroup({model.table().rows[0].iid}), 0);
    }

    void a_draft_replaces_the_table()
    {
        DrugTableModel model;
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.add_drug(drug("A"));
        RegimenDraft draft;
        draft.title = QStringLiteral("не зберігається тут");
        draft.add_drug(drug("B"));
        draft.add_drug(drug("C"));
        draft.combo_groups.push_back({.items = {draft.rows[0].iid, draft.rows[1].iid}});
        model.set_table(draft);
        QCOMPARE(column(model, ColName), QStringList({"B", "C"}));
        QCOMPARE(model.table().rows, draft.rows);
        QCOMPARE(model.table().combo_groups, draft.combo_groups);
        QCOMPARE(model.table().title, RegimenDraft().title);
    }
};

QTEST_GUILESS_MAIN(TestDrugTableModel)
#include "test_drug_table_model.moc"
