// The drug table as an item model: Qt's model tester watches every change,
// and the rows, keys, tooltips and group marks follow the draft. The table
// changes through the open draft's document, as in the app; its history is
// tested with the document (test_draft_document).
#include "draft/combo_membership.h"
#include "draft/draft_document.h"
#include "draft/drug_table_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kavenor;

namespace {

// Builds a record with just the fields these tests look at. The names are read as UTF-8, and the
// days can be given so that an update has something to change.
DrugRow drug(const char *name, const char *days = "1")
{
    DrugRow row;
    row.name = QString::fromUtf8(name);
    row.route = QStringLiteral("в/в");
    row.days = QString::fromUtf8(days);
    row.freq = QStringLiteral("1р/д");
    return row;
}

// Reads one column from top to bottom through the model's display data, so the tests see what a
// view would show and not the stored rows.
QStringList column(const DrugTableModel &model, int column)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.index(row, column).data().toString());
    return values;
}

// Turns positions into row identities at the time of the call, so the rows must already be in the
// table and the positions must be valid. Later moves do not change which drugs the group means.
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

// Each test takes the model from its own DraftDocument and attaches the model tester before the
// first change, so the signals around every insertion, removal and move are checked as they
// happen. The tester is declared after the document and is therefore destroyed before it.
class TestDrugTableModel : public QObject
{
    Q_OBJECT

private slots:
    void columns_and_headings()
    {
        DraftDocument document;
        DrugTableModel &model = *document.table_model();
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.columnCount(), 15);
        const QStringList headings {"Назва (укр)", "Ключ", "Одиниці", "Default", "ШВ", "Дні",
            "Кратність", "Розчинник", "Коментар", "Supp.", "Окр.", "C вих.", "C кінц.",
            "Макс. доза", "Інфузія, год"};
        for (int column = 0; column < 15; ++column)
            QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headings[column]);
        QCOMPARE(model.rowCount(), 0);
    }

    void rows_added_removed_and_cleared()
    {
        DraftDocument document;
        DrugTableModel &model = *document.table_model();
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Three rows with the same name get the counters 1 to 3, which the removal below then
        // breaks up.
        for (int i = 0; i < 3; ++i)
            document.add_drug(drug("Цисплатин"));
        DrugRow support = drug("Ондансетрон");
        support.support_only = true;
        document.add_drug(support);
        QCOMPARE(column(model, ColKey),
            QStringList({"tsysplatyn1", "tsysplatyn2", "tsysplatyn3", "ondansetron1"}));
        QCOMPARE(column(model, ColSupport), QStringList({"", "", "", "yes"}));
        // RowIdRole hands out the row's identity, which stays valid when positions shift.
        QCOMPARE(model.index(0, ColName).data(DrugTableModel::RowIdRole).toLongLong(),
            model.table().rows[0].iid);

        // The two rows are not adjacent, so taking out position 1 shifts the other from 3 to 2.
        // Working by identity keeps the second removal on the right row, and the remaining keys
        // are not renumbered.
        document.remove_rows({model.table().rows[1].iid, model.table().rows[3].iid});
        QCOMPARE(column(model, ColKey), QStringList({"tsysplatyn1", "tsysplatyn3"}));
        document.add_drug(drug("Цисплатин"));
        // The new row goes to the end but takes the freed counter 2, not 4.
        QCOMPARE(column(model, ColKey).constLast(), QStringLiteral("tsysplatyn2"));
        QCOMPARE(model.position_of(model.table().rows[2].iid), 2);
        // An identity that is not in the table gives -1 rather than a position.
        QCOMPARE(model.position_of(-1), -1);

        // A removed identity removes nothing more.
        const RowId gone = model.table().rows[0].iid;
        document.remove_rows({gone});
        document.remove_rows({gone});
        QCOMPARE(model.rowCount(), 2);

        // The group gives clear_table something besides rows to drop.
        document.add_group(group_of(model, {0, 1}));
        document.clear_table();
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.table().combo_groups.empty());
    }

    void groups_mark_their_rows()
    {
        DraftDocument document;
        DrugTableModel &model = *document.table_model();
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char *name : {"Дексаметазон", "Ондансетрон", "Етопозид"})
            document.add_drug(drug(name));
        // A row outside any group returns an invalid variant. It cannot return 0, because 0 is the
        // mark of the first group.
        QVERIFY(!model.index(0, 0).data(DrugTableModel::GroupRole).isValid());
        QVERIFY(model.index(0, 0).data(Qt::ToolTipRole).toString().isEmpty());

        // Created after the rows were added, the spy counts only what the new group causes: a
        // single dataChanged for both marked rows.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        document.add_group(group_of(model, {0, 1}));
        QCOMPARE(changed.size(), 1);
        const QString description = QStringLiteral(
            "Комбіноване введення: Дексаметазон + Ондансетрон, розчинник 100.0 мл 0.9% "
            "розчину натрію хлориду");
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), description);
        // The tooltip belongs to the whole row, so a different column gives the same text.
        QCOMPARE(model.index(1, 5).data(Qt::ToolTipRole).toString(), description);
        QCOMPARE(model.index(1, 0).data(DrugTableModel::GroupRole), QVariant(0));
        QVERIFY(!model.index(2, 0).data(DrugTableModel::GroupRole).isValid());

        // A removed member leaves the others described without it.
        document.remove_rows({model.table().rows[0].iid});
        // The group survives with a single member, and its tooltip no longer names the removed
        // drug.
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(),
            QStringLiteral("Комбіноване введення: Ондансетрон, розчинник 100.0 мл 0.9% "
                           "розчину натрію хлориду"));

        // A row in two groups names both, one per line; ungrouping forgets
        // every group that holds the row.
        document.add_group(group_of(model, {0, 1}));
        // After the removal, positions 0 and 1 are Ондансетрон and Етопозид. The first row is now
        // in the old group and the new one, so its tooltip has two lines and one line break.
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString().count(u'\n'), 1);
        // The result is the number of groups dissolved: 2 here, and 0 when the same row is asked
        // about again.
        QCOMPARE(document.ungroup({model.table().rows[0].iid}), 2);
        QVERIFY(!model.index(0, 0).data(DrugTableModel::GroupRole).isValid());
        QCOMPARE(document.ungroup({model.table().rows[0].iid}), 0);
    }

    void a_draft_replaces_the_table()
    {
        DraftDocument document;
        DrugTableModel &model = *document.table_model();
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        document.add_drug(drug("A"));
        // This draft is built apart from the document, so its rows bring identities the model has
        // not seen.
        RegimenDraft draft;
        draft.title = QStringLiteral("не зберігається тут");
        draft.add_drug(drug("B"));
        draft.add_drug(drug("C"));
        // Only the members are given; the group's other fields keep their defaults.
        draft.combo_groups.push_back({.items = {draft.rows[0].iid, draft.rows[1].iid}});
        model.restore(draft.rows, draft.combo_groups);
        QCOMPARE(column(model, ColName), QStringList({"B", "C"}));
        // Whole rows are compared, not just their names, because the restored groups refer to rows
        // by identity.
        QCOMPARE(model.table().rows, draft.rows);
        QCOMPARE(model.table().combo_groups, draft.combo_groups);
        // restore is given rows and groups but no title, so the model's own draft keeps the
        // default one.
        QCOMPARE(model.table().title, RegimenDraft().title);
    }

    // Rows move as a block past their nearest neighbour; a block at the edge
    // stays; the members of a combined infusion follow table order, so the
    // combined line prints them as the table shows them.
    void rows_move_and_groups_follow()
    {
        DraftDocument document;
        DrugTableModel &model = *document.table_model();
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const char *name : {"A", "B", "C", "D"})
            document.add_drug(drug(name));
        // Looks up the identity at a position at the time of the call. The four are stored before
        // anything moves, since positions change afterwards and identities do not.
        auto id = [&](int position) { return model.table().rows[size_t(position)].iid; };
        const RowId a = id(0), b = id(1), c = id(2), d = id(3);
        document.add_group(group_of(model, {0, 3}));
        // Points at D. A persistent index follows its row only if the model reports moves
        // properly, which is what keeps a view's selection on the same drugs.
        QPersistentModelIndex tracked = model.index(3, 0);

        // C and D move up together past B, turning A B C D into A C D B.
        QVERIFY(document.move_rows({c, d}, -1));
        QCOMPARE(column(model, ColName), QStringList({"A", "C", "D", "B"}));
        QCOMPARE(tracked.row(), 2); // selections follow their rows
        // Neither row moves and the call returns false. Letting C go up alone would swap it with A
        // and change the order inside the block.
        QVERIFY(!document.move_rows({a, c}, -1)); // A is at the top, and C keeps below it
        QCOMPARE(column(model, ColName), QStringList({"A", "C", "D", "B"}));
        // One step per call: A C D B becomes A D C B, then D A C B.
        QVERIFY(document.move_rows({d}, -1));
        QVERIFY(document.move_rows({d}, -1));
        QCOMPARE(column(model, ColName), QStringList({"D", "A", "C", "B"}));
        // The group was made as A, D. Since D now stands above A, its members are reordered to
        // match.
        QCOMPARE(model.table().combo_groups[0].items, std::vector<RowId>({d, a}));
        // The block D A moves down past C and keeps its own order, giving C D A B.
        QVERIFY(document.move_rows({d, a}, 1));
        QCOMPARE(column(model, ColName), QStringList({"C", "D", "A", "B"}));
        QVERIFY(!document.move_rows({b}, 1));
        // D is now at position 1 and still carries its group's mark.
        QCOMPARE(model.index(1, 0).data(DrugTableModel::GroupRole), QVariant(0));
        Q_UNUSED(b);
    }

    // An update writes the drug in place but keeps the row's identity, key
    // and combined infusions.
    void update_keeps_place_key_and_groups()
    {
        DraftDocument document;
        DrugTableModel &model = *document.table_model();
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        document.add_drug(drug("Цисплатин"));
        document.add_drug(drug("Етопозид"));
        document.add_group(group_of(model, {0, 1}));
        // This has to be a copy: a reference into the table could show the updated row and make
        // the comparison below meaningless.
        const TableRow before = model.table().rows[0];
        DrugRow changed = drug("Карбоплатин", "1,8");
        changed.support_only = true;
        changed.round_step = QStringLiteral(" 10 ");
        QSignalSpy data_changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(document.update_row(before.iid, changed));
        QVERIFY(data_changed.count() > 0);
        const TableRow &after = model.table().rows[0];
        QCOMPARE(after.iid, before.iid);
        // The key still comes from the old name, Цисплатин, although the drug is now Карбоплатин.
        // An update does not derive it again.
        QCOMPARE(after.key, QStringLiteral("tsysplatyn1"));
        QCOMPARE(after.drug.name, QStringLiteral("Карбоплатин"));
        QCOMPARE(after.drug.days, QStringLiteral("1,8"));
        QVERIFY(after.drug.support_only);
        // Blanks around the rounding step are trimmed on the way into the table.
        QCOMPARE(after.drug.round_step, QStringLiteral("10"));
        QCOMPARE(model.table().combo_groups[0].items.front(), before.iid);
        // No row has this identity, so the update is refused.
        QVERIFY(!document.update_row(987654321, changed));

        // The drug a row shows, written back, changes nothing.
        const RegimenDraft now = model.table();
        // The result is true although nothing changes, so it tells that the row was found, not
        // that it was altered.
        QVERIFY(document.update_row(before.iid, now.rows[0].drug));
        QVERIFY(model.table() == now);
    }
};

QTEST_GUILESS_MAIN(TestDrugTableModel)
#include "test_drug_table_model.moc"
