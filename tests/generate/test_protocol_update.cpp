// "Оновити за таблицею": after a change of the table, the protocol box
// follows it where the generator wrote it and keeps what the doctor wrote,
// with and without the remembered skeleton; where both changed a line the
// doctor's stays, marked for review. Each case gives the expected box as
// the new skeleton with the doctor's edits in it.
#include "check/regimen_check.h"
#include "generate/draft_fixtures.h"
#include "generate/protocol_skeleton.h"
#include "generate/protocol_update.h"
#include "text/protocol_document.h"

#include <QTest>

#include <functional>

using namespace kavenor;
using namespace kavenor::test;

namespace {

// Gives the generator's box for the draft's table. A refusal ends the whole run through qFatal,
// because QVERIFY does a plain return and so cannot be used in a function that returns a value.
QString skeleton(const RegimenDraft &draft)
{
    const Result<QString> text = generate_protocol_skeleton(draft);
    if (!text)
        qFatal("skeleton refused: %s", qPrintable(text.error()));
    return *text;
}

// The draft as "Згенерувати каркас по днях" leaves it.
RegimenDraft generated(RegimenDraft draft)
{
    // Box and remembered skeleton start out equal. Cases then edit proto_text alone, so the
    // difference between the two is what the doctor wrote.
    draft.proto_text = skeleton(draft);
    draft.proto_generated = draft.proto_text;
    return draft;
}

// One item line of the box as the skeleton writes it.
QString item(const QString &body, bool formatted = false)
{
    // The doubled backslash leaves the two characters \n inside the Python string, while the last
    // \n really ends the line. So item(" 4. X", true) gives nine spaces, then str(f" 4. X\n"), and
    // a line break.
    return QStringLiteral("         str(%1\"%2\\n\"),\n")
        .arg(formatted ? QStringLiteral("f") : QString(), body);
}

// Numbered 5 because day 1 of the mFOLFOX fixture has four items. The number is the doctor's text
// too: where a removed drug leaves three items above it, the line is still expected as 5.
const QString MINE = item(QStringLiteral(" 5. Контроль аналізу крові"));
const QString ONDANSETRON_4 = item(QStringLiteral(" 4. Ондансетрон 8 мг в/в"), true);
// The same item after a drug above it is removed: the generator renumbers its own lines, so 4
// becomes 3.
const QString ONDANSETRON_3 = item(QStringLiteral(" 3. Ондансетрон 8 мг в/в"), true);
// Needs the f prefix for its dose placeholder. The unit stands outside the braces as plain text,
// so a change from мг to мкг in the table changes this line.
const QString OXALIPLATIN_DAY
    = item(QStringLiteral(" 1. Оксаліплатин {oksaliplatyn1_dose} мг + 250.0 мл 5% розчину глюкози "
                          "в/в 1р/д"),
        true);

// text with `what` put after the first `anchor`; the anchor must be there.
QString inserted(QString text, const QString &anchor, const QString &what)
{
    // Finds the first occurrence, so an anchor repeated in a later day is edited on its earliest
    // day.
    const qsizetype at = text.indexOf(anchor);
    if (at < 0)
        qFatal("anchor not found: %s", qPrintable(anchor));
    text.insert(at + anchor.size(), what);
    return text;
}

// Swaps every occurrence of `from`; an empty `to` deletes it. The check beforehand turns a text
// that is not there into an abort, where QString::replace would silently change nothing and leave
// a case testing an unedited box.
QString replaced(QString text, const QString &from, const QString &to)
{
    if (!text.contains(from))
        qFatal("text not found: %s", qPrintable(from));
    return text.replace(from, to);
}

// Keeps the findings about the box and its placeholders, in the order of the check and with
// repeats, so that callers can compare their number as well as their kind. Other findings on the
// fixture's table are left out.
QStringList protocol_codes(const RegimenDraft &draft)
{
    QStringList codes;
    for (const Finding &finding : check_regimen(draft)) {
        if (finding.code.startsWith(u"protocol-") || finding.code.startsWith(u"placeholder-"))
            codes.append(finding.code);
    }
    return codes;
}

// The first line where two boxes part, for a failure's message.
QString first_difference(const QString &actual, const QString &expected)
{
    const QStringList a = actual.split(u'\n');
    const QStringList b = expected.split(u'\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QString x = a.value(i, QStringLiteral("<none>"));
        const QString y = b.value(i, QStringLiteral("<none>"));
        // The message counts lines from 1. Both texts go in with one arg() call, so a percent sign
        // in the first is not taken for a place marker of the second.
        if (x != y)
            return QStringLiteral("line %1:\n  actual   %2\n  expected %3").arg(i + 1).arg(x, y);
    }
    // Equal boxes come here too, since a check may build its message even when it passes.
    return QString();
}

using Change = std::function<void(RegimenDraft &)>;

} // namespace

// Lets a test table hold a Change in a column and QFETCH read it back. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestProtocolUpdate : public QObject
{
    Q_OBJECT

private slots:
    void follows_the_table_data()
    {
        QTest::addColumn<RegimenDraft>("draft"); // the box as the doctor left it
        QTest::addColumn<Change>("change"); // of the table
        QTest::addColumn<Change>("expect"); // the new skeleton made into the expected box
        // Marks expected in update->review; the check must later report as many
        // protocol-merge-review findings.
        QTest::addColumn<int>("reviews");
        // Counted apart from the marks: a line the doctor deleted and the table changed is a
        // conflict that leaves no mark.
        QTest::addColumn<int>("conflicts");

        // The doctor's own line at the end of day 1.
        RegimenDraft mine = generated(mfolfox_draft());
        mine.proto_text = inserted(mine.proto_text, ONDANSETRON_4, MINE);
        // Makes the expectation "new skeleton plus the doctor's line after anchor". The anchor is
        // captured by value because the row runs after this function has returned.
        const auto after = [](const QString &anchor) -> Change {
            return [anchor](RegimenDraft &box) {
                box.proto_text = inserted(box.proto_text, anchor, MINE);
            };
        };
        // The same box without its remembered skeleton. The update then has to tell the doctor's
        // lines from the generator's by itself, and from_memory must be false.
        RegimenDraft guessed = mine;
        guessed.proto_generated.reset();

        // Oxaliplatin gains a line in day 8, while the doctor's line must stay in day 1 and not be
        // copied along.
        QTest::newRow("days 1 -> 1,8")
            << mine << Change([](RegimenDraft &d) { d.rows[0].drug.days = "1,8"; })
            << after(ONDANSETRON_4) << 0 << 0;
        QTest::newRow("days 1 -> 1,8, no remembered skeleton")
            << guessed << Change([](RegimenDraft &d) { d.rows[0].drug.days = "1,8"; })
            << after(ONDANSETRON_4) << 0 << 0;
        // Day 1 loses one generated line and ondansetron moves up from 4 to 3, so the expected
        // numbers run 1, 2, 3, 5.
        QTest::newRow("drug removed")
            << mine << Change([](RegimenDraft &d) { d.remove_row(d.rows[1].iid); })
            << after(ONDANSETRON_3) << 0 << 0;
        QTest::newRow("drug removed, no remembered skeleton")
            << guessed << Change([](RegimenDraft &d) { d.remove_row(d.rows[1].iid); })
            << after(ONDANSETRON_3) << 0 << 0;
        // The anchor is still number 4, so the added drug must not push ondansetron down, and the
        // doctor's line stays directly below it.
        QTest::newRow("drug added")
            << mine << Change([](RegimenDraft &d) { add_row(d, dexamethasone_row()); })
            << after(ONDANSETRON_4) << 0 << 0;
        QTest::newRow("dose unit changed")
            << mine << Change([](RegimenDraft &d) { d.rows[0].drug.units = "мкг/кв.м."; })
            << after(ONDANSETRON_4) << 0 << 0;
        QTest::newRow("dose unit changed, no remembered skeleton")
            << guessed << Change([](RegimenDraft &d) { d.rows[0].drug.units = "мкг/кв.м."; })
            << after(ONDANSETRON_4) << 0 << 0;
        QTest::newRow("cycle lengthened")
            << mine << Change([](RegimenDraft &d) { d.days_num = "21"; }) << after(ONDANSETRON_4)
            << 0 << 0;

        // The doctor rewrote oxaliplatin's line of day 1; the table changes it too.
        RegimenDraft edited = generated(mfolfox_draft());
        // Matches the frequency together with the escaped line end, so the addition lands at the
        // end of the text: "1р/д (2 год)\n".
        const QString slow = replaced(OXALIPLATIN_DAY, "1р/д\\n", "1р/д (2 год)\\n");
        edited.proto_text = replaced(edited.proto_text, OXALIPLATIN_DAY, slow);
        QTest::newRow("both changed a line: the doctor's kept")
            << edited << Change([](RegimenDraft &d) { d.rows[0].drug.units = "мкг/кв.м."; })
            << Change([slow](RegimenDraft &box) {
                   // Builds the line as the new skeleton has it, with мкг, and puts the doctor's
                   // line, still with мг, in its place. If the unit change had not reached the
                   // skeleton, replaced() would abort here.
                   box.proto_text = replaced(
                       box.proto_text, replaced(OXALIPLATIN_DAY, "мг + 250", "мкг + 250"), slow);
               })
            << 1 << 1;
        // The rows hold copies of the draft, so dropping the memory now does not touch the row
        // above. It is set aside for the last case of this group.
        const std::optional<QString> remembered = edited.proto_generated;
        edited.proto_generated.reset();
        // Without the memory the same clash must still be found, with the same counts of one mark
        // and one conflict.
        QTest::newRow("both changed a line, no remembered skeleton")
            << edited << Change([](RegimenDraft &d) { d.rows[0].drug.units = "мкг/кв.м."; })
            << Change([slow](RegimenDraft &box) {
                   box.proto_text = replaced(
                       box.proto_text, replaced(OXALIPLATIN_DAY, "мг + 250", "мкг + 250"), slow);
               })
            << 1 << 1;
        edited.proto_generated = remembered;
        // The table changes the drug of rows[1], not oxaliplatin, so the doctor's edit goes
        // through with no mark and no conflict.
        QTest::newRow("the doctor's edit, the table changes another line")
            << edited << Change([](RegimenDraft &d) { d.rows[1].drug.freq = "2р/д"; })
            << Change([slow](RegimenDraft &box) {
                   // The new skeleton still has oxaliplatin's line unchanged, so it can be looked
                   // up as it is.
                   box.proto_text = replaced(box.proto_text, OXALIPLATIN_DAY, slow);
               })
            << 0 << 0;

        // The doctor removed ondansetron's line of day 1.
        RegimenDraft removed = generated(mfolfox_draft());
        // Deletes the line whole, with its indent and line break, so no blank line is left behind.
        removed.proto_text = replaced(removed.proto_text, ONDANSETRON_4, QString());
        QTest::newRow("the doctor's removal stays") << removed << Change([](RegimenDraft &d) {
            d.rows[1].drug.freq = "2р/д";
        }) << Change([](RegimenDraft &box) {
            box.proto_text = replaced(box.proto_text, ONDANSETRON_4, QString());
        }) << 0 << 0;
        QTest::newRow("the doctor's removal stays, though the table changed the line")
            << removed << Change([](RegimenDraft &d) { d.rows[3].drug.default_dose = "16"; })
            << Change([](RegimenDraft &box) {
                   box.proto_text = replaced(box.proto_text,
                       item(QStringLiteral(" 4. Ондансетрон 16 мг в/в"), true), QString());
               })
            << 0 << 1;

        // A line of the doctor's in a day the shortened cycle drops.
        RegimenDraft late = generated(mfolfox_draft());
        // The header line that opens the block of day 10; its bracket is closed by the block's
        // last line.
        const QString day10 = QStringLiteral("        [str(f\"День 10. ({d[10]})\\n\"),\n");
        late.proto_text = inserted(late.proto_text, day10, MINE);
        // With 7 days the later blocks go, but day 10 holds a line of the doctor's, so it is kept
        // whole after the last remaining day, with one mark and one conflict.
        QTest::newRow("cycle shortened: the doctor's day kept for review")
            << late << Change([](RegimenDraft &d) { d.days_num = "7"; })
            << Change([day10](RegimenDraft &box) {
                   // Takes off the bracket that closes protocol_source, so that the kept block can
                   // go inside the list; the appended text ends with that bracket again.
                   box.proto_text.chop(1);
                   box.proto_text += day10 + MINE + QStringLiteral("         str(\"\\n\")],\n]");
               })
            << 1 << 1;
    }

    void follows_the_table()
    {
        QFETCH(RegimenDraft, draft);
        QFETCH(Change, change);
        QFETCH(Change, expect);
        QFETCH(int, reviews);
        QFETCH(int, conflicts);

        // Changes the table alone. The box in draft is now out of date, as it is when the doctor
        // presses the button.
        change(draft);
        // Copied after the change, so the expectation starts from the skeleton of the new table
        // and then takes the doctor's edits.
        RegimenDraft expected = draft;
        expected.proto_text = skeleton(draft);
        expect(expected);

        const Result<ProtocolUpdate> update = update_protocol_from_table(draft);
        // The error is asked for on a failed result alone, since the message may be evaluated even
        // when the check passes.
        QVERIFY2(update.ok(), qPrintable(update.ok() ? QString() : update.error()));
        QVERIFY2(update->box == expected.proto_text,
            qPrintable(first_difference(update->box, expected.proto_text)));
        // The skeleton handed back is the plain one, without the doctor's edits; merged text in it
        // would make those edits look generated at the next update.
        QCOMPARE(update->generated, skeleton(draft));
        QCOMPARE(update->from_memory, draft.proto_generated.has_value());
        QCOMPARE(int(update->review.size()), reviews);
        QCOMPARE(int(update->conflicts.size()), conflicts);
        // Measured against the box before the update, which draft still holds because the result
        // is applied to a copy below.
        QCOMPARE(update->changed, expected.proto_text != draft.proto_text);

        // Nothing stale is left; what was kept for review is told.
        RegimenDraft after = draft;
        apply_protocol_update(after, *update);
        QStringList expected_codes;
        for (int i = 0; i < reviews; ++i)
            expected_codes.append(QStringLiteral("protocol-merge-review"));
        // A leftover such as protocol-days-differ would show up here as an extra code and fail the
        // comparison.
        QStringList codes = protocol_codes(after);
        codes.removeAll(QStringLiteral("placeholder-literal")); // a dropped day's date
        QCOMPARE(codes, expected_codes);

        // Updating again changes nothing.
        const Result<ProtocolUpdate> again = update_protocol_from_table(after);
        QVERIFY(again.ok());
        QCOMPARE(again->box, after.proto_text);
        QVERIFY(!again->changed);
        // The marks must come out the same from the second run, not be doubled or lost.
        QCOMPARE(again->review, after.proto_review);
    }

    // mFOLFOX6 as found by a new user: the calendar and the total follow
    // the changed days, the printed protocol did not, and the check said
    // nothing. Now the check tells it, and the update mends it.
    void mfolfox_days_changed()
    {
        RegimenDraft draft = generated(mfolfox_draft());
        // The table moves on while the box stays as generated for day 1, which is the state the
        // check has to notice.
        draft.rows[0].drug.days = "1,8";
        const std::vector<Finding> before = check_regimen(draft);
        const auto days_differ = std::find_if(before.begin(), before.end(),
            [](const Finding &f) { return f.code == u"protocol-days-differ"; });
        // Ends the test when nothing was found, before the iterator is dereferenced.
        QVERIFY(days_differ != before.end());
        QCOMPARE(days_differ->message,
            QStringLiteral("Оксаліплатин: у протоколі дні 1, а в таблиці 1, 8 — бракує дня 8."));
        QCOMPARE(days_differ->suggestion, QStringLiteral("Натисніть «Оновити за таблицею»."));
        // The place is an offset and length in the box. It covers the str(...) call alone:
        // trimmed() drops the indent and line break, chopped(1) the comma.
        QCOMPARE(draft.proto_text.mid(days_differ->place.offset, days_differ->place.length),
            OXALIPLATIN_DAY.trimmed().chopped(1));

        const Result<ProtocolUpdate> update = update_protocol_from_table(draft);
        QVERIFY(update.ok());
        apply_protocol_update(draft, *update);
        // The doctor changed nothing in this box, so not even a review mark may remain.
        QVERIFY(protocol_codes(draft).isEmpty());
        const std::optional<ProtocolDocument> document = read_protocol_document(draft.proto_text);
        QVERIFY(document);
        const ProtocolSection *day8 = document->find(ProtocolBlockKind::Day, 8);
        QVERIFY(day8);
        // Day 8 is its header, the one drug and the closing empty line, which puts oxaliplatin at
        // index 1. The size is tested first so that the index is valid.
        QVERIFY(day8->lines.size() == 3 && day8->lines[1].uses(u"oksaliplatyn1_dose"));
        const ProtocolSection *summary = document->find(ProtocolBlockKind::Summary);
        // The summary must follow as well, both in its short list of days and in the date
        // placeholders.
        QVERIFY(summary->lines[1].text().contains(QStringLiteral("д1,8 ")));
        QVERIFY(summary->lines[1].text().contains(QStringLiteral("{d[1]}, {d[8]}")));
    }

    // A box the update leaves as it was keeps its layout and comments.
    void unchanged_box_kept_as_typed()
    {
        RegimenDraft draft = generated(worked_draft());
        // The table is left alone, so there is nothing to merge. The Python comment is not part of
        // the skeleton and would be lost if the box were written anew.
        draft.proto_text.replace(QStringLiteral("protocol_source = [\n"),
            QStringLiteral("protocol_source = [  # мій коментар\n"));
        const Result<ProtocolUpdate> update = update_protocol_from_table(draft);
        QVERIFY(update.ok());
        QCOMPARE(update->box, draft.proto_text);
        QVERIFY(!update->changed);
        QVERIFY(update->conflicts.empty());
    }

    // An empty box gets the skeleton; one that is no protocol, or holds
    // code, is not touched; a cycle without skeleton is refused.
    void boxes_it_cannot_merge_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("days_num");
        QTest::addColumn<QString>("error_has"); // "" when it succeeds

        // Blanks and a line break count as an empty box.
        QTest::newRow("empty") << "  \n"
                               << "3"
                               << "";
        QTest::newRow("not a literal") << "День 1: етопозид"
                                       << "3"
                                       << "protocol_source";
        // A call inside the braces is refused as unreadable. The expected text stops before the
        // number of the position, so that number is not pinned down.
        QTest::newRow("code") << "protocol_source = [[str(f\"{__import__('os')}\")]]"
                              << "3"
                              << "Поле протоколу не прочитати (рядок 1, позиція";
        // Here the box is no obstacle: with 0 days there is no skeleton to fill it with, and the
        // error names the field to correct.
        QTest::newRow("no cycle") << ""
                                  << "0"
                                  << "daysNum";
    }

    void boxes_it_cannot_merge()
    {
        QFETCH(QString, box);
        QFETCH(QString, days_num);
        QFETCH(QString, error_has);
        RegimenDraft draft = worked_draft();
        draft.days_num = days_num;
        draft.proto_text = box;
        const Result<ProtocolUpdate> update = update_protocol_from_table(draft);
        // An empty expected error stands for success, where the box must be exactly the new
        // skeleton.
        if (error_has.isEmpty()) {
            QVERIFY(update.ok());
            QCOMPARE(update->box, skeleton(draft));
            return;
        }
        QVERIFY(!update.ok());
        QVERIFY2(update.error().contains(error_has), qPrintable(update.error()));
    }

    // Marks of an earlier update stay while their lines are there unchanged,
    // and go once the doctor changes the line.
    void review_marks_carried_over()
    {
        RegimenDraft draft = generated(mfolfox_draft());
        const QString slow = replaced(OXALIPLATIN_DAY, "1р/д\\n", "1р/д (2 год)\\n");
        // The doctor and the table change the same line, which gives the first update one conflict
        // to mark.
        draft.proto_text = replaced(draft.proto_text, OXALIPLATIN_DAY, slow);
        draft.rows[0].drug.units = "мкг/кв.м.";
        Result<ProtocolUpdate> update = update_protocol_from_table(draft);
        QVERIFY(update.ok());
        apply_protocol_update(draft, *update);
        QCOMPARE(int(draft.proto_review.size()), 1);
        // A mark names its block by the header's text as read, with a real line break and the date
        // placeholder unfilled, not by its Python source.
        QCOMPARE(draft.proto_review.front().block, QStringLiteral("День 1. ({d[1]})\n"));

        draft.rows[1].drug.freq = "2р/д"; // another change of the table
        update = update_protocol_from_table(draft);
        QVERIFY(update.ok());
        // The second change concerns another drug, so the earlier mark has to come through as it
        // was.
        QCOMPARE(update->review, draft.proto_review);

        // Editing the marked line is enough to clear its mark; the table has not changed since, so
        // no new one arises.
        draft.proto_text = replaced(draft.proto_text, "(2 год)", "(3 год)");
        update = update_protocol_from_table(draft);
        QVERIFY(update.ok());
        QVERIFY(update->review.empty());
    }

    // Each text goes through both helpers: unnumbered() puts # for an item number,
    // generated_key_of() gives the drug key of a placeholder name, or an empty string.
    void line_helpers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unnumbered");
        QTest::addColumn<QString>("key");

        QTest::newRow("numbered") << " 12. Етопозид"
                                  << " #. Етопозид"
                                  << "";
        // The dot is followed by a digit, not a blank, so this is an amount and stays as it is.
        QTest::newRow("not a number") << " 1.5 мг"
                                      << " 1.5 мг"
                                      << "";
        QTest::newRow("dose") << "oksaliplatyn1_dose"
                              << "oksaliplatyn1_dose"
                              << "oksaliplatyn1";
        QTest::newRow("volume") << "etopozyd2_solvent_vol"
                                << "etopozyd2_solvent_vol"
                                << "etopozyd2";
        // A bare key without a suffix is its own key, even when nothing but the counter follows
        // the underscore.
        QTest::newRow("key") << "_1"
                             << "_1"
                             << "_1";
        // Without a counter before the suffix the name is not taken for a generated one.
        QTest::newRow("no counter") << "etopozyd_dose"
                                    << "etopozyd_dose"
                                    << "";
        QTest::newRow("patient") << "patient_name"
                                 << "patient_name"
                                 << "";
        QTest::newRow("date") << "d[1]"
                              << "d[1]"
                              << "";
        QTest::newRow("digit first") << "1a1"
                                     << "1a1"
                                     << "";
    }

    void line_helpers()
    {
        QFETCH(QString, text);
        QFETCH(QString, unnumbered);
        QFETCH(QString, key);
        // The namespace is needed because the fetched column of the same name hides the function.
        QCOMPARE(kavenor::unnumbered(text), unnumbered);
        QCOMPARE(generated_key_of(text), key);
    }
};

// Runs on a core application without a GUI. The .moc include below is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestProtocolUpdate)
#include "test_protocol_update.moc"
