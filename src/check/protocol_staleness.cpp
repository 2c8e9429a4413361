/*
 * Builds the protocol text the current drug table would give, reads it into the same document form
 * as the box, and reports where the two part. Both sides are first reduced to the days on which a
 * placeholder is used, and check_days compares those maps row by row. check_summary then looks in
 * the box's summary line for the fragments the table's own line would have. Review marks need no
 * skeleton, so they are looked up even when none could be made. Findings carry offsets until the
 * end of run(), which fills in lines and columns. The last two functions deal with placeholders
 * whose drug has left the table.
 */
#include "check/protocol_staleness.h"

#include "generate/dose_calc.h"
#include "generate/protocol_skeleton.h"
#include "generate/protocol_update.h"
#include "text/day_notation.h"
#include "text/text_position.h"
#include "text/whole_number.h"

#include <QSet>

#include <algorithm>
#include <memory>

namespace kavenor {

namespace {

const QString UPDATE_ADVICE = QStringLiteral("Натисніть «Оновити за таблицею».");

QString quoted(const QString &text)
{
    return u'«' + shown_value(text) + u'»';
}

// Printed text as a marked text writes it: braces doubled.
QString marked_value(const QString &text)
{
    // Needed because check_summary searches in marked() text: a unit typed as "a{b" stands there
    // as "a{{b" and would not be found as typed. The two replacements touch different characters,
    // so their order does not matter.
    QString out = text;
    out.replace(u'{', QStringLiteral("{{"));
    out.replace(u'}', QStringLiteral("}}"));
    return out;
}

// "1, 8", "1-5, 8".
QString day_list(const QList<int> &days)
{
    // The blank after the comma is for messages. check_summary searches with the bare pattern, so
    // this form must not be used there.
    return compact_pattern(days).replace(u',', QStringLiteral(", "));
}

// A QSet has no fixed order. Callers rely on the result rising: missing.front() has to be the
// earliest missing day, and the day texts are built from the list.
QList<int> sorted(const QSet<int> &days)
{
    QList<int> list(days.begin(), days.end());
    std::sort(list.begin(), list.end());
    return list;
}

struct Use
{
    QSet<int> days;
    // Points into the lines of the document that was read, so a Use must not outlive that
    // document.
    const ProtocolLine *first = nullptr; // the first line that uses it, in a day block
};

// For every placeholder, the days whose blocks have a line (other than the
// header) that uses it: made in one pass, since a large regimen has
// thousands of lines and every row asks.
using Uses = QHash<QString, Use>;

Uses uses_in_days(const ProtocolDocument &document)
{
    Uses uses;
    for (const ProtocolSection &block : document.blocks) {
        if (block.kind != ProtocolBlockKind::Day)
            continue;
        for (std::size_t i = 1; i < block.lines.size(); ++i) {
            for (const ProtocolPiece &piece : block.lines[i].pieces) {
                if (!piece.placeholder)
                    continue;
                // The entry is made on first use. A drug named twice in a day, or in two blocks of
                // the same day, still counts as one day because the days are a set, while the
                // first line in document order is kept.
                Use &use = uses[piece.text];
                use.days.insert(block.day);
                if (!use.first)
                    use.first = &block.lines[i];
            }
        }
    }
    return uses;
}

// Skips the header just as uses_in_days() does, and takes a null block, so the result of a find()
// can be passed straight in.
const ProtocolLine *line_using(const ProtocolSection *block, const QString &name)
{
    if (!block)
        return nullptr;
    for (std::size_t i = 1; i < block->lines.size(); ++i) {
        if (block->lines[i].uses(name))
            return &block->lines[i];
    }
    return nullptr;
}

// " д1,8" stands in the text as days "1,8", not as the start of "1,8,15".
bool has_days(const QString &text, const QString &fragment)
{
    // An occurrence that runs on into a longer list is passed over and the search goes on one
    // character later, so " д1,8" is not found in " д1,8,15" but is found in a later " д1,8 ".
    for (qsizetype at = text.indexOf(fragment); at >= 0; at = text.indexOf(fragment, at + 1)) {
        const qsizetype end = at + fragment.size();
        if (end >= text.size())
            return true;
        const QChar next = text[end];
        if (!next.isDigit() && next != u',' && next != u'-' && next != u'/')
            return true;
    }
    return false;
}

// The skeleton a table gives, read as a document with the uses of its day
// blocks. The last one is kept (per thread): the check runs again a moment
// after every change, and most changes are typed into a text box, which
// leaves the table and so the skeleton as they were.
struct ReadSkeleton
{
    QString text;
    std::shared_ptr<const ProtocolDocument> document;
    // Its line pointers lead into the document above, which is why the two are kept together.
    Uses uses;
};

std::shared_ptr<const ReadSkeleton> read_skeleton(const QString &text)
{
    thread_local std::shared_ptr<const ReadSkeleton> last;
    // The whole text is the key: a table change that leaves the skeleton text the same also reuses
    // the parsed one.
    if (last && last->text == text)
        return last;
    std::shared_ptr<const ProtocolDocument> document = shared_protocol_document(text);
    if (!document)
        return nullptr;
    auto read = std::make_shared<ReadSkeleton>();
    read->text = text;
    // Has to come before the document is moved away on the next line. The move hands over the
    // pointer, not the document, so the line pointers collected here stay good.
    read->uses = uses_in_days(*document);
    read->document = std::move(document);
    // Callers share ownership, so a result still in use survives when a later call puts another
    // skeleton here. A text that cannot be read leaves the kept one in place.
    last = read;
    return last;
}

// Made for one run: it holds references to the draft and the document, which must outlive it, and
// run() moves the findings out.
class Staleness
{
public:
    Staleness(const RegimenDraft &draft, const ProtocolDocument &document)
        : draft_(draft)
        , document_(document)
    {
    }

    std::vector<Finding> run()
    {
        // Without day blocks there is nothing laid out by days to compare, and no skeleton is
        // generated. A skeleton that fails or cannot be read skips the same checks without a
        // finding of its own.
        if (document_.has_day_blocks()) {
            Result<QString> skeleton = generate_protocol_skeleton(draft_);
            if (skeleton)
                skeleton_ = read_skeleton(*skeleton);
            if (skeleton_) {
                // check_days() reads through this pointer and check_summary() reads box_uses_, so
                // both are set before the loops over the rows.
                table_uses_ = &skeleton_->uses;
                box_uses_ = uses_in_days(document_);
                for (const TableRow &row : draft_.rows)
                    check_days(row);
                for (const TableRow &row : draft_.rows)
                    check_summary(row);
            }
        }
        check_review_marks();
        // Pointers into findings_ hold because nothing is added to it from here on. Sorting them
        // instead of the findings keeps the result in the order of the checks: days, summary,
        // review marks.
        std::vector<DraftPlace *> places;
        places.reserve(findings_.size());
        for (Finding &finding : findings_)
            places.push_back(&finding.place);
        std::sort(places.begin(), places.end(),
            [](const DraftPlace *a, const DraftPlace *b) { return a->offset < b->offset; });
        // The offsets come from document_, so it must have been read from this same proto_text, or
        // the lines and columns would be wrong.
        TextPosition position(draft_.proto_text);
        for (DraftPlace *place : places) {
            const TextPosition::LineColumn at = position.at(place->offset);
            place->line = at.line;
            place->column = at.column;
        }
        // A member is not moved by a plain return, so the move is spelled out to spare a copy. It
        // leaves the object used up.
        return std::move(findings_);
    }

private:
    const Uses *table_uses_ = nullptr; // the skeleton's
    Uses box_uses_;

    DraftPlace place_of(qsizetype offset, qsizetype length) const
    {
        // Lines and columns are filled in at the end, in the order of the
        // box.
        DraftPlace place;
        place.box = Box::Protocol;
        place.offset = std::max<qsizetype>(offset, 0);
        place.length = length;
        return place;
    }

    DraftPlace place_of(const ProtocolLine &line) const
    {
        return place_of(line.offset, line.length);
    }

    // Where a drug missing from the box's days belongs: the header of the
    // first day block that lacks it, else the first day block.
    DraftPlace place_for_missing(const QList<int> &missing) const
    {
        const ProtocolSection *first_day = nullptr;
        for (const ProtocolSection &block : document_.blocks) {
            if (block.kind != ProtocolBlockKind::Day || block.lines.empty())
                continue;
            if (!first_day)
                first_day = &block;
            // Looks for the earliest missing day alone. With days 8 and 15 missing and blocks for
            // days 1 and 15, no block matches 8, so the place is the header of day 1.
            if (!missing.isEmpty() && block.day == missing.front())
                return place_of(block.lines.front());
        }
        return first_day ? place_of(first_day->lines.front()) : place_of(0, 0);
    }

    void check_days(const TableRow &row)
    {
        if (!is_non_support_row(row))
            return; // a support-only drug's lines have no placeholder to follow
        const QString key = row_key(row);
        // Day blocks name a calculated row by its "_dose" placeholder and other rows by the bare
        // key. The same name has to be used on both sides.
        const QString name = is_calculated_row(row) ? key + QStringLiteral("_dose") : key;
        // value() gives an empty Use for a name that is not there, so a drug absent from both
        // sides compares equal and is not reported.
        const Use table = table_uses_->value(name);
        const Use box = box_uses_.value(name);
        if (table.days == box.days)
            return;
        // With days 1, 8, 15 in the table and 1, 8, 9 in the box, 15 is missing and 9 is extra,
        // and the message tells both.
        const QList<int> missing = sorted(table.days - box.days);
        const QList<int> extra = sorted(box.days - table.days);
        QStringList parts;
        if (!missing.isEmpty())
            parts.append(missing.size() == 1
                    ? QStringLiteral("бракує дня %1").arg(missing.front())
                    : QStringLiteral("бракує днів %1").arg(day_list(missing)));
        if (!extra.isEmpty())
            parts.append(extra.size() == 1 ? QStringLiteral("зайвий день %1").arg(extra.front())
                                           : QStringLiteral("зайві дні %1").arg(day_list(extra)));
        const auto days_text = [](const QSet<int> &days, const QString &prefix) {
            return days.isEmpty() ? QStringLiteral("жодного дня") : prefix + day_list(sorted(days));
        };
        // When the box has no line for the drug its days are empty, and since the two sets differ,
        // missing cannot be empty here.
        const DraftPlace place = box.first ? place_of(*box.first) : place_for_missing(missing);
        findings_.push_back({Severity::Error, QStringLiteral("protocol-days-differ"), place,
            QStringLiteral("%1: у протоколі %2, а в таблиці %3 — %4.")
                .arg(shown_value(row.drug.name), days_text(box.days, QStringLiteral("дні ")),
                    days_text(table.days, QString()), parts.join(QStringLiteral("; "))),
            UPDATE_ADVICE});
    }

    void check_summary(const TableRow &row)
    {
        if (!is_non_support_row(row))
            return;
        const ProtocolSection *table_summary
            = skeleton_->document->find(ProtocolBlockKind::Summary);
        const ProtocolSection *box_summary = document_.find(ProtocolBlockKind::Summary);
        if (!table_summary || !box_summary || box_summary->lines.empty())
            return;
        const QString key = row_key(row);
        // The table's own summary line is the measure. If the skeleton writes none for this key,
        // there is nothing to hold the box against.
        const ProtocolLine *expected = line_using(table_summary, key);
        if (!expected)
            return;
        const ProtocolLine *line = line_using(box_summary, key);
        const bool calculated = is_calculated_row(row);
        if (!line) {
            // A drug the box does not show at all is told once, by the days.
            if (box_uses_.value(calculated ? key + QStringLiteral("_dose") : key).days.isEmpty())
                return;
            findings_.push_back({Severity::Warning, QStringLiteral("protocol-summary-differs"),
                place_of(box_summary->lines.front()),
                QStringLiteral("%1: у блоці «Протокол ХТ:» немає рядка цього препарату.")
                    .arg(shown_value(row.drug.name)),
                UPDATE_ADVICE});
            return;
        }
        // An identical line ends the check at once. Otherwise the fragments below decide, so words
        // added around them are not reported.
        const QString text = line->marked();
        if (text == expected->marked())
            return;
        // The fragments from here on must be built the way the skeleton writes them. If its
        // summary format changes, they have to change with it, or unchanged lines would be
        // reported.
        const QList<int> days = parse_days(row.drug.days, cycle_length());
        const QString pattern = compact_pattern(days);
        const QString refs = compact_date_refs(days);
        const QString base = marked_value(dose_unit(row));
        const QString units = marked_value(row.drug.units);
        const QString route = marked_value(row.drug.route);
        const QString freq = row.drug.freq;
        const QString braced_key = u'{' + key + u'}';
        QStringList differs;
        // The closing blank matters: without it the unit "мг" would be found at the start of
        // "мг/м²". A calculated row must also show its total in the base dose unit.
        if (!text.contains(braced_key + u' ' + units + u' ')
            || (calculated && !text.contains(QStringLiteral("{%1_total} ").arg(key) + base)))
            differs.append(QStringLiteral("одиниці (у таблиці %1)").arg(quoted(row.drug.units)));
        if (!text.contains(u' ' + route + QStringLiteral(" д")))
            differs.append(
                QStringLiteral("шлях введення (у таблиці %1)").arg(quoted(row.drug.route)));
        if (!has_days(text, QStringLiteral(" д") + pattern)
            || (calculated && !text.contains(u' ' + refs + u')')))
            differs.append(QStringLiteral("дні (у таблиці «д%1»)").arg(pattern));
        // The frequency is checked by what stands between the dose and the first date reference.
        // For key x, base "мг" and frequency "F" the line must have "{x_dose} мг F {d["; with no
        // frequency it must have "{x_dose} мг {d[", so a frequency left over in the box is
        // noticed.
        if (calculated) {
            QString dose = QStringLiteral("{%1_dose} ").arg(key) + base;
            if (!freq.isEmpty())
                dose += u' ' + marked_value(freq);
            // A row with no date references has the closing bracket right after the blank instead.
            dose += refs.isEmpty() ? QStringLiteral(" )") : QStringLiteral(" {d[");
            if (!text.contains(dose))
                differs.append(freq.isEmpty()
                        ? QStringLiteral("частота (у таблиці не вказана)")
                        : QStringLiteral("частота (у таблиці %1)").arg(quoted(freq)));
        }
        if (differs.isEmpty())
            return; // the user's own words around what the table gives
        findings_.push_back(
            {Severity::Warning, QStringLiteral("protocol-summary-differs"), place_of(*line),
                QStringLiteral("%1: рядок у блоці «Протокол ХТ:» розходиться з таблицею — %2.")
                    .arg(shown_value(row.drug.name), differs.join(QStringLiteral(", "))),
                UPDATE_ADVICE});
    }

    void check_review_marks()
    {
        if (draft_.proto_review.empty())
            return;
        // A mark names a line by its text and its block's header, both in marked form, not by
        // position. Moving the line within the block keeps the mark, editing the line or the
        // header drops it, and identical lines under one header are both reported.
        QSet<QPair<QString, QString>> marks;
        for (const ProtocolReviewMark &mark : draft_.proto_review)
            marks.insert({mark.block, mark.line});
        for (const ProtocolSection &block : document_.blocks) {
            if (block.lines.empty())
                continue;
            const QString header = block.lines.front().marked();
            for (const ProtocolLine &line : block.lines) {
                if (!marks.contains({header, line.marked()}))
                    continue;
                findings_.push_back(
                    {Severity::Warning, QStringLiteral("protocol-merge-review"), place_of(line),
                        QStringLiteral("Рядок %1 залишено таким, як його написано, хоча таблиця "
                                       "змінила цей рядок теж: перевірте, чи він ще правильний.")
                            .arg(quoted(line.text().trimmed())),
                        QStringLiteral("Виправте рядок за таблицею або залиште його як є; позначка "
                                       "зникне, щойно рядок зміниться.")});
            }
        }
    }

    int cycle_length() const
    {
        const std::optional<qint64> days = parse_whole_number(draft_.days_num);
        // Clamped before the narrowing to int, so a huge number cannot wrap. 0 becomes 1, and so
        // does text that is not a whole number.
        return days ? int(std::clamp<qint64>(*days, 1, MAX_CYCLE_DAYS)) : 1;
    }

    const RegimenDraft &draft_;
    const ProtocolDocument &document_;
    // Keeps alive what table_uses_ points to, even if the thread's kept skeleton is replaced.
    std::shared_ptr<const ReadSkeleton> skeleton_;
    std::vector<Finding> findings_;
};

} // namespace

std::vector<Finding> protocol_staleness(const RegimenDraft &draft, const ProtocolDocument &document)
{
    return Staleness(draft, document).run();
}

bool names_removed_drug(const RegimenDraft &draft, const QString &name, bool near_live_name)
{
    // An empty key means the name does not have the form of a generated one, so it is left to the
    // other placeholder checks.
    const QString key = generated_key_of(name);
    if (key.isEmpty())
        return false;
    // A row with this key means the drug is still in the table, whatever else is wrong with the
    // placeholder.
    for (const TableRow &row : draft.rows) {
        if (row_key(row) == key)
            return false;
    }
    // The braces make this a match of the whole name: "{ab}" is not found in "{abc}".
    const bool remembered
        = draft.proto_generated && draft.proto_generated->contains(u'{' + name + u'}');
    // Being in the remembered skeleton outweighs likeness to a live name. A name near a live one
    // and not remembered is taken for a typing slip and gives false.
    return remembered || !near_live_name;
}

Finding removed_drug_finding(const QString &name, const DraftPlace &place)
{
    // Both values go into one arg() call, so a "%2" inside the typed name is not taken for a place
    // to fill.
    return {Severity::Error, QStringLiteral("protocol-drug-removed"), place,
        QStringLiteral("{%1}: препарату з ключем %2 у таблиці вже немає, тож модуль надрукує "
                       "«{%1}» як є.")
            .arg(shown_value(name), quoted(generated_key_of(name))),
        UPDATE_ADVICE};
}

} // namespace kavenor
