// The drug library: one label rule for the form's drop-down and the library
// editor, finding and storing entries, and the drug's conversions between
// form, library entry and the editor's cells.
#include "draft/drug_form.h"
#include "draft/drug_library.h"
#include "draft/library_table_model.h"

#include <QTest>

using namespace kavenor;

namespace {

// Takes the text of a JSON array and keeps its elements in order as the library's entries. The
// parsed array is held in a variable because both iterators must come from the same object.
DrugLibrary library_of(const char *json)
{
    const Json parsed = Json::parse(json);
    return DrugLibrary(std::vector<Json>(parsed.begin(), parsed.end()));
}

// Labels as the editor shows them, in the order of editor_rows(). Entries without a label stay in
// as empty texts, unlike in DrugLibrary::labels().
QStringList editor_labels(const DrugLibrary &library)
{
    QStringList labels;
    for (const DrugRow &row : library.editor_rows())
        labels.append(library_label(row));
    return labels;
}

} // namespace

// Entries are given as raw JSON, not as DrugRow, wherever the test depends on what a stored
// library may hold: numbers, nulls, stray blanks and missing members.
class TestDrugLibrary : public QObject
{
    Q_OBJECT

private slots:
    void one_label_for_drop_down_and_editor_data()
    {
        // The alias wins if anything is left of it after trimming; otherwise the trimmed name is
        // the label. Numbers count as their text, so 5 gives "5", and a null alias counts as none.
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("label");
        QTest::newRow("alias") << QByteArray(R"({"alias": " VP-16 ", "name": "Етопозид"})")
                               << "VP-16";
        QTest::newRow("blank alias")
            << QByteArray(R"({"alias": "  ", "name": " Етопозид "})") << "Етопозид";
        QTest::newRow("number alias") << QByteArray(R"({"alias": 5, "name": "Etoposide"})") << "5";
        QTest::newRow("null alias, number name")
            << QByteArray(R"({"alias": null, "name": 7})") << "7";
        QTest::newRow("no alias, no name") << QByteArray(R"({"units": "мг"})") << "";
    }

    void one_label_for_drop_down_and_editor()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, label);
        const DrugLibrary library(std::vector<Json> {Json::parse(entry.toStdString())});
        QCOMPARE(editor_labels(library), QStringList {label});
        // An entry without a label is shown in the editor, where it can be put right, but not in
        // the drop-down, where nothing could pick it. Searching for the empty label finds nothing
        // for the same reason.
        QCOMPARE(library.labels(), label.isEmpty() ? QStringList() : QStringList {label});
        const std::optional<DrugRow> found = library.find(label);
        QCOMPARE(found.has_value(), !label.isEmpty());
    }

    void search_by_label_in_library_order()
    {
        const DrugLibrary library = library_of(R"([
            {"alias": "", "name": "Цисплатин", "units": "мг/кв.м."},
            {"alias": "VP-16", "name": "Етопозид"},
            {"name": "цисплатин", "units": "мг"}])");
        QCOMPARE(library.labels(), QStringList({"VP-16", "Цисплатин", "цисплатин"}));
        // Two labels match when case is ignored. The search takes the first entry in stored order,
        // whose units are мг/кв.м., and not the later one with мг. The blanks around the text
        // searched for do not matter.
        QCOMPARE(library.find(" ЦИСПЛАТИН ")->units, QStringLiteral("мг/кв.м."));
        QVERIFY(!library.find("Етопозид")); // hidden by its alias
        QCOMPARE(library.find("vp-16")->name, QStringLiteral("Етопозид"));
        // Read with the library defaults.
        QCOMPARE(library.find("vp-16")->units, QStringLiteral("мг/кв.м."));
        QVERIFY(!library.find("  "));
    }

    void storing_replaces_by_name_or_appends()
    {
        DrugLibrary library = library_of(R"([
            {"name": "Цисплатин", "extra": 1}, {"name": 7}])");
        // The name differs from the stored one in case and in blanks, yet it is the same drug. The
        // whole entry is replaced by to_dict() of the new one, so the member "extra" does not
        // survive.
        DrugRow drug;
        drug.name = QStringLiteral(" цисплатин ");
        drug.alias = QStringLiteral("ЦП");
        library.store(drug);
        QCOMPARE(library.entries().size(), size_t(2));
        QVERIFY(library.entries()[0] == drug.to_dict());
        // The stored name is the number 7, and it matches the text "7": still two entries, not
        // three.
        drug.name = QStringLiteral("7");
        library.store(drug);
        QCOMPARE(library.entries().size(), size_t(2));
        drug.name = QStringLiteral("Новий");
        library.store(drug);
        QCOMPARE(library.entries().size(), size_t(3));
    }

    void editor_rows_keep_what_is_stored()
    {
        const DrugLibrary library = library_of(R"([
            {"alias": "Цисплатин", "name": "Cisplatin", "units": "мг/кв.м."},
            {"alias": "", "name": "5-FU"},
            {"alias": " Oxaliplatin ", "name": "Оксаліплатин"},
            {"alias": "", "name": ""},
            {"alias": "", "name": "етопозид"}])");
        const std::vector<DrugRow> rows = library.editor_rows();
        // Rows come sorted by label, not as stored. Case is ignored, so етопозид stands before
        // Цисплатин; the label beginning with a digit follows those with letters, and the one
        // without a label comes last.
        QCOMPARE(editor_labels(library),
            QStringList({"Oxaliplatin", "етопозид", "Цисплатин", "5-FU", ""}));
        // The blanks are ignored for the label and the order only. The row keeps them, so the
        // editor does not alter an entry merely by showing it.
        QCOMPARE(rows[0].alias, QStringLiteral(" Oxaliplatin "));
        QCOMPARE(rows[1].units, QString()); // no defaults filled in
        QCOMPARE(rows[2].units, QStringLiteral("мг/кв.м."));
    }

    void cells_and_entries_round_trip()
    {
        DrugRow drug;
        drug.alias = QStringLiteral("FOL");
        drug.name = QStringLiteral("Фолінова кислота");
        drug.solvent = QStringLiteral(" + 100.0 мл 0.9% розчину натрію хлориду");
        drug.support_only = true;
        drug.fixed_dose = true;
        drug.round_step = QStringLiteral("10");
        const LibraryCells cells = library_cells(drug);
        // Each flag adds a letter, S for support_only and then F for fixed_dose; with the first
        // one cleared below, F is left alone.
        QCOMPARE(cells[LibFlags], QStringLiteral("SF"));
        QCOMPARE(cells[LibSolvent], drug.solvent);
        QCOMPARE(DrugRow::from_stored(drug.to_dict(DrugRow::EntryOrder::AliasFirst)), drug);
        // The order of members is part of what is stored, so the first one is checked by name. The
        // comparison of drugs above would not notice a change of order.
        QCOMPARE(QByteArray::fromStdString(
                     drug.to_dict(DrugRow::EntryOrder::AliasFirst).begin().key().c_str()),
            QByteArray("alias"));
        drug.support_only = false;
        QCOMPARE(library_cells(drug)[LibFlags], QStringLiteral("F"));
    }

    // The editor's model keeps the drugs typed; its cells are what it shows.
    void library_model_edits_typed_drugs()
    {
        auto drug = [](const char *name) {
            DrugRow row;
            row.name = QString::fromUtf8(name);
            return row;
        };
        // Four drugs take rows 0 to 3, which makes 4 the first row outside the table for the
        // refused replace below.
        LibraryTableModel model({drug("A"), drug("B"), drug("C"), drug("D")});
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.columnCount(), int(LibraryColumnCount));
        QCOMPARE(
            model.headerData(LibMaxDose, Qt::Horizontal).toString(), QStringLiteral("Макс. доза"));

        DrugRow fixed = drug("Bx");
        fixed.fixed_dose = true;
        QVERIFY(model.replace(1, fixed));
        QVERIFY(!model.replace(4, fixed));
        QVERIFY(!model.replace(-1, fixed));
        QCOMPARE(model.index(1, LibFlags).data().toString(), QStringLiteral("F"));
        QCOMPARE(model.drugs()[1], fixed);

        // Rows in any order, repeated or outside the table: each goes once.
        model.remove({2, 0, 2, 9});
        // The numbers mean rows as they stood before the call: 2 and 0 take away C and A, while
        // the second 2 and the 9 do nothing. Bx and D remain and move up to rows 0 and 1.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, LibName).data().toString(), QStringLiteral("Bx"));
        QCOMPARE(model.index(1, LibName).data().toString(), QStringLiteral("D"));
        model.append(drug("E"));
        // The added drug goes to the end, at row 2. Asking for row 3 gives no drug, and a cell
        // outside the table gives an invalid QVariant, without an error in either case.
        QCOMPARE(model.drug(2)->name, QStringLiteral("E"));
        QVERIFY(!model.drug(3));
        QVERIFY(!model.index(5, 0).data().isValid());
    }

    void form_and_drug_convert_both_ways()
    {
        DrugRow drug;
        drug.name = QStringLiteral("Етопозид");
        drug.solvent = QStringLiteral(" + розрахувати 5% розчину глюкози");
        drug.round_step = QStringLiteral("10");
        DrugForm form = drug_form_of(drug);
        // The solvent text is taken apart after its " + ": the word розрахувати goes to the volume
        // and the rest to the name. drug_from_form() must join them to exactly the same text.
        QCOMPARE(form.drug_solvent_volume, QStringLiteral("розрахувати"));
        QCOMPARE(form.drug_solvent_name, QStringLiteral("5% розчину глюкози"));
        QVERIFY(form.drug_round_enabled);
        QCOMPARE(drug_from_form(form), drug);

        drug.solvent = QStringLiteral(" + 0.9% розчину натрію хлориду");
        drug.round_step.clear();
        form = drug_form_of(drug);
        // A solvent without a volume must not lose its beginning: 0.9% is a concentration and
        // stays in the name. The empty rounding step likewise switches rounding off in the form.
        QCOMPARE(form.drug_solvent_volume, QString());
        QCOMPARE(form.drug_solvent_name, QStringLiteral("0.9% розчину натрію хлориду"));
        QVERIFY(!form.drug_round_enabled);
        QCOMPARE(drug_from_form(form), drug);

        form.drug_name = QStringLiteral("  ");
        // Converting trims the name but does not insist on one; collect_current_drug() is what
        // refuses a form without a name.
        QCOMPARE(drug_from_form(form).name, QString()); // not checked here
        QCOMPARE(collect_current_drug(form).error(), NO_DRUG_NAME_MESSAGE);
        form.drug_comment = QStringLiteral(" к ");
        QCOMPARE(trimmed_form(form).drug_comment, QStringLiteral("к"));
    }
};

QTEST_GUILESS_MAIN(TestDrugLibrary)
#include "test_drug_library.moc"
