/*
 * Shows one text box of the draft either as a document with chips in place of placeholders or as
 * plain code. The draft document holds the text: edits in the view go to it through commit(),
 * block commands through write_blocks(), and its change signal leads back to box_changed() and
 * show_text(). shown_text_ is what the view last displayed, and last_text_ is the text before the
 * current change. wants_document_ is the user's choice, while the front page of the stack is what
 * is really shown; they differ when a protocol is empty or unreadable.
 */
#include "app/main_window/document_mode_box.h"

#include "app/widgets/chip_text_edit.h"
#include "app/widgets/protocol_document_view.h"
#include "check/placeholder_names.h"
#include "draft/draft_document.h"
#include "draft/undo_stack.h"
#include "generate/module_builder.h"
#include "preview/placeholder_chips.h"
#include "text/protocol_document.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavenor {

namespace {

// The blocks the host reads by their place: they stay where they are.
bool is_fixed_block(const ProtocolSection &block)
{
    return block.kind == ProtocolBlockKind::Header || block.kind == ProtocolBlockKind::Summary
        || block.kind == ProtocolBlockKind::Administration;
}

const QString FIXED_BLOCKS = QStringLiteral("Перші блоки (дані пацієнта, «Протокол ХТ:», «Введення "
                                            "препаратів:») стоять на своїх місцях: їх читає "
                                            "Tarvodesk.");

// The first line where the two documents differ, as {block, line}.
std::pair<int, int> first_difference(const ProtocolDocument &before, const ProtocolDocument &after)
{
    // The result indexes the new document, because that is where the cursor will be placed. A
    // block without an older counterpart counts as changed from its first line.
    for (std::size_t b = 0; b < after.blocks.size(); ++b) {
        if (b >= before.blocks.size())
            return {int(b), 0};
        const auto &old_lines = before.blocks[b].lines;
        const auto &new_lines = after.blocks[b].lines;
        for (std::size_t l = 0; l < new_lines.size(); ++l) {
            if (l >= old_lines.size() || old_lines[l].marked() != new_lines[l].marked())
                return {int(b), int(l)};
        }
        if (old_lines.size() != new_lines.size())
            return {int(b), int(new_lines.size()) - 1};
    }
    // Reached when nothing differs or when blocks were dropped from the end: the last block is
    // taken, or block 0 if there are none.
    return {std::max(0, int(after.blocks.size()) - 1), 0};
}

std::vector<std::pair<qsizetype, qsizetype>> chips_of(
    const QString &text, const RegimenDraft &draft, Box box)
{
    // Starts and lengths count characters of the draft's text, not positions in the view, where
    // chips change the length.
    std::vector<std::pair<qsizetype, qsizetype>> chips;
    for (const PlaceholderMark &mark : PlaceholderNames(draft).scan(text, box))
        chips.emplace_back(mark.start, mark.length);
    return chips;
}

QToolButton *mode_button(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setAutoRaise(false);
    return button;
}

} // namespace

DocumentModeBox::DocumentModeBox(
    DraftDocument *document, Box box, QPlainTextEdit *code, QWidget *parent)
    : QWidget(parent)
    , document_(document)
    , box_(box)
    , code_(code)
{
    const bool protocol = box == Box::Protocol;
    // protocol_view_ is set for the protocol only, and commit() and show_place() test it to tell
    // the two kinds of box apart.
    if (protocol) {
        protocol_view_ = new ProtocolDocumentView(this);
        view_ = protocol_view_;
    } else {
        view_ = new ChipTextEdit(this);
        // The comments are a string's body: "\n" breaks the printed line.
        view_->set_escaped_breaks(true);
    }
    view_->setObjectName(
        protocol ? QStringLiteral("proto_document") : QStringLiteral("comments_document"));
    view_->setAccessibleName(
        protocol ? QStringLiteral("Протокол ХТ: документ") : QStringLiteral("Коментарі: документ"));
    // One history for the draft: the window's undo, not the view's.
    view_->setUndoRedoEnabled(false);
    view_->setTabChangesFocus(true);
    // Both ways of showing the box take the same room.
    view_->setFixedHeight(int(code->maximumHeight() * (protocol ? 1.6 : 1.0)));
    // setFixedHeight() also sets the maximum, so this reads back the height just given to the
    // view. A code box with a maximum of 200 makes both 320 high for the protocol and 200 for the
    // comments. The view must come first, as it is sized from the code's old maximum.
    code->setFixedHeight(view_->maximumHeight());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(build_tools());
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("documentModeNote"));
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color: #7B241C;"));
    note_->hide();
    layout->addWidget(note_);
    stack_ = new QStackedWidget(this);
    stack_->addWidget(view_);
    // The stack takes the code editor as its child, so from here on it lives and dies with this
    // widget.
    stack_->addWidget(code_);
    layout->addWidget(stack_);
    // As tall as the box in front, whatever room the form has.
    stack_->setFixedHeight(view_->maximumHeight());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    code_->installEventFilter(this);
    connect(view_, &ChipTextEdit::edited, this, &DocumentModeBox::commit);
    // A change of this box's own text is shown again. Rows, groups and the cycle leave the text
    // alone but can change which placeholders exist, their labels and the range of days.
    connect(document_, &DraftDocument::changed, this, [this](Box part) {
        if (part == box_)
            box_changed();
        else if (part == Box::Rows || part == Box::Groups || part == Box::Cycle)
            refresh_names();
    });
    connect(document_, &DraftDocument::replaced, this, [this] {
        // The recorded modes belong to texts of the previous draft, so they must not steer an undo
        // in the new one.
        made_in_.clear();
        last_text_ = document_->text(box_);
        refresh_names();
        show_text();
    });
    // Gives the first change a text to compare with; without it box_changed() would take the text
    // before that change to be empty.
    last_text_ = document_->text(box_);
    refresh_names();
    show_text();
}

QWidget *DocumentModeBox::build_tools()
{
    auto *row = new QWidget(this);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    document_button_ = mode_button(QStringLiteral("Документ"), "documentModeButton", row);
    document_button_->setToolTip(
        QStringLiteral("Те, що надрукує протокол пацієнта: текст, поля замість дужок"));
    code_button_ = mode_button(QStringLiteral("Код"), "codeModeButton", row);
    code_button_->setToolTip(QStringLiteral("Текст так, як його бере модуль"));
    // A button group is exclusive by default, so checking one mode unchecks the other.
    auto *modes = new QButtonGroup(row);
    modes->addButton(document_button_);
    modes->addButton(code_button_);
    // clicked comes from the user alone, so show_mode() can call setChecked() without starting
    // another switch.
    connect(document_button_, &QToolButton::clicked, this, [this] { choose_document(true); });
    connect(code_button_, &QToolButton::clicked, this, [this] { choose_document(false); });
    box->addWidget(document_button_);
    box->addWidget(code_button_);
    box->addSpacing(12);

    insert_list_ = new QComboBox(row);
    insert_list_->setObjectName(QLatin1String(INSERT_LIST));
    insert_list_->setAccessibleName(QStringLiteral("Вставити поле"));
    insert_list_->setToolTip(
        QStringLiteral("Поле, яке модуль заповнить для пацієнта: доза, сумарна доза, дата дня, …"));
    insert_list_->setMinimumContentsLength(24);
    insert_list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // activated is emitted for a choice by the user, not for setCurrentIndex(), so going back to
    // the heading entry does not call this again. The name has to be read before that step.
    connect(insert_list_, &QComboBox::activated, this, [this](int index) {
        const QString name = insert_list_->itemData(index).toString();
        insert_list_->setCurrentIndex(0);
        if (!name.isEmpty() && document_shown())
            view_->insert_chip(name);
    });
    box->addWidget(insert_list_);

    if (box_ == Box::Protocol) {
        box->addSpacing(12);
        // Made for the protocol only; show_mode() and refresh_names() test the pointer before they
        // use it.
        day_spin_ = new QSpinBox(row);
        day_spin_->setObjectName(QStringLiteral("addDaySpin"));
        day_spin_->setAccessibleName(QStringLiteral("День"));
        // The spin box's own entry is what takes the focus.
        if (auto *entry = day_spin_->findChild<QLineEdit *>())
            entry->setAccessibleName(QStringLiteral("День блоку, що додається"));
        box->addWidget(new QLabel(QStringLiteral("День:"), row));
        box->addWidget(day_spin_);
        auto add_tool = [&](const QString &text, const char *name, const QString &tip, auto slot) {
            auto *button = new QPushButton(text, row);
            button->setObjectName(QLatin1String(name));
            button->setToolTip(tip);
            connect(button, &QPushButton::clicked, this, slot);
            box->addWidget(button);
        };
        add_tool(QStringLiteral("Додати день"), "addDayButton",
            QStringLiteral("Додати блок «День n.» на своє місце за порядком днів"),
            [this] { add_day(); });
        add_tool(QStringLiteral("Блок вище"), "blockUpButton",
            QStringLiteral("Перемістити блок, у якому курсор, на одне місце вище"),
            [this] { move_block(-1); });
        add_tool(QStringLiteral("Блок нижче"), "blockDownButton",
            QStringLiteral("Перемістити блок, у якому курсор, на одне місце нижче"),
            [this] { move_block(+1); });
        add_tool(QStringLiteral("Видалити блок"), "removeBlockButton",
            QStringLiteral("Видалити блок, у якому курсор, з усіма його рядками"),
            [this] { remove_block(); });
    }
    box->addStretch(1);
    return row;
}

// Asks the stack and not wants_document_, since the code can be in front although the document was
// chosen.
bool DocumentModeBox::document_shown() const
{
    return stack_->currentWidget() == view_;
}

ChipTextEdit *DocumentModeBox::document_view() const
{
    return view_;
}

void DocumentModeBox::set_values(const QHash<QString, QString> &values)
{
    view_->set_values(values);
}

void DocumentModeBox::choose_document(bool document)
{
    wants_document_ = document;
    if (document) {
        // Forgetting the shown text makes show_text() fill the view again even if the draft has
        // not changed; for a protocol the cursor then starts at the first block.
        shown_text_.clear();
        show_text();
        if (document_shown())
            view_->setFocus(Qt::OtherFocusReason);
    } else {
        show_mode(false);
        code_->setFocus(Qt::OtherFocusReason);
    }
    // Set from what is in front and not from the request, since show_text() may have kept the code
    // there.
    document_button_->setChecked(document_shown());
    code_button_->setChecked(!document_shown());
}

void DocumentModeBox::show_mode(bool document)
{
    // Read before the switch, because the page that is hidden cannot keep the focus. It is handed
    // to the new page only if the old one had it, so a change made elsewhere does not pull the
    // focus here.
    const bool focused = stack_->currentWidget()->hasFocus();
    stack_->setCurrentWidget(document ? static_cast<QWidget *>(view_) : code_);
    document_button_->setChecked(document);
    code_button_->setChecked(!document);
    insert_list_->setEnabled(document);
    if (day_spin_)
        day_spin_->setEnabled(document);
    // The comments box has none of these buttons, so the lookup finds nothing there and the loop
    // passes over them.
    for (const char *name :
        {"addDayButton", "blockUpButton", "blockDownButton", "removeBlockButton"}) {
        if (auto *button = findChild<QPushButton *>(QLatin1String(name)))
            button->setEnabled(document);
    }
    if (focused)
        stack_->currentWidget()->setFocus(Qt::OtherFocusReason);
    // Emitted on every call, even if the mode stays the same, so a receiver must not count on a
    // real change.
    emit mode_changed();
}

void DocumentModeBox::box_changed()
{
    const QString &text = document_->text(box_);
    // made_in_ is keyed by a hash of the text, which spares it a full copy of the box for every
    // change.
    const std::size_t before = qHash(last_text_);
    const std::size_t after = qHash(text);
    if (document_->history()->replaying()) {
        // The step taken back or made again is the change that made the
        // later of the two texts: it is shown the way it was made.
        const auto left = made_in_.constFind(before);
        // Say text A was made third, in the document, and B fourth, in the code. Undo goes from B
        // to A and redo from A to B, and both pick B's entry, the later one, so both show the
        // code. A text with no entry, such as the one the draft started with, leaves the choice to
        // the other.
        const auto reached = made_in_.constFind(after);
        if (left != made_in_.constEnd()
            && (reached == made_in_.constEnd() || left->order > reached->order))
            replayed_in_document_ = left->document;
        else if (reached != made_in_.constEnd())
            replayed_in_document_ = reached->document;
    } else {
        // A long session forgets the oldest; their undo shows the mode as it is.
        if (made_in_.size() > 5000)
            made_in_.clear();
        // Must run before show_text(), which may switch the mode: the entry records where the
        // change was made. A text that comes up again replaces its old entry and gets a new,
        // higher order.
        made_in_.insert(after, {document_shown(), ++changes_});
    }
    last_text_ = text;
    // While commit() runs, the view already shows this text, and filling it again would disturb
    // the user's cursor.
    if (!committing_)
        show_text();
    // The mode of a replayed step holds for this one update; later ones follow the user's choice
    // again.
    replayed_in_document_.reset();
}

void DocumentModeBox::show_text()
{
    const QString &text = document_->text(box_);
    // While the user types the code, the code stays in front; an undo or a
    // redo shows its change the way it was made.
    const bool may_switch
        = replayed_in_document_ ? *replayed_in_document_ : wants_document_ && !code_->hasFocus();
    // The code comes to the front, but the method goes on, so that the hidden view still gets the
    // new text.
    if (replayed_in_document_ && !*replayed_in_document_)
        show_mode(false);
    // Comments have no block structure to parse, so they can always be shown as a document and
    // need no note.
    if (box_ != Box::Protocol) {
        if (text != shown_text_) {
            view_->show_text(text, chips_of(text, document_->draft(), box_));
            shown_text_ = text;
        }
        if (may_switch)
            show_mode(true);
        return;
    }
    // wants_document_ stays as it is in this case and in the unreadable one, so the document can
    // return by itself once the text can be read. With shown_text_ cleared, that text counts as
    // new.
    if (text.trimmed().isEmpty()) {
        note_->setText(QStringLiteral("Протокол порожній: натисніть «Згенерувати каркас по днях», "
                                      "щоб правити його як документ."));
        note_->show();
        shown_text_.clear();
        show_mode(false);
        return;
    }
    const ProtocolReading reading = read_protocol(text, ProtocolDetail::Document);
    if (!reading.ok()) {
        const ProtocolError &error = *reading.error;
        note_->setText(QStringLiteral("Протокол не читається як документ (рядок %1, стовпець %2: "
                                      "%3), тому показано код. Виправте його тут або "
                                      "згенеруйте каркас наново.")
                           .arg(error.line)
                           .arg(error.column)
                           .arg(error.reason));
        note_->show();
        shown_text_.clear();
        show_mode(false);
        return;
    }
    // Also takes away the note about fixed blocks that a refused block command may have left.
    note_->hide();
    if (text != shown_text_) {
        // A copy is needed, because show_document() replaces the content that the new text is
        // compared with.
        const ProtocolDocument before = protocol_view_->shown_document();
        const bool had_text = !shown_text_.isEmpty();
        const ProtocolDocument read = protocol_document(reading, text);
        protocol_view_->show_document(read);
        shown_text_ = text;
        // An undo, a generator or the update from the table: the cursor goes
        // to what changed.
        if (had_text) {
            const auto [block, line] = first_difference(before, read);
            protocol_view_->place_cursor(block, line);
        } else {
            protocol_view_->place_cursor(0, 0);
        }
    }
    if (may_switch)
        show_mode(true);
}

void DocumentModeBox::commit()
{
    // The protocol is written back from its blocks, the comments from the view's characters. Qt
    // counts the closing paragraph mark as a character, so an empty view has a count of 1 and
    // gives the empty range 0 to 0.
    const QString text = protocol_view_
        ? write_protocol(protocol_view_->shown_document())
        : view_->text_between(
            0, view_->document()->characterCount() - 1, ChipTextEdit::Braces::AsTyped);
    // set_text() leads to box_changed() before it returns; the flag tells it that the change came
    // from the view.
    committing_ = true;
    document_->set_text(box_, text);
    committing_ = false;
    // Read back from the draft, so that later comparisons use the text exactly as it is stored
    // there.
    shown_text_ = document_->text(box_);
}

void DocumentModeBox::refresh_names()
{
    const RegimenDraft &draft = document_->draft();
    QHash<QString, QString> labels;
    // The list is rebuilt from the draft each time. Its first entry carries no data, which is how
    // the insert handler knows that no field was chosen.
    insert_list_->clear();
    insert_list_->addItem(QStringLiteral("Вставити поле…"));
    for (const PlaceholderChoice &choice : placeholder_choices(draft)) {
        labels.insert(choice.name, choice.label);
        insert_list_->addItem(choice.label, choice.name);
    }
    // The day before the first has a date whether or not the cycle shows it.
    labels.insert(QStringLiteral("d[0]"), placeholder_label(draft, u"d[0]"));
    view_->set_labels(labels);
    // A cycle of 21 days gives 1 to 21, or 0 to 21 with day 0; a length of 0 still leaves day 1.
    // Qt moves a value that falls outside the new range to its nearest end.
    if (day_spin_)
        day_spin_->setRange(
            draft.add_day0 ? 0 : 1, int(std::max<qint64>(1, module_cycle_length(draft))));
}

// Takes an offset in the draft's text and returns false if the code is in front or no line holds
// the offset, so the caller can tell that the cursor did not move.
bool DocumentModeBox::show_place(qsizetype offset)
{
    if (!document_shown())
        return false;
    const QString &text = document_->text(box_);
    // The chips are needed to turn the text offset into a view position; the clamp keeps it at a
    // place where a cursor can stand.
    if (!protocol_view_) {
        QTextCursor cursor(view_->document());
        cursor.setPosition(std::clamp(
            ChipTextEdit::view_position(offset, chips_of(text, document_->draft(), box_)), 0,
            view_->document()->characterCount() - 1));
        view_->setTextCursor(cursor);
        view_->ensureCursorVisible();
        view_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Read anew from the stored text, since the offsets of the lines refer to that text.
    const std::optional<ProtocolDocument> read = read_protocol_document(text);
    if (!read)
        return false;
    for (std::size_t b = 0; b < read->blocks.size(); ++b) {
        const ProtocolSection &block = read->blocks[b];
        for (std::size_t l = 0; l < block.lines.size(); ++l) {
            const ProtocolLine &line = block.lines[l];
            // The end is exclusive: a line at offset 40 with length 10 holds 40 to 49.
            if (offset >= line.offset && offset < line.offset + line.length) {
                protocol_view_->place_cursor_at(int(b), int(l), line, offset);
                view_->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
    }
    return false;
}

void DocumentModeBox::insert_text(const QString &text)
{
    if (!document_shown()) {
        code_->insertPlainText(text);
        return;
    }
    QTextCursor cursor = view_->textCursor();
    // The edit block joins all the pieces into one edit, so the view's document reports the change
    // once, at the end.
    cursor.beginEditBlock();
    view_->insert_marked(cursor, text, false);
    cursor.endEditBlock();
    // textCursor() returns a copy, so the visible cursor moves behind the inserted text only when
    // the copy is set back.
    view_->setTextCursor(cursor);
}

// Like the other block commands, this changes a copy of the shown document and lets write_blocks()
// store it; the new block's index tells where the cursor goes.
void DocumentModeBox::add_day()
{
    ProtocolDocument shown = protocol_view_->shown_document();
    const std::size_t at = add_day_block(shown, day_spin_->value());
    write_blocks(shown, int(at));
}

void DocumentModeBox::move_block(int delta)
{
    ProtocolDocument shown = protocol_view_->shown_document();
    const int from = protocol_view_->block_at_cursor();
    const int to = from + delta;
    // Covers a cursor outside any block as well as a move past either end.
    if (from < 0 || to < 0 || to >= int(shown.blocks.size()))
        return;
    // Both places are checked, because a swap moves the neighbour too: with blocks 0 to 2 fixed,
    // block 3 cannot go up, though it is free itself.
    if (is_fixed_block(shown.blocks[std::size_t(from)])
        || is_fixed_block(shown.blocks[std::size_t(to)])) {
        note_->setText(FIXED_BLOCKS);
        note_->show();
        return;
    }
    std::swap(shown.blocks[std::size_t(from)], shown.blocks[std::size_t(to)]);
    write_blocks(shown, to);
}

void DocumentModeBox::remove_block()
{
    ProtocolDocument shown = protocol_view_->shown_document();
    const int at = protocol_view_->block_at_cursor();
    if (at < 0 || at >= int(shown.blocks.size()))
        return;
    if (is_fixed_block(shown.blocks[std::size_t(at)])) {
        note_->setText(FIXED_BLOCKS);
        note_->show();
        return;
    }
    shown.blocks.erase(shown.blocks.begin() + at);
    // The cursor goes to the block that moved into the gap. If block 4 of five is removed, four
    // remain and min(4, 3) gives the new last one; if none remain, the result is -1, which
    // write_blocks() raises to 0.
    write_blocks(shown, std::min(at, int(shown.blocks.size()) - 1));
}

void DocumentModeBox::write_blocks(const ProtocolDocument &changed, int cursor_block)
{
    // Hidden before the text is stored, since show_text() may put up a note of its own in answer
    // to the change.
    note_->hide();
    // Shown anew from the draft: the view's paragraphs follow the blocks.
    document_->set_text(box_, write_protocol(changed));
    // Must follow set_text(), which fills the view again and puts the cursor at the first
    // difference; this overrides it with the block the command worked on.
    protocol_view_->place_cursor(std::max(0, cursor_block), 0);
    view_->setFocus(Qt::OtherFocusReason);
}

bool DocumentModeBox::eventFilter(QObject *watched, QEvent *event)
{
    // The code fixed by hand goes back to the document when the user leaves it.
    if (watched == code_ && event->type() == QEvent::FocusOut && wants_document_
        && !document_shown())
        show_text();
    // The event is only watched, not consumed, so the code editor still handles its loss of focus
    // itself.
    return QWidget::eventFilter(watched, event);
}

} // namespace kavenor
