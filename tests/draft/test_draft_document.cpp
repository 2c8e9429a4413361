// The open draft's document: one history for typing, the table and the
// generators; what changed told part by part; the modified state against the
// saved draft; its file and its recovery file.
#include "draft/draft_document.h"
#include "draft/draft_file.h"
#include "draft/draft_recovery.h"
#include "draft/undo_stack.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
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

ComboGroup group_of(const RegimenDraft &draft, std::vector<int> positions)
{
    ComboGroup group;
    for (int position : positions)
        group.items.push_back(draft.rows[size_t(position)].iid);
    group.route = QStringLiteral("в/в");
    group.days = QStringLiteral("1");
    group.freq = QStringLiteral("1р/д");
    group.solvent = QStringLiteral(" + 100.0 мл 0.9% розчину натрію хлориду");
    return group;
}

// Types the text into the box key by key, as a text box tells the document.
void type(DraftDocument &document, Box box, const QString &keys)
{
    for (const QChar key : keys)
        document.set_text(box, document.text(box) + key);
}

QList<Box> parts(const QSignalSpy &spy)
{
    QList<Box> told;
    for (const QList<QVariant> &signal : spy)
        told.append(signal.at(0).value<Box>());
    return told;
}

} // namespace

class TestDraftDocument : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;

    // A document whose recovery file is in the test's folder.
    void isolate(DraftDocument &document)
    {
        document.set_recovery_file(dir_.filePath(QStringLiteral("recovery.kavenor.json")));
    }

private slots:
    // Every change of the table is undone as one step, identities and groups
    // included, and redone again; a new change forgets the redo.
    void each_table_change_is_undone_and_redone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("add") << "add";
        QTest::newRow("remove") << "remove";
        QTest::newRow("clear") << "clear";
        QTest::newRow("move") << "move";
        QTest::newRow("update") << "update";
        QTest::newRow("group") << "group";
        QTest::newRow("ungroup") << "ungroup";
    }

    void each_table_change_is_undone_and_redone()
    {
        QFETCH(QString, change);
        DraftDocument document;
        isolate(document);
        document.add_drug(drug("Цисплатин"));
        document.add_drug(drug("Етопозид"));
        document.add_drug(drug("Ондансетрон"));
        document.add_group(group_of(document.draft(), {0, 2}));
        const RegimenDraft before = document.draft();
        const RowId first = before.rows[0].iid;
        const RowId last = before.rows[2].iid;

        if (change == u"add")
            document.add_drug(drug("Дексаметазон"));
        else if (change == u"remove")
            document.remove_rows({first});
        else if (change == u"clear")
            document.clear_table();
        else if (change == u"move")
            QVERIFY(document.move_rows({last}, -1));
        else if (change == u"update")
            QVERIFY(document.update_row(first, drug("Карбоплатин", "1-3")));
        else if (change == u"group")
            document.add_group(group_of(document.draft(), {0, 1}));
        else if (change == u"ungroup")
            QCOMPARE(document.ungroup({first}), 1);
        QVERIFY(!(document.draft() == before));
        const RegimenDraft after = document.draft();
        QVERIFY(document.can_undo());

        document.undo();
        QVERIFY(document.draft() == before);
        QVERIFY(document.can_redo());
        document.redo();
        QVERIFY(document.draft() == after);
        document.undo();
        document.add_drug(drug("Дексаметазон"));
        QVERIFY(!document.can_redo());
    }

    void nothing_to_do_is_not_a_step()
    {
        DraftDocument document;
        isolate(document);
        document.clear_table();
        document.remove_rows({12345});
        document.set_text(Box::Title, document.text(Box::Title));
        document.set_day0(false);
        QVERIFY(!document.can_undo());
        document.add_drug(drug("Цисплатин"));
        const RowId only = document.draft().rows[0].iid;
        QVERIFY(!document.move_rows({only}, -1));
        QVERIFY(!document.move_rows({only}, 1));
        QCOMPARE(document.ungroup({only}), 0);
        QVERIFY(!document.update_row(987654321, drug("Х")));
        // The drug a row shows, written back, changes nothing.
        QVERIFY(document.update_row(only, document.draft().rows[0].drug));
        document.undo();
        QVERIFY(!document.can_undo());
        QVERIFY(document.draft().rows.empty());
        // Another draft starts without history.
        document.add_drug(drug("Цисплатин"));
        document.load(RegimenDraft {});
        QVERIFY(!document.can_undo() && !document.can_redo());
    }

    // Keys typed one after another are one step, as are keys deleted one
    // after another; a new line, another place or another box starts a new
    // step.
    void typing_is_undone_word_by_word()
    {
        DraftDocument document;
        isolate(document);
        type(document, Box::Protocol, QStringLiteral("День"));
        type(document, Box::Protocol, QStringLiteral("\n1"));
        type(document, Box::Comments, QStringLiteral("к"));
        // Backspace three times.
        for (const char *left : {"День\n", "День", "Ден"})
            document.set_text(Box::Protocol, QString::fromUtf8(left));

        document.undo(); // the deletions, one step
        QCOMPARE(document.text(Box::Protocol), QStringLiteral("День\n1"));
        QCOMPARE(document.text(Box::Comments), QStringLiteral("к"));
        document.undo(); // the comment
        QCOMPARE(document.text(Box::Comments), QString());
        document.undo(); // "1", typed after the line break
        QCOMPARE(document.text(Box::Protocol), QStringLiteral("День\n"));
        document.undo(); // the line break
        QCOMPARE(document.text(Box::Protocol), QStringLiteral("День"));
        document.undo(); // the word
        QCOMPARE(document.text(Box::Protocol), QString());
        QVERIFY(!document.can_undo());
        for (int step = 0; step < 5; ++step)
            document.redo();
        QCOMPARE(document.text(Box::Protocol), QStringLiteral("Ден"));
        QVERIFY(!document.can_redo());

        // Typing after an undo is a step of its own.
        type(document, Box::Title, QStringLiteral("АБ"));
        document.undo();
        const QString title = document.text(Box::Title);
        type(document, Box::Title, QStringLiteral("В"));
        document.undo();
        QCOMPARE(document.text(Box::Title), title);
    }

    // A generator's text after the table change it follows is one step with
    // it; after typing it is a step of its own. What it wrote is kept for
    // the question before it replaces typed text.
    void generator_joins_the_table_change_behind_it()
    {
        DraftDocument document;
        isolate(document);
        type(document, Box::StdText, QStringLiteral("вручну"));
        document.add_drug(drug("Етопозид", "1-3"));
        document.replace_generated(Box::StdText, QStringLiteral("- Етопозид"));
        QCOMPARE(document.generated_text(Box::StdText), QStringLiteral("- Етопозид"));
        document.undo();
        QVERIFY(document.draft().rows.empty());
        QCOMPARE(document.text(Box::StdText), QStringLiteral("вручну"));
        document.redo();
        QCOMPARE(document.draft().rows.size(), std::size_t(1));
        QCOMPARE(document.text(Box::StdText), QStringLiteral("- Етопозид"));

        type(document, Box::Protocol, QStringLiteral("x"));
        document.replace_generated(Box::Protocol, QStringLiteral("protocol_source = []"));
        document.undo();
        QCOMPARE(document.text(Box::Protocol), QStringLiteral("x"));
        QCOMPARE(document.draft().rows.size(), std::size_t(1));

        // Another draft forgets what the generators wrote.
        document.load(RegimenDraft {});
        QCOMPARE(document.generated_text(Box::StdText), QString());
    }

    // Each change tells the part it changed, once; a row updated in place
    // is a change of the rows alone, even inside a combined infusion.
    void changes_tell_their_part()
    {
        DraftDocument document;
        isolate(document);
        document.add_drug(drug("А"));
        document.add_drug(drug("Б"));
        document.add_group(group_of(document.draft(), {0, 1}));
        QSignalSpy changed(&document, &DraftDocument::changed);
        document.update_row(document.draft().rows[0].iid, drug("В"));
        QCOMPARE(parts(changed), QList<Box>({Box::Rows}));
        changed.clear();
        document.move_rows({document.draft().rows[1].iid}, -1);
        QCOMPARE(parts(changed), QList<Box>({Box::Rows, Box::Groups}));
        changed.clear();
        document.set_day0(true);
        document.set_text(Box::Cycle, QStringLiteral("21"));
        document.set_text(Box::InfoItems, QStringLiteral("a | b"));
        QCOMPARE(parts(changed), QList<Box>({Box::Cycle, Box::Cycle, Box::InfoItems}));
        changed.clear();
        document.undo();
        QCOMPARE(parts(changed), QList<Box>({Box::InfoItems}));
    }

    // Modified while the draft differs from the one saved, opened or
    // started, whichever way it came back; the name says so.
    void modified_against_the_saved_draft()
    {
        DraftDocument document;
        isolate(document);
        QSignalSpy renamed(&document, &DraftDocument::name_changed);
        QVERIFY(!document.is_modified());
        QCOMPARE(document.display_name(), QStringLiteral("Новий протокол"));
        type(document, Box::Title, QStringLiteral("X"));
        QVERIFY(document.is_modified());
        QCOMPARE(document.display_name(), QStringLiteral("Новий протокол*"));
        document.undo();
        QVERIFY(!document.is_modified());
        document.set_text(Box::Title, QStringLiteral("testX"));
        document.set_text(Box::Title, QStringLiteral("test"));
        QVERIFY(!document.is_modified());
        QCOMPARE(renamed.count(), 4);

        const QString path = dir_.filePath(QStringLiteral("FOLFOX.kavenor.json"));
        document.add_drug(drug("Оксаліплатин"));
        QVERIFY(document.save_as(path).ok());
        QCOMPARE(document.path(), path);
        QCOMPARE(document.display_name(), QStringLiteral("FOLFOX"));
        QVERIFY(!document.is_modified());
        document.undo(); // the row, before the save
        QVERIFY(document.is_modified());
        document.redo();
        QVERIFY(!document.is_modified());

        DraftDocument other;
        isolate(other);
        QVERIFY(other.open(path).ok());
        QCOMPARE(other.path(), path);
        QCOMPARE(other.draft().rows.size(), std::size_t(1));
        QVERIFY(!other.is_modified());
        QVERIFY(!other.can_undo());

        QFile broken(dir_.filePath(QStringLiteral("broken.kavenor.json")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{\"kavenor_draft\": 1, \"title\": 3}");
        broken.close();
        const Status refused = other.open(broken.fileName());
        QVERIFY(!refused.ok());
        QVERIFY2(refused.error().startsWith(
                     QStringLiteral("Файл не є чернеткою Kavenor або пошкоджений.\n")),
            qPrintable(refused.error()));
        QCOMPARE(other.path(), path);
    }

    // Unsaved work goes to the recovery file a while after a change and
    // leaves it once saved or changed back; work brought back from it is
    // unsaved.
    void recovery_file_of_unsaved_work()
    {
        const QString recovery = dir_.filePath(QStringLiteral("work.kavenor.json"));
        DraftDocument document;
        document.set_recovery_file(recovery);
        document.set_autosave_interval(10);
        type(document, Box::Comments, QStringLiteral("к"));
        QTRY_VERIFY(QFile::exists(recovery));
        QCOMPARE(read_recovery(recovery)->value().draft, document.draft());
        QCOMPARE(read_recovery(recovery)->value().draft_file, QString());
        document.undo();
        QVERIFY(!QFile::exists(recovery));

        type(document, Box::Comments, QStringLiteral("к"));
        QTRY_VERIFY(QFile::exists(recovery));
        QVERIFY(document.save_as(dir_.filePath(QStringLiteral("saved.kavenor.json"))).ok());
        QVERIFY(!QFile::exists(recovery));

        RegimenDraft work;
        work.title = QStringLiteral("Незбережене");
        DraftDocument restored;
        restored.set_recovery_file(recovery);
        restored.restore_unsaved(work);
        QVERIFY(restored.is_modified());
        QCOMPARE(restored.path(), QString());
        QCOMPARE(restored.text(Box::Title), QStringLiteral("Незбережене"));
    }

    // Work on a saved draft comes back as changes of that file: the recovery
    // file names it, and restoring keeps it as the file "Зберегти" writes.
    void recovered_work_keeps_its_draft_file()
    {
        const QString recovery = dir_.filePath(QStringLiteral("work2.kavenor.json"));
        const QString path = dir_.filePath(QStringLiteral("R-CHOP.kavenor.json"));
        DraftDocument document;
        document.set_recovery_file(recovery);
        document.set_autosave_interval(10);
        document.add_drug(drug("Ритуксимаб"));
        QVERIFY(document.save_as(path).ok());
        type(document, Box::Comments, QStringLiteral("к"));
        QTRY_VERIFY(QFile::exists(recovery));
        const auto found = read_recovery(recovery);
        QVERIFY(found.ok() && found->has_value());
        QCOMPARE((*found)->draft_file, path);
        QCOMPARE(draft_to_json((*found)->draft), draft_to_json(document.draft()));
        QVERIFY((*found)->written.isValid());

        DraftDocument restored;
        isolate(restored);
        restored.restore_unsaved((*found)->draft, (*found)->draft_file);
        QCOMPARE(restored.path(), path);
        QCOMPARE(restored.display_name(), QStringLiteral("R-CHOP*"));
        restored.undo(); // nothing to undo: the work is the starting point
        QVERIFY(restored.is_modified());
        // Typed back to what the file holds, the draft is not modified.
        restored.set_text(Box::Comments, QString());
        QVERIFY(!restored.is_modified());
    }

    // Every member of a draft file survives opening and saving: the cycles
    // of a course, the protocol the generator last wrote and the lines kept
    // for review among them.
    void every_member_survives_open_and_save()
    {
        RegimenDraft draft;
        draft.title = QStringLiteral("FOLFOX");
        draft.days_num = QStringLiteral("14");
        draft.cycles = QStringLiteral("12");
        draft.add_drug(drug("Оксаліплатин"));
        draft.rows[0].drug.max_dose = QStringLiteral("200");
        draft.rows[0].drug.infusion_hours = QStringLiteral("2");
        draft.proto_text = QStringLiteral("protocol_source = [\n]");
        draft.proto_generated = QStringLiteral("protocol_source = [\n]");
        draft.proto_review.push_back(
            {QStringLiteral("День 1. ({d[1]})\n"), QStringLiteral(" 1. x")});
        const QString path = dir_.filePath(QStringLiteral("all.kavenor.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(draft_to_json(draft));
        file.close();

        DraftDocument document;
        isolate(document);
        QVERIFY(document.open(path).ok());
        QCOMPARE(document.text(Box::Cycles), QStringLiteral("12"));
        QCOMPARE(document.draft().proto_generated, draft.proto_generated);
        QCOMPARE(document.draft().proto_review.size(), std::size_t(1));
        QVERIFY(!document.is_modified());
        const QString again = dir_.filePath(QStringLiteral("again.kavenor.json"));
        QVERIFY(document.save_as(again).ok());
        QFile saved(again);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), draft_to_json(draft));
    }

    // The boxes hold text as a text box holds it, whichever way it came.
    void boxes_hold_plain_text()
    {
        DraftDocument document;
        isolate(document);
        RegimenDraft draft;
        draft.title = QStringLiteral("a\u00a0b");
        draft.proto_text = QStringLiteral("1\r\n2\r3\u20294\u00a05");
        document.load(draft);
        QCOMPARE(document.text(Box::Title), QStringLiteral("a\u00a0b"));
        QCOMPARE(document.text(Box::Protocol), QStringLiteral("1\n2\n3\n4 5"));
        document.replace_generated(Box::Comments, QStringLiteral("x\r\ny"));
        QCOMPARE(document.text(Box::Comments), QStringLiteral("x\ny"));
        QCOMPARE(document.generated_text(Box::Comments), QStringLiteral("x\ny"));
    }
};

QTEST_GUILESS_MAIN(TestDraftDocument)
#include "test_draft_document.moc"
