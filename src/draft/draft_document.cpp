/*
 * Holds one draft beside a copy of its saved state and turns edits into steps that can be undone.
 * An edit writes draft_ (table edits through DrugTableModel), records a command in history_ and
 * then calls part_changed, which compares that part with saved_, settles the modified state and
 * tells the listeners. Undo and redo write through splice_text and the apply_ methods, which
 * record nothing, so a replay adds no steps. Loading and saving end with saved_ equal to draft_,
 * while restore_unsaved keeps the two apart so that recovered work shows as modified. While there
 * is unsaved work, a timer writes it to the recovery file.
 */
#include "draft/draft_document.h"

#include "draft/draft_file.h"
#include "draft/draft_recovery.h"
#include "draft/drug_table_model.h"
#include "draft/undo_stack.h"
#include "text/file_io.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace kavenor {

namespace {

// The kinds of history steps; a generator's text joins a Table step.
enum StepKind { TextStep, CycleStep, TableStep, GeneratedStep };

// The box's place in ALL_BOXES, by which differs_ and generated_ are indexed. A box not listed
// there would yield the list's size, one past the end of both arrays.
std::size_t part_index(Box box)
{
    return std::size_t(
        std::find(std::begin(ALL_BOXES), std::end(ALL_BOXES), box) - std::begin(ALL_BOXES));
}

// What the reader refused, as the user is told it: the reader's reason, after
// a first line for a damaged file. A newer draft is not damaged.
QString refusal_text(const DraftRefusal &refusal)
{
    if (refusal.newer_version)
        return refusal.message;
    return QStringLiteral("Файл не є чернеткою Kavenor або пошкоджений.\n") + refusal.message;
}

// Opens, reads and parses in turn and stops at the first stage that fails. Each failure is turned
// into the text shown to the user, so callers can pass it on as it is.
Result<RegimenDraft> read_draft_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure {QStringLiteral("Не вдалося відкрити чернетку:\n") + file.errorString()};
    const Result<QByteArray, ReadFailure> read = read_bounded(&file);
    if (!read)
        return Failure {read.error().too_large
                ? input_too_large_text()
                : QStringLiteral("Не вдалося відкрити чернетку:\n") + read.error().device_error};
    Result<RegimenDraft, DraftRefusal> draft = read_draft_json(*read);
    if (!draft)
        return Failure {refusal_text(draft.error())};
    return std::move(*draft);
}

// The five boxes hold text as a Qt text box holds it: every line break a line
// feed, a no-break space a space. What the form shows is then what the draft
// holds, whichever way the text came in.
QString box_text(Box box, const QString &text)
{
    if (box == Box::Title || box == Box::Cycle || box == Box::Cycles)
        return text;
    QString plain = text;
    // Has to come before the loop, which swaps one character for one: a "\r\n" left in place would
    // become two line breaks. So "a\r\nb" ends as "a\nb".
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : plain) {
        switch (c.unicode()) {
        case u'\r':
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
        case 0xfdd0: // the text document's marks of a frame
        case 0xfdd1:
            c = u'\n';
            break;
        case 0x00a0:
            c = u' ';
            break;
        default:
            break;
        }
    }
    return plain;
}

RegimenDraft with_box_texts(RegimenDraft draft)
{
    for (const Box box : TEXT_BOXES) {
        // A box without an arm of its own falls through to info_items, so a further text box needs
        // its arm here.
        QString RegimenDraft::*member = box == Box::StdText ? &RegimenDraft::std_text
            : box == Box::Protocol                          ? &RegimenDraft::proto_text
            : box == Box::Comments                          ? &RegimenDraft::comments_text
            : box == Box::InfoText                          ? &RegimenDraft::info_text
                                                            : &RegimenDraft::info_items;
        draft.*member = box_text(box, draft.*member);
    }
    return draft;
}

// The same rows in the same order, whatever identities the two drafts gave
// them (a draft read again from its file has new ones).
bool same_rows(const std::vector<TableRow> &a, const std::vector<TableRow> &b)
{
    // Given both ends, std::equal compares the lengths too, so a table is not equal to one that
    // merely begins with the same rows.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const TableRow &x, const TableRow &y) { return x.key == y.key && x.drug == y.drug; });
}

// The same combined infusions of the same rows, members taken by position.
bool same_groups(const RegimenDraft &a, const RegimenDraft &b)
{
    if (a.combo_groups.size() != b.combo_groups.size())
        return false;
    // The row's index within its own draft, or -1 when the row is gone. Two members whose rows are
    // both gone therefore count as equal.
    const auto position = [](const RegimenDraft &draft, RowId iid) {
        for (std::size_t i = 0; i < draft.rows.size(); ++i) {
            if (draft.rows[i].iid == iid)
                return qint64(i);
        }
        return qint64(-1);
    };
    for (std::size_t g = 0; g < a.combo_groups.size(); ++g) {
        ComboGroup x = a.combo_groups[g];
        ComboGroup y = b.combo_groups[g];
        if (x.items.size() != y.items.size())
            return false;
        for (std::size_t i = 0; i < x.items.size(); ++i) {
            if (position(a, x.items[i]) != position(b, y.items[i]))
                return false;
        }
        // The members have been matched by position, and their ids may differ between the drafts.
        // Emptied on the copies, they leave == to judge the rest of the group.
        x.items.clear();
        y.items.clear();
        if (!(x == y))
            return false;
    }
    return true;
}

} // namespace

// A change of a text: [position, position + removed.size()) held `removed`
// and now holds `inserted`.
class DraftTextChange : public UndoCommand
{
public:
    DraftTextChange(
        DraftDocument *document, Box box, qsizetype position, QString removed, QString inserted)
        : document_(document)
        , box_(box)
        , position_(position)
        , removed_(std::move(removed))
        , inserted_(std::move(inserted))
    {
    }

    // The position is a plain offset, so undo fits only the text as this step left it, and redo
    // only the text as it stood before the step.
    void undo() override { document_->splice_text(box_, position_, inserted_.size(), removed_); }
    void redo() override { document_->splice_text(box_, position_, removed_.size(), inserted_); }

    // Keys typed one after another at the same place of the same box, within
    // a line, are one step; so are keys that delete one after another.
    bool merge(const UndoCommand &next) override
    {
        const auto *typed = dynamic_cast<const DraftTextChange *>(&next);
        // A line break in either insertion ends the run. Only inserted text is looked at, so
        // deletions go on merging across line breaks.
        if (!typed || typed->box_ != box_ || typed->inserted_.contains(u'\n')
            || inserted_.contains(u'\n'))
            return false;
        const bool inserting = removed_.isEmpty() && !inserted_.isEmpty();
        const bool deleting = inserted_.isEmpty() && !removed_.isEmpty();
        // "a" typed at 5 and then "b" at 6 meet, as 5 + 1 = 6, and become "ab" at 5.
        if (inserting && typed->removed_.isEmpty()
            && typed->position_ == position_ + inserted_.size()) {
            inserted_ += typed->inserted_;
            return true;
        }
        if (deleting && typed->inserted_.isEmpty() && !typed->removed_.isEmpty()) {
            // In "abc", backspace removes "c" at 2 and then "b" at 1. As 1 + 1 = 2, the step
            // becomes "bc" at 1, with the later character put in front.
            if (typed->position_ + typed->removed_.size() == position_) { // backspace
                removed_.prepend(typed->removed_);
                position_ = typed->position_;
                return true;
            }
            // The delete key stays in place: "a" and then "b" removed at 0 become "ab" at 0.
            if (typed->position_ == position_) { // delete
                removed_ += typed->removed_;
                return true;
            }
        }
        return false;
    }

private:
    DraftDocument *document_;
    Box box_;
    qsizetype position_;
    QString removed_;
    QString inserted_;
};

// A change of what the draft remembers of its protocol: the skeleton last
// merged with and the lines kept for review.
class ProtocolMemoryChange : public UndoCommand
{
public:
    ProtocolMemoryChange(DraftDocument *document, std::optional<QString> generated_before,
        std::vector<ProtocolReviewMark> review_before, std::optional<QString> generated_after,
        std::vector<ProtocolReviewMark> review_after)
        : document_(document)
        , generated_before_(std::move(generated_before))
        , review_before_(std::move(review_before))
        , generated_after_(std::move(generated_after))
        , review_after_(std::move(review_after))
    {
    }

    void undo() override
    {
        // apply_protocol_memory only stores the values, unlike apply_day0, so the command has to
        // call part_changed itself.
        document_->apply_protocol_memory(generated_before_, review_before_);
        document_->part_changed(Box::Protocol);
    }
    void redo() override
    {
        document_->apply_protocol_memory(generated_after_, review_after_);
        document_->part_changed(Box::Protocol);
    }

private:
    DraftDocument *document_;
    std::optional<QString> generated_before_;
    std::vector<ProtocolReviewMark> review_before_;
    std::optional<QString> generated_after_;
    std::vector<ProtocolReviewMark> review_after_;
};

// One flag is enough: set_day0 records a step only when the value really changes, so the state
// before it is the opposite of on_.
class DraftDay0Change : public UndoCommand
{
public:
    DraftDay0Change(DraftDocument *document, bool on)
        : document_(document)
        , on_(on)
    {
    }
    void undo() override { document_->apply_day0(!on_); }
    void redo() override { document_->apply_day0(on_); }

private:
    DraftDocument *document_;
    bool on_;
};

// Keeps full copies of the rows and groups from before and after, so one command serves every
// table operation. Rows and groups are stored together because the groups refer to the rows by id.
class DraftTableChange : public UndoCommand
{
public:
    DraftTableChange(
        DraftDocument *document, DraftDocument::TableState before, DraftDocument::TableState after)
        : document_(document)
        , before_(std::move(before))
        , after_(std::move(after))
    {
    }
    void undo() override { document_->apply_table(before_); }
    void redo() override { document_->apply_table(after_); }

private:
    DraftDocument *document_;
    DraftDocument::TableState before_;
    DraftDocument::TableState after_;
};

// Members are initialised in the order the class declares them, so draft_ exists before it is
// copied into saved_ and handed to the table model. A new document thus starts equal to its saved
// state.
DraftDocument::DraftDocument(QObject *parent)
    : QObject(parent)
    , saved_(draft_)
    , table_(new DrugTableModel(draft_, this))
    , history_(new UndoStack(this))
    , autosave_(new QTimer(this))
    , recovery_file_(recovery_path())
{
    // Fires once per start. After that the next change starts it again, so an idle document is not
    // written over and over.
    autosave_->setSingleShot(true);
    autosave_->setInterval(60 * 1000);
    connect(autosave_, &QTimer::timeout, this, &DraftDocument::write_recovery_now);
    connect(history_, &UndoStack::changed, this, &DraftDocument::history_changed);
}

DraftDocument::~DraftDocument() = default;

// ------------------------------------------------------------------ texts

QString *DraftDocument::text_member(Box box)
{
    return draft_text_member(draft_, box);
}

const QString &DraftDocument::text(Box box) const
{
    return draft_text(draft_, box);
}

// Replays a recorded change: it writes straight into the member, without a new step. The pieces
// are not put through box_text again, since they were cut from text that had already passed it.
void DraftDocument::splice_text(
    Box box, qsizetype position, qsizetype removed, const QString &inserted)
{
    QString *member = text_member(box);
    if (!member)
        return;
    member->replace(position, removed, inserted);
    part_changed(box);
}

namespace {

// The part of `before` that `after` replaces: the common start and end kept.
struct Splice
{
    qsizetype position = 0;
    qsizetype removed = 0;
    qsizetype inserted = 0;
};

// Matches the common start first, then the common end within what is left of the shorter text, so
// the two cannot overlap. "aa" to "aaa" gives position 2, removed 0, inserted 1.
Splice splice_between(const QString &before, const QString &after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && before[start] == after[start])
        ++start;
    // A surrogate pair is never cut: the step would hold half a character.
    if (start > 0 && before[start - 1].isHighSurrogate())
        --start;
    qsizetype end = 0;
    while (
        end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    // before.size() - end is where the kept end begins. A low surrogate there would have its high
    // half in the replaced part, so it is given up to keep the pair whole.
    if (end > 0 && before[before.size() - end].isLowSurrogate())
        --end;
    return {start, before.size() - start - end, after.size() - start - end};
}

} // namespace

void DraftDocument::set_text(Box box, const QString &typed)
{
    QString *member = text_member(box);
    const QString text = box_text(box, typed);
    // Compared after box_text, so a text that differs only in the form of its line breaks leaves
    // no step.
    if (!member || *member == text)
        return;
    const Splice splice = splice_between(*member, text);
    // Built before the member is overwritten, because the removed piece is cut from the old text.
    auto change = std::make_unique<DraftTextChange>(this, box, splice.position,
        member->mid(splice.position, splice.removed), text.mid(splice.position, splice.inserted));
    *member = text;
    // The text is already in place when the step is pushed, as in the other edits; running redo at
    // this point would splice it in a second time.
    history_->push(std::move(change), box == Box::Cycle ? CycleStep : TextStep);
    part_changed(box);
}

// Leaves part_changed to the callers, so that update_protocol can store the protocol memory first
// and announce text and memory together.
bool DraftDocument::record_generated(Box box, const QString &text)
{
    QString *member = text_member(box);
    if (!member || *member == text)
        return false;
    const Splice splice = splice_between(*member, text);
    auto change = std::make_unique<DraftTextChange>(this, box, splice.position,
        member->mid(splice.position, splice.removed), text.mid(splice.position, splice.inserted));
    *member = text;
    if (history_->last_kind() == TableStep)
        history_->join_last(std::move(change), GeneratedStep);
    else
        history_->push(std::move(change), GeneratedStep);
    return true;
}

void DraftDocument::replace_generated(Box box, const QString &generated)
{
    const QString text = box_text(box, generated);
    if (box == Box::Protocol) {
        // A fresh skeleton: it is what later updates merge with, and no line
        // of it waits for review.
        update_protocol(text, text, {});
        return;
    }
    // Set even when the box already holds this text. It is not part of the history: an undo
    // changes the box, but not what generated_text returns.
    generated_[part_index(box)] = text;
    if (record_generated(box, text))
        part_changed(box);
}

void DraftDocument::update_protocol(
    const QString &box, const QString &generated, const std::vector<ProtocolReviewMark> &review)
{
    const QString text = box_text(Box::Protocol, box);
    // Copied before anything is written, because apply_protocol_memory overwrites both and the
    // undo step needs the old values.
    const std::optional<QString> before_generated = draft_.proto_generated;
    const std::vector<ProtocolReviewMark> before_review = draft_.proto_review;
    // A skeleton that was never stored differs from an empty one, so storing an empty skeleton for
    // the first time counts as a change.
    const bool memory_changed
        = before_generated != std::optional<QString>(generated) || before_review != review;
    const bool text_changed = record_generated(Box::Protocol, text);
    // When the text changed too, record_generated has just made or extended a step, and the memory
    // joins it so that one undo takes back both. With the text unchanged, the memory joins a table
    // step just before it or else becomes a step of its own.
    if (memory_changed) {
        apply_protocol_memory(generated, review);
        auto change = std::make_unique<ProtocolMemoryChange>(
            this, before_generated, before_review, generated, review);
        if (text_changed)
            history_->join_last(std::move(change), GeneratedStep);
        else if (history_->last_kind() == TableStep)
            history_->join_last(std::move(change), GeneratedStep);
        else
            history_->push(std::move(change), GeneratedStep);
    }
    if (text_changed || memory_changed)
        part_changed(Box::Protocol);
}

void DraftDocument::apply_protocol_memory(
    const std::optional<QString> &generated, const std::vector<ProtocolReviewMark> &review)
{
    draft_.proto_generated = generated;
    draft_.proto_review = review;
}

QString DraftDocument::generated_text(Box box) const
{
    if (box == Box::Protocol)
        return draft_.proto_generated.value_or(QString());
    return generated_[part_index(box)];
}

void DraftDocument::set_day0(bool on)
{
    if (draft_.add_day0 == on)
        return;
    draft_.add_day0 = on;
    history_->push(std::make_unique<DraftDay0Change>(this, on), CycleStep);
    // Day 0 has no Box of its own; it is compared and announced together with the cycle length.
    part_changed(Box::Cycle);
}

void DraftDocument::apply_day0(bool on)
{
    draft_.add_day0 = on;
    part_changed(Box::Cycle);
}

// ------------------------------------------------------------------ table

DraftDocument::TableState DraftDocument::table_state() const
{
    return {draft_.rows, draft_.combo_groups};
}

void DraftDocument::apply_table(const TableState &state)
{
    // Both comparisons must precede restore, which puts the new state into the draft; afterwards
    // nothing would seem to differ.
    const bool rows_differ = state.rows != draft_.rows;
    const bool groups_differ = state.combo_groups != draft_.combo_groups;
    table_->restore(state.rows, state.combo_groups);
    if (rows_differ)
        part_changed(Box::Rows);
    if (groups_differ)
        part_changed(Box::Groups);
}

void DraftDocument::table_changed(TableState before)
{
    // Worked out here because before is moved into the command further down.
    const bool rows_differ = before.rows != draft_.rows;
    const bool groups_differ = before.combo_groups != draft_.combo_groups;
    if (!rows_differ && !groups_differ)
        return;
    history_->push(
        std::make_unique<DraftTableChange>(this, std::move(before), table_state()), TableStep);
    if (rows_differ)
        part_changed(Box::Rows);
    if (groups_differ)
        part_changed(Box::Groups);
}

const TableRow &DraftDocument::add_drug(const DrugRow &drug)
{
    // The pattern of every table edit: copy the state, let the model change the draft, then let
    // table_changed compare the two and record the step. The copy must be taken first, as it is
    // the only record of the old rows and groups.
    TableState before = table_state();
    table_->add_drug(drug);
    table_changed(std::move(before));
    // The reference points into draft_.rows, so a later change of the table may leave it dangling;
    // use it at once or keep the row's id.
    return draft_.rows.back();
}

void DraftDocument::remove_rows(const std::vector<RowId> &rows)
{
    TableState before = table_state();
    table_->remove_rows(rows);
    table_changed(std::move(before));
}

void DraftDocument::clear_table()
{
    TableState before = table_state();
    table_->clear_table();
    table_changed(std::move(before));
}

void DraftDocument::add_group(ComboGroup group)
{
    TableState before = table_state();
    table_->add_group(std::move(group));
    table_changed(std::move(before));
}

int DraftDocument::ungroup(const std::vector<RowId> &rows)
{
    TableState before = table_state();
    const int removed = table_->ungroup(rows);
    table_changed(std::move(before));
    return removed;
}

bool DraftDocument::move_rows(const std::vector<RowId> &rows, int delta)
{
    TableState before = table_state();
    const bool moved = table_->move_rows(rows, delta);
    table_changed(std::move(before));
    return moved;
}

bool DraftDocument::update_row(RowId iid, const DrugRow &drug)
{
    TableState before = table_state();
    const bool found = table_->update_row(iid, drug);
    // An existing row given the same drug again returns true and yet leaves no step, since
    // table_changed finds no difference.
    table_changed(std::move(before));
    return found;
}

// ---------------------------------------------------------------- history

bool DraftDocument::can_undo() const
{
    return history_->can_undo();
}

bool DraftDocument::can_redo() const
{
    return history_->can_redo();
}

void DraftDocument::undo()
{
    history_->undo();
}

void DraftDocument::redo()
{
    history_->redo();
}

// --------------------------------------------------------- file and state

bool DraftDocument::part_equal(Box part) const
{
    // There is no default case, so a compiler can warn when a new Box is left out.
    switch (part) {
    case Box::Title:
        return draft_.title == saved_.title;
    case Box::Cycle:
        return draft_.days_num == saved_.days_num && draft_.add_day0 == saved_.add_day0;
    case Box::Cycles:
        return draft_.cycles == saved_.cycles;
    case Box::StdText:
        return draft_.std_text == saved_.std_text;
    case Box::Rows:
        // Compared without the row ids, so a draft read again from its file can still match.
        return same_rows(draft_.rows, saved_.rows);
    case Box::Groups:
        return same_groups(draft_, saved_);
    case Box::Protocol:
        // The skeleton and the review marks count as well, so the draft can be modified while the
        // box shows the saved text.
        return draft_.proto_text == saved_.proto_text
            && draft_.proto_generated == saved_.proto_generated
            && draft_.proto_review == saved_.proto_review;
    case Box::Comments:
        return draft_.comments_text == saved_.comments_text;
    case Box::InfoText:
        return draft_.info_text == saved_.info_text;
    case Box::InfoItems:
        return draft_.info_items == saved_.info_items;
    }
    return true;
}

void DraftDocument::part_changed(Box part)
{
    // Only this part is compared again; the others keep their last result in differs_. Undoing
    // back to the saved text clears its entry, and with no entry left the draft is unmodified
    // again.
    differs_[part_index(part)] = !part_equal(part);
    // Members of combined infusions are rows by position: rows that move
    // move them as well.
    if (part == Box::Rows)
        differs_[part_index(Box::Groups)] = !part_equal(Box::Groups);
    set_modified(std::find(differs_.begin(), differs_.end(), true) != differs_.end());
    emit changed(part);
}

void DraftDocument::set_modified(bool modified)
{
    // A running timer is not restarted: with changes at 0 s and 50 s and the default interval, the
    // file is written at 60 s, not at 110 s.
    if (modified && !autosave_->isActive())
        autosave_->start();
    // modified_ still holds the old state here, so the recovery file is removed only at the moment
    // the draft returns to its saved state.
    if (!modified && modified_) {
        autosave_->stop();
        discard_recovery();
    }
    if (modified != modified_) {
        modified_ = modified;
        emit name_changed();
    }
}

QString DraftDocument::display_name() const
{
    return draft_display_name(path_) + (modified_ ? QStringLiteral("*") : QString());
}

void DraftDocument::replace_all(const RegimenDraft &draft)
{
    // Copied member by member because rows and groups have to go through the table model, which
    // would not notice them being replaced under it. A new member of the draft needs its line
    // here.
    draft_.title = draft.title;
    draft_.days_num = draft.days_num;
    draft_.add_day0 = draft.add_day0;
    draft_.cycles = draft.cycles;
    draft_.std_text = draft.std_text;
    draft_.proto_text = draft.proto_text;
    draft_.proto_generated = draft.proto_generated;
    draft_.proto_review = draft.proto_review;
    draft_.comments_text = draft.comments_text;
    draft_.info_text = draft.info_text;
    draft_.info_items = draft.info_items;
    table_->restore(draft.rows, draft.combo_groups);
    // The old steps hold offsets and rows of the draft just replaced, so they cannot be applied to
    // the new one.
    history_->clear();
    generated_.fill(QString());
    // Only the comparison is made here; the callers settle the modified state and emit the
    // signals.
    for (const Box part : ALL_BOXES)
        differs_[part_index(part)] = !part_equal(part);
}

void DraftDocument::load(const RegimenDraft &draft, const QString &path)
{
    replace_all(with_box_texts(draft));
    // Must follow replace_all, since it takes draft_ as it now stands for the saved state.
    mark_saved(path);
    for (const Box part : ALL_BOXES)
        emit changed(part);
    emit replaced();
}

void DraftDocument::restore_unsaved(const RegimenDraft &draft, const QString &draft_file)
{
    // With no file named, or the one already open, saved_ and path_ stay, and the work is compared
    // with the state they describe.
    const bool renamed = !draft_file.isEmpty() && draft_file != path_;
    if (renamed) {
        // "Зберегти" goes on writing the file the work belongs to; what it
        // holds now (nothing, when it is gone) is the saved state.
        Result<RegimenDraft> stored = read_draft_file(draft_file);
        // Put through box_text like the restored draft, so that line breaks alone do not make a
        // part differ.
        saved_ = stored ? with_box_texts(*stored) : RegimenDraft();
        path_ = draft_file;
    }
    // saved_ must be settled by now, because replace_all compares the new draft with it.
    replace_all(with_box_texts(draft));
    if (renamed)
        emit name_changed();
    // Restored work that equals the saved state does not count as modified; any difference sets
    // the recovery timer going unless it already runs.
    set_modified(std::find(differs_.begin(), differs_.end(), true) != differs_.end());
    for (const Box part : ALL_BOXES)
        emit changed(part);
    emit replaced();
}

void DraftDocument::mark_saved(const QString &path)
{
    const bool renamed = path != path_;
    path_ = path;
    saved_ = draft_;
    differs_.fill(false);
    // set_modified(false) would not be enough here: it drops the recovery file only when the draft
    // was modified before, while this has to drop it in either case.
    autosave_->stop();
    // The work is in its file (or was dropped on purpose): nothing to recover.
    discard_recovery();
    const bool was_modified = modified_;
    modified_ = false;
    // The shown name depends on the path and on the "*", so either change is announced.
    if (renamed || was_modified)
        emit name_changed();
}

Status DraftDocument::open(const QString &path)
{
    Result<RegimenDraft> read = read_draft_file(path);
    // Returns before load, so a file that cannot be read leaves the open draft, its history and
    // its recovery file as they were.
    if (!read)
        return Failure {read.error()};
    // Stored as an absolute path, so that a later change of the working directory does not alter
    // which file is meant.
    load(*read, QFileInfo(path).absoluteFilePath());
    return {};
}

Status DraftDocument::save_as(const QString &path)
{
    // On failure the path and the saved state stay, so the draft remains modified and its recovery
    // file is kept.
    if (const Status saved = save_to_output_file(path, draft_to_json(draft_)); !saved)
        return Failure {QStringLiteral("Не вдалося зберегти чернетку:\n") + saved.error()};
    mark_saved(QFileInfo(path).absoluteFilePath());
    return {};
}

void DraftDocument::set_autosave_interval(int milliseconds)
{
    autosave_->setInterval(milliseconds);
}

void DraftDocument::set_recovery_file(const QString &path)
{
    recovery_file_ = path;
}

void DraftDocument::write_recovery_now()
{
    // With nothing unsaved no file is written, so a saved draft does not gain a recovery file.
    if (!modified_)
        return;
    // The timer's call has no caller to hand an error to, so a failure is reported by signal.
    if (const Status written = write_recovery(draft_, path_, recovery_file_); !written)
        emit recovery_failed(written.error());
}

void DraftDocument::discard_recovery()
{
    (void)remove_recovery(recovery_file_);
}

} // namespace kavenor
