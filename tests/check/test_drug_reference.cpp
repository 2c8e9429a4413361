// The drug reference: the shipped file loads, covers the drugs of the usual
// regimens, cites a source for every number and holds the values that dose
// checks rely on; its ranges take every standard regimen and refuse a
// decimal slip; names are found however a doctor spells them, and nothing
// else is; a clinic's entries merge over the shipped ones.
#include "check/drug_name_key.h"
#include "check/drug_reference.h"
#include "check/reference_editing.h"
#include "text/json_reader.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace kavenor;

namespace {

// Loads the reference on first use and keeps it for the whole run, so the pointers and references
// that the tests take from it stay valid and can be compared by address. A load that fails ends
// the program through qFatal instead of failing one test, because nearly every other check here
// reads this object.
const DrugReference &shipped()
{
    static const DrugReference reference = [] {
        Result<DrugReference> loaded = load_drug_reference();
        if (!loaded)
            qFatal("the shipped reference does not load: %s", qPrintable(loaded.error()));
        return std::move(loaded).value();
    }();
    return reference;
}

// Gives the shipped entry whose own name is the one passed. Callers get a reference into the
// object held by shipped(), so they need no null check and must not ask for a name that may be
// absent.
const ReferenceDrug &drug(const QString &name)
{
    const ReferenceDrug *found = shipped().match_drug_name(name);
    // The lookup also accepts aliases and other spellings, so finding something is not enough.
    // Asking for "Онковін" would find vincristine, whose name differs, and stop the run here.
    if (!found || found->name != name)
        qFatal("no entry %s", qPrintable(name));
    return *found;
}

// Returns the raw JSON list of drugs, the form that merging and the editor functions work on,
// where shipped() holds the parsed one. The file is read again at each call, so a caller may keep
// or change its copy without touching that of another test.
Json shipped_entries()
{
    Result<Json> entries = read_drug_reference_file(find_drug_reference_file());
    if (!entries)
        qFatal("%s", qPrintable(entries.error()));
    return std::move(entries).value();
}

// Parses JSON written inside a test. A mistake in such a text ends the run, so that it cannot pass
// for a refusal by the code under test.
Json json(const char *text)
{
    const Result<Json> value = parse_json(QByteArray(text));
    if (!value)
        qFatal("bad JSON in the test: %s", qPrintable(value.error()));
    return *value;
}

// The message of a refusal, for a failed check's report ("" when done).
template <typename T> QByteArray why(const Result<T> &result)
{
    // The bytes are returned by value, so a caller's constData() stays valid until the end of the
    // check that uses it. The error is read for a failed result alone.
    return result ? QByteArray() : result.error().toUtf8();
}

// Every number of a JSON value, with the path to it.
void collect_numbers(const Json &value, const QString &path, QStringList &unsourced)
{
    // Walks the tree depth first and builds the path on the way down: a bare "max_single": 2 in
    // the first drug is reported as drugs[0].max_single. The index makes the entry easy to find in
    // the file.
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i)
            collect_numbers(value[i], path + QStringLiteral("[%1]").arg(i), unsourced);
        return;
    }
    if (!value.is_object())
        return;
    // Members are visited with their names because the name decides whether a number is in its
    // proper place: "value" beside a source is, the same number under "max_single" is not.
    for (const auto &[name, member] : value.items()) {
        const QString where = path + u'.' + qstr(name);
        if (!member.is_number()) {
            collect_numbers(member, where, unsourced);
            continue;
        }
        // A number stands only as the value of {"value": …, "source": …}.
        const bool sourced = name == "value" && value.size() == 2 && value.contains("source")
            && value["source"].is_string()
            && !QString::fromStdString(value["source"].get<std::string>()).trimmed().isEmpty();
        if (!sourced)
            unsourced.append(where);
    }
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data fills the table for the test of the same name, which then runs once for each row. The
// tests fall into four groups: the shipped numbers, the matching of names, the clinic's changes by
// merge or editor, and the finding and reading of the file. They share the parsed reference from
// shipped(), which none of them alters; those that need to change something start from a fresh
// shipped_entries().
class TestDrugReference : public QObject
{
    Q_OBJECT

private slots:
    void every_listed_drug_has_an_entry_data()
    {
        // One text column is enough, since the drug's name is both the key looked up and the
        // expected result. The names must be the entries' own names, not aliases.
        QTest::addColumn<QString>("name");
        for (const char *name :
            {"Оксаліплатин", "Цисплатин", "Карбоплатин", "Фторурацил", "Капецитабін",
                "Кальцію фолінат", "Іринотекан", "Етопозид", "Доксорубіцин", "Епірубіцин",
                "Блеоміцин", "Вінкристин", "Вінбластин", "Вінорельбін", "Паклітаксел", "Доцетаксел",
                "Гемцитабін", "Пеметрексед", "Метотрексат", "Цитарабін", "Циклофосфамід",
                "Іфосфамід", "Месна", "Дакарбазин", "Ритуксимаб", "Трастузумаб", "Бевацизумаб",
                "Філграстим", "Пегфілграстим", "Дексаметазон", "Преднізолон", "Ондансетрон"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void every_listed_drug_has_an_entry()
    {
        QFETCH(QString, name);
        const ReferenceDrug *found = shipped().match_drug_name(name);
        QVERIFY2(found, qPrintable(name));
        // Fails when the listed name is found merely as an alias of an entry that is called
        // something else.
        QCOMPARE(found->name, name);
        QVERIFY(!found->unit.isEmpty());
        QVERIFY2(!found->doses.empty(), "every drug has a usual dose");
    }

    // Fixes the limits that dose checks depend on, with their basis and unit, so an edit of the
    // data file that changes one of them also has to be made here on purpose. Each optional limit
    // is verified before it is read, because QVERIFY leaves the function on failure and so guards
    // the line after it.
    void pinned_values()
    {
        const ReferenceDrug &vincristine = drug(QStringLiteral("Вінкристин"));
        QCOMPARE(vincristine.unit, QStringLiteral("мг"));
        QVERIFY(vincristine.max_single);
        // The cap for one dose, in the entry's unit. At 1.4 mg/m² a patient of 1.8 m² would come
        // to 2.52 mg, which this cap holds to 2 mg.
        QCOMPARE(vincristine.max_single->value, 2.0);

        const ReferenceDrug &doxorubicin = drug(QStringLiteral("Доксорубіцин"));
        QVERIFY(doxorubicin.lifetime);
        // The basis is pinned together with the levels, since the numbers mean little without it:
        // per square metre, 450 and 550 are totals of 810 and 990 mg for a patient of 1.8 m².
        QCOMPARE(doxorubicin.lifetime->basis, DoseBasis::PerSquareMetre);
        QVERIFY(doxorubicin.lifetime->warning && doxorubicin.lifetime->error);
        QCOMPARE(doxorubicin.lifetime->warning->value, 450.0);
        QCOMPARE(doxorubicin.lifetime->error->value, 550.0);

        const ReferenceDrug &epirubicin = drug(QStringLiteral("Епірубіцин"));
        QVERIFY(epirubicin.lifetime && epirubicin.lifetime->error);
        QCOMPARE(epirubicin.lifetime->basis, DoseBasis::PerSquareMetre);
        QCOMPARE(epirubicin.lifetime->error->value, 900.0);

        const ReferenceDrug &bleomycin = drug(QStringLiteral("Блеоміцин"));
        QCOMPARE(bleomycin.unit, QStringLiteral("МО"));
        QVERIFY(bleomycin.lifetime && bleomycin.lifetime->error);
        // This lifetime limit is a flat total, unlike the two above. Read per square metre, 400000
        // would become 720000 for a patient of 1.8 m².
        QCOMPARE(bleomycin.lifetime->basis, DoseBasis::Flat);
        QCOMPARE(bleomycin.lifetime->error->value, 400000.0);

        const ReferenceDrug &carboplatin = drug(QStringLiteral("Карбоплатин"));
        // The cap on clearance applies to doses given by AUC, so the entry must also have a range
        // on that basis.
        QVERIFY(carboplatin.crcl_cap);
        QCOMPARE(carboplatin.crcl_cap->value, 125.0);
        QVERIFY(carboplatin.dose_range(DoseBasis::Auc));

        const ReferenceDrug &cisplatin = drug(QStringLiteral("Цисплатин"));
        QVERIFY(cisplatin.crcl_review_below);
        QCOMPARE(cisplatin.crcl_review_below->value, 60.0);
    }

    // Reference data we ship cites a source for every number: in the file,
    // a number stands only as {"value": n, "source": "…"}.
    void every_number_has_a_source()
    {
        // The raw file is searched, not the parsed reference, because parsing accepts a bare
        // number and gives it the clinic's source. After loading, such a number would look
        // sourced.
        QStringList unsourced;
        collect_numbers(shipped_entries(), QStringLiteral("drugs"), unsourced);
        QVERIFY2(unsourced.isEmpty(), qPrintable(unsourced.join(u'\n')));
        // The second half checks that the loader carries the sources through to both ends of each
        // dose range.
        for (const ReferenceDrug &entry : shipped().drugs()) {
            for (const DoseRange &range : entry.doses) {
                QVERIFY(!range.usual_low.source.isEmpty());
                QVERIFY(!range.usual_high.source.isEmpty());
            }
        }
    }

    // Each regimen at its published dose is inside the range of its basis.
    void published_doses_are_usual_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<double>("dose");
        // The double parameter matters: a literal such as 85 streamed directly would be an int,
        // and Qt Test stops when a value's type differs from that of its column. Names are decoded
        // as UTF-8, since they are Cyrillic.
        const auto row = [](const char *label, const char *name, const char *basis, double dose) {
            QTest::newRow(label) << QString::fromUtf8(name) << QString::fromLatin1(basis) << dose;
        };
        row("mFOLFOX6 oxaliplatin", "Оксаліплатин", "m2", 85);
        row("mFOLFOX6 leucovorin", "Кальцію фолінат", "m2", 400);
        // The bolus of 400 and the long infusions of 2400 and 3000 are all per square metre. A
        // drug has one range for each basis, so this single range has to reach from 400 or lower
        // to 3000 or higher.
        row("mFOLFOX6 5-FU bolus", "Фторурацил", "m2", 400);
        row("mFOLFOX6 5-FU 46 h", "Фторурацил", "m2", 2400);
        row("FOLFIRI irinotecan", "Іринотекан", "m2", 180);
        row("FOLFIRI 5-FU 46 h high", "Фторурацил", "m2", 3000);
        row("FOLFOX4 5-FU 22 h", "Фторурацил", "m2", 600);
        row("CAPOX oxaliplatin", "Оксаліплатин", "m2", 130);
        row("CAPOX capecitabine", "Капецитабін", "m2", 1000);
        row("capecitabine alone", "Капецитабін", "m2", 1250);
        row("R-CHOP rituximab", "Ритуксимаб", "m2", 375);
        row("R-CHOP cyclophosphamide", "Циклофосфамід", "m2", 750);
        row("R-CHOP doxorubicin", "Доксорубіцин", "m2", 50);
        row("R-CHOP vincristine", "Вінкристин", "m2", 1.4);
        // The same drug is looked up on a second basis. A capped dose is ordered as a flat 2 mg,
        // so the entry needs a flat range besides the one per square metre.
        row("R-CHOP vincristine capped", "Вінкристин", "flat", 2);
        row("R-CHOP prednisolone", "Преднізолон", "flat", 100);
        row("rituximab s.c.", "Ритуксимаб", "flat", 1400);
        row("ABVD doxorubicin", "Доксорубіцин", "m2", 25);
        row("ABVD bleomycin", "Блеоміцин", "m2", 10000);
        row("ABVD vinblastine", "Вінбластин", "m2", 6);
        row("ABVD dacarbazine", "Дакарбазин", "m2", 375);
        // Bleomycin is counted in units (МО), so its numbers are in the thousands: 10000 per
        // square metre in one regimen and a flat 30000 in another.
        row("BEP bleomycin", "Блеоміцин", "flat", 30000);
        row("BEP etoposide", "Етопозид", "m2", 100);
        // Low doses given on several days and high doses given once share a range, which must
        // therefore hold both 20 and 100.
        row("BEP cisplatin", "Цисплатин", "m2", 20);
        row("EP cisplatin", "Цисплатин", "m2", 75);
        row("EP cisplatin 100", "Цисплатин", "m2", 100);
        row("EP carboplatin", "Карбоплатин", "auc", 5);
        row("AC doxorubicin", "Доксорубіцин", "m2", 60);
        row("AC cyclophosphamide", "Циклофосфамід", "m2", 600);
        row("EC epirubicin", "Епірубіцин", "m2", 90);
        row("FEC epirubicin", "Епірубіцин", "m2", 100);
        row("docetaxel 75", "Доцетаксел", "m2", 75);
        row("docetaxel 100", "Доцетаксел", "m2", 100);
        row("paclitaxel weekly", "Паклітаксел", "m2", 80);
        row("paclitaxel 3-weekly", "Паклітаксел", "m2", 175);
        // With the rows for AUC 5, 6 and 7.5, this fixes how wide the AUC range must be at least:
        // from 2 to 7.5.
        row("carboplatin AUC 2", "Карбоплатин", "auc", 2);
        row("carboplatin AUC 6", "Карбоплатин", "auc", 6);
        row("carboplatin AUC 7.5", "Карбоплатин", "auc", 7.5);
        row("gemcitabine", "Гемцитабін", "m2", 1000);
        row("gemcitabine NSCLC", "Гемцитабін", "m2", 1250);
        row("pemetrexed", "Пеметрексед", "m2", 500);
        row("irinotecan alone", "Іринотекан", "m2", 350);
        // The intravenous and the oral dose are both per square metre, and the basis does not tell
        // them apart. The range must take 25 as well as 60.
        row("vinorelbine i.v.", "Вінорельбін", "m2", 25);
        row("vinorelbine oral", "Вінорельбін", "m2", 60);
        row("ifosfamide", "Іфосфамід", "m2", 1200);
        row("ICE ifosfamide", "Іфосфамід", "m2", 5000);
        row("mesna", "Месна", "m2", 1000);
        row("CMF methotrexate", "Метотрексат", "m2", 40);
        // High-dose treatment shares the basis with the low dose of the row above, so one range
        // has to take both 40 and 3500.
        row("HD-MTX", "Метотрексат", "m2", 3500);
        row("7+3 cytarabine", "Цитарабін", "m2", 200);
        row("HiDAC", "Цитарабін", "m2", 3000);
        row("trastuzumab loading", "Трастузумаб", "kg", 8);
        row("trastuzumab 3-weekly", "Трастузумаб", "kg", 6);
        row("trastuzumab s.c.", "Трастузумаб", "flat", 600);
        row("bevacizumab 5", "Бевацизумаб", "kg", 5);
        row("bevacizumab 7.5", "Бевацизумаб", "kg", 7.5);
        row("bevacizumab 15", "Бевацизумаб", "kg", 15);
        // The two bases describe the same dose in two ways: 5 per kilogram for a patient of 60 kg
        // is the flat 300 of the next row.
        row("filgrastim per kg", "Філграстим", "kg", 5);
        row("filgrastim 300", "Філграстим", "flat", 300);
        row("filgrastim 480", "Філграстим", "flat", 480);
        row("pegfilgrastim", "Пегфілграстим", "flat", 6);
        row("dexamethasone 8", "Дексаметазон", "flat", 8);
        row("dexamethasone 20", "Дексаметазон", "flat", 20);
        row("dexamethasone 40", "Дексаметазон", "flat", 40);
        row("ondansetron 8", "Ондансетрон", "flat", 8);
        row("ondansetron 16", "Ондансетрон", "flat", 16);
    }
    void published_doses_are_usual()
    {
        QFETCH(QString, name);
        QFETCH(QString, basis);
        QFETCH(double, dose);
        // The rows name a basis as the data file does, "flat", "m2", "kg" or "auc". A name that is
        // not one of these gives an empty optional, which would point to a mistake in the row.
        const std::optional<DoseBasis> wanted = dose_basis_from_name(basis);
        QVERIFY(wanted);
        // A null pointer means that the entry has no range on this basis. That fails by itself,
        // apart from a range that exists but is too narrow.
        const DoseRange *range = drug(name).dose_range(*wanted);
        QVERIFY(range);
        QVERIFY2(range->admits(dose),
            qPrintable(
                QStringLiteral("%1 outside %2–%3").arg(dose).arg(range->low()).arg(range->high())));
    }

    // A decimal point in the wrong place takes the dose out of the range.
    void decimal_slips_are_not_usual_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<double>("dose");
        const auto row = [](const char *label, const char *name, const char *basis, double dose) {
            QTest::newRow(label) << QString::fromUtf8(name) << QString::fromLatin1(basis) << dose;
        };
        // The rows come mostly in pairs, ten times a usual dose and a tenth of it. Here 85 becomes
        // 850 and 8.5, so both ends of the range are tested.
        row("oxaliplatin 850", "Оксаліплатин", "m2", 850);
        row("oxaliplatin 8.5", "Оксаліплатин", "m2", 8.5);
        row("vincristine 14", "Вінкристин", "m2", 14);
        row("vincristine 0.14", "Вінкристин", "m2", 0.14);
        row("doxorubicin 500", "Доксорубіцин", "m2", 500);
        row("doxorubicin 5", "Доксорубіцин", "m2", 5);
        // 900 is also this drug's lifetime limit per square metre. It must still be refused as one
        // dose, since the range for a dose and the lifetime total are separate values.
        row("epirubicin 900", "Епірубіцин", "m2", 900);
        row("epirubicin 9", "Епірубіцин", "m2", 9);
        row("cisplatin 750", "Цисплатин", "m2", 750);
        row("cisplatin 7.5", "Цисплатин", "m2", 7.5);
        row("carboplatin AUC 50", "Карбоплатин", "auc", 50);
        row("carboplatin AUC 0.5", "Карбоплатин", "auc", 0.5);
        row("paclitaxel 1750", "Паклітаксел", "m2", 1750);
        row("paclitaxel 17.5", "Паклітаксел", "m2", 17.5);
        row("docetaxel 750", "Доцетаксел", "m2", 750);
        row("docetaxel 7.5", "Доцетаксел", "m2", 7.5);
        row("gemcitabine 10000", "Гемцитабін", "m2", 10000);
        row("gemcitabine 100", "Гемцитабін", "m2", 100);
        row("capecitabine 10000", "Капецитабін", "m2", 10000);
        row("capecitabine 100", "Капецитабін", "m2", 100);
        row("irinotecan 1800", "Іринотекан", "m2", 1800);
        row("irinotecan 18", "Іринотекан", "m2", 18);
        // For a wide range the slips are taken from the outer doses: ten times the infusion of
        // 2400, and a tenth of the bolus of 400.
        row("5-FU 24000", "Фторурацил", "m2", 24000);
        row("5-FU bolus 40", "Фторурацил", "m2", 40);
        row("etoposide 1000", "Етопозид", "m2", 1000);
        row("etoposide 10", "Етопозид", "m2", 10);
        row("pemetrexed 5000", "Пеметрексед", "m2", 5000);
        row("pemetrexed 50", "Пеметрексед", "m2", 50);
        row("vinorelbine 250", "Вінорельбін", "m2", 250);
        row("vinorelbine 2.5", "Вінорельбін", "m2", 2.5);
        row("dacarbazine 3750", "Дакарбазин", "m2", 3750);
        row("dacarbazine 37.5", "Дакарбазин", "m2", 37.5);
        // A slip must be refused on the flat basis too: 30000 becomes 300000 and 3000.
        row("bleomycin 300000", "Блеоміцин", "flat", 300000);
        row("bleomycin 3000", "Блеоміцин", "flat", 3000);
        row("rituximab 3750", "Ритуксимаб", "m2", 3750);
        row("rituximab 37.5", "Ритуксимаб", "m2", 37.5);
        row("trastuzumab 60", "Трастузумаб", "kg", 60);
        row("trastuzumab 0.6", "Трастузумаб", "kg", 0.6);
        row("bevacizumab 50", "Бевацизумаб", "kg", 50);
        row("bevacizumab 0.5", "Бевацизумаб", "kg", 0.5);
        row("filgrastim 50 per kg", "Філграстим", "kg", 50);
        row("filgrastim 3000", "Філграстим", "flat", 3000);
        row("filgrastim 30", "Філграстим", "flat", 30);
        // Both slips come from the dose of 5000. Together with the usual 1200, the refusal of 500
        // fixes the lower end of the range: above 500 and not above 1200.
        row("ifosfamide 50000", "Іфосфамід", "m2", 50000);
        row("ifosfamide 500", "Іфосфамід", "m2", 500);
    }
    void decimal_slips_are_not_usual()
    {
        QFETCH(QString, name);
        QFETCH(QString, basis);
        QFETCH(double, dose);
        const std::optional<DoseBasis> wanted = dose_basis_from_name(basis);
        QVERIFY(wanted);
        const DoseRange *range = drug(name).dose_range(*wanted);
        // Without this check a missing range could not be told from a refusal. The test needs a
        // range that exists and does not admit the dose.
        QVERIFY(range);
        QVERIFY2(!range->admits(dose),
            qPrintable(
                QStringLiteral("%1 inside %2–%3").arg(dose).arg(range->low()).arg(range->high())));
    }

    // Pairs a name as typed with the entry it must find. The cases are Ukrainian, Russian and
    // Latin spellings, trade names, salts, case endings, and labels with form and strength.
    // Widening the matching to please one row can break names_that_match_nothing, so the two
    // tables have to be kept in step.
    void spellings_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        const auto row = [](const char *typed, const char *name) {
            // The typed text also serves as the row's label, so a failure shows the spelling that
            // was not found.
            QTest::newRow(typed) << QString::fromUtf8(typed) << QString::fromUtf8(name);
        };
        row("Вінкристин", "Вінкристин");
        row("Онковін", "Вінкристин");
        row("Вінкрістин", "Вінкристин");
        // By the folding that name_words fixes, "Vincristine" becomes "vinkristin": c before r
        // turns into k and the final e is dropped. "Вінкристин" folds to the same word.
        row("Vincristine", "Вінкристин");
        // The case ending and the salt must not prevent a match. The salt alone must not make one
        // either: "Сульфат" is among the names that find nothing.
        row("Вінкристину сульфат", "Вінкристин");
        row("ВІНКРИСТИН", "Вінкристин");
        row("вінкристин ", "Вінкристин");
        row("Винкристина сульфат", "Вінкристин");
        row("Vinkristin", "Вінкристин");
        row("VINCRISTINE SULFATE", "Вінкристин");
        // Words about the form, the use and the strength follow the name on a label, and the drug
        // must be found in spite of them.
        row("Вінкристин ліофілізат для розчину для ін'єкцій 1 мг", "Вінкристин");
        row("5-фторурацил", "Фторурацил");
        row("5-ФУ", "Фторурацил");
        row("5-FU", "Фторурацил");
        // A digit and a letter are split even with nothing between them, so "5FU", "5-FU" and "5 -
        // фу" all give the words 5 and fu. The digit alone finds nothing.
        row("5FU", "Фторурацил");
        row("5 - фу", "Фторурацил");
        row("Фторурацил", "Фторурацил");
        row("Fluorouracil", "Фторурацил");
        row("Кальцію фолінат", "Кальцію фолінат");
        row("Фолінат кальцію", "Кальцію фолінат");
        row("Лейковорин", "Кальцію фолінат");
        row("Leucovorin", "Кальцію фолінат");
        row("Фолінова кислота", "Кальцію фолінат");
        row("Оксаліплатин", "Оксаліплатин");
        row("oxaliplatin", "Оксаліплатин");
        row("Оксалиплатин", "Оксаліплатин");
        row("Оксаліплатин концентрат для розчину для інфузій 5 мг/мл", "Оксаліплатин");
        // A trailing number is taken as a strength and does not hinder the match.
        row("Оксаліплатин 100", "Оксаліплатин");
        row("Карбоплатин", "Карбоплатин");
        row("Carboplatin", "Карбоплатин");
        row("Цисплатин", "Цисплатин");
        row("Цисплатін", "Цисплатин");
        row("Доксорубіцин", "Доксорубіцин");
        row("Доксорубіцину гідрохлорид", "Доксорубіцин");
        row("Doxorubicin hydrochloride", "Доксорубіцин");
        row("Адріаміцин", "Доксорубіцин");
        row("Adriamycin", "Доксорубіцин");
        row("Доксорубицин", "Доксорубіцин");
        row("Епірубіцин", "Епірубіцин");
        row("Эпирубицин", "Епірубіцин");
        row("Фарморубіцин", "Епірубіцин");
        row("Блеоміцин", "Блеоміцин");
        row("Bleomycin sulfate", "Блеоміцин");
        row("Блеоміцину сульфат", "Блеоміцин");
        row("Іринотекану гідрохлорид тригідрат", "Іринотекан");
        row("Іринотекан 100 мг/5 мл", "Іринотекан");
        row("Кампто", "Іринотекан");
        row("Капецитабин", "Капецитабін");
        row("Кселода", "Капецитабін");
        row("Xeloda", "Капецитабін");
        row("Docetaxel", "Доцетаксел");
        row("Таксотер", "Доцетаксел");
        row("Паклітаксел", "Паклітаксел");
        row("Paclitaxel", "Паклітаксел");
        row("Гемцитабіну гідрохлорид", "Гемцитабін");
        row("Gemcitabine", "Гемцитабін");
        row("Пеметрексед динатрію", "Пеметрексед");
        row("Етопозид", "Етопозид");
        row("Этопозид", "Етопозид");
        // Here the number belongs to the name, so numbers cannot simply be thrown away before the
        // lookup.
        row("VP-16", "Етопозид");
        row("Вепезид", "Етопозид");
        row("Циклофосфан", "Циклофосфамід");
        row("Cyclophosphamide", "Циклофосфамід");
        row("Ендоксан", "Циклофосфамід");
        row("Ифосфамид", "Іфосфамід");
        row("Голоксан", "Іфосфамід");
        row("Месна", "Месна");
        row("Уромітексан", "Месна");
        row("Метотрексат", "Метотрексат");
        row("Methotrexate", "Метотрексат");
        row("Ara-C", "Цитарабін");
        row("Цитарабін", "Цитарабін");
        row("Навельбін", "Вінорельбін");
        row("Вінорельбіну тартрат", "Вінорельбін");
        row("Vinblastine", "Вінбластин");
        row("Дакарбазин", "Дакарбазин");
        row("Ритуксимаб", "Ритуксимаб");
        row("MabThera", "Ритуксимаб");
        row("Мабтера", "Ритуксимаб");
        row("Herceptin", "Трастузумаб");
        row("Авастин", "Бевацизумаб");
        row("Bevacizumab", "Бевацизумаб");
        row("Нейпоген", "Філграстим");
        row("Филграстим", "Філграстим");
        // This name contains that of another drug, Філграстим, and must still find its own entry.
        row("Пегфілграстим", "Пегфілграстим");
        row("Neulasta", "Пегфілграстим");
        row("Дексаметазон", "Дексаметазон");
        row("Дексаметазону натрію фосфат", "Дексаметазон");
        row("Dexamethasone", "Дексаметазон");
        row("Зофран", "Ондансетрон");
        row("Ондансетрону гідрохлорид", "Ондансетрон");
        row("Преднізолон", "Преднізолон");
        row("Prednisolone", "Преднізолон");
        // Ґ and Г both fold to g, so the word comes out the same as with the usual letter.
        row("Ґемцитабін", "Гемцитабін");
        // The reference also holds drugs that the list of the first test does not name; this entry
        // is reached here through a trade name.
        row("Алоксі", "Палоносетрон");
        // A letter of the other keyboard layout: Latin "c" and "A" inside
        // Cyrillic words, Cyrillic "О" inside a Latin one.
        row("Доцетакcел", "Доцетаксел");
        row("ЦИСПЛAТИН", "Цисплатин");
        row("Оxaliplatin", "Оксаліплатин");
    }
    void spellings()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        const ReferenceDrug *found = shipped().match_drug_name(typed);
        QVERIFY2(found, qPrintable(typed));
        QCOMPARE(found->name, name);
    }

    // Nothing but a name of one drug matches: other drugs, other forms of a
    // drug with other doses, solutions, vitamins, nothing at all.
    void names_that_match_nothing_data()
    {
        QTest::addColumn<QString>("typed");
        // Three kinds of names must be refused. Some contain a known name with a word that makes
        // it another product, such as "ліпосомальний", so not every extra word may be ignored.
        // Some contain a known name inside a longer word, as "Метилпреднізолон" contains
        // "преднізолон". The rest are words, units or single characters too general to point to
        // one drug, or hold no letter or digit at all.
        for (const char *typed : {"Вітамін B12", "Фізрозчин", "", "   ", "—", "Натрію хлорид 0,9%",
                 "Глюкоза 5%", "Вода для ін'єкцій", "Доксорубіцин ліпосомальний",
                 "Пегільований ліпосомальний доксорубіцин", "Трастузумаб емтанзин",
                 "Паклітаксел, зв'язаний з альбуміном", "Іринотекан ліпосомальний",
                 "Кальцію левофолінат", "Ліпегфілграстим", "Метилпреднізолон", "Преднізон",
                 "Ленограстим", "Даунорубіцин", "Сульфат", "Кальцію", "мг", "5", "B"})
            QTest::newRow(typed) << QString::fromUtf8(typed);
    }
    void names_that_match_nothing()
    {
        QFETCH(QString, typed);
        const ReferenceDrug *found = shipped().match_drug_name(typed);
        // The message expression may be evaluated even when the check passes, and then found is
        // null, hence the test before reading the name.
        QVERIFY2(!found, qPrintable(found ? found->name : QString()));
        // An empty reference, with nothing loaded, must answer in the same way and find no drug.
        QVERIFY(!DrugReference().match_drug_name(typed));
    }

    // Every name and alias of the file finds its own drug (loading already
    // refuses two drugs sharing one).
    void every_name_finds_its_drug()
    {
        for (const ReferenceDrug &entry : shipped().drugs()) {
            QStringList names {entry.name};
            names += entry.aliases;
            // as_const keeps the loop from detaching the Qt list, which a range-for over a
            // non-const one can do.
            for (const QString &name : std::as_const(names)) {
                const ReferenceDrug *found = shipped().match_drug_name(name);
                // Compares addresses, not names. This holds because drugs() and match_drug_name()
                // refer to the same stored entries; if either gave out copies, the test would
                // fail.
                QVERIFY2(found == &entry, qPrintable(name));
            }
        }
    }

    // Fixes how a name is reduced to words for comparison. Different scripts and spellings must
    // meet in one form, so the expected texts show the rules, and changing a rule changes which
    // names count as equal.
    void name_words_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("words");
        const auto row = [](const char *name, const char *words) {
            QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(words);
        };
        // Cyrillic ц and Latin c before i both give ts, so the two spellings of the name meet.
        row("Цисплатин", "tsisplatin");
        row("cisplatin", "tsisplatin");
        row("Гідрохлорид", "gidrohlorid");
        // The Latin word takes several steps to reach the Cyrillic one: the leading h becomes g, y
        // becomes i, ch becomes h, and the final e is dropped.
        row("hydrochloride", "gidrohlorid");
        row("Їжак Йод Ёж Ґава Єва Эра", "izhak iod ezh gava eva era");
        // The apostrophe disappears without splitting the word, є gives e and ц gives ts. The
        // closing ій would be two letters i, which shrink to one. The Russian spelling in the next
        // row loses its hard sign and ends up the same.
        row("Ін’єкцій", "inektsi");
        row("инъекций", "inektsi");
        row("5-ФУ", "5 fu");
        row("5FU", "5 fu");
        row("B12", "b 12");
        row("Паклитаксел", "paklitaksel");
        // Doubled letters shrink to one, x becomes ks and c before l becomes k, so a slip of the
        // finger at the end still gives the Cyrillic spelling's word.
        row("PACLITAXELL", "paklitaksel");
        row("Vinorelbine", "vinorelbin");
        row("Вінорельбін", "vinorelbin");
        // The first character is an Arabic-Indic five, which is turned into the plain digit.
        row("٥-FU", "5 fu");
        // The accent is removed before the final e is dropped; that is why the last letter is
        // missing.
        row("Café", "kaf");
        row("", "");
    }
    void name_words()
    {
        QFETCH(QString, name);
        QFETCH(QString, words);
        // Joining with a space makes the word boundaries part of the comparison, so "5fu" would
        // not pass for "5 fu".
        QCOMPARE(drug_name_words(name).join(u' '), words);
    }

    void clinic_entries_merge()
    {
        // The first entry changes a shipped drug, named in capitals to show that it is found by
        // its folded name. The second adds a new one. Between them they use bare numbers, a number
        // with its own source, and null for a member to be removed.
        const Json clinic = json(R"([
            {"name": "ВІНКРИСТИН", "max_single": 1.5, "note": null,
             "aliases": ["Вінкристин Тева"]},
            {"name": "Трабектедин", "unit": "мг", "aliases": ["Yondelis", "Йонделіс"],
             "doses": [{"basis": "m2", "usual_low": {"value": 1.1, "source": "SmPC Yondelis"},
                        "usual_high": 1.5}],
             "crcl_review_below": 30, "max_single": null}
        ])");
        const Result<Json> merged = merge_drug_reference(shipped_entries(), clinic);
        QVERIFY2(merged, why(merged).constData());
        // Merging works on raw JSON, and the result is parsed afterwards. That step checks the
        // merged entries and gives the typed values compared below.
        const Result<DrugReference> reference = DrugReference::from_json(*merged);
        QVERIFY2(reference, why(reference).constData());

        // The shipped entry keeps its name and what the clinic did not give.
        // The clinic's aliases replace the shipped ones.
        QVERIFY(!reference->match_drug_name(QStringLiteral("Онковін")));
        const ReferenceDrug *vincristine
            = reference->match_drug_name(QStringLiteral("вінкристин тева"));
        QVERIFY(vincristine);
        QCOMPARE(vincristine->name, QStringLiteral("Вінкристин"));
        QCOMPARE(vincristine->max_single->value, 1.5);
        // The clinic wrote a bare 1.5, so the number gets the clinic's own source and not the
        // source of the shipped value it replaces.
        QCOMPARE(vincristine->max_single->source, QString::fromUtf16(CLINIC_SOURCE));
        QVERIFY(vincristine->note.isEmpty());
        QCOMPARE(vincristine->unit, QStringLiteral("мг"));
        // The clinic's entry says nothing of doses, and a member left out keeps its shipped value.
        // Only null removes one, as with the note above.
        QVERIFY(vincristine->dose_range(DoseBasis::PerSquareMetre));
        QCOMPARE(vincristine->dose_range(DoseBasis::PerSquareMetre)->usual_high.value,
            drug(QStringLiteral("Вінкристин"))
                .dose_range(DoseBasis::PerSquareMetre)
                ->usual_high.value);

        // A drug the shipped file lacks is added; its null member is dropped.
        const ReferenceDrug *added = reference->match_drug_name(QStringLiteral("Йонделіс"));
        QVERIFY(added);
        QCOMPARE(added->name, QStringLiteral("Трабектедин"));
        // Sources are kept number by number: within one range the low end cites its own and the
        // high end, given bare, takes the clinic's.
        QCOMPARE(added->doses.at(0).usual_low.source, QStringLiteral("SmPC Yondelis"));
        QCOMPARE(added->doses.at(0).usual_high.value, 1.5);
        QCOMPARE(added->doses.at(0).usual_high.source, QString::fromUtf16(CLINIC_SOURCE));
        QCOMPARE(added->crcl_review_below->value, 30.0);
        QVERIFY(!added->max_single);

        // Every other drug is as shipped; nothing is what no one asked for.
        QCOMPARE(reference->drugs().size(), shipped().drugs().size() + 1);
        QCOMPARE(reference->match_drug_name(QStringLiteral("Цисплатин"))->crcl_review_below->value,
            60.0);
        // Null stands for a clinic without entries of its own, and the merge must then return the
        // list unchanged.
        const Result<Json> none = merge_drug_reference(shipped_entries(), nullptr);
        QVERIFY(none);
        QVERIFY(*none == shipped_entries());
    }

    // Every shipped entry reads into the editor's fields and back to the
    // same entry, so opening the editor and applying changes nothing.
    void editor_fields_give_the_entry_back()
    {
        for (const Json &entry : shipped_entries()) {
            // No source is named for changes. The numbers must therefore come back with the
            // sources they had, or the comparison below would report them as changed.
            const Result<Json> back = entry_from_fields(fields_from_entry(entry), entry, QString());
            QVERIFY2(back, why(back).constData());
            const Json own = clinic_entry(entry, *back);
            // clinic_entry keeps the members that differ, plus the name that ties the entry to the
            // shipped one. A size of one thus means that nothing changed; otherwise the dump shows
            // which members did.
            QVERIFY2(own.size() == 1 && own["name"] == entry["name"], own.dump().c_str());
        }
    }

    // An edit keeps the sources of the numbers left alone, gives the new
    // ones the source named for the changes, and leaves in the settings
    // only what differs from the shipped entry.
    void editor_changes_become_the_clinic_entry()
    {
        // From here on the local variable hides the function shipped(). The name is given in lower
        // case, since this lookup too goes by the folded name; the result is checked to be an
        // object before it is used.
        const Json shipped = reference_entry_named(shipped_entries(), QStringLiteral("вінкристин"));
        QVERIFY(shipped.is_object());
        ReferenceEntryFields fields = fields_from_entry(shipped);
        QCOMPARE(fields.name, QStringLiteral("Вінкристин"));
        QCOMPARE(fields.number(ReferenceNumber::MaxSingle), QStringLiteral("2"));
        QVERIFY(fields.aliases.contains(QStringLiteral("Онковін")));

        // A decimal comma must be accepted in a field; further down a point is used as well.
        fields.number(ReferenceNumber::MaxSingle) = QStringLiteral("1,5");
        fields.note.clear();
        const Result<Json> edited
            = entry_from_fields(fields, shipped, QStringLiteral("Наказ відділення 12/2026"));
        QVERIFY2(edited, why(edited).constData());
        QCOMPARE(reference_number_source(*edited, ReferenceNumber::MaxSingle),
            QStringLiteral("Наказ відділення 12/2026"));
        // The upper end of the dose range was not touched, so its source must not be replaced by
        // the order named for this edit.
        QCOMPARE(reference_number_source(*edited, ReferenceNumber::SquareMetreHigh),
            reference_number_source(shipped, ReferenceNumber::SquareMetreHigh));

        const Json own = clinic_entry(shipped, *edited);
        // The difference holds the name, the new cap with its source, and null for the cleared
        // note. The null is needed: if the note were merely left out, the merge would bring the
        // shipped one back. It is expected only when the shipped entry has a note to remove.
        Json expected {{"name", "Вінкристин"}, {"max_single", (*edited)["max_single"]}};
        if (shipped.contains("note"))
            expected["note"] = nullptr;
        QVERIFY2(own == expected, own.dump().c_str());
        // Closes the circle: the stored difference, merged over the shipped list, must give
        // exactly the entry that was edited. Json::array makes certain that the argument is a list
        // with one entry.
        const Result<Json> merged = merge_drug_reference(shipped_entries(), Json::array({own}));
        QVERIFY(merged);
        QVERIFY(reference_entry_named(*merged, QStringLiteral("Вінкристин")) == *edited);

        // A drug the reference lacks is kept whole; without a source named
        // its numbers are the clinic's.
        ReferenceEntryFields added;
        added.name = QStringLiteral("Трабектедин");
        // One text field holds all the aliases, separated by semicolons, and is split into a list
        // of two.
        added.aliases = QStringLiteral("Yondelis; Йонделіс");
        added.unit = QStringLiteral("мг");
        added.number(ReferenceNumber::SquareMetreLow) = QStringLiteral("1,1");
        added.number(ReferenceNumber::SquareMetreHigh) = QStringLiteral("1.5");
        // Null in place of a shipped entry means a new drug. The source consists of spaces and
        // must count as not named, so the numbers get the clinic's source.
        const Result<Json> entry = entry_from_fields(added, nullptr, QStringLiteral("  "));
        QVERIFY2(entry, why(entry).constData());
        QVERIFY(clinic_entry(nullptr, *entry) == *entry);
        QCOMPARE((*entry)["aliases"].size(), size_t(2));
        QCOMPARE((*entry)["doses"][0]["usual_low"]["value"].get<double>(), 1.1);
        QCOMPARE(reference_number_source(*entry, ReferenceNumber::SquareMetreLow),
            QString::fromUtf16(CLINIC_SOURCE));
    }

    void editor_refuses_data()
    {
        // The enum travels through the table as an int and is cast back in the test, which spares
        // it a registration as a Qt metatype.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("message");
        // A unit typed after the number makes the field invalid; it must not be read as 2.
        QTest::newRow("not a number") << int(ReferenceNumber::MaxSingle) << "2 мг"
                                      << "мг"
                                      << "найбільша разова доза має бути додатним числом";
        QTest::newRow("zero") << int(ReferenceNumber::CrclCap) << "0"
                              << "мг"
                              << "найбільший кліренс для дози за AUC";
        QTest::newRow("one end") << int(ReferenceNumber::KilogramLow) << "5"
                                 << "мг"
                                 << "Вкажіть обидві межі";
        // The number itself is good here. The refusal comes from the empty unit, which a new entry
        // cannot do without.
        QTest::newRow("no unit") << int(ReferenceNumber::MaxSingle) << "2"
                                 << ""
                                 << "unit";
        QTest::newRow("low above high") << int(ReferenceNumber::FlatLow) << "900"
                                        << "мг"
                                        << "usual_low більше за usual_high";
    }

    void editor_refuses()
    {
        QFETCH(int, number);
        QFETCH(QString, typed);
        QFETCH(QString, unit);
        QFETCH(QString, message);
        ReferenceEntryFields fields;
        fields.name = QStringLiteral("Препарат");
        fields.unit = unit;
        // The fields begin with a flat range from 50 to 100 in most rows, so that the value under
        // test is the reason for the refusal. The low end is not filled for the two rows that test
        // the low end of a range.
        fields.number(ReferenceNumber::FlatHigh) = QStringLiteral("100");
        if (ReferenceNumber(number) != ReferenceNumber::FlatLow
            && ReferenceNumber(number) != ReferenceNumber::KilogramLow)
            fields.number(ReferenceNumber::FlatLow) = QStringLiteral("50");
        // Set last, so that it stands over the values filled in above: the low end of 900 meets
        // the high end of 100.
        fields.number(ReferenceNumber(number)) = typed;
        const Result<Json> entry = entry_from_fields(fields, nullptr, QString());
        QVERIFY(!entry);
        // Looks for a part of the message, because some of the expected texts are just the name of
        // a field or the middle of a sentence.
        QVERIFY2(entry.error().contains(message), qPrintable(entry.error()));
    }

    // Lists clinic settings that must be refused, with the whole message. The messages tell a
    // clinic which drug and field to correct, so a change of wording has to be made here too.
    void refused_data()
    {
        QTest::addColumn<QString>("clinic");
        QTest::addColumn<QString>("message");
        const auto row = [](const char *label, const char *clinic, const char *message) {
            QTest::newRow(label) << QString::fromUtf8(clinic) << QString::fromUtf8(message);
        };
        row("not a list", R"({"name": "Х"})",
            "Налаштування «drug_reference»: очікувався список препаратів.");
        row("entry without a name", R"([{"unit": "мг"}])",
            "Налаштування «drug_reference»: запис 1 — не об'єкт з назвою препарату (name).");
        // Entries are counted from 1 in the message: the faulty one is at index 1 of the list and
        // is reported as entry 2.
        row("entry not an object", R"([{"name": "Х", "unit": "мг"}, "Y"])",
            "Налаштування «drug_reference»: запис 2 — не об'єкт з назвою препарату (name).");
        // The unit is required because the shipped file has no such drug to take it from. The rows
        // that change a shipped drug give no unit and are refused for other reasons.
        row("new drug without unit", R"([{"name": "Трабектедин"}])",
            "Довідник препаратів, «Трабектедин», unit: поле обов'язкове.");
        // A misspelt field is an error. If it were ignored, the clinic would believe in a limit
        // that is not applied.
        row("unknown member", R"([{"name": "Вінкристин", "max_singel": 2}])",
            "Довідник препаратів, «Вінкристин»: невідоме поле «max_singel».");
        row("number without a value", R"([{"name": "Вінкристин", "max_single": {"source": "x"}}])",
            "Довідник препаратів, «Вінкристин», max_single: число має бути записане як "
            "{\"value\": …, \"source\": …}.");
        row("empty source",
            R"([{"name": "Вінкристин", "max_single": {"value": 2, "source": " "}}])",
            "Довідник препаратів, «Вінкристин», max_single: числу бракує джерела (source).");
        row("zero", R"([{"name": "Цисплатин", "crcl_review_below": 0}])",
            "Довідник препаратів, «Цисплатин», crcl_review_below: значення має бути додатним "
            "числом.");
        row("text for a number", R"([{"name": "Цисплатин", "crcl_cap": "60"}])",
            "Довідник препаратів, «Цисплатин», crcl_cap: число має бути записане як "
            "{\"value\": …, \"source\": …}.");
        row("low above high",
            R"([{"name": "Цисплатин", "doses": [{"basis": "m2", "usual_low": 100, "usual_high": 50}]}])",
            "Довідник препаратів, «Цисплатин», doses: usual_low більше за usual_high (m2).");
        // The basis is written with a Cyrillic м. Drug names are folded across alphabets, but the
        // basis is a fixed code and must match exactly.
        row("unknown basis",
            R"([{"name": "Цисплатин", "doses": [{"basis": "м2", "usual_low": 1, "usual_high": 2}]}])",
            "Довідник препаратів, «Цисплатин», doses: основа (basis) має бути «flat», «m2», "
            "«kg» чи «auc».");
        // A second range on the same basis would leave it open which one dose_range should return.
        row("basis twice",
            R"([{"name": "Цисплатин", "doses": [{"basis": "m2", "usual_low": 1, "usual_high": 2},
                {"basis": "m2", "usual_low": 1, "usual_high": 2}]}])",
            "Довідник препаратів, «Цисплатин», doses: основа «m2» двічі.");
        row("lifetime without a level", R"([{"name": "Цисплатин", "lifetime": {"basis": "m2"}}])",
            "Довідник препаратів, «Цисплатин», lifetime: потрібен рівень warning чи error.");
        row("warning above error",
            R"([{"name": "Доксорубіцин", "lifetime": {"basis": "m2", "warning": 600, "error": 550}}])",
            "Довідник препаратів, «Доксорубіцин», lifetime: warning більше за error.");
        // The message names carboplatin although the clinic's alias is on cisplatin: the clash is
        // reported at the entry whose name is found to be taken already.
        row("alias of another drug", R"([{"name": "Цисплатин", "aliases": ["Карбоплатин"]}])",
            "Довідник препаратів, «Карбоплатин»: назва «Карбоплатин» збігається з назвою "
            "препарату «Цисплатин».");
        // Names clash by their folded form, so capitals do not hide that this is the alias of a
        // shipped drug.
        row("alias spelt otherwise",
            R"([{"name": "Трабектедин", "unit": "мг", "aliases": ["ОНКОВІН"]}])",
            "Довідник препаратів, «Трабектедин»: назва «ОНКОВІН» збігається з назвою препарату "
            "«Вінкристин».");
        // A name that folds to no words could never be found, so it is refused at loading.
        row("alias without letters", R"([{"name": "Цисплатин", "aliases": ["—"]}])",
            "Довідник препаратів, «Цисплатин»: у назві «—» немає ні літер, ні цифр.");
    }
    void refused()
    {
        QFETCH(QString, clinic);
        QFETCH(QString, message);
        const Result<Json> merged = merge_drug_reference(shipped_entries(), json(clinic.toUtf8()));
        // A setting may be refused by the merge, for its shape, or by the parsing, for its
        // contents. Both paths end in one result, so each row needs nothing but the expected
        // message.
        const Result<DrugReference> reference = merged
            ? DrugReference::from_json(*merged)
            : Result<DrugReference>(Failure {merged.error()});
        QVERIFY(!reference);
        QCOMPARE(reference.error(), message);
    }

    // The file named by KAVENOR_REFERENCE_FILE comes first; without it, a
    // program run from its build tree reads the sources' file.
    void file_found_and_read()
    {
        const QByteArray named = qgetenv(REFERENCE_FILE_VARIABLE);
        // QVERIFY and QCOMPARE return early on failure. The guard puts the saved value back on
        // those paths as well, so the test's own path does not stay in the environment.
        const auto restore = qScopeGuard([&] { qputenv(REFERENCE_FILE_VARIABLE, named); });
        qunsetenv(REFERENCE_FILE_VARIABLE);
        // Canonical paths are compared because the same file may be reached through a symbolic
        // link or a relative step.
        QCOMPARE(QFileInfo(find_drug_reference_file()).canonicalFilePath(),
            QFileInfo(QStringLiteral(KAVENOR_SOURCE_DIR "/data/reference/drugs.json"))
                .canonicalFilePath());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("own.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A name and a unit are enough for an entry. There is no alias, so "Cisplatin" is found
        // further down purely because it folds to the same word as the Cyrillic name.
        file.write(R"({"drugs": [{"name": "Цисплатин", "unit": "мг"}]})");
        file.close();
        qputenv(REFERENCE_FILE_VARIABLE, path.toUtf8());
        QCOMPARE(find_drug_reference_file(), path);
        const Result<DrugReference> own = load_drug_reference();
        QVERIFY2(own, why(own).constData());
        QCOMPARE(own->drugs().size(), size_t(1));
        QVERIFY(own->match_drug_name(QStringLiteral("Cisplatin")));
        // The named file takes the place of the shipped one and is not merged over it, so a drug
        // it lacks is not found.
        QVERIFY(!own->match_drug_name(QStringLiteral("Карбоплатин")));

        // A named file that is not there is passed over.
        qputenv(REFERENCE_FILE_VARIABLE, dir.filePath(QStringLiteral("none.json")).toUtf8());
        QVERIFY(find_drug_reference_file().endsWith(QStringLiteral("/reference/drugs.json")));

        // The first two texts are valid JSON without a list under "drugs"; the third breaks off,
        // and there the parser's own reason must reach the message.
        for (const auto &[bytes, reason] :
            {std::pair {QByteArray("{\"drugs\": {}}"), "немає списку препаратів (drugs)."},
                std::pair {QByteArray("[1, 2]"), "немає списку препаратів (drugs)."},
                std::pair {QByteArray("{\"drugs\": ["), "текст обривається"}}) {
            // Truncate removes the previous content, so a shorter text does not leave the tail of
            // a longer one behind it.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();
            const Result<Json> read = read_drug_reference_file(path);
            QVERIFY(!read);
            QVERIFY2(
                read.error().startsWith(
                    QStringLiteral("Не вдалося прочитати довідник препаратів %1:\n").arg(path)),
                qPrintable(read.error()));
            QVERIFY2(read.error().contains(QString::fromUtf8(reason)), qPrintable(read.error()));
        }
        // Reading a path that does not exist is an error, whereas the search above passes over
        // such a file and goes on to the next place.
        const Result<Json> missing = read_drug_reference_file(dir.filePath(QStringLiteral("none")));
        QVERIFY(!missing);
    }
};

// The tests need a Qt application object but no windows, so the program also runs on a machine
// without a display.
QTEST_GUILESS_MAIN(TestDrugReference)
#include "test_drug_reference.moc"
