// The choices of the form's drop-downs: solvent lists, the day picker, day
// tokens and examination templates.
#include "draft/pick_lists.h"

#include <QTest>

using namespace kavenor;

// The tests with a _data partner run once per row of its table. They call plain functions on texts
// and lists, so no form or window is needed.
class TestPickLists : public QObject
{
    Q_OBJECT

private slots:
    void solvent_lists_data()
    {
        QTest::addColumn<QStringList>("configured");
        QTest::addColumn<QStringList>("choices");
        // Entries are trimmed, and repeats are dropped after trimming, keeping the first: five
        // entries shrink to three, in their original order.
        QTest::newRow("blanks and repeats")
            << QStringList {"", "0.9% розчину натрію хлориду", " 0.9% розчину натрію хлориду ", "",
                   "5% розчину глюкози"}
            << QStringList {"", "0.9% розчину натрію хлориду", "5% розчину глюкози"};
        // The empty choice is put first even when the configuration lacks it, so "no solvent" can
        // always be picked.
        QTest::newRow("no empty entry") << QStringList {"100.0 мл"} << QStringList {"", "100.0 мл"};
        QTest::newRow("nothing configured") << QStringList {} << QStringList {""};
        QTest::newRow("case kept apart")
            << QStringList {"a", "A", "a"} << QStringList {"", "a", "A"};
    }

    void solvent_lists()
    {
        QFETCH(QStringList, configured);
        QFETCH(QStringList, choices);
        // The same list is passed for names and volumes because both must follow the same rules.
        const SolventChoices derived = derive_solvent_lists(configured, configured);
        QCOMPARE(derived.names, choices);
        QCOMPARE(derived.volumes, choices);
    }

    void day_picker_data()
    {
        QTest::addColumn<QString>("days_num");
        QTest::addColumn<bool>("add_day0");
        QTest::addColumn<QStringList>("entries");
        QStringList fourteen;
        for (int day = 1; day <= 14; ++day)
            fourteen << QString::number(day);
        QTest::newRow("14 days") << "14" << false << fourteen;
        // The day count is trimmed before it is read, and day 0 is added in front of day 1.
        QTest::newRow("14 days and day 0") << " 14 " << true << QStringList {"0"} + fourteen;
        // A count that is not a number, is missing or is below 1 falls back to a single day, so
        // the picker is never empty.
        QTest::newRow("letters") << "abc" << false << QStringList {"1"};
        QTest::newRow("empty") << "" << false << QStringList {"1"};
        QTest::newRow("zero") << "0" << false << QStringList {"1"};
        QTest::newRow("negative") << "-5" << false << QStringList {"1"};
        QTest::newRow("negative with day 0") << "-5" << true << QStringList {"0", "1"};
        QTest::newRow("letters with day 0") << "abc" << true << QStringList {"0", "1"};
        QStringList thousand;
        for (int day = 1; day <= 1000; ++day)
            thousand << QString::number(day);
        QTest::newRow("longest cycle") << "1000" << false << thousand;
        // The list stops at 1000 days, so a mistyped count cannot fill the drop-down without
        // limit.
        QTest::newRow("longer cycles list 1000 days") << "1001" << false << thousand;
        QTest::newRow("eleven digits") << "99999999999" << true << QStringList {"0"} + thousand;
        // 400 nines fit no integer type, yet the count must be treated as too long and capped at
        // 1000, not as unreadable and cut to one day.
        QTest::newRow("beyond 64 bits") << QString(400, u'9') << false << thousand;
    }

    void day_picker()
    {
        QFETCH(QString, days_num);
        QFETCH(bool, add_day0);
        QFETCH(QStringList, entries);
        QCOMPARE(day_picker_entries(days_num, add_day0), entries);
    }

    void day_picker_keeps_a_listed_choice()
    {
        // Day 14 is not among seven days, so the first entry is chosen. With day 0 listed, as in
        // the next check, that entry is "0" and not "1".
        QCOMPARE(day_picker_choice(day_picker_entries("7", false), "14"), QString("1"));
        QCOMPARE(day_picker_choice(day_picker_entries("7", true), "14"), QString("0"));
        QCOMPARE(day_picker_choice(day_picker_entries("14", true), "5"), QString("5"));
        QCOMPARE(day_picker_choice(day_picker_entries("14", false), "0"), QString("1"));
    }

    void day_token_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("token");
        // The formats are taken by index, so these rows also pin the order of TOKEN_FORMATS.
        QTest::newRow("plain") << TOKEN_FORMATS[0] << "8"
                               << "{d[8]}";
        QTest::newRow("start of range") << TOKEN_FORMATS[1] << "8"
                                        << "{d[8]}-";
        QTest::newRow("end of range") << TOKEN_FORMATS[2] << "8"
                                      << "-{d[8]}";
        QTest::newRow("next in list") << TOKEN_FORMATS[3] << "8"
                                      << ", {d[8]}";
        // An empty format falls back to the plain {d[i]} form.
        QTest::newRow("empty format") << ""
                                      << "12"
                                      << "{d[12]}";
        QTest::newRow("blanks around the day") << "{d[i]}"
                                               << " 3 "
                                               << "{d[3]}";
        QTest::newRow("day 0") << "{d[i]}"
                               << "0"
                               << "{d[0]}";
        // The replacement is purely textual: each letter i becomes the day number, outside the
        // brackets as well.
        QTest::newRow("every i replaced") << "i{d[i]}i"
                                          << "2"
                                          << "2{d[2]}2";
        // An empty token in this table stands for a refusal, not for an empty result. Only whole
        // numbers are accepted, so 1.5 is refused like a letter.
        QTest::newRow("not a number") << "{d[i]}"
                                      << "x"
                                      << "";
        QTest::newRow("empty day") << "{d[i]}"
                                   << ""
                                   << "";
        QTest::newRow("fraction") << "{d[i]}"
                                  << "1.5"
                                  << "";
    }

    void day_token()
    {
        QFETCH(QString, format);
        QFETCH(QString, day);
        QFETCH(QString, token);
        const Result<QString> text = day_token_text(format, day);
        if (token.isEmpty()) {
            QVERIFY(!text);
            QCOMPARE(text.error(), QString("Оберіть коректний номер дня."));
        } else {
            // The text may only be read once the result is known to hold one, hence this check
            // before the dereference.
            QVERIFY(text);
            QCOMPARE(*text, token);
        }
    }

    void exam_snippets()
    {
        // The \\n in these texts is a backslash followed by the letter n, not a line break, and
        // must come back unchanged. The repeated title shows that the first match wins.
        const std::vector<ExamTemplate> exams = {
            {"КАК на 2 дати", "1. клінічний аналіз крові: {d[1]}, {d[2]}.\\n"},
            {"Біохімія", "2. біохімія\\n"},
            {"Біохімія", "дубль"},
        };
        QCOMPARE(exam_snippet(exams, "Біохімія"), std::optional<QString>("2. біохімія\\n"));
        QCOMPARE(exam_snippet(exams, "КАК на 2 дати"),
            std::optional<QString>("1. клінічний аналіз крові: {d[1]}, {d[2]}.\\n"));
        // Titles must match exactly: neither a different letter case nor a trailing blank is
        // forgiven.
        QCOMPARE(exam_snippet(exams, "біохімія"), std::nullopt);
        QCOMPARE(exam_snippet(exams, "Біохімія "), std::nullopt);
        QCOMPARE(exam_snippet({}, ""), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPickLists)
#include "test_pick_lists.moc"
