#include "generate/protocol_update.h"

#include "generate/dose_calc.h"
#include "generate/protocol_skeleton.h"
#include "text/protocol_document.h"
#include "text/unicode_text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kavenor {

namespace {

// A block's lines with the number of what each prints: lines are compared
// by what they print (ProtocolLine::marked), each distinct text numbered
// once for the whole update.
struct Block
{
    const ProtocolSection *section = nullptr;
    std::vector<ProtocolLine> lines; // for a guessed ancestor; else section's
    std::vector<int> ids;

    const std::vector<ProtocolLine> &all() const { return section ? section->lines : lines; }
};

class LineIds
{
public:
    int id(const QString &marked)
    {
        const auto it = ids_.constFind(marked);
        if (it != ids_.constEnd())
            return *it;
        const int id = int(ids_.size());
        ids_.insert(marked, id);
        return id;
    }

    void number(Block &block)
    {
        const std::vector<ProtocolLine> &lines = block.all();
        block.ids.clear();
        block.ids.reserve(lines.size());
        for (const ProtocolLine &line : lines)
            block.ids.push_back(id(line.marked()));
    }

private:
    QHash<QString, int> ids_;
};

// Beyond this many pairs of lines a block's middle is not matched line by
// line: its lines are then taken as all changed.
constexpr qint64 MATCH_LIMIT = 4'000'000;

// For each element of a, the index of the element of b it is matched with
// in a longest common subsequence, or -1.
std::vector<int> match(const std::vector<int> &a, const std::vector<int> &b)
{
    std::vector<int> out(a.size(), -1);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        out[head] = int(head);
        ++head;
    }
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head
        && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        out[a.size() - 1 - tail] = int(b.size() - 1 - tail);
        ++tail;
    }
    const std::size_t n = a.size() - head - tail;
    const std::size_t m = b.size() - head - tail;
    if (n == 0 || m == 0 || qint64(n) * qint64(m) > MATCH_LIMIT)
        return out;
    // lengths[i][j]: the longest common subsequence of a[head + i ..] and
    // b[head + j ..] in the middle.
    std::vector<int> lengths((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> int & { return lengths[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1
                                                  : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n && j < m) {
        if (a[head + i] == b[head + j]) {
            out[head + i] = int(head + j);
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

bool is_fixed_name(QStringView name)
{
    return name.startsWith(u"d[") || name == u"BSA" || name.startsWith(u"patient_");
}

// The drug keys a line names: its placeholders other than dates and the
// patient's, without the endings the skeleton gives a key.
QSet<QString> line_keys(const ProtocolLine &line)
{
    QSet<QString> keys;
    for (const ProtocolPiece &piece : line.pieces) {
        if (!piece.placeholder || is_fixed_name(piece.text))
            continue;
        QStringView key = piece.text;
        for (const QStringView ending : {u"_solvent_vol", u"_total", u"_dose"}) {
            if (key.endsWith(ending)) {
                key.chop(ending.size());
                break;
            }
        }
        keys.insert(key.toString());
    }
    return keys;
}

// The first word of a line after its number (" 2. ") or dash ("- "): what a
// line without drug placeholders (a support-only drug) is about.
QString subject_word(const ProtocolLine &line)
{
    // The view must not outlive the text it looks at.
    const QString whole = unnumbered(line.marked());
    QStringView text = stripped_view(whole);
    if (text.startsWith(u"#. "))
        text = text.mid(3);
    else if (text.startsWith(u"- "))
        text = text.mid(2);
    text = stripped_view(text);
    qsizetype end = 0;
    while (end < text.size() && !is_white_space(text[end].unicode()))
        ++end;
    return text.left(end).toString();
}

// What the merge knows of each line it compares for meaning.
struct Meaning
{
    QSet<QString> keys;
    QString subject;
};

Meaning meaning_of(const ProtocolLine &line)
{
    Meaning meaning;
    meaning.keys = line_keys(line);
    if (meaning.keys.isEmpty())
        meaning.subject = subject_word(line);
    return meaning;
}

// Two lines are about the same drug: they name one key, or, without keys,
// begin with the same word.
bool corresponds(const Meaning &a, const Meaning &b)
{
    if (!a.keys.isEmpty() || !b.keys.isEmpty())
        return a.keys.intersects(b.keys);
    return !a.subject.isEmpty() && a.subject == b.subject;
}

struct MergedLine
{
    ProtocolLine line;
    bool review = false;
};

class BlockMerge
{
public:
    BlockMerge(const Block &base, const Block &ours, const Block &theirs)
        : base_(base)
        , ours_(ours)
        , theirs_(theirs)
    {
    }

    std::vector<MergedLine> run(std::vector<ProtocolConflict> &conflicts)
    {
        conflicts_ = &conflicts;
        const std::vector<int> mo = match(base_.ids, ours_.ids);
        const std::vector<int> mt = match(base_.ids, theirs_.ids);
        std::size_t ib = 0;
        std::size_t io = 0;
        std::size_t it = 0;
        const std::size_t nb = base_.ids.size();
        while (true) {
            std::size_t k = ib;
            while (k < nb && (mo[k] < 0 || mt[k] < 0))
                ++k;
            const std::size_t eo = k < nb ? std::size_t(mo[k]) : ours_.ids.size();
            const std::size_t et = k < nb ? std::size_t(mt[k]) : theirs_.ids.size();
            resolve(ib, k, io, eo, it, et, mo, mt);
            if (k >= nb)
                break;
            out_.push_back({ours_.all()[eo], false});
            ib = k + 1;
            io = eo + 1;
            it = et + 1;
        }
        return std::move(out_);
    }

    void set_header(QString header, int day)
    {
        header_ = std::move(header);
        day_ = day;
    }

private:
    static bool same(const std::vector<int> &a, std::size_t a0, std::size_t a1,
        const std::vector<int> &b, std::size_t b0, std::size_t b1)
    {
        return a1 - a0 == b1 - b0
            && std::equal(
                a.begin() + qsizetype(a0), a.begin() + qsizetype(a1), b.begin() + qsizetype(b0));
    }

    void take(const Block &from, std::size_t begin, std::size_t end)
    {
        for (std::size_t i = begin; i < end; ++i)
            out_.push_back({from.all()[i], false});
    }

    // One stretch between lines all three share.
    void resolve(std::size_t b0, std::size_t b1, std::size_t o0, std::size_t o1, std::size_t t0,
        std::size_t t1, const std::vector<int> &mo, const std::vector<int> &mt)
    {
        if (same(ours_.ids, o0, o1, base_.ids, b0, b1)) {
            take(theirs_, t0, t1);
            return;
        }
        if (same(theirs_.ids, t0, t1, base_.ids, b0, b1)
            || same(ours_.ids, o0, o1, theirs_.ids, t0, t1)) {
            take(ours_, o0, o1);
            return;
        }
        // Both sides changed the stretch. Base lines one side left as they
        // were follow the other side; the user's new or edited lines stay.
        QSet<int> base_in_ours; // base lines the user kept
        QSet<int> base_in_theirs;
        for (std::size_t b = b0; b < b1; ++b) {
            if (mo[b] >= 0)
                base_in_ours.insert(mo[b]);
            if (mt[b] >= 0)
                base_in_theirs.insert(mt[b]);
        }
        // Base lines the user edited or removed, and of those the ones the
        // table changed or removed as well.
        std::vector<Meaning> user_changed;
        std::vector<Meaning> both_changed;
        for (std::size_t b = b0; b < b1; ++b) {
            if (mo[b] >= 0)
                continue;
            user_changed.push_back(meaning_of(base_.all()[b]));
            if (mt[b] < 0)
                both_changed.push_back(user_changed.back());
        }
        QSet<int> ours_ids;
        std::vector<std::size_t> kept;
        std::vector<Meaning> kept_meaning;
        std::size_t insert_at = std::size_t(-1); // where the generator's lines go
        for (std::size_t o = o0; o < o1; ++o) {
            if (base_in_ours.contains(int(o))) {
                // Unchanged by the user, changed or removed by the table.
                if (insert_at == std::size_t(-1))
                    insert_at = kept.size();
                continue;
            }
            kept.push_back(o);
            kept_meaning.push_back(meaning_of(ours_.all()[o]));
            ours_ids.insert(ours_.ids[o]);
        }
        if (insert_at == std::size_t(-1))
            insert_at = kept.size();

        std::vector<std::size_t> added; // the generator's lines taken
        std::vector<QStringList> lost(kept.size()); // its lines given up for each kept one
        std::vector<bool> review(kept.size(), false);
        for (std::size_t t = t0; t < t1; ++t) {
            if (base_in_theirs.contains(int(t)))
                continue; // unchanged by the table, changed by the user
            if (ours_ids.contains(theirs_.ids[t]))
                continue; // the user wrote the same line
            const ProtocolLine &line = theirs_.all()[t];
            const Meaning meaning = meaning_of(line);
            bool given_up = false;
            for (std::size_t k = 0; k < kept.size(); ++k) {
                if (corresponds(meaning, kept_meaning[k])) {
                    lost[k].append(line.marked());
                    review[k] = true;
                    given_up = true;
                }
            }
            if (!given_up) {
                for (const Meaning &removed : user_changed) {
                    if (corresponds(meaning, removed)) {
                        // The user removed or rewrote this drug's line here.
                        conflicts_->push_back({header_, day_, QString(), {line.marked()}});
                        given_up = true;
                        break;
                    }
                }
            }
            if (!given_up)
                added.push_back(t);
        }
        for (std::size_t k = 0; k < kept.size(); ++k) {
            if (review[k])
                continue;
            // An edit of a base line the table changed or removed too.
            for (const Meaning &changed : both_changed) {
                if (corresponds(kept_meaning[k], changed)) {
                    review[k] = true;
                    break;
                }
            }
        }
        for (std::size_t k = 0; k <= kept.size(); ++k) {
            if (k == insert_at)
                take(theirs_, added);
            if (k == kept.size())
                break;
            const ProtocolLine &line = ours_.all()[kept[k]];
            out_.push_back({line, review[k]});
            if (review[k])
                conflicts_->push_back({header_, day_, line.marked(), lost[k]});
        }
    }

    void take(const Block &from, const std::vector<std::size_t> &which)
    {
        for (const std::size_t i : which)
            out_.push_back({from.all()[i], false});
    }

    const Block &base_;
    const Block &ours_;
    const Block &theirs_;
    std::vector<MergedLine> out_;
    std::vector<ProtocolConflict> *conflicts_ = nullptr;
    QString header_;
    int day_ = -1;
};

QString block_key(const ProtocolSection &block, QHash<QString, int> &seen)
{
    QString key;
    switch (block.kind) {
    case ProtocolBlockKind::Header:
        key = QStringLiteral("header");
        break;
    case ProtocolBlockKind::Summary:
        key = QStringLiteral("summary");
        break;
    case ProtocolBlockKind::Administration:
        key = QStringLiteral("administration");
        break;
    case ProtocolBlockKind::Day:
        key = QStringLiteral("day:%1").arg(block.day);
        break;
    case ProtocolBlockKind::Free:
        key = QStringLiteral("free:")
            + (block.lines.empty() ? QString() : block.lines.front().marked());
        break;
    }
    const int n = seen.value(key, 0);
    seen.insert(key, n + 1);
    return n == 0 ? key : key + QStringLiteral("#%1").arg(n + 1);
}

std::vector<QString> block_keys(const ProtocolDocument &document)
{
    QHash<QString, int> seen;
    std::vector<QString> keys;
    keys.reserve(document.blocks.size());
    for (const ProtocolSection &block : document.blocks)
        keys.push_back(block_key(block, seen));
    return keys;
}

QHash<QString, std::size_t> index_of(const std::vector<QString> &keys)
{
    QHash<QString, std::size_t> index;
    index.reserve(qsizetype(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i)
        index.insert(keys[i], i);
    return index;
}

QString header_of(const ProtocolSection &block)
{
    return block.lines.empty() ? QString() : block.lines.front().marked();
}

// Printed text as a marked text writes it: braces doubled.
QString marked_value(const QString &text)
{
    QString out = text;
    out.replace(u'{', QStringLiteral("{{"));
    out.replace(u'}', QStringLiteral("}}"));
    return out;
}

// How the generator begins and ends the lines of one row, whatever the
// table said when it wrote them: a summary line "- name {key} …" ending in
// ", СД – {key_total} base" (or, for a fixed dose, in the day pattern), and
// a single-drug line " n. name {key_dose} …" ending in the route,
// frequency and comment the table gives now.
struct RowShape
{
    QString summary_start;
    // ", СД – {key_total} " before the unit; "" for a fixed row, whose line
    // ends in "д" and days.
    QString summary_total;
    QString day_start;
    QString day_end;
};

std::vector<RowShape> row_shapes(const RegimenDraft &draft)
{
    std::vector<RowShape> shapes;
    for (const TableRow &row : draft.rows) {
        if (!is_non_support_row(row))
            continue;
        const QString key = row_key(row);
        const QString name = marked_value(row.drug.name);
        const bool calculated = is_calculated_row(row);
        RowShape shape;
        shape.summary_start = QStringLiteral("- %1 {%2} ").arg(name, key);
        if (calculated)
            shape.summary_total = QStringLiteral(", СД – {%1_total} ").arg(key);
        shape.day_start = QStringLiteral(" #. %1 {%2} ")
                              .arg(name, calculated ? key + QStringLiteral("_dose") : key);
        QString tail = u' ' + marked_value(row.drug.route);
        if (!row.drug.freq.isEmpty())
            tail += u' ' + marked_value(row.drug.freq);
        if (!row.drug.comment.isEmpty())
            tail += QStringLiteral(" (") + marked_value(row.drug.comment) + u')';
        shape.day_end = tail + u'\n';
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

// ", СД – {key_total} мг\n": the end of a calculated row's summary line, a
// unit of one word after the total.
bool ends_in_total(QStringView text, const QString &total)
{
    const qsizetype at = text.lastIndexOf(total);
    if (at < 0 || !text.endsWith(u'\n'))
        return false;
    const QStringView unit = text.mid(at + total.size(), text.size() - 1 - at - total.size());
    return std::none_of(
        unit.begin(), unit.end(), [](QChar c) { return is_white_space(c.unicode()); });
}

// "д1-3,8\n": the end of a fixed row's summary line.
bool ends_in_days(QStringView text)
{
    if (!text.endsWith(u'\n'))
        return false;
    qsizetype i = text.size() - 1;
    while (i > 0 && (text[i - 1].isDigit() || text[i - 1] == u',' || text[i - 1] == u'-'))
        --i;
    return i > 0 && text[i - 1] == u'д';
}

// The ancestor of a box whose skeleton is not remembered: the box's own
// lines that the generator would write today (in any place of any day),
// the lines of drugs no longer in the table, and the lines of a row that
// begin and end as the generator writes that row's lines (their middle
// told what the table said then: units, days, solvent). Everything else in
// the box is taken as the user's.
std::vector<Block> guessed_base(
    const ProtocolDocument &ours, const ProtocolDocument &theirs, const RegimenDraft &draft)
{
    const QSet<QString> keys = draft.keys();
    const std::vector<RowShape> shapes = row_shapes(draft);
    QSet<QString> generated;
    for (const ProtocolSection &block : theirs.blocks) {
        for (const ProtocolLine &line : block.lines)
            generated.insert(unnumbered(line.marked()));
    }
    const auto looks_generated = [&](const ProtocolLine &line, ProtocolBlockKind kind) {
        const QString text = unnumbered(line.marked());
        if (generated.contains(text))
            return true;
        for (const ProtocolPiece &piece : line.pieces) {
            if (!piece.placeholder)
                continue;
            const QString key = generated_key_of(piece.text);
            if (!key.isEmpty() && !keys.contains(key))
                return true;
        }
        for (const RowShape &shape : shapes) {
            if (kind == ProtocolBlockKind::Summary && text.startsWith(shape.summary_start)
                && (shape.summary_total.isEmpty() ? ends_in_days(text)
                                                  : ends_in_total(text, shape.summary_total)))
                return true;
            if (kind == ProtocolBlockKind::Day && text.startsWith(shape.day_start)
                && text.endsWith(shape.day_end))
                return true;
        }
        return false;
    };
    std::vector<Block> base;
    base.reserve(ours.blocks.size());
    for (const ProtocolSection &block : ours.blocks) {
        Block guessed;
        for (const ProtocolLine &line : block.lines) {
            if (looks_generated(line, block.kind))
                guessed.lines.push_back(line);
        }
        base.push_back(std::move(guessed));
    }
    return base;
}

Block lines_in_common(const Block &ours, const Block &theirs)
{
    Block common;
    const std::vector<int> m = match(ours.ids, theirs.ids);
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i] >= 0)
            common.lines.push_back(ours.all()[i]);
    }
    return common;
}

struct MergedBlock
{
    ProtocolSection section;
    std::vector<bool> review;
};

class DocumentMerge
{
public:
    DocumentMerge(const ProtocolDocument &ours, const ProtocolDocument &theirs)
        : ours_(ours)
        , theirs_(theirs)
    {
    }

    void set_base(const ProtocolDocument &base)
    {
        base_keys_ = block_keys(base);
        base_.clear();
        for (const ProtocolSection &section : base.blocks)
            base_.push_back({&section, {}, {}});
    }

    void set_base(std::vector<Block> guessed)
    {
        base_keys_ = block_keys(ours_);
        base_ = std::move(guessed);
    }

    std::vector<MergedBlock> run(std::vector<ProtocolConflict> &conflicts)
    {
        const std::vector<QString> ours_keys = block_keys(ours_);
        const std::vector<QString> theirs_keys = block_keys(theirs_);
        const QHash<QString, std::size_t> base_at = index_of(base_keys_);
        const QHash<QString, std::size_t> ours_at = index_of(ours_keys);
        const QHash<QString, std::size_t> theirs_at = index_of(theirs_keys);
        for (Block &block : base_)
            ids_.number(block);
        std::vector<Block> ours = blocks_of(ours_);
        std::vector<Block> theirs = blocks_of(theirs_);

        // The generator's blocks, in its order.
        std::vector<std::optional<MergedBlock>> from_theirs(theirs.size());
        for (std::size_t t = 0; t < theirs.size(); ++t) {
            const QString &key = theirs_keys[t];
            const auto o = ours_at.constFind(key);
            const auto b = base_at.constFind(key);
            const ProtocolSection &section = *theirs[t].section;
            if (o == ours_at.constEnd()) {
                // Removed by the user: stays removed unless the table changed it.
                if (b != base_at.constEnd() && base_[*b].ids == theirs[t].ids)
                    continue;
                from_theirs[t] = whole(section);
                continue;
            }
            Block common;
            const Block *base = nullptr;
            if (b != base_at.constEnd()) {
                base = &base_[*b];
            } else {
                common = lines_in_common(ours[*o], theirs[t]);
                ids_.number(common);
                base = &common;
            }
            from_theirs[t] = merge(*base, ours[*o], theirs[t], conflicts);
        }

        // The user's blocks the generator does not write, each after the
        // block it followed in the box.
        std::vector<std::vector<MergedBlock>> after(theirs.size() + 1);
        std::size_t anchor = 0; // 0: at the start; t + 1: after the generator's block t
        const Block empty;
        for (std::size_t o = 0; o < ours.size(); ++o) {
            const auto t = theirs_at.constFind(ours_keys[o]);
            if (t != theirs_at.constEnd()) {
                anchor = *t + 1;
                continue;
            }
            const auto b = base_at.constFind(ours_keys[o]);
            if (b == base_at.constEnd() || base_[*b].ids.empty()) {
                after[anchor].push_back(whole(*ours[o].section));
                continue;
            }
            // A block the generator wrote and writes no more (a day beyond a
            // shortened cycle): the user's own lines in it stay, for review.
            MergedBlock merged = merge(base_[*b], ours[o], empty, conflicts);
            if (merged.section.lines.empty())
                continue;
            keep_frame(merged, *ours[o].section, conflicts);
            after[anchor].push_back(std::move(merged));
        }

        std::vector<MergedBlock> out;
        out.reserve(theirs.size() + ours.size());
        for (MergedBlock &block : after[0])
            out.push_back(std::move(block));
        for (std::size_t t = 0; t < theirs.size(); ++t) {
            if (from_theirs[t])
                out.push_back(std::move(*from_theirs[t]));
            for (MergedBlock &block : after[t + 1])
                out.push_back(std::move(block));
        }
        return out;
    }

private:
    std::vector<Block> blocks_of(const ProtocolDocument &document)
    {
        std::vector<Block> blocks;
        blocks.reserve(document.blocks.size());
        for (const ProtocolSection &section : document.blocks) {
            blocks.push_back({&section, {}, {}});
            ids_.number(blocks.back());
        }
        return blocks;
    }

    static MergedBlock whole(const ProtocolSection &section)
    {
        return {section, std::vector<bool>(section.lines.size(), false)};
    }

    MergedBlock merge(const Block &base, const Block &ours, const Block &theirs,
        std::vector<ProtocolConflict> &conflicts)
    {
        BlockMerge merge(base, ours, theirs);
        const ProtocolSection &shape = theirs.section ? *theirs.section : *ours.section;
        merge.set_header(header_of(shape), shape.day);
        std::vector<MergedLine> lines = merge.run(conflicts);
        MergedBlock block;
        block.section.kind = shape.kind;
        block.section.day = shape.day;
        block.section.lines.reserve(lines.size());
        block.review.reserve(lines.size());
        for (MergedLine &line : lines) {
            block.section.lines.push_back(std::move(line.line));
            block.review.push_back(line.review);
        }
        // The kind follows the lines (a user may have rewritten the header).
        return block;
    }

    // The header and the closing line of the user's block around the lines
    // that stay of it; every line of the user's there is for review.
    static void keep_frame(MergedBlock &merged, const ProtocolSection &section,
        std::vector<ProtocolConflict> &conflicts)
    {
        std::fill(merged.review.begin(), merged.review.end(), true);
        for (const ProtocolLine &line : merged.section.lines) {
            if (std::none_of(conflicts.begin(), conflicts.end(), [&](const ProtocolConflict &c) {
                    return c.kept == line.marked() && c.day == section.day;
                }))
                conflicts.push_back({header_of(section), section.day, line.marked(), {}});
        }
        const ProtocolLine &first = section.lines.front();
        if (merged.section.lines.front().marked() != first.marked()) {
            merged.section.lines.insert(merged.section.lines.begin(), first);
            merged.review.insert(merged.review.begin(), false);
        }
        const ProtocolLine &last = section.lines.back();
        if (section.lines.size() > 1 && last.marked() == u"\n"
            && merged.section.lines.back().marked() != u"\n") {
            merged.section.lines.push_back(last);
            merged.review.push_back(false);
        }
    }

    const ProtocolDocument &ours_;
    const ProtocolDocument &theirs_;
    std::vector<QString> base_keys_;
    std::vector<Block> base_;
    LineIds ids_;
};

QString read_failure(const ProtocolError &error)
{
    return QStringLiteral("Поле протоколу не прочитати (рядок %1, позиція %2): %3. Оновити його за "
                          "таблицею не можна.")
        .arg(QString::number(error.line), QString::number(error.column), error.reason);
}

} // namespace

QString conflict_text(const ProtocolConflict &conflict)
{
    const auto one_line = [](const QString &text) {
        QStringList parts;
        for (const QString &line : split_lines(text)) {
            const QString trimmed = strip_ws(line);
            if (!trimmed.isEmpty())
                parts.append(trimmed);
        }
        return parts.join(u' ');
    };
    QString header = conflict.block;
    header.remove(u'\n');
    if (conflict.kept.isEmpty())
        return QStringLiteral("%1 рядок генератора не додано, бо рядок цього препарату вилучено "
                              "вручну: «%2»")
            .arg(header, one_line(conflict.generated.join(u' ')));
    return QStringLiteral("%1 рядок залишено як є й позначено для перегляду: «%2»")
        .arg(header, one_line(conflict.kept));
}

QString unnumbered(const QString &marked)
{
    qsizetype i = 0;
    while (i < marked.size() && marked[i] == u' ')
        ++i;
    const qsizetype digits = i;
    while (i < marked.size() && marked[i] >= u'0' && marked[i] <= u'9')
        ++i;
    if (i == digits || i + 1 >= marked.size() || marked[i] != u'.' || marked[i + 1] != u' ')
        return marked;
    return marked.left(digits) + u'#' + marked.mid(i);
}

QString generated_key_of(QStringView placeholder)
{
    QStringView key = placeholder;
    for (const QStringView ending : {u"_solvent_vol", u"_total", u"_dose"}) {
        if (key.endsWith(ending)) {
            key.chop(ending.size());
            break;
        }
    }
    if (key.size() < 2 || key.back() < u'0' || key.back() > u'9')
        return QString();
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9'))
            return QString();
    }
    return key.toString();
}

namespace {

// The documents write the same literal: the same blocks of the same lines,
// each spelled the same (as read, or as the writer spells it).
bool same_lines(const ProtocolDocument &a, const ProtocolDocument &b)
{
    const auto same_line = [](const ProtocolLine &x, const ProtocolLine &y) {
        if (!x.source.isEmpty() && !y.source.isEmpty())
            return x.source == y.source;
        return (x.source.isEmpty() ? write_protocol_item(x) : x.source)
            == (y.source.isEmpty() ? write_protocol_item(y) : y.source);
    };
    return std::equal(a.blocks.begin(), a.blocks.end(), b.blocks.begin(), b.blocks.end(),
        [&](const ProtocolSection &x, const ProtocolSection &y) {
            return std::equal(
                x.lines.begin(), x.lines.end(), y.lines.begin(), y.lines.end(), same_line);
        });
}

} // namespace

Result<ProtocolUpdate> update_protocol_from_table(const RegimenDraft &draft)
{
    Result<QString> skeleton = generate_protocol_skeleton(draft);
    if (!skeleton)
        return Failure {skeleton.error()};
    ProtocolUpdate update;
    update.generated = std::move(*skeleton);
    update.from_memory = draft.proto_generated.has_value();
    if (strip_ws(draft.proto_text).isEmpty()) {
        update.box = update.generated;
        update.changed = update.box != draft.proto_text;
        return update;
    }
    const ProtocolReading reading = read_protocol(draft.proto_text, ProtocolDetail::Document);
    if (reading.error) {
        if (reading.error->problem == ProtocolProblem::NotLiteral)
            return Failure {QStringLiteral("Поле протоколу не починається з «protocol_source»: "
                                           "оновити його за таблицею не можна. Натисніть "
                                           "«Згенерувати каркас по днях».")};
        return Failure {read_failure(*reading.error)};
    }
    const ProtocolDocument ours = protocol_document(reading, draft.proto_text);
    // The check read the skeleton of this table already, and the one the
    // draft remembers when the table was last updated.
    const std::shared_ptr<const ProtocolDocument> theirs
        = shared_protocol_document(update.generated);
    if (!theirs)
        return Failure {QStringLiteral("Каркас протоколу не прочитано.")};

    DocumentMerge merge(ours, *theirs);
    std::shared_ptr<const ProtocolDocument> remembered;
    if (draft.proto_generated)
        remembered = shared_protocol_document(*draft.proto_generated);
    if (remembered) {
        merge.set_base(*remembered);
    } else {
        update.from_memory = false;
        merge.set_base(guessed_base(ours, *theirs, draft));
    }
    std::vector<MergedBlock> blocks = merge.run(update.conflicts);

    ProtocolDocument result;
    result.blocks.reserve(blocks.size());
    QSet<QPair<QString, QString>> marks;
    for (MergedBlock &block : blocks) {
        const QString header = header_of(block.section);
        for (std::size_t i = 0; i < block.review.size(); ++i) {
            if (block.review[i]) {
                const QString line = block.section.lines[i].marked();
                if (!marks.contains({header, line})) {
                    marks.insert({header, line});
                    update.review.push_back({header, line});
                }
            }
        }
        block.section.kind
            = block_kind(block.section.lines, result.blocks.size(), &block.section.day);
        result.blocks.push_back(std::move(block.section));
    }
    // Earlier marks whose lines are still there as they were.
    for (const ProtocolReviewMark &mark : draft.proto_review) {
        if (marks.contains({mark.block, mark.line}))
            continue;
        for (const ProtocolSection &block : result.blocks) {
            if (header_of(block) != mark.block)
                continue;
            const bool there = std::any_of(block.lines.begin(), block.lines.end(),
                [&](const ProtocolLine &line) { return line.marked() == mark.line; });
            if (there) {
                marks.insert({mark.block, mark.line});
                update.review.push_back(mark);
                break;
            }
        }
    }

    // A box the update leaves as it was keeps its own layout and comments.
    update.box = same_lines(result, ours) ? draft.proto_text : write_protocol(result);
    update.changed = update.box != draft.proto_text;
    return update;
}

void apply_protocol_update(RegimenDraft &draft, const ProtocolUpdate &update)
{
    draft.proto_text = update.box;
    draft.proto_generated = update.generated;
    draft.proto_review = update.review;
}

} // namespace kavenor
