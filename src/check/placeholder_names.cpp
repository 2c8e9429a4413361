/*
 * Sorts the {name} placeholders of a text into those the module fills in and those it prints as
 * they stand, and words an error for each of the latter. The constructor derives from the draft
 * the live names, the last day of the cycle and the names that go undefined, each with a reason.
 * visit() then walks a text and classifies each placeholder against these; scan() turns that into
 * marks for all of them, findings() into errors alone. findings() also keeps its last answer for
 * each box and thread, so an unchanged text and draft are not walked again.
 */
#include "check/placeholder_names.h"

#include "generate/dose_calc.h"
#include "generate/module_builder.h"
#include "text/day_index.h"
#include "text/py_literal.h"
#include "text/text_helpers.h"
#include "text/text_position.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <cmath>

namespace kavenor {

namespace {

constexpr int MAX_EDITS = 2;

// Levenshtein distance when it is at most MAX_EDITS, else MAX_EDITS + 1.
int bounded_distance(QStringView a, QStringView b)
{
    // Each edit changes the length by at most one, so a difference above 2 already rules the pair
    // out.
    if (std::abs(a.size() - b.size()) > MAX_EDITS)
        return MAX_EDITS + 1;
    // Two rows of the distance table are enough: previous holds the row for the first i - 1
    // characters of a, current the one being filled. The starting row is the cost of building each
    // prefix of b from nothing: 0, 1, 2 and so on.
    std::vector<int> previous(std::size_t(b.size() + 1));
    std::vector<int> current(previous.size());
    for (std::size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        int best = current[0];
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[std::size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[std::size_t(j)] = std::min(
                {substitution, previous[std::size_t(j)] + 1, current[std::size_t(j - 1)] + 1});
            best = std::min(best, current[std::size_t(j)]);
        }
        // The smallest value of a row never drops in later rows, so once it passes MAX_EDITS the
        // final distance must pass it too.
        if (best > MAX_EDITS)
            return MAX_EDITS + 1;
        std::swap(previous, current);
    }
    // The swap at the end of each round leaves the finished row in previous. For an empty a the
    // loop does not run, and the starting row gives the length of b.
    return std::min(previous.back(), MAX_EDITS + 1);
}

enum class DayKind { None, Ascii, OtherDigits };

// What the inner text is as a day date, the day in *day.
DayKind day_index(QStringView inner, qint64 *day)
{
    // *day is written only when a day is read; with DayKind::None the caller's value stays as it
    // was.
    const std::optional<DayIndex> index = read_day_index(inner);
    if (!index)
        return DayKind::None;
    *day = index->day;
    return index->ascii ? DayKind::Ascii : DayKind::OtherDigits;
}

QString shown(const QString &text)
{
    return shown_value(text);
}

QString braced(const QString &name)
{
    return u'{' + shown(name) + u'}';
}

// Returns an empty string when the concentration can be used. The argument which is the accusative
// form put into the first message; the other messages need different case endings, so it also
// selects those. It must be exactly «початкову» for the initial one, as any other value gets the
// wording for the final one.
QString concentration_problem(const QString &text, const QString &which)
{
    if (strip_ws(text).isEmpty())
        return QStringLiteral("не вказано %1 концентрацію").arg(which);
    const std::optional<double> value = extract_float(text);
    if (!value)
        return QStringLiteral("у %1 концентрації «%2» немає числа")
            .arg(which == u"початкову" ? QStringLiteral("початковій") : QStringLiteral("кінцевій"),
                shown(text));
    if (*value == 0.0)
        return QStringLiteral("%1 концентрація «%2» дорівнює нулю")
            .arg(which == u"початкову" ? QStringLiteral("початкова") : QStringLiteral("кінцева"),
                shown(text));
    if (!std::isfinite(*value))
        return QStringLiteral("%1 концентрація «%2» завелика")
            .arg(which == u"початкову" ? QStringLiteral("початкова") : QStringLiteral("кінцева"),
                shown(text));
    return QString();
}

} // namespace

QString volume_problem(const TableRow &row)
{
    if (has_volume_line(row))
        return QString();
    if (!has_auto_volume(row))
        return QStringLiteral("об'єм розчинника не позначено «розрахувати»");
    if (row.drug.support_only)
        return QStringLiteral("«%1» — супутній препарат без розрахунку дози")
            .arg(shown(row.drug.name));
    if (row.drug.fixed_dose)
        return QStringLiteral("«%1» має фіксовану дозу, а об'єм рахують лише для обчисленої дози")
            .arg(shown(row.drug.name));
    // The earlier exits each give a single reason, but from here on the problems are gathered, so
    // the doctor sees them together. With no initial concentration and a base unit of мкг the
    // result is «не вказано початкову концентрацію; дозу рахують в «мкг», а не в мг».
    QStringList problems;
    for (const QString &problem :
        {concentration_problem(row.drug.init_conc, QStringLiteral("початкову")),
            concentration_problem(row.drug.final_conc, QStringLiteral("кінцеву"))}) {
        if (!problem.isEmpty())
            problems.append(problem);
    }
    const QString base = base_unit(row.drug.units);
    if (base != u"мг")
        problems.append(QStringLiteral("дозу рахують в «%1», а не в мг").arg(shown(base)));
    return problems.join(QStringLiteral("; "));
}

PlaceholderNames::PlaceholderNames(const RegimenDraft &draft)
    : live_(allowed_set(draft))
    , last_day_(module_cycle_length(draft))
{
    // A QSet has no stable order. Sorting makes the order of entries_ repeatable, which findings()
    // relies on when it compares them, and settles which of two equally near names is suggested.
    candidates_ = QStringList(live_.begin(), live_.end());
    std::sort(candidates_.begin(), candidates_.end());

    for (const QString &name : std::as_const(candidates_))
        entries_.push_back({name, PlaceholderState::Live, QString(), QString()});
    QSet<QString> undefined;
    // Keeps names unique in entries_: a live name is never marked undefined, and of several
    // reasons for one name the first added stays. The rows therefore take precedence over the
    // groups below.
    const auto add = [&](const QString &name, const QString &reason, const QString &suggestion) {
        if (live_.contains(name) || undefined.contains(name))
            return;
        undefined.insert(name);
        entries_.push_back({name, PlaceholderState::Undefined, reason, suggestion});
    };
    const QString conc_advice = QStringLiteral("Вкажіть початкову й кінцеву концентрації в мг/мл "
                                               "(наприклад, «20 мг/мл» і «0.4 мг/мл») або об'єм "
                                               "розчинника числом.");
    // Points into draft.rows, so it is used only within the constructor. If two rows share a key,
    // the later one replaces the earlier.
    QHash<QString, const TableRow *> by_key;
    for (const TableRow &row : draft.rows) {
        const QString key = row_key(row);
        by_key.insert(key, &row);
        if (row.drug.fixed_dose) {
            const QString reason = QStringLiteral("«%1» має фіксовану дозу, create() її не "
                                                  "обчислює")
                                       .arg(shown(row.drug.name));
            const QString advice = QStringLiteral("Фіксовану дозу друкує %1.").arg(braced(key));
            add(key + QStringLiteral("_dose"), reason, advice);
            add(key + QStringLiteral("_total"), reason, advice);
        }
        if (is_non_support_row(row) && has_auto_volume(row) && !has_volume_line(row)) {
            add(key + QStringLiteral("_solvent_vol"),
                QStringLiteral("об'єм розчинника для «%1» не обчислюється: %2")
                    .arg(shown(row.drug.name), volume_problem(row)),
                conc_advice);
        }
    }
    // The skeleton writes the base row's volume into a group's line whatever
    // kind of row it is.
    for (const ComboGroup &group : draft.combo_groups) {
        if (!group.auto_solvent || !group.auto_solvent_base || group.auto_solvent_base->isEmpty())
            continue;
        const QString &base = *group.auto_solvent_base;
        const TableRow *row = by_key.value(base);
        // A base row that is_non_support_row() rejects was passed over in the row loop, so its
        // volume gets a reason only here. A base key without a row gets a reason of its own.
        const QString reason = row
            ? QStringLiteral("об'єм розчинника для «%1» не обчислюється: %2")
                  .arg(shown((*row).drug.name), volume_problem(*row))
            : QStringLiteral("препарату з ключем «%1», за яким рахують об'єм комбінованого "
                             "введення, немає в таблиці")
                  .arg(shown(base));
        add(base + QStringLiteral("_solvent_vol"), reason, conc_advice);
    }
    // entries_ no longer changes: the views stay valid.
    index_.reserve(qsizetype(entries_.size()));
    // The position stored here is the entry number that visit() hands on, and finding_for() and
    // findings_of() use it to index entries_.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        index_.insert(QStringView(entries_[i].name), int(i));
}

// Gives the live name within MAX_EDITS edits, or an empty string. The strict comparison lets the
// first in sorted order win a tie: "abc_dos" is one edit from both "abc_dose" and "abc_dosa", and
// the latter is returned. Although const, this writes to nearest_, so threads sharing one object
// need a lock.
QString PlaceholderNames::nearest_live_name(const QString &name) const
{
    const auto cached = nearest_.constFind(name);
    // An empty answer is cached as well, so a name with nothing near it is not compared with the
    // candidates again.
    if (cached != nearest_.constEnd())
        return *cached;
    QString best;
    int best_distance = MAX_EDITS + 1;
    for (const QString &candidate : candidates_) {
        const int distance = bounded_distance(name, candidate);
        if (distance < best_distance) {
            best_distance = distance;
            best = candidate;
            if (distance == 0)
                break;
        }
    }
    nearest_.insert(name, best);
    return best;
}

// Expects a state other than Live, and for Undefined a valid index into entries_. Line, column,
// offset and length are left to the caller, because findings_of() reuses one result for each place
// where the name occurs.
Finding PlaceholderNames::finding_for(
    const QString &name, PlaceholderState state, int entry, Box box) const
{
    Finding finding;
    finding.severity = Severity::Error;
    finding.place.box = box;
    if (state == PlaceholderState::Undefined) {
        const Entry &why = entries_[std::size_t(entry)];
        finding.code = QStringLiteral("placeholder-undefined");
        // Both values go into a single arg() call, which replaces the markers in one pass. With
        // chained calls, a "%2" typed inside the name would be taken for a marker.
        finding.message = QStringLiteral("%1: %2, тож модуль надрукує «%1» як є.")
                              .arg(braced(name), why.reason);
        finding.suggestion = why.suggestion;
        return finding;
    }
    finding.code = QStringLiteral("placeholder-literal");
    qint64 day = 0;
    switch (day_index(name, &day)) {
    case DayKind::Ascii:
        finding.message = QStringLiteral("%1: дня %2 у циклі немає, тож модуль надрукує «%1» "
                                         "як є.")
                              .arg(braced(name), QString::number(day));
        // A negative last_day_ leaves no range of days to offer, so the suggestion stays empty.
        if (last_day_ >= 0)
            finding.suggestion = QStringLiteral("Дати є для днів від 0 до %1.").arg(last_day_);
        return finding;
    case DayKind::OtherDigits:
        finding.message = QStringLiteral("%1: номер дня записано не цифрами 0–9, тож модуль "
                                         "надрукує «%1» як є.")
                              .arg(braced(name));
        // The rewritten form is offered only if it would be live: day 3 in other digits gives
        // {d[3]} when last_day_ is 20, but day 30 gives no suggestion.
        if (day <= last_day_)
            finding.suggestion = QStringLiteral("Пишіть {d[%1]}.").arg(day);
        return finding;
    case DayKind::None:
        break;
    }
    finding.message = QStringLiteral("%1: такої назви модуль не знає, тож надрукує «%1» як є.")
                          .arg(braced(name));
    QString compact = name;
    // The name comes in already trimmed, so a difference here means white space inside it. "d [3]"
    // becomes "d[3]" and is suggested if day 3 is in the cycle; otherwise the search for a near
    // name follows, unless the name spans lines.
    compact.removeIf([](QChar c) { return is_white_space(c.unicode()); });
    if (compact != name && day_index(compact, &day) == DayKind::Ascii && day <= last_day_) {
        finding.suggestion = QStringLiteral("Пишіть %1 без пропусків.").arg(braced(compact));
    } else if (!name.contains(u'\n') && !name.contains(u'\r')) {
        const QString nearest = nearest_live_name(name);
        if (!nearest.isEmpty())
            finding.suggestion = QStringLiteral("Можливо, %1?").arg(braced(nearest));
    }
    return finding;
}

// Calls back for each placeholder from left to right with its start, the position after its
// closing brace, the trimmed name, the state and the entry number. The entry is -1 for day dates
// and for names that entries_ does not hold.
template <typename Visit> void PlaceholderNames::visit(QStringView text, Visit visit) const
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype end = text[i] == u'{' ? placeholder_match_end(text, i) : -1;
        if (end < 0) {
            ++i;
            continue;
        }
        // The end lies one past the closing brace, so both braces are taken off: for "{ab}" at 4
        // the end is 8, and mid(5, 2) gives "ab".
        QStringView name = text.mid(i + 1, end - i - 2);
        while (!name.isEmpty() && is_white_space(name.front().unicode()))
            name = name.mid(1);
        while (!name.isEmpty() && is_white_space(name.back().unicode()))
            name.chop(1);
        qint64 day = 0;
        const DayKind index = day_index(name, &day);
        int entry = -1;
        PlaceholderState state = PlaceholderState::Literal;
        // A name that reads as a day is judged by the cycle alone and is not looked up in index_.
        // A day past last_day_, or one in other digits, stays Literal.
        if (index == DayKind::Ascii) {
            if (day <= last_day_)
                state = PlaceholderState::Live;
        } else if (index == DayKind::None) {
            entry = index_.value(name, -1);
            if (entry >= 0)
                state = entries_[std::size_t(entry)].state;
        }
        visit(i, end, name, state, entry);
        i = end;
    }
}

std::vector<PlaceholderMark> PlaceholderNames::scan(const QString &text, Box box) const
{
    std::vector<PlaceholderMark> marks;
    TextPosition position(text);
    visit(text,
        [&](qsizetype start, qsizetype end, QStringView name, PlaceholderState state, int entry) {
            PlaceholderMark mark;
            mark.start = start;
            mark.length = end - start;
            mark.name = name.toString();
            mark.state = state;
            // Live placeholders are marked too, but their finding stays unset.
            if (state != PlaceholderState::Live) {
                mark.finding = finding_for(mark.name, state, entry, box);
                const TextPosition::LineColumn at = position.at(start);
                mark.finding->place.line = at.line;
                mark.finding->place.column = at.column;
                mark.finding->place.offset = mark.start;
                mark.finding->place.length = mark.length;
            }
            marks.push_back(std::move(mark));
        });
    return marks;
}

std::vector<Finding> PlaceholderNames::findings(
    const QString &text, Box box, QSet<QString> *used_names) const
{
    // The check asks again for the same box of a draft with the same names
    // while the doctor types elsewhere: the last answer (per thread) is kept.
    struct Kept
    {
        // These are all the inputs that findings_of() depends on, kept by value because the cache
        // outlives the object that filled it and serves other objects on the same thread. An input
        // added to the messages must be added here and to the comparison below, or stale findings
        // come back.
        QString text;
        Box box;
        QSet<QString> live;
        std::vector<Entry> entries;
        qint64 last_day;
        std::vector<Finding> found;
        QSet<QString> used;
    };
    // One for each box.
    thread_local std::vector<Kept> kept_by_box;
    auto kept = std::find_if(kept_by_box.begin(), kept_by_box.end(),
        [box](const Kept &kept_one) { return kept_one.box == box; });
    if (kept != kept_by_box.end() && kept->last_day == last_day_ && kept->text == text
        && kept->live == live_ && kept->entries == entries_) {
        // Names are added to the caller's set, not put in place of it, so one set can collect them
        // over several boxes.
        if (used_names)
            used_names->unite(kept->used);
        return kept->found;
    }
    // Collected even when the caller passes no set, since a later call answered from the cache may
    // ask for them.
    QSet<QString> used;
    std::vector<Finding> found = findings_of(text, box, &used);
    if (used_names)
        used_names->unite(used);
    Kept now {text, box, live_, entries_, last_day_, found, std::move(used)};
    if (kept != kept_by_box.end())
        *kept = std::move(now);
    else
        kept_by_box.push_back(std::move(now));
    return found;
}

std::vector<Finding> PlaceholderNames::findings_of(
    const QString &text, Box box, QSet<QString> *used_names) const
{
    std::vector<Finding> found;
    // Marks entries by number, whether live or undefined. Day dates and unknown names have no
    // entry and so are not reported as used.
    std::vector<bool> used(entries_.size());
    TextPosition position(text);
    // A name used many times gets its message made once.
    QHash<QString, Finding> made;
    visit(text,
        [&](qsizetype start, qsizetype end, QStringView name, PlaceholderState state, int entry) {
            if (entry >= 0)
                used[std::size_t(entry)] = true;
            if (state == PlaceholderState::Live)
                return;
            const QString key = name.toString();
            // The name is enough as a key: within one call the box is fixed, and state and entry
            // follow from the name. Each occurrence then gets its own copy with its own position.
            auto it = made.find(key);
            if (it == made.end())
                it = made.insert(key, finding_for(key, state, entry, box));
            Finding finding = *it;
            const TextPosition::LineColumn at = position.at(start);
            finding.place.line = at.line;
            finding.place.column = at.column;
            finding.place.offset = start;
            finding.place.length = end - start;
            found.push_back(std::move(finding));
        });
    if (used_names) {
        for (std::size_t i = 0; i < used.size(); ++i) {
            if (used[i])
                used_names->insert(entries_[i].name);
        }
    }
    return found;
}

} // namespace kavenor
