/*
 * Goes through a regimen draft and collects findings on its title, cycle, drug rows, combined
 * infusions, protocol text and comments. Checker does the work in one pass: the constructor
 * settles the cycle length and first day, run() reads the protocol and works out which days the
 * groups cover, and the row, group and protocol checks then draw on that shared state. Most checks
 * append to one list, so findings come in the order of the passes. The check_regimen overloads
 * differ in the reference they use, and protocol_refusal asks about the protocol box alone,
 * building its finding with the same function as the full check.
 */
#include "check/regimen_check.h"

#include "check/day_tokens.h"
#include "check/placeholder_names.h"
#include "check/protocol_staleness.h"
#include "check/reference_doses.h"
#include "draft/combo_membership.h"
#include "draft/draft_file.h"
#include "generate/dose_calc.h"
#include "generate/dose_unit.h"
#include "generate/module_builder.h"
#include "text/day_notation.h"
#include "text/protocol_document.h"
#include "text/text_position.h"
#include "text/unicode_text.h"
#include "text/whole_number.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kavenor {

namespace {

// Messages take every value in one arg() call: a value holding "%1" must
// not become a place for the next one.

// Totals count the days of a notation up to a full year (see dose_calc).
constexpr int TOTAL_MAX_DAY = 365;

// Shared by the row check and the group check, which both end in a volume that cannot be computed.
const QString CONCENTRATION_ADVICE
    = QStringLiteral("Вкажіть початкову й кінцеву концентрації в мг/мл (наприклад, «20 мг/мл» і "
                     "«0.4 мг/мл») або об'єм розчинника числом.");
// Given when no day falls into the cycle, and as the default advice for a fragment that cannot be
// read, so it shows a list, a range and a stepped range.
const QString DAYS_ADVICE
    = QStringLiteral("Дні пишуть числами через кому: «1,8», «1-5», «1-21/7».");

// Hours of a long infusion named in a text: a number of at least 24
// followed by "год" or "h" ("46 год", "46-годинна", "46h", "46 hours").
std::optional<int> hours_named_in(const QString &text)
{
    // Takes one run of digits at a time. For "46-годинна" the run is "46", the hyphen is skipped,
    // and the rest starts with "год", so the result is 46.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isDigit() || (i > 0 && text[i - 1].isDigit()))
            continue;
        qsizetype end = i;
        while (end < text.size() && text[end].isDigit())
            ++end;
        qsizetype unit = end;
        while (unit < text.size() && (text[unit].isSpace() || text[unit] == u'-'))
            ++unit;
        const QStringView rest = QStringView(text).mid(unit);
        // A bare "h" counts just when no other letter follows, so "46h" and "46 hours" are hours
        // but "46 heparin" is not. The size test comes first because rest[1] needs a second
        // character.
        const bool hours = rest.startsWith(u"год", Qt::CaseInsensitive)
            || (rest.startsWith(u"h", Qt::CaseInsensitive)
                && (rest.size() == 1 || !rest[1].isLetter()
                    || rest.startsWith(u"hour", Qt::CaseInsensitive)));
        // A number too large for int converts to 0, which is below 24, so it is passed over.
        const int value = QStringView(text).mid(i, end - i).toInt();
        if (hours && value >= 24)
            return value;
        // The search goes on behind a number that did not qualify: in "2 год, потім 46 год" the 2
        // is too short and 46 is found.
        i = end;
    }
    return std::nullopt;
}

// A long infusion that a row names in its name, route or comment.
std::optional<int> named_long_infusion(const TableRow &row)
{
    // The first text that names a long infusion decides; if the name says 46 hours, route and
    // comment are not read.
    for (const QString *text : {&row.drug.name, &row.drug.route, &row.drug.comment}) {
        if (const std::optional<int> hours = hours_named_in(*text))
            return hours;
    }
    return std::nullopt;
}

// The marks go around what shown_value returns, not around the raw text.
QString quoted(const QString &text)
{
    return u'«' + shown_value(text) + u'»';
}

// Shows a name as it stands in the protocol text, in braces, so that it can be searched for there.
QString braced(const QString &name)
{
    return u'{' + shown_value(name) + u'}';
}

// Why a key cannot name the drug's variables in the module, or "".
QString key_problem(const QString &key)
{
    // An empty key fails at once. Just ASCII letters, digits and "_" pass, so a Cyrillic "а" that
    // looks like the Latin one is refused. "5fu" fails on its first character, while "fu5" passes.
    bool identifier = !key.isEmpty();
    for (qsizetype i = 0; identifier && i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        identifier = letter || (i > 0 && c >= u'0' && c <= u'9');
    }
    if (!identifier)
        return QStringLiteral("не є ідентифікатором Python (лише латинські літери, цифри й «_», "
                              "не з цифри на початку)");
    // The later tests assume a well-formed identifier: "class" has a valid shape and is caught
    // here as a keyword. The first reason that applies is the one reported.
    if (is_python_keyword(key))
        return QStringLiteral("є ключовим словом Python");
    if (module_own_names().contains(key))
        return QStringLiteral("збігається з назвою, яку модуль уже використовує");
    if (key == u"num")
        return QStringLiteral("збігається з міткою номера рядка в каркасі");
    return QString();
}

// "1-5" written as a day list text for messages.
QString days_read(const QList<int> &days)
{
    // An empty reading needs words of its own, since a compact pattern of no days would leave a
    // gap in the message.
    if (days.isEmpty())
        return QStringLiteral("жодного дня");
    return (days.size() == 1 ? QStringLiteral("день ") : QStringLiteral("дні "))
        + compact_pattern(days);
}

// "1 день", "3 дні", "14 днів".
QString day_count(int n)
{
    // Ukrainian plural forms depend on the last digit, except for 11 to 14. So 21 gives "день" and
    // 22 gives "дні", but 11 and 12 give "днів"; 112 has the last two digits 12 and gives "днів"
    // as well.
    const int last = n % 10;
    const int last_two = n % 100;
    if (last == 1 && last_two != 11)
        return QStringLiteral("%1 день").arg(n);
    if (last >= 2 && last <= 4 && (last_two < 12 || last_two > 14))
        return QStringLiteral("%1 дні").arg(n);
    return QStringLiteral("%1 днів").arg(n);
}

// The box is no protocol of data alone: nothing of it is run or written.
Finding protocol_error_finding(const ProtocolError &error)
{
    // Used by both the full check and protocol_refusal, so a protocol is refused in the same words
    // in which it is reported.
    Finding finding;
    finding.severity = Severity::Error;
    finding.place.box = Box::Protocol;
    finding.place.line = error.line;
    finding.place.column = error.column;
    finding.place.offset = error.offset;
    finding.place.length = error.length;
    const QString where = QStringLiteral("рядок %1, позиція %2").arg(error.line).arg(error.column);
    // Code in the box and text that cannot be parsed get different finding codes and advice,
    // though both carry the position from the error.
    if (error.problem == ProtocolProblem::Code) {
        finding.code = QStringLiteral("protocol-code");
        finding.message = QStringLiteral("Поле протоколу містить код, а не лише текст (%1: %2). "
                                         "Такий протокол не виконується й не експортується.")
                              .arg(where, error.reason);
        finding.suggestion
            = QStringLiteral("Приберіть код або натисніть «Згенерувати каркас по днях».");
    } else {
        finding.code = QStringLiteral("protocol-syntax");
        finding.message
            = QStringLiteral("Поле протоколу не прочитати (%1): %2. Модуль із ним не виконати.")
                  .arg(where, error.reason);
        finding.suggestion = QStringLiteral("Виправте текст у цьому місці.");
    }
    return finding;
}

// The document of a box that has none.
const ProtocolDocument NO_DOCUMENT;

// Made for a single run: it holds references to the draft and the drug reference, which must
// outlive it, and run() moves the findings out at the end.
class Checker
{
public:
    Checker(const RegimenDraft &draft, const DrugReference &reference)
        : draft_(draft)
        , reference_(reference)
        , names_(draft)
    {
        // For anything but a whole number in range, cycle_ stays empty. The checks that depend on
        // the cycle test it and step aside, so a bad length is reported once, by check_cycle,
        // instead of through every row.
        const std::optional<qint64> days = parse_whole_number(draft.days_num);
        if (days && *days >= 1 && *days <= MAX_CYCLE_DAYS)
            cycle_ = int(*days);
        // The first day the protocol shows. Day 0 in a row's list counts as shown just when this
        // is 0.
        first_day_ = draft.add_day0 ? 0 : 1;
    }

    std::vector<Finding> run()
    {
        // An empty table does not end the check; title, cycle, protocol and comments are still
        // examined.
        if (draft_.rows.empty())
            add(Severity::Error, "table-empty", {},
                QStringLiteral("Таблиця препаратів порожня: у модулі не буде жодного препарату."),
                QStringLiteral("Додайте препарати кнопкою «Додати у список»."));
        check_title();
        check_cycle();
        // Has to come before the rows, which look their names up in protocol_names_. What is wrong
        // with the box itself is reported later, in check_protocol.
        read_protocol();
        // Has to come before the rows too, since has_single_line reads covered_.
        collect_coverage();
        // The first row of each key.
        QHash<QString, int> first_row;
        // The whole map is filled before any row is checked, because a key such as "x_dose" may
        // clash with a key "x" further down the table.
        for (std::size_t i = 0; i < draft_.rows.size(); ++i) {
            const QString key = row_key(draft_.rows[i]);
            if (!first_row.contains(key))
                first_row.insert(key, int(i));
        }
        for (std::size_t i = 0; i < draft_.rows.size(); ++i)
            check_row(int(i), first_row);
        for (Finding &finding : course_findings(draft_, reference_))
            findings_.push_back(std::move(finding));
        for (std::size_t g = 0; g < draft_.combo_groups.size(); ++g)
            check_group(int(g));
        check_protocol();
        // The comments are checked whatever state the protocol is in.
        add_marks(draft_.comments_text, Box::Comments);
        // The list is moved out, so a second run() on the same object would not start from a
        // proper state.
        return std::move(findings_);
    }

private:
    void add(Severity severity, const char *code, const DraftPlace &place, const QString &message,
        const QString &suggestion = QString())
    {
        findings_.push_back({severity, QString::fromLatin1(code), place, message, suggestion});
    }

    // Vector indexes start at 0, while places count from 1: index 0 is row 1. The same shift
    // applies to groups.
    static DraftPlace row_place(int index) { return DraftPlace::of_row(index + 1); }

    static DraftPlace group_place(int index) { return DraftPlace::of_group(index + 1); }

    // Line and column are worked out from the offset, so the three always agree. The length is
    // left at its default; a caller that knows the extent sets it afterwards.
    static DraftPlace box_place(Box box, const QString &text, qsizetype offset)
    {
        DraftPlace place;
        place.box = box;
        const TextPosition::LineColumn at = TextPosition(text).at(offset);
        place.line = at.line;
        place.column = at.column;
        place.offset = offset;
        return place;
    }

    // Dereferences cycle_, so it may be called just after the cycle is known to be valid;
    // check_days returns before its call otherwise.
    QString cycle_range() const { return QStringLiteral("%1–%2").arg(first_day_).arg(*cycle_); }

    void check_title()
    {
        if (strip_ws(draft_.title).isEmpty())
            add(Severity::Warning, "title-empty", box_place(Box::Title, draft_.title, 0),
                QStringLiteral("Назву протоколу не вказано: модуль матиме назву «test»."),
                QStringLiteral("Вкажіть назву протоколу."));
    }

    void check_cycle()
    {
        if (cycle_)
            return;
        // A blank field and an unusable value get different wording, but the same finding code and
        // advice.
        const QString typed = strip_ws(draft_.days_num);
        const QString what = typed.isEmpty()
            ? QStringLiteral("Кількість днів у циклі не вказано")
            : QStringLiteral("Кількість днів у циклі %1 — не ціле число від 1 до %2")
                  .arg(quoted(typed), QString::number(MAX_CYCLE_DAYS));
        // The typed text is joined with + and the arg call applies to the second literal alone, so
        // a "%1" typed into the field is not taken for a placeholder.
        add(Severity::Error, "cycle-invalid", box_place(Box::Cycle, draft_.days_num, 0),
            what
                + QStringLiteral(": каркас по днях не створити, а модуль отримає daysNum = %1.")
                      .arg(module_cycle_length(draft_)),
            QStringLiteral("Вкажіть ціле число від 1 до %1.").arg(MAX_CYCLE_DAYS));
    }

    void read_protocol()
    {
        const QString trimmed = strip_ws(draft_.proto_text);
        // Sorts the box into blank, not starting with "protocol_source", or worth reading. The
        // flags are kept for check_row and check_protocol, which run later.
        protocol_empty_ = trimmed.isEmpty();
        protocol_literal_ = trimmed.startsWith(u"protocol_source");
        if (!protocol_literal_)
            return;
        // A box the check read before (the doctor typed elsewhere) is not
        // read again; only a box that does not read is asked why.
        protocol_shared_ = shared_protocol_document(draft_.proto_text);
        // No shared document means the text does not read, and the reading that follows supplies
        // the error to report. protocol_document_ then keeps pointing at the empty document, so it
        // is never null.
        if (!protocol_shared_) {
            // Qualified because the member function of the same name hides the free one.
            protocol_reading_ = kavenor::read_protocol(draft_.proto_text, ProtocolDetail::Verdict);
            return;
        }
        // The raw pointer borrows from protocol_shared_, which stays a member so that the document
        // lives as long as the checker.
        protocol_document_ = protocol_shared_.get();
        // One call gives both results: the findings wait for check_protocol, while the names the
        // protocol uses are needed by the row checks.
        protocol_findings_ = names_.findings(draft_.proto_text, Box::Protocol, &protocol_names_);
    }

    // Rows a group gives on a day are shown that day only inside the group's
    // line, as the skeleton lays them out.
    void collect_coverage()
    {
        // Without a cycle there is no upper limit for the days, and has_single_line answers
        // without looking at the coverage.
        if (!cycle_)
            return;
        for (const ComboGroup &group : draft_.combo_groups) {
            const QList<int> days = parse_days(group.days, *cycle_);
            // Days are united across groups: a row in one group on day 1 and in another on day 8
            // is covered on both.
            for (const RowId iid : group.items)
                covered_[iid].unite(QSet<int>(days.begin(), days.end()));
        }
    }

    // The row gets a line of its own on some day the regimen shows (or the
    // cycle is unusable and nobody can tell).
    bool has_single_line(const TableRow &row) const
    {
        if (!cycle_)
            return true;
        const QSet<int> covered = covered_.value(row.iid);
        // For a row on days 1, 8 and 15 in a group given on 1 and 8, day 15 is left for a line of
        // its own, so the answer is true. Days before the first shown day do not count.
        for (const int day : parse_days(row.drug.days, *cycle_)) {
            if (day >= first_day_ && !covered.contains(day))
                return true;
        }
        return false;
    }

    void check_row(int index, const QHash<QString, int> &first_row)
    {
        const TableRow &row = draft_.rows[std::size_t(index)];
        const QString key = row_key(row);
        const QString name = row.drug.name;
        const DraftPlace place = row_place(index);
        // A lambda, so a new key is made up just when a finding needs to suggest one. It is handed
        // on to check_key_clash for the same purpose.
        const auto fresh_key = [&] {
            return QStringLiteral("Наприклад, %1.").arg(quoted(make_drug_key(name, draft_.keys())));
        };

        // A bad key does not end the check of the row; the clash test and all the others still
        // run.
        if (const QString problem = key_problem(key); !problem.isEmpty())
            add(Severity::Error, "key-invalid", place,
                QStringLiteral("Ключ %1 препарату %2 %3: модуль з ним не працюватиме.")
                    .arg(quoted(key), quoted(name), problem),
                fresh_key());
        check_key_clash(index, key, first_row, fresh_key);

        // Units are read just for rows whose dose is calculated; for the others nothing is
        // computed from them.
        if (is_calculated_row(row))
            check_units(row, place);
        check_max_dose(row, place);
        check_infusion(row, place);
        // The reference findings take the row number counted from 1, unlike the index used here.
        for (Finding &finding : reference_dose_findings(row, index + 1, reference_))
            findings_.push_back(std::move(finding));

        // Support rows are left out, and so is a default that already reads as a number.
        if (is_non_support_row(row) && !input_default_literal(row.drug.default_dose))
            check_default(row, place);

        // A support row may have no day in the cycle without an error, so needs_a_day is false for
        // it. Just calculated rows get the remark that dropped days still count towards the total
        // dose.
        check_days(row.drug.days, place, QStringLiteral("препарату %1").arg(quoted(name)),
            QStringLiteral("препарату"), is_non_support_row(row), is_calculated_row(row));

        check_row_solvent(row, key, place);

        const std::vector<int> groups = groups_holding(draft_, row.iid);
        if (groups.size() > 1) {
            QStringList numbers;
            // Shown from 1, to match the numbering that group_place uses.
            for (const int g : groups)
                numbers.append(QString::number(g + 1));
            add(Severity::Warning, "combo-overlap", place,
                QStringLiteral("Препарат %1 входить до кількох комбінованих введень (групи %2): у "
                               "спільні дні його буде показано в кожному з них.")
                    .arg(quoted(name), numbers.join(QStringLiteral(", "))),
                QStringLiteral("Розгрупуйте зайві введення."));
        }

        // A box that cannot be read has said so once; its names are unknown.
        if (is_non_support_row(row) && protocol_literal_ && protocol_reading_.ok()
            && !protocol_names_.contains(key)
            && !protocol_names_.contains(key + QStringLiteral("_dose"))
            && !protocol_names_.contains(key + QStringLiteral("_total")))
            add(Severity::Warning, "drug-not-in-protocol", place,
                QStringLiteral("Препарат %1 не згадано в протоколі: там немає ні %2, ні %3, ні %4.")
                    .arg(quoted(name), braced(key), braced(key + QStringLiteral("_dose")),
                        braced(key + QStringLiteral("_total"))),
                QStringLiteral("Згенеруйте каркас по днях знову."));
    }

    // Looks for two kinds of clash: the same key in an earlier row, and a key equal to a variable
    // derived from another row's key. It returns after the first hit, so a row gets at most one
    // such finding.
    template <typename Fresh>
    void check_key_clash(
        int index, const QString &key, const QHash<QString, int> &first_row, Fresh fresh_key)
    {
        const QString &name = draft_.rows[std::size_t(index)].drug.name;
        const int first = first_row.value(key, index);
        // The map holds the first row of each key, so a smaller index means this row is the
        // repeat. The first row itself is not reported; the finding goes to the later one, which
        // names it.
        if (first < index) {
            add(Severity::Error, "key-duplicate", row_place(index),
                QStringLiteral("Ключ %1 препарату %2 уже має рядок %3 (%4): у модулі обидва "
                               "матимуть ті самі змінні.")
                    .arg(quoted(key), quoted(name), QString::number(first + 1),
                        quoted(draft_.rows[std::size_t(first)].drug.name)),
                fresh_key());
            return;
        }
        for (const QLatin1String suffix :
            {QLatin1String("_dose"), QLatin1String("_total"), QLatin1String("_solvent_vol")}) {
            if (!key.endsWith(suffix))
                continue;
            // For the key "cisplatin_total" the suffix of 6 characters is cut off and "cisplatin"
            // is looked up. If a row has that key, its total would be the same variable. The owner
            // may stand before or after this row.
            const auto owner = first_row.constFind(key.chopped(suffix.size()));
            if (owner == first_row.constEnd() || *owner == index)
                continue;
            add(Severity::Error, "key-duplicate", row_place(index),
                QStringLiteral("Ключ %1 препарату %2 збігається з назвою %3 препарату %4 (рядок "
                               "%5): у модулі це одна змінна.")
                    .arg(quoted(key), quoted(name), braced(key),
                        quoted(draft_.rows[std::size_t(*owner)].drug.name),
                        QString::number(*owner + 1)),
                fresh_key());
            return;
        }
    }

    // The units as the dose model reads them: all of it, and what the host
    // computes of it.
    void check_units(const TableRow &row, const DraftPlace &place)
    {
        const DoseUnit unit = read_dose_unit(row.drug.units);
        const QString name = quoted(row.drug.name);
        if (!unit.read()) {
            // A maximum dose left in the units gets its own message and ends the check here,
            // because the advice is to move it to another field, not to rewrite the units.
            if (unit.leftover_is_cap()) {
                add(Severity::Error, "unit-unknown", place,
                    QStringLiteral("Одиниці %1 препарату %2 містять максимальну дозу %3: в "
                                   "одиницях її не читає жодне правило, доза не буде обмежена.")
                        .arg(quoted(row.drug.units), name, quoted(unit.leftover)),
                    QStringLiteral("Вкажіть максимум у полі «Макс. разова доза», а в одиницях "
                                   "залиште лише одиниці, наприклад «мг/м²»."));
                return;
            }
            // Says what the dose is computed from in spite of the unread part. The last branch is
            // the flat basis, where the dose is taken as it is.
            const QString computed = unit.basis == DoseBasis::PerSquareMetre
                ? QStringLiteral("на м² площі тіла")
                : unit.basis == DoseBasis::PerKilogram ? QStringLiteral("на кг маси тіла")
                : unit.basis == DoseBasis::Auc         ? QStringLiteral("за AUC")
                                               : QStringLiteral("як готову дозу, без перерахунку");
            add(Severity::Error, "unit-unknown", place,
                QStringLiteral("В одиницях %1 препарату %2 не прочитано %3: модуль порахує дозу "
                               "%4.")
                    .arg(quoted(row.drug.units), name, quoted(unit.leftover), computed),
                QStringLiteral("Для дози на площу тіла пишіть «мг/кв.м.» або «мг/м²», на масу "
                               "тіла — «мг/кг», на добу — «мг/м²/добу»; незмінну дозу позначте "
                               "«Не потребує розрахунку дози»."));
        }
        // The host computes this dose from the weight alone.
        if (dose_rule(row, unit) == DoseRule::Filgrastim) {
            const std::optional<QString> typed = input_default_literal(row.drug.default_dose);
            // A default of "5" or "5.0" equals what the host uses, so there is nothing to warn
            // about. A default that is not a number is left to check_default.
            if (typed && typed->toDouble() != 5.0)
                add(Severity::Warning, "dose-ignored", place,
                    QStringLiteral("Доза %1 препарату %2 не використовується: Tarvodesk рахує "
                                   "дозу філграстиму з маси тіла сам (5 мкг/кг).")
                        .arg(quoted(strip_ws(row.drug.default_dose)), name),
                    QStringLiteral("Для іншої дози на кг перевірте назву й одиниці; незмінну дозу "
                                   "(300 чи 480 мкг) вкажіть в одиницях «мкг»."));
        }
    }

    void check_max_dose(const TableRow &row, const DraftPlace &place)
    {
        const QString typed = strip_ws(row.drug.max_dose);
        // A blank field means no maximum, which is allowed. A finding is made just when something
        // was typed and no maximum could be read from it.
        if (typed.isEmpty() || max_dose_of(row))
            return;
        add(Severity::Error, "max-dose-invalid", place,
            QStringLiteral("Макс. разова доза %1 препарату %2 — не додатне число: дозу не буде "
                           "обмежено.")
                .arg(quoted(typed), quoted(row.drug.name)),
            QStringLiteral("Вкажіть число в одиницях дози (%1), наприклад «2», або залиште поле "
                           "порожнім.")
                .arg(quoted(dose_unit(row))));
    }

    // Long infusions: the days are start days. A start inside an earlier
    // one's infusion gives and counts the dose again; a row that names a
    // long infusion but gives it on consecutive days most likely means one.
    void check_infusion(const TableRow &row, const DraftPlace &place)
    {
        // The days are read up to the cycle length, so without a valid cycle the check is skipped.
        if (!cycle_)
            return;
        const QList<int> days = parse_days(row.drug.days, *cycle_);
        const QString name = quoted(row.drug.name);
        const QString hours_typed = strip_ws(row.drug.infusion_hours);
        // The hours field takes precedence: once it holds anything, this branch returns, and the
        // name, route and comment are not searched for hours.
        if (!hours_typed.isEmpty()) {
            const std::optional<double> hours = infusion_hours_of(row);
            if (!hours) {
                add(Severity::Error, "infusion-hours-invalid", place,
                    QStringLiteral("Тривалість інфузії %1 препарату %2 — не додатне число годин.")
                        .arg(quoted(hours_typed), name),
                    QStringLiteral("Вкажіть години числом, наприклад «46», або залиште поле "
                                   "порожнім."));
                return;
            }
            for (qsizetype i = 1; i < days.size(); ++i) {
                // Start days are compared by the hours between them. For 46 hours, days 1 and 2
                // lie 24 hours apart and overlap, while days 1 and 3 lie 48 apart and do not. A
                // gap exactly as long as the infusion is accepted.
                if (double(days[i] - days[i - 1]) * 24.0 >= *hours)
                    continue;
                add(Severity::Warning, "infusion-overlap", place,
                    QStringLiteral("Інфузія препарату %1 триває %2 год, тож день %3 припадає на "
                                   "інфузію, почату в день %4: дозу буде введено й пораховано "
                                   "ще раз.")
                        .arg(name, hours_typed, QString::number(days[i]),
                            QString::number(days[i - 1])),
                    QStringLiteral("У «Дні введення» вкажіть лише дні початку інфузії, "
                                   "наприклад «%1».")
                        .arg(days[i - 1]));
                // One finding per row is enough: the first overlapping pair stands for the rest.
                return;
            }
            return;
        }
        const std::optional<int> named = named_long_infusion(row);
        // Reached just when the hours field is blank; a row whose texts name no long infusion has
        // nothing more to check.
        if (!named)
            return;
        for (qsizetype i = 1; i < days.size(); ++i) {
            // Just neighbouring days raise the suspicion. "46 год" in the comment with days 1,2 is
            // reported, with days 1,15 it is not.
            if (days[i] != days[i - 1] + 1)
                continue;
            add(Severity::Warning, "infusion-days", place,
                QStringLiteral("Препарат %1 — інфузія %2 год, а дні введення %3 ідуть поспіль: "
                               "кожен день вважається окремим введенням, і дозу буде пораховано "
                               "за кожен.")
                    .arg(name, QString::number(*named), quoted(strip_ws(row.drug.days))),
                QStringLiteral("Вкажіть %1 у полі «Тривалість інфузії, год», а в днях — лише "
                               "день початку, наприклад «%2».")
                    .arg(quoted(QString::number(*named)), QString::number(days[i - 1])));
            return;
        }
    }

    void check_default(const TableRow &row, const DraftPlace &place)
    {
        const QString typed = strip_ws(row.drug.default_dose);
        QString suggestion = QStringLiteral("Вкажіть дозу числом, наприклад «100» або «1.5».");
        qsizetype digits = 0;
        // Counts the leading characters that can belong to a number, with either decimal sign. For
        // "100 мг" this stops at 3.
        while (digits < typed.size()
            && ((typed[digits] >= u'0' && typed[digits] <= u'9') || typed[digits] == u'.'
                || typed[digits] == u','))
            ++digits;
        // The shorter advice is given just when something follows the number and the number alone
        // would be accepted: "100 мг" leads to «100». Otherwise the general advice set above
        // stays.
        if (digits < typed.size() && input_default_literal(typed.left(digits)))
            suggestion = QStringLiteral("Вкажіть лише число: %1.").arg(quoted(typed.left(digits)));
        const QString message = typed.isEmpty()
            ? QStringLiteral("Стандартну дозу препарату %1 не вказано: поле введення в Tarvodesk "
                             "буде без стандартного значення.")
                  .arg(quoted(row.drug.name))
            : QStringLiteral("Стандартна доза %1 препарату %2 — не число: поле введення в "
                             "Tarvodesk буде без стандартного значення.")
                  .arg(quoted(typed), quoted(row.drug.name));
        // A dose the module calculates from text it cannot read: the host's
        // field has no value, and a run without one doses 1.
        const Severity severity
            = is_calculated_row(row) && !typed.isEmpty() ? Severity::Error : Severity::Warning;
        add(severity, "default-not-number", place, message, suggestion);
    }

    void check_row_solvent(const TableRow &row, const QString &key, const DraftPlace &place)
    {
        // Nothing to report when the volume is not left to be calculated, or when the row does get
        // its line with the calculated volume.
        if (!has_auto_volume(row) || has_volume_line(row))
            return;
        const QString name = quoted(row.drug.name);
        if (is_calculated_row(row)) {
            // Chooses the advice alone: stating concentrations can help just for a dose in mg; for
            // other units the volume has to be typed in.
            const bool mg = base_unit(row.drug.units) == u"мг";
            add(Severity::Error, "solvent-no-conc", place,
                QStringLiteral("Об'єм розчинника препарату %1 — «розрахувати», але його не "
                               "обчислити: %2; у протоколі буде надруковано %3.")
                    .arg(name, volume_problem(row),
                        quoted(u'{' + key + QStringLiteral("_solvent_vol}"))),
                mg ? CONCENTRATION_ADVICE
                   : QStringLiteral("Об'єм обчислюється лише для доз у мг; вкажіть об'єм "
                                    "розчинника числом."));
            return;
        }
        // From here on the row is a support or fixed-dose one, whose volume text is printed in its
        // own line. If group lines cover it on each shown day, that text does not appear and
        // nothing is reported.
        if (!has_single_line(row))
            return;
        add(Severity::Error, "solvent-no-conc", place,
            QStringLiteral("Об'єм розчинника препарату %1 — «розрахувати», але %2: у протоколі "
                           "буде надруковано «розрахувати».")
                .arg(name,
                    row.drug.support_only
                        ? QStringLiteral("це супутній препарат без розрахунку дози")
                        : QStringLiteral("доза фіксована, а об'єм рахують лише для обчисленої "
                                         "дози")),
            QStringLiteral("Вкажіть об'єм розчинника числом, наприклад «100.0 мл»."));
    }

    // subject: "препарату «…»" or "комбінованого введення «…»"; absent: what
    // the protocol then lacks ("препарату", "цього введення").
    void check_days(const QString &days, const DraftPlace &place, const QString &subject,
        const QString &absent, bool needs_a_day, bool counted_in_total)
    {
        // The opening words shared by the findings below, so each names the typed text and whose
        // days they are.
        const QString what = QStringLiteral("Дні %1 %2").arg(quoted(days), subject);
        const std::vector<DayToken> tokens = day_tokens(days);
        const std::vector<SplitRange> splits = split_ranges(tokens);
        // Without a valid cycle the days are read up to 365, so the messages about single
        // fragments can still say what was understood.
        const QList<int> read = parse_days(days, cycle_ ? *cycle_ : TOTAL_MAX_DAY);
        const QString read_text = days_read(read);

        // The split ranges are walked alongside the tokens with a single index, which relies on
        // their coming in the order of first_token.
        std::size_t next_split = 0;
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            if (next_split < splits.size() && splits[next_split].first_token == t) {
                const SplitRange &split = splits[next_split++];
                const QString text = days.mid(split.start, split.length);
                QString joined = text;
                // Gives the form to suggest: "1 - 5" becomes "1-5".
                joined.removeIf([](QChar c) { return is_white_space(c.unicode()); });
                add(Severity::Warning, "days-token", place,
                    QStringLiteral("%1: у діапазоні %2 є пропуски, тож його прочитано як окремі "
                                   "дні; прочитано: %3.")
                        .arg(what, quoted(text), read_text),
                    QStringLiteral("Пишіть %1 без пропусків.").arg(quoted(joined)));
                // Skips the remaining tokens of the range, so that its pieces are not reported
                // again one by one. The loop adds the last step itself: with three tokens from
                // position 0, t becomes 2 and then 3.
                t += split.token_count - 1;
                continue;
            }
            const DayToken &token = tokens[t];
            switch (token.kind) {
            case DayToken::Day:
            case DayToken::Range:
            case DayToken::Step:
                break;
            case DayToken::Descending: {
                // Swaps the ends and keeps a step that was written: "5-1/2" leads to the advice
                // "1-5/2".
                QString swapped = QStringLiteral("%1-%2").arg(token.last).arg(token.first);
                if (token.text.contains(u'/'))
                    swapped += u'/' + QString::number(token.step);
                add(Severity::Warning, "days-token", place,
                    QStringLiteral("%1: діапазон %2 іде від більшого дня до меншого й не дає "
                                   "жодного дня; прочитано: %3.")
                        .arg(what, quoted(token.text), read_text),
                    QStringLiteral("Пишіть %1.").arg(quoted(swapped)));
                break;
            }
            case DayToken::ZeroStep:
                add(Severity::Warning, "days-token", place,
                    QStringLiteral("%1: крок 0 у %2 не дає жодного дня; прочитано: %3.")
                        .arg(what, quoted(token.text), read_text),
                    QStringLiteral("Крок має бути не менше 1, наприклад «1-21/7»."));
                break;
            case DayToken::Unknown: {
                QString suggestion = DAYS_ADVICE;
                // A semicolon is the one unreadable case with a ready correction: "1;8" leads to
                // the advice "1,8". Other fragments get the general advice.
                if (token.text.contains(u';')) {
                    QString commas = token.text;
                    commas.replace(u';', u',');
                    suggestion = QStringLiteral("Розділяйте дні комою: %1.").arg(quoted(commas));
                }
                add(Severity::Warning, "days-token", place,
                    QStringLiteral("%1: фрагмент %2 не розпізнано й пропущено; прочитано: %3.")
                        .arg(what, quoted(token.text), read_text),
                    suggestion);
                break;
            }
            }
        }

        // The findings above concern the notation alone; those below compare days with the cycle
        // and need its length.
        if (!cycle_)
            return;
        // Day 0 does not count here when it is switched off, so a list holding just "0" then shows
        // nothing.
        const bool shown_any
            = std::any_of(read.begin(), read.end(), [&](int day) { return day >= first_day_; });
        if (needs_a_day && !shown_any) {
            const QString message = strip_ws(days).isEmpty()
                ? QStringLiteral("Дні %1 не вказано: у протоколі %2 не буде в жоден день.")
                      .arg(subject, absent)
                : QStringLiteral("%1 не дають жодного дня циклу (%2): у протоколі %3 не буде в "
                                 "жоден день.")
                      .arg(what, cycle_range(), absent);
            add(Severity::Error, "days-none", place, message, DAYS_ADVICE);
        }

        QList<int> beyond;
        bool day_zero_hidden = false;
        // Read again up to 365, because `read` stops at the end of the cycle and cannot show what
        // was cut off. With a cycle of 21 and days "1,22", `read` has day 1 and this loop finds
        // 22.
        for (const int day : parse_days(days, TOTAL_MAX_DAY)) {
            if (day > *cycle_)
                beyond.append(day);
            else if (day < first_day_)
                day_zero_hidden = true;
        }
        // Days above this limit are missing even from the second reading, so they are recognised
        // by the highest day of the tokens. With a cycle of 21 the limit is 365, and a typed 400
        // is reported through beyond_limit, not in the list.
        const int shown_limit = std::max(*cycle_, TOTAL_MAX_DAY);
        const bool beyond_limit = std::any_of(tokens.begin(), tokens.end(),
            [&](const DayToken &token) { return token.highest_day() > shown_limit; });
        if (beyond.isEmpty() && !day_zero_hidden && !beyond_limit)
            return;
        // With a cycle of 21, day 0 off and days "0,1,22", two parts arise: hidden day 0 and day
        // 22 outside the cycle. They share one sentence, since the same consequence holds for
        // both.
        QStringList parts;
        if (day_zero_hidden)
            parts.append(QStringLiteral("день 0 (День 0 вимкнено)"));
        if (!beyond.isEmpty())
            parts.append(QStringLiteral("%1 поза циклом (у циклі %2)")
                             .arg(days_read(beyond), day_count(*cycle_)));
        QStringList sentences;
        if (!parts.isEmpty())
            sentences.append(parts.join(QStringLiteral(" і "))
                + (counted_in_total
                        ? QStringLiteral(" — цих днів не буде в протоколі, але їх враховано в "
                                         "сумарній дозі")
                        : QStringLiteral(" — цих днів не буде в протоколі")));
        // Kept as a sentence of its own because its consequence is different: these days count
        // neither in the protocol nor in the total.
        if (beyond_limit)
            sentences.append(
                QStringLiteral("дні після %1-го не враховано ні в протоколі, ні в сумарній дозі")
                    .arg(shown_limit));
        add(Severity::Warning, "days-beyond", place,
            what + QStringLiteral(": ") + sentences.join(QStringLiteral("; ")) + u'.',
            QStringLiteral("Цикл має %1.").arg(day_count(*cycle_)));
    }

    void check_group(int index)
    {
        const ComboGroup &group = draft_.combo_groups[std::size_t(index)];
        QStringList members;
        for (const RowId iid : group.items) {
            // Ids without a row in the table are passed over, so a group is named by the drugs
            // that are still there.
            if (const TableRow *row = draft_.find_row(iid))
                members.append((*row).drug.name);
        }
        if (members.isEmpty())
            return; // no line is written for it
        const DraftPlace place = group_place(index);
        const QString subject = QStringLiteral("комбінованого введення %1")
                                    .arg(quoted(members.join(QStringLiteral(" + "))));
        // A group has to fall on a shown day, hence true. The last argument is false, so its
        // dropped days are reported without a remark on the total dose.
        check_days(group.days, place, subject, QStringLiteral("цього введення"), true, false);
        if (!group.auto_solvent)
            return;
        // No component chosen means there is no variable to name, so the literal word
        // «розрахувати» ends up in the protocol. This case must be settled before the dereference
        // below.
        if (!group.auto_solvent_base || group.auto_solvent_base->isEmpty()) {
            add(Severity::Error, "solvent-no-conc", place,
                QStringLiteral("Об'єм розчинника %1 — «розрахувати», але компонент для розрахунку "
                               "об'єму не вибрано: у протоколі буде надруковано «розрахувати».")
                    .arg(subject),
                QStringLiteral("Розгрупуйте препарати й згрупуйте знову, вибравши компонент для "
                               "розрахунку об'єму."));
            return;
        }
        const QString &base = *group.auto_solvent_base;
        const QString volume = base + QStringLiteral("_solvent_vol");
        // If the base drug's volume variable exists in the module, the placeholder in the group's
        // line will be filled, and there is nothing to report.
        if (names_.live().contains(volume))
            return;
        // Looked up just to explain the failure: either the row exists and its volume cannot be
        // computed, or no row has that key any more. The first row with the key is taken, as in
        // the map of first rows.
        const TableRow *base_row = nullptr;
        for (const TableRow &row : draft_.rows) {
            if (row_key(row) == base) {
                base_row = &row;
                break;
            }
        }
        const QString reason = base_row
            ? QStringLiteral("для %1 його не обчислити: %2")
                  .arg(quoted((*base_row).drug.name), volume_problem(*base_row))
            : QStringLiteral("препарату з ключем %1 немає в таблиці").arg(quoted(base));
        add(Severity::Error, "solvent-no-conc", place,
            QStringLiteral("Об'єм розчинника %1 рахують за %2, але %3; у протоколі буде "
                           "надруковано %4.")
                .arg(subject, quoted(base), reason, quoted(u'{' + volume + u'}')),
            CONCENTRATION_ADVICE);
    }

    void check_protocol()
    {
        const QString &text = draft_.proto_text;
        // The cases are tried in the order blank, not a protocol, unreadable. Each returns,
        // because the findings on names and days make sense just for a document that was read.
        if (protocol_empty_) {
            add(Severity::Error, "protocol-empty", box_place(Box::Protocol, text, 0),
                QStringLiteral("Поле протоколу порожнє: пацієнт отримає порожній протокол."),
                QStringLiteral("Натисніть «Згенерувати каркас по днях»."));
            return;
        }
        if (!protocol_literal_) {
            // The finding marks the text from its first visible character to the end, so leading
            // blank lines are not part of the marked place.
            qsizetype start = 0;
            while (start < text.size() && is_white_space(text[start].unicode()))
                ++start;
            DraftPlace place = box_place(Box::Protocol, text, start);
            place.length = text.size() - start;
            add(Severity::Error, "protocol-not-literal", place,
                QStringLiteral("Текст протоколу не починається з «protocol_source»: модуль "
                               "замінить його порожнім протоколом."),
                QStringLiteral("Натисніть «Згенерувати каркас по днях»."));
            return;
        }
        // Set just when read_protocol found no shared document; past this point protocol_document_
        // is the real document.
        if (protocol_reading_.error) {
            add_protocol_error(*protocol_reading_.error);
            return;
        }
        // In a box laid out by days, a name of a drug the table no longer
        // has is told as such, not as an unknown name.
        const bool by_days = protocol_document_->has_day_blocks();
        for (Finding &finding : protocol_findings_) {
            if (by_days && finding.code == u"placeholder-literal") {
                // The place covers the placeholder with its braces, so one character is cut from
                // each end: "{abc}" has length 5 and gives "abc".
                const QString name
                    = strip_ws(text.mid(finding.place.offset + 1, finding.place.length - 2));
                // Whether a similar live name exists is passed along, because an unknown name may
                // be a misspelling of a present drug and not the trace of a removed one.
                if (names_removed_drug(draft_, name, !names_.nearest_live_name(name).isEmpty())) {
                    findings_.push_back(removed_drug_finding(name, finding.place));
                    // The replacement takes the place of the original finding, so the same
                    // placeholder is not reported twice.
                    continue;
                }
            }
            findings_.push_back(std::move(finding));
        }
        // Compares the protocol's document with the present state of the draft; it comes last
        // because it needs the document as read.
        for (Finding &finding : protocol_staleness(draft_, *protocol_document_))
            findings_.push_back(std::move(finding));
    }

    void add_protocol_error(const ProtocolError &error)
    {
        findings_.push_back(protocol_error_finding(error));
    }

    // Unlike the protocol reading, this does not ask for the names used: a drug mentioned just in
    // the comments still counts as absent from the protocol.
    void add_marks(const QString &text, Box box)
    {
        for (Finding &finding : names_.findings(text, box))
            findings_.push_back(std::move(finding));
    }

    const RegimenDraft &draft_;
    const DrugReference &reference_;
    // Built from the same draft, and asked for findings in the protocol and the comments, for live
    // names and for the nearest one.
    PlaceholderNames names_;
    std::optional<int> cycle_; // a cycle length the skeleton lays out
    int first_day_ = 1;
    bool protocol_empty_ = true;
    bool protocol_literal_ = false;
    // Stays as constructed unless the box starts as a protocol and does not read.
    ProtocolReading protocol_reading_;
    std::shared_ptr<const ProtocolDocument> protocol_shared_;
    // The box's document; an empty one when it does not read.
    const ProtocolDocument *protocol_document_ = &NO_DOCUMENT;
    // Found before the rows are checked, handed out by check_protocol after the groups.
    std::vector<Finding> protocol_findings_;
    QSet<QString> protocol_names_; // names of the draft's drugs the protocol uses
    // The days on which a row is shown inside a group's line, by row id. A row in no group has no
    // entry, and the lookup then gives an empty set.
    QHash<RowId, QSet<int>> covered_;
    std::vector<Finding> findings_;
};

} // namespace

std::vector<Finding> check_regimen(const RegimenDraft &draft)
{
    // Uses the reference that ships with the program, without any entries of the clinic.
    return Checker(draft, shipped_drug_reference()).run();
}

std::vector<Finding> check_regimen(const RegimenDraft &draft, const DrugReference &reference)
{
    return Checker(draft, reference).run();
}

std::vector<Finding> check_regimen(const RegimenDraft &draft, const CheckingReference &reference)
{
    // Even when the reference has a problem, the draft is checked against the reference it
    // carries. The problem is put first, since it bears on how the findings after it are to be
    // read.
    std::vector<Finding> findings = check_regimen(draft, *reference.reference);
    if (reference.problem)
        findings.insert(findings.begin(), *reference.problem);
    return findings;
}

std::optional<Finding> protocol_refusal(const RegimenDraft &draft)
{
    const std::optional<ProtocolError> error = protocol_verdict(draft.proto_text);
    // A text that is merely not a protocol literal is no refusal here; the full check reports it
    // with its own message. Code and syntax errors are the ones that come back as a finding.
    if (!error || error->problem == ProtocolProblem::NotLiteral)
        return std::nullopt;
    return protocol_error_finding(*error);
}

} // namespace kavenor
