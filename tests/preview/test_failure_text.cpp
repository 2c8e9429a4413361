// A failure of the module said in Ukrainian, Python's text kept as the
// details, and as the check's module-failed finding placed where the
// failing line was typed.
#include "preview/failure_text.h"

#include <QTest>

using namespace kavenor;

// Builds ModuleFailure values by hand, with no Python process, and checks the two texts made from
// them. The first pair of methods feeds a type and a message in and compares the Ukrainian
// sentence, the Python details and the full description that joins both. The second pair gives the
// failure an origin in a draft and checks the finding made from the whole outcome: its code,
// severity, message and place. The place is checked by cutting the draft's text with its offset
// and length, so the finding and the draft must agree on positions.
class TestFailureText : public QObject
{
    Q_OBJECT

private slots:
    void said_in_ukrainian_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("said");

        QTest::newRow("SyntaxError")
            << "SyntaxError"
            << "invalid syntax"
            << "Синтаксична помилка: Python не може прочитати текст модуля.";
        // The name between the quotes of Python's message is carried over into the Ukrainian
        // sentence, so the user sees which value is missing.
        QTest::newRow("NameError") << "NameError"
                                   << "name 'etopozyd1_dose' is not defined"
                                   << "Значення «etopozyd1_dose» не визначено: модуль звертається "
                                      "до назви, якої немає.";
        QTest::newRow("TypeError") << "TypeError"
                                   << "unsupported operand type(s) for *: 'str' and 'float'"
                                   << "Значення не того типу: наприклад, текст там, де потрібне "
                                      "число.";
        QTest::newRow("ZeroDivisionError") << "ZeroDivisionError"
                                           << "division by zero"
                                           << "Ділення на нуль.";
        // Python gives the key with its quotes as the message, so they must come off before the
        // key goes between «».
        QTest::newRow("KeyError") << "KeyError"
                                  << "'etopozyd1'"
                                  << "Немає значення «etopozyd1»: його не введено або його не "
                                     "передає Tarvodesk.";
        QTest::newRow("IndexError") << "IndexError"
                                    << "list index out of range"
                                    << "Номер поза списком: наприклад, дата дня, якого немає в "
                                       "циклі.";
        QTest::newRow("ValueError") << "ValueError"
                                    << "could not convert string to float: 'x'"
                                    << "Неприпустиме значення: його не вдалося перетворити чи "
                                       "обчислити.";
        // Timeout, and ShapeError and ProcessExit below, are not Python exceptions. Their messages
        // are Ukrainian already, yet the sentence still depends on the type and the message stays
        // in the details.
        QTest::newRow("Timeout") << "Timeout"
                                 << "модуль рахував довше 5 с процесорного часу, його зупинено"
                                 << "Модуль рахував надто довго, і його зупинено.";
        QTest::newRow("ShapeError") << "ShapeError"
                                    << "create() має повернути 6 значень"
                                    << "Модуль повернув дані не того вигляду, якого чекає "
                                       "Tarvodesk.";
        QTest::newRow("ProcessExit")
            << "ProcessExit"
            << "модуль завершив свій процес (код виходу 1), не давши результату"
            << "Модуль завершив свій процес, не давши результату.";
        // A type without a sentence of its own falls back to a general one that keeps the type's
        // name in brackets.
        QTest::newRow("another type") << "RecursionError"
                                      << "maximum recursion depth exceeded"
                                      << "Помилка виконання модуля (RecursionError).";
    }

    void said_in_ukrainian()
    {
        QFETCH(QString, type);
        QFETCH(QString, message);
        QFETCH(QString, said);
        ModuleFailure failure;
        failure.function = QStringLiteral("create");
        failure.type = type;
        failure.message = message;
        QCOMPARE(ukrainian_failure(failure), said);
        QCOMPARE(failure_details(failure), type + QStringLiteral(": ") + message);
        // Only function, type and message are set, so the description has two lines. The lines for
        // the module line and the patient are left out, not printed empty.
        QCOMPARE(failure.describe(),
            QStringLiteral("create(): ") + said + QStringLiteral("\nПодробиці: ") + type
                + QStringLiteral(": ") + message);
    }

    void finding_placed_where_typed_data()
    {
        QTest::addColumn<int>("box"); // a Box, or -1 for none
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("text");

        // The first line and its break take 20 characters, so the place starts at offset 20. Its
        // 16 characters include the two leading spaces, since the column is 1.
        QTest::newRow("protocol") << int(Box::Protocol) << 2 << "protocol:2:1"
                                  << "  [str(f'{x}')],";
        // Each CR LF counts as two characters of the offset but one line: the third line starts at
        // 8 + 8 = 16. A count that dropped the CR would cut the wrong text.
        QTest::newRow("comments, CR LF") << int(Box::Comments) << 3 << "comments:3:1"
                                         << "третій";
        QTest::newRow("table row") << int(Box::Rows) << 2 << "рядок 2"
                                   << "";
        // A failure that was not traced to the draft still gives a finding, with an empty place.
        QTest::newRow("nowhere") << -1 << 0 << ""
                                 << "";
    }

    void finding_placed_where_typed()
    {
        QFETCH(int, box);
        QFETCH(int, line);
        QFETCH(QString, place);
        QFETCH(QString, text);
        RegimenDraft draft;
        draft.proto_text = QStringLiteral("protocol_source = [\n  [str(f'{x}')],\n]");
        draft.comments_text = QStringLiteral("перший\r\nдругий\r\nтретій");
        RunOutcome outcome;
        // A fresh outcome is not a module failure, so there must be no finding until the status is
        // set.
        QVERIFY(!module_failed_finding(outcome, draft));
        outcome.status = RunStatus::ModuleFailed;
        outcome.failure.function = QStringLiteral("create");
        outcome.failure.type = QStringLiteral("NameError");
        outcome.failure.message = QStringLiteral("name 'x' is not defined");
        // -1 stands outside the enum, so it is turned into an empty place here and never cast to a
        // Box.
        outcome.failure.origin = box < 0 ? DraftPlace {} : DraftPlace {Box(box), line};
        const std::optional<Finding> finding = module_failed_finding(outcome, draft);
        QVERIFY(finding);
        QCOMPARE(finding->code, QStringLiteral("module-failed"));
        QCOMPARE(finding->severity, Severity::Error);
        QCOMPARE(place_text(finding->place), place);
        QVERIFY(finding->message.startsWith(QStringLiteral("create(): Значення «x» не визначено")));
        QVERIFY(finding->message.endsWith(
            QStringLiteral("(Python: NameError: name 'x' is not defined)")));
        if (finding->place.box) {
            const QString &boxed
                = *finding->place.box == Box::Protocol ? draft.proto_text : draft.comments_text;
            QCOMPARE(boxed.mid(finding->place.offset, finding->place.length), text);
        }
    }
};

// No window is needed, so the tests run without a display. The moc include must follow because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestFailureText)
#include "test_failure_text.moc"
