/*
 * Builds the regimen form's widgets and keeps them in step with the draft document in both
 * directions. A keystroke goes from the widget's textChanged through typed() into the document,
 * and the document's changed signal comes back through show_part(), which updates the widget. Two
 * members stop the echo: typing_ names the part being typed, so it is not rewritten under the
 * cursor, and showing_ marks updates made by the form, so they are not taken for typing. The
 * builders must run before bind_document(), which uses the widgets they create. Buttons and table
 * keys change nothing here and only emit signals, while go_to_place() and select_row() move the
 * cursor, the focus and the scroll position to a given place.
 */
#include "app/main_window/main_form.h"

#include "app/main_window/document_mode_box.h"
#include "app/main_window/group_tint_model.h"
#include "app/widgets/chip_text_edit.h"
#include "app/widgets/drug_form_widget.h"
#include "app/widgets/form_builders.h"
#include "app/widgets/pick_combo.h"
#include "app/widgets/ui_scale.h"
#include "draft/draft_document.h"
#include "draft/drug_table_model.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace kavenor {

namespace {

// Widths of the drug table's columns in pixels, in column order, at scale 1.
constexpr int TABLE_WIDTHS[ColumnCount]
    = {150, 120, 90, 70, 120, 120, 80, 220, 160, 60, 60, 70, 70, 80, 80};

// The offset in the text of the line and column (both from 1, clamped).
qsizetype text_offset(const QString &text, int line, int column)
{
    qsizetype offset = 0;
    for (int at = 1; at < line; ++at) {
        const qsizetype next = text.indexOf(QLatin1Char('\n'), offset);
        // With fewer lines than asked for, the answer is the end of the text and the column plays
        // no part.
        if (next < 0)
            return text.size();
        offset = next + 1;
    }
    const qsizetype end = text.indexOf(QLatin1Char('\n'), offset);
    // The column stops at the line's own break, so it can't run on into the next line: column 9 on
    // the first line of "ab\ncd" gives 2. The last line has no break, and the size of the text
    // bounds it instead.
    return std::min(offset + std::max(0, column - 1), end < 0 ? text.size() : end);
}

} // namespace

// The sections are added from top to bottom, and their builders fill the member pointers as they
// go. Those pointers are null until then, so nothing that touches the widgets may move ahead of
// its builder.
MainForm::MainForm(DraftDocument *document, QWidget *parent)
    : QWidget(parent)
    , document_(document)
{
    setObjectName(QStringLiteral("inner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(build_title_row());
    layout->addWidget(build_cycle_row());

    auto *panel_holder = new QWidget(this);
    auto *panel_layout = new QVBoxLayout(panel_holder);
    panel_layout->setContentsMargins(8, 6, 8, 6);
    panel_layout->addWidget(build_drug_panel());
    layout->addWidget(panel_holder);

    // The only section added with a stretch factor, so spare height of the form goes to the table
    // while the fixed-height text boxes keep theirs.
    layout->addWidget(build_table_section(), 1);

    // Wraps a widget in a holder with its own margins. Without an alignment the widget fills the
    // row; with AlignLeft it keeps its natural width and the stretch takes the rest, which stops a
    // lone button from spreading across the form.
    auto add_framed
        = [&](QWidget *widget, int left, int top, int right, int bottom, Qt::Alignment align = {}) {
              auto *holder = new QWidget(this);
              auto *box = new QHBoxLayout(holder);
              box->setContentsMargins(left, top, right, bottom);
              box->addWidget(widget, align ? 0 : 1, align);
              if (align & Qt::AlignLeft)
                  box->addStretch(1);
              layout->addWidget(holder);
          };

    // No Box is passed, so this text stays a plain editor with no document view.
    add_framed(build_text_frame(
                   QStringLiteral("Стандартне дозування (ручне/авто)"), &std_text_, "std_text", 4),
        8, 4, 8, 2);
    add_framed(intent_button(QStringLiteral("Автозаповнити зі списку препаратів"), "autofillButton",
                   this, &MainForm::standard_dosing_requested),
        8, 0, 8, 6, Qt::AlignLeft);

    // Passing the Box also creates proto_mode_, which bind_document(), go_to_place() and
    // set_placeholder_values() use. The comments frame below does the same for comments_mode_.
    add_framed(build_text_frame(QStringLiteral("Протокол ХТ (Python-літерал списку списків):"),
                   &proto_text_, "proto_text", 12, Box::Protocol),
        8, 4, 8, 2);
    auto *protocol_tools = new QWidget(this);
    auto *protocol_tools_layout = new QHBoxLayout(protocol_tools);
    protocol_tools_layout->setContentsMargins(0, 0, 0, 0);
    protocol_tools_layout->addWidget(intent_button(QStringLiteral("Згенерувати каркас по днях"),
        "skeletonButton", protocol_tools, &MainForm::skeleton_requested));
    QPushButton *update_button = intent_button(QStringLiteral("Оновити за таблицею"),
        "updateProtocolButton", protocol_tools, &MainForm::protocol_update_requested);
    update_button->setToolTip(
        QStringLiteral("Привести протокол у відповідність до таблиці препаратів: рядки, які писав "
                       "генератор, змінюються за таблицею, ваші власні рядки й правки лишаються"));
    protocol_tools_layout->addWidget(update_button);
    add_framed(protocol_tools, 8, 0, 8, 8, Qt::AlignLeft);

    add_framed(build_text_frame(QStringLiteral("comments_source (f-string)"), &comments_text_,
                   "comments_text", 6, Box::Comments),
        8, 4, 8, 2);
    layout->addWidget(build_comment_tools());

    add_framed(build_info_frame(), 8, 4, 8, 8);

    auto *export_row = new QWidget(this);
    auto *export_layout = new QHBoxLayout(export_row);
    export_layout->setContentsMargins(8, 0, 8, 10);
    export_layout->addStretch(1);
    QPushButton *export_button = intent_button(QStringLiteral("Експорт у .tarvo"), "exportButton",
        export_row, &MainForm::export_requested);
    export_button->setToolTip(QStringLiteral("Експорт у .tarvo (Ctrl+E)"));
    export_layout->addWidget(export_button);
    export_layout->addSpacing(6);
    layout->addWidget(export_row);

    // Last, because it connects and fills widgets from all the sections above.
    bind_document();
}

// Connects the widgets first and fills them from the document afterwards. The fill fires the same
// textChanged signals as typing does, and showing_ keeps it from being written back as an edit.
void MainForm::bind_document()
{
    // textChanged is also emitted for text set by code, unlike textEdited, so these handlers
    // depend on the showing_ check in typed().
    connect(title_entry_, &QLineEdit::textChanged, this,
        [this](const QString &text) { typed(Box::Title, text); });
    connect(days_num_entry_, &QLineEdit::textChanged, this,
        [this](const QString &text) { typed(Box::Cycle, text); });
    connect(cycles_entry_, &QLineEdit::textChanged, this,
        [this](const QString &text) { typed(Box::Cycles, text); });
    // The day picker follows once the document holds the new cycle.
    connect(add_day0_check_, &QCheckBox::toggled, this, [this](bool on) {
        // A toggle made by show_part() came from the document and is not sent back to it. The
        // cycle is still announced, so the day picker also follows an undo or another draft.
        if (!showing_)
            document_->set_day0(on);
        emit cycle_changed();
    });
    // The cycle length entry is not in this list because build_cycle_row() has already installed
    // the filter on it.
    title_entry_->installEventFilter(this);
    cycles_entry_->installEventFilter(this);
    // Each box in TEXT_BOXES needs an editor in text_edit(), since the pointer is used here
    // without a null check.
    for (const Box box : TEXT_BOXES) {
        QPlainTextEdit *edit = text_edit(box);
        // The document's history is the one undo of the draft: the box keeps
        // none of its own, and its Ctrl+Z is the window's (eventFilter).
        edit->setUndoRedoEnabled(false);
        edit->installEventFilter(this);
        connect(edit, &QPlainTextEdit::textChanged, this,
            [this, box, edit] { typed(box, edit->toPlainText()); });
    }
    // The documents of the protocol and the comments take undo the same way.
    for (DocumentModeBox *mode : {proto_mode_, comments_mode_})
        mode->document_view()->installEventFilter(this);
    // The signal carries the part that changed, so only that part's widgets are refreshed.
    connect(document_, &DraftDocument::changed, this, &MainForm::show_part);
    for (const Box part : ALL_BOXES)
        show_part(part);
}

// Runs on each change of an entry or box and hands the whole text over, not the difference.
void MainForm::typed(Box box, const QString &text)
{
    if (showing_)
        return;
    // The document may answer with changed for this same box while set_text() runs, and
    // show_part() then skips it. The mark covers only what is announced before set_text() returns;
    // other parts changed by the same edit are still shown.
    typing_ = box;
    document_->set_text(box, text);
    typing_.reset();
}

// Maps a part to its multi-line editor, null for one-line entries and table data, so callers that
// take any Box must check the result.
QPlainTextEdit *MainForm::text_edit(Box box) const
{
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // here when Box gains one.
    switch (box) {
    case Box::StdText:
        return std_text_;
    case Box::Protocol:
        return proto_text_;
    case Box::Comments:
        return comments_text_;
    case Box::InfoText:
        return info_text_;
    case Box::InfoItems:
        return info_items_;
    case Box::Title:
    case Box::Cycle:
    case Box::Cycles:
    case Box::Rows:
    case Box::Groups:
        break;
    }
    return nullptr;
}

namespace {

// Shows the text in the box by replacing only what differs, so that an undo
// leaves the cursor where the change was and the view where it is.
void show_text(QPlainTextEdit *edit, const QString &text)
{
    // Finds the longest common start and end and replaces only the middle. From "abcXdef" to
    // "abcYYdef", start is 3 and end is 3, so the cursor selects positions 3 to 4 and "YY" takes
    // the place of "X".
    const QString shown = edit->toPlainText();
    // Equal text must leave the box alone, or the cursor would move for no change.
    if (shown == text)
        return;
    const qsizetype shorter = std::min(shown.size(), text.size());
    qsizetype start = 0;
    while (start < shorter && shown[start] == text[start])
        ++start;
    qsizetype end = 0;
    // The limit of shorter - start keeps the common end from overlapping the common start. From
    // "aa" to "aaa", start is 2 and end stays 0, so one "a" is inserted at 2; without the limit
    // the same letters would count twice and the selection would run backwards.
    while (end < shorter - start && shown[shown.size() - 1 - end] == text[text.size() - 1 - end])
        ++end;
    // Nothing in common, which includes either text being empty: there is no place worth keeping,
    // so the whole text is set and the cursor goes back to the start.
    if (start == 0 && end == 0) {
        edit->setPlainText(text);
        return;
    }
    QTextCursor cursor(edit->document());
    cursor.setPosition(int(start));
    // Moving with KeepAnchor selects the differing stretch, and insertText() replaces a selection.
    // When the new middle is empty this is a plain deletion; when the old one is empty, a plain
    // insertion.
    cursor.setPosition(int(shown.size() - end), QTextCursor::KeepAnchor);
    cursor.insertText(text.mid(start, text.size() - start - end));
    edit->setTextCursor(cursor);
}

} // namespace

// Brings one part of the form up to date with the document. It is called once for each part at the
// start and then for each change the document announces.
void MainForm::show_part(Box part)
{
    if (typing_ == part)
        return;
    // The rollback restores the earlier value on every way out, the returns inside the switch
    // included, and a nested call leaves the flag set for the outer one.
    const QScopedValueRollback<bool> showing(showing_, true);
    const QString &text = document_->text(part);
    switch (part) {
    case Box::Title:
        // setText() moves the cursor to the end and drops the selection even when the text is the
        // same, hence the comparison here and in the two entries below.
        if (title_entry_->text() != text)
            title_entry_->setText(text);
        break;
    case Box::Cycle:
        if (days_num_entry_->text() != text)
            days_num_entry_->setText(text);
        // The cycle part has two widgets, and day 0 is a flag of the draft, not part of the cycle
        // text. setChecked() emits toggled only when the state really changes.
        add_day0_check_->setChecked(document_->draft().add_day0);
        break;
    case Box::Cycles:
        if (cycles_entry_->text() != text)
            cycles_entry_->setText(text);
        break;
    case Box::Rows:
    case Box::Groups:
        // The table shows the document's model.
        break;
    case Box::StdText:
    case Box::Protocol:
    case Box::Comments:
    case Box::InfoText:
    case Box::InfoItems:
        show_text(text_edit(part), text);
        break;
    }
}

QWidget *MainForm::build_title_row()
{
    auto *row = new QWidget(this);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(8, 8, 8, 8);
    title_entry_ = new QLineEdit(row);
    title_entry_->setObjectName(QStringLiteral("titleEntry"));
    auto *label = make_buddy_label(QStringLiteral("Назва протоколу:"), title_entry_, row);
    label->setObjectName(QStringLiteral("titleLabel"));
    label->setStyleSheet(QStringLiteral("background-color: #1E88E5; padding: 2px 4px;"));
    box->addWidget(label);
    box->addSpacing(6);
    box->addWidget(title_entry_, 1);
    return row;
}

QWidget *MainForm::build_cycle_row()
{
    auto *row = new QWidget(this);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(8, 0, 8, 0);
    days_num_entry_ = make_sized_entry(6, "daysNumEntry", row);
    days_num_entry_->setMaximumWidth(chars_width(days_num_entry_, 6));
    // The filter has two uses for this entry: leaving it emits cycle_changed, and its undo and
    // redo keys are left to the window.
    days_num_entry_->installEventFilter(this);
    box->addWidget(
        make_buddy_label(QStringLiteral("Кількість днів у циклі:"), days_num_entry_, row));
    box->addSpacing(6);
    box->addWidget(days_num_entry_);
    box->addSpacing(16);
    add_day0_check_ = new QCheckBox(QStringLiteral("Додати День 0"), row);
    add_day0_check_->setObjectName(QStringLiteral("addDay0Check"));
    box->addWidget(add_day0_check_);
    box->addSpacing(16);
    cycles_entry_ = make_sized_entry(4, "cyclesEntry", row);
    cycles_entry_->setMaximumWidth(chars_width(cycles_entry_, 4));
    cycles_entry_->setToolTip(QStringLiteral(
        "Скільки циклів у курсі: для перевірки сумарної дози за курс (порожньо — не вказано)"));
    box->addWidget(make_buddy_label(QStringLiteral("Кількість циклів:"), cycles_entry_, row));
    box->addSpacing(6);
    box->addWidget(cycles_entry_);
    box->addStretch(1);
    return row;
}

// The search row and the action row are handed to the drug form widget, not to panel_layout, which
// holds that widget alone. They are children of the panel all the same, so the panel's style sheet
// reaches them.
QWidget *MainForm::build_drug_panel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("drugFormPanel"));
    panel->setFrameShape(QFrame::Box);
    // The rules start from the panel's object name and so don't leak out to other labels and check
    // boxes. Renaming the panel or the search label without changing the matching selector would
    // lose the colours.
    panel->setStyleSheet(QStringLiteral(
        "QFrame#drugFormPanel { background-color: #EAF3FF; border: 1px solid #7F8FA6; }"
        "QFrame#drugFormPanel QLabel { background-color: #EAF3FF; }"
        "QFrame#drugFormPanel QLabel#libSearchLabel { background-color: darkgrey; }"
        "QFrame#drugFormPanel QCheckBox { background-color: #EAF3FF; }"));
    auto *panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(0, 0, 0, 0);

    // Library search: made first, so that Tab reaches it before the fields.
    lib_search_ = new QComboBox(panel);
    lib_search_->setObjectName(QStringLiteral("lib_search"));
    lib_search_->setEditable(true);
    // By default, Enter in an editable combo box adds the typed text to the list. NoInsert keeps
    // the list equal to the labels set by set_library_labels().
    lib_search_->setInsertPolicy(QComboBox::NoInsert);
    // Stretched cells get their full width from the spare room of the row;
    // their minimum stays small so the form fits narrower screens.
    lib_search_->setMinimumContentsLength(14);
    // The size hint follows the minimum length set above, not the longest label, so a long library
    // name can't widen the form.
    lib_search_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *lib_label = make_buddy_label(QStringLiteral("Додати з бібліотеки:"), lib_search_, panel);
    lib_label->setObjectName(QStringLiteral("libSearchLabel"));
    // The text it types in is a control of its own for a screen reader.
    lib_search_->lineEdit()->setAccessibleName(QStringLiteral("Додати з бібліотеки"));
    auto *lib_holder = new QWidget(panel);
    auto *lib_box = new QHBoxLayout(lib_holder);
    lib_box->setContentsMargins(0, 0, 0, 0);
    lib_box->addWidget(lib_search_, 1);
    lib_box->addWidget(intent_button(
        QStringLiteral("Додати"), "libAddButton", panel, &MainForm::add_from_library_requested));

    drug_form_ = new DrugFormWidget(DrugFormWidget::Look::MainWindow, panel);
    drug_form_->setObjectName(QStringLiteral("drugForm"));
    connect(drug_form_, &DrugFormWidget::name_entered, this, &MainForm::drug_name_entered);
    drug_form_->set_row_above(lib_label, lib_holder);
    panel_layout->addWidget(drug_form_);

    // Library save; clear form, update the loaded row, add.
    QPushButton *save = intent_button(QStringLiteral("Зберегти в бібліотеку"),
        "saveToLibraryButton", panel, &MainForm::save_to_library_requested);
    auto *actions = new QWidget(panel);
    auto *action_box = new QHBoxLayout(actions);
    action_box->setContentsMargins(0, 0, 6, 0);
    action_box->addStretch(1);
    action_box->addWidget(intent_button(QStringLiteral("Очистити поля"), "clearFormButton", panel,
        &MainForm::clear_drug_form_requested));
    QPushButton *update = intent_button(
        QStringLiteral("Оновити рядок"), "updateRowButton", panel, &MainForm::update_row_requested);
    update->setToolTip(QStringLiteral(
        "Записати форму в рядок, завантажений подвійним кліком або Enter у таблиці"));
    action_box->addWidget(update);
    add_drug_button_ = intent_button(
        QStringLiteral("Додати у список"), "addDrugButton", panel, &MainForm::add_drug_requested);
    // The point size is scaled by hand: 10 points at a scale of 1.5 become 15. The button's style
    // sheet names no font, so the one set here stays in force when the colour changes.
    QFont bold(QStringLiteral("Segoe UI"));
    bold.setPointSizeF(10.0 * current_ui_scale());
    bold.setBold(true);
    add_drug_button_->setFont(bold);
    // Enter and Leave events reach eventFilter(), which swaps the button's colour.
    add_drug_button_->installEventFilter(this);
    set_add_button_colour(ADD_BUTTON_COLOUR);
    action_box->addWidget(add_drug_button_);
    drug_form_->set_row_below(save, actions);

    return panel;
}

void MainForm::set_add_button_colour(const char *colour)
{
    // Replaces the button's whole style sheet, so the border, padding and pressed rule have to be
    // repeated each time. Only the resting colour varies; the pressed one is always the hover
    // colour.
    add_drug_button_->setStyleSheet(
        QStringLiteral("QPushButton#addDrugButton { background-color: %1; color: white;"
                       " border: 1px solid #0E7C6B; padding: 4px 12px; }"
                       "QPushButton#addDrugButton:pressed { background-color: %2; color: white; }")
            .arg(QLatin1String(colour), QLatin1String(ADD_BUTTON_HOVER_COLOUR)));
}

void MainForm::on_enter()
{
    set_add_button_colour(ADD_BUTTON_HOVER_COLOUR);
}

void MainForm::on_leave()
{
    set_add_button_colour(ADD_BUTTON_COLOUR);
}

// Makes a button whose click is passed straight on as one of this form's signals. The signal takes
// no arguments, so the checked flag of clicked is dropped. Buttons that need an argument, such as
// the move arrows, are connected by hand.
QPushButton *MainForm::intent_button(
    const QString &text, const char *name, QWidget *parent, void (MainForm::*intent)())
{
    QPushButton *button = make_plain_button(text, name, parent);
    connect(button, &QPushButton::clicked, this, intent);
    return button;
}

bool MainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter and Leave are only observed here and still reach the button, since the code falls
    // through to the base class.
    if (watched == add_drug_button_) {
        if (event->type() == QEvent::Enter)
            on_enter();
        else if (event->type() == QEvent::Leave)
            on_leave();
    } else if (watched == days_num_entry_ && event->type() == QEvent::FocusOut) {
        // Sent on leaving the entry, not at each keystroke, so the day picker isn't rebuilt for a
        // half-typed number. The document already has the text by then, because typed() ran for
        // each change.
        emit cycle_changed();
    }
    // Qt sends ShortcutOverride to the focused widget before it tries shortcuts, and a text widget
    // accepts it to keep an editing key for itself. Returning true without accepting the event
    // hides it from the widget, so the window's shortcut can fire.
    if (event->type() == QEvent::ShortcutOverride) {
        // The entries and boxes of the draft leave undo and redo to the
        // window: one history for the whole draft.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Y is tested by itself because it is not the standard redo key on every platform.
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
            || key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *MainForm::build_table_section()
{
    auto *section = new QWidget(this);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(8, 4, 8, 4);
    tree_ = new QTreeView(section);
    tree_->setObjectName(QStringLiteral("tree"));
    tree_->setAccessibleName(QStringLiteral("Препарати"));
    // The view must keep this proxy: here and in select_row() its model is cast to GroupTintModel
    // without a check, so another model set on the tree would break both.
    tree_->setModel(new GroupTintModel(tree_));
    static_cast<GroupTintModel *>(tree_->model())->setSourceModel(document_->table_model());
    QList<int> widths;
    // The product is cut down to a whole pixel: 150 at a scale of 1.25 is 187.5 and becomes 187.
    // The array's size is ColumnCount, so a new column without a width of its own would get 0.
    for (int width : TABLE_WIDTHS)
        widths.append(int(width * current_ui_scale()));
    setup_table(tree_, widths, 8);
    grid->addWidget(tree_, 0, 0, 1, 2);
    grid->setRowStretch(0, 1);

    auto *buttons = new QWidget(section);
    auto *box = new QHBoxLayout(buttons);
    box->setContentsMargins(0, 6, 0, 0);
    box->addWidget(intent_button(QStringLiteral("Згрупувати як комбопрепарат"), "groupButton",
        buttons, &MainForm::group_requested));
    box->addWidget(intent_button(
        QStringLiteral("Розгрупувати"), "ungroupButton", buttons, &MainForm::ungroup_requested));
    // Order matters: a pre-medication must print before the drug it
    // prepares for. The arrows are named for screen readers by what they do.
    struct Mover
    {
        const char16_t *glyph;
        const char16_t *name;
        const char *object_name;
        int delta;
    };
    for (const Mover &mover :
        {Mover {u"▲", u"Вгору", "moveUpButton", -1}, Mover {u"▼", u"Вниз", "moveDownButton", 1}}) {
        QPushButton *button
            = make_plain_button(QString::fromUtf16(mover.glyph), mover.object_name, buttons);
        const QString name = QString::fromUtf16(mover.name);
        button->setAccessibleName(name);
        button->setToolTip(
            name + (mover.delta < 0 ? QStringLiteral(" (Ctrl+↑)") : QStringLiteral(" (Ctrl+↓)")));
        // A copy for the handler, which runs long after the temporary list behind mover is gone.
        const int delta = mover.delta;
        connect(button, &QPushButton::clicked, this,
            [this, delta] { emit move_rows_requested(delta); });
        box->addWidget(button);
    }
    box->addStretch(1);
    box->addWidget(intent_button(QStringLiteral("Видалити вибране"), "removeButton", buttons,
        &MainForm::remove_selected_requested));
    box->addWidget(intent_button(
        QStringLiteral("Очистити"), "clearTableButton", buttons, &MainForm::clear_table_requested));
    grid->addWidget(buttons, 1, 0, 1, 2);

    // Keys of the table, active while it has the focus (Ctrl+Z is the
    // window's: the document's history).
    auto on_key = [this](const QKeySequence &keys, auto action) {
        // WidgetShortcut needs the tree itself to have the focus, so Delete or Return pressed in a
        // text box or entry keeps its usual meaning there. The tree owns the shortcut.
        auto *shortcut = new QShortcut(keys, tree_, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    on_key(QKeySequence::Delete, [this] { emit remove_selected_requested(); });
    on_key(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { emit move_rows_requested(-1); });
    on_key(QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { emit move_rows_requested(1); });
    // Loads the current row, the one with the keyboard focus, even when several are selected. In
    // an empty table there is no current index and the key does nothing.
    auto load_current = [this] {
        const QModelIndex current = tree_->currentIndex();
        if (current.isValid())
            emit load_row_requested(current.data(DrugTableModel::RowIdRole).toLongLong());
    };
    // Qt has separate codes for the main Return key and the keypad's Enter, so both are bound.
    on_key(QKeySequence(Qt::Key_Return), load_current);
    on_key(QKeySequence(Qt::Key_Enter), load_current);
    connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        emit load_row_requested(index.data(DrugTableModel::RowIdRole).toLongLong());
    });
    return section;
}

// Gives the editor back through box and returns the frame around it. The caller passes the address
// of a member, which must be set before bind_document() reads it through text_edit().
QGroupBox *MainForm::build_text_frame(const QString &title, QPlainTextEdit **box, const char *name,
    int lines, std::optional<Box> document)
{
    auto *frame = new QGroupBox(title, this);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *edit = new QPlainTextEdit(frame);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(title);
    // Tab moves on to the next control, as everywhere else in the window:
    // a protocol literal is indented with blanks, never with tab characters.
    edit->setTabChangesFocus(true);
    // Long lines scroll sideways and are not broken, so each line on screen is one line of the
    // text, matching the line numbers that go_to_place() takes.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setFixedHeight(lines_height(edit, lines));
    *box = edit;
    // With a document the editor is handed to the DocumentModeBox, and that goes into the layout
    // in its place. Whatever is not Box::Protocol is stored as comments_mode_, so only the
    // protocol and the comments may be passed.
    if (document) {
        auto *mode = new DocumentModeBox(document_, *document, edit, frame);
        (*document == Box::Protocol ? proto_mode_ : comments_mode_) = mode;
        layout->addWidget(mode);
    } else {
        layout->addWidget(edit);
    }
    return frame;
}

// The examination and day lists start without choices and are filled later through
// set_exam_titles() and set_day_choices(). The token formats are fixed and filled here.
QWidget *MainForm::build_comment_tools()
{
    auto *row = new QWidget(this);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(8, 0, 8, 0);
    box->setSpacing(0);
    exam_combo_ = make_sized_pick(32, "exam_combo", row);
    box->addWidget(make_buddy_label(QStringLiteral("Обстеження:"), exam_combo_, row));
    box->addSpacing(4);
    box->addWidget(exam_combo_);
    box->addSpacing(4);
    box->addWidget(intent_button(
        QStringLiteral("Вставити"), "insertExamButton", row, &MainForm::insert_exam_requested));
    box->addSpacing(12);
    fmt_combo_ = make_sized_pick(10, "fmt_combo", row);
    fmt_combo_->set_choices(TOKEN_FORMATS);
    // front() needs at least one entry, so TOKEN_FORMATS must not be empty. Setting it at once
    // gives token_format() a value before the user picks one.
    fmt_combo_->set_value(TOKEN_FORMATS.front());
    box->addWidget(make_buddy_label(QStringLiteral("Токен дня:"), fmt_combo_, row));
    box->addSpacing(4);
    box->addWidget(fmt_combo_);
    box->addSpacing(8);
    day_combo_ = make_sized_pick(6, "day_combo", row);
    box->addWidget(make_buddy_label(QStringLiteral("день"), day_combo_, row));
    box->addSpacing(4);
    box->addWidget(day_combo_);
    box->addSpacing(6);
    box->addWidget(intent_button(QStringLiteral("Вставити токен"), "insertTokenButton", row,
        &MainForm::insert_token_requested));
    box->addSpacing(6);
    box->addStretch(1);
    return row;
}

// Built by hand and not with build_text_frame(), because two editors share one frame, each under
// its own label. The equal column stretch gives them the same width.
QGroupBox *MainForm::build_info_frame()
{
    auto *frame = new QGroupBox(QStringLiteral("regimen_info()"), this);
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    info_text_ = new QPlainTextEdit(frame);
    info_text_->setObjectName(QStringLiteral("info_text"));
    info_text_->setTabChangesFocus(true);
    info_text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    info_text_->setFixedHeight(lines_height(info_text_, 6));
    info_items_ = new QPlainTextEdit(frame);
    info_items_->setObjectName(QStringLiteral("info_items"));
    info_items_->setTabChangesFocus(true);
    info_items_->setLineWrapMode(QPlainTextEdit::NoWrap);
    info_items_->setFixedHeight(lines_height(info_items_, 6));
    grid->addWidget(make_buddy_label(QStringLiteral("text_widget_text:"), info_text_, frame), 0, 0,
        Qt::AlignLeft);
    grid->addWidget(make_buddy_label(
                        QStringLiteral("items (Title | URL у кожному рядку):"), info_items_, frame),
        0, 1, Qt::AlignLeft);
    grid->addWidget(info_text_, 1, 0);
    grid->addWidget(info_items_, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    return frame;
}

// ------------------------------------------------------------ typed values

QTextDocument *MainForm::box_document(Box box) const
{
    QPlainTextEdit *edit = text_edit(box);
    return edit ? edit->document() : nullptr;
}

// Takes one of three ways: a one-line entry, the document view of a box that has one, or the code
// editor. Each ends by scrolling the form, since the focus alone may leave the place off screen.
void MainForm::go_to_place(Box box, int line, int column)
{
    if (box == Box::Title || box == Box::Cycle) {
        QLineEdit *entry = box == Box::Title ? title_entry_ : days_num_entry_;
        entry->setFocus(Qt::OtherFocusReason);
        // Columns count from 1 and cursor positions from 0, so column 3 is position 2, and a
        // column past the end puts the cursor after the last character.
        entry->setCursorPosition(std::clamp(column - 1, 0, int(entry->text().size())));
        bring_into_view(entry, entry->rect().center());
        return;
    }
    QPlainTextEdit *edit = text_edit(box);
    if (!edit)
        return;
    if (DocumentModeBox *mode = mode_box(box)) {
        // Shown in the document when it has a line there, else in the code.
        if (mode->show_place(text_offset(document_->text(box), line, column))) {
            ChipTextEdit *view = mode->document_view();
            bring_into_view(view->viewport(), view->cursorRect().center());
            return;
        }
        // The place is only in the code, so the code must be on display before the lines below
        // give it the focus and measure its cursor.
        mode->show_code();
    }
    QTextDocument *document = edit->document();
    const QTextBlock block
        = document->findBlockByNumber(std::clamp(line - 1, 0, document->blockCount() - 1));
    QTextCursor cursor(block);
    // A block's length includes its line separator, so length - 1 is the end of the visible text.
    // For "abcd" the length is 5, and column 9 is clamped from 8 to 4.
    cursor.setPosition(
        block.position() + std::clamp(column - 1, 0, std::max(0, block.length() - 1)));
    edit->setTextCursor(cursor);
    // Scrolls inside the editor first: the cursor rectangle passed on two lines below is relative
    // to the viewport and is right only after that.
    edit->ensureCursorVisible();
    edit->setFocus(Qt::OtherFocusReason);
    bring_into_view(edit->viewport(), edit->cursorRect().center());
}

void MainForm::bring_into_view(QWidget *widget, QPoint point)
{
    // The form scrolls inside the main window: the place must be on screen,
    // not only focused.
    for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent)) {
            // The point is mapped to the form because ensureVisible() takes coordinates of the
            // scrolled contents, not of the inner widget. The widget must be a descendant of the
            // form for mapTo() to work. The margins keep 40 pixels free at the sides and 80 above
            // and below.
            const QPoint at = widget->mapTo(this, point);
            area->ensureVisible(at.x(), at.y(), 40, 80);
            return;
        }
    }
}

void MainForm::select_row(RowId row)
{
    const int position = document_->table_model()->position_of(row);
    // An identity that is no longer in the table leaves the selection, the focus and the scroll
    // position as they were.
    if (position < 0)
        return;
    // The tree knows only the proxy's indexes, so the index of the document's model has to be
    // mapped before the selection model can use it.
    const QModelIndex index = static_cast<GroupTintModel *>(tree_->model())
                                  ->mapFromSource(document_->table_model()->index(position, 0));
    tree_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Comes before visualRect() below, which gives the row's place in the viewport as it is
    // scrolled at that moment.
    tree_->scrollTo(index);
    tree_->setFocus(Qt::OtherFocusReason);
    bring_into_view(tree_->viewport(), tree_->visualRect(index).center());
}

DrugForm MainForm::drug_form() const
{
    return drug_form_->value();
}

void MainForm::set_drug_form(const DrugForm &form)
{
    drug_form_->set_value(form);
}

void MainForm::set_units_choices(const QStringList &choices)
{
    drug_form_->set_units_choices(choices);
}

void MainForm::set_route_choices(const QStringList &choices)
{
    drug_form_->set_route_choices(choices);
}

void MainForm::set_freq_choices(const QStringList &choices)
{
    drug_form_->set_freq_choices(choices);
}

void MainForm::set_solvent_choices(const SolventChoices &choices)
{
    drug_form_->set_solvent_choices(choices);
}

void MainForm::set_library_labels(const QStringList &labels)
{
    // Read before the list is rebuilt, since clearing and refilling a combo box changes its text.
    // The match is exact and case-sensitive: with "Alpha" among the labels, a half-typed "alp" is
    // dropped.
    const QString noted = lib_search_->currentText();
    // Keeps listeners from seeing the passing states between clear() and the final text.
    const QSignalBlocker blocker(lib_search_);
    lib_search_->clear();
    lib_search_->addItems(labels);
    // Labels are never empty, so an empty text is kept only without labels.
    lib_search_->setEditText(labels.isEmpty() || labels.contains(noted) ? noted : QString());
}

QString MainForm::library_search() const
{
    return lib_search_->currentText();
}

void MainForm::set_exam_titles(const QStringList &titles)
{
    // The choices go in before the value, so the value is set against the new list and not the old
    // one; set_day_choices() keeps the same order.
    exam_combo_->set_choices(titles);
    if (!titles.isEmpty())
        exam_combo_->set_value(titles.constFirst());
}

QString MainForm::exam_choice() const
{
    return exam_combo_->value();
}

void MainForm::set_day_choices(const QStringList &entries, const QString &chosen)
{
    day_combo_->set_choices(entries);
    day_combo_->set_value(chosen);
}

QString MainForm::day_choice() const
{
    return day_combo_->value();
}

QString MainForm::token_format() const
{
    return fmt_combo_->value();
}

std::vector<RowId> MainForm::selected_rows() const
{
    // selectedRows() gives one index for each fully selected row but promises no order, so the
    // indexes are sorted by row. The result holds identities, not positions, and so stays
    // meaningful after rows are moved or removed.
    QModelIndexList selected = tree_->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
        [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    std::vector<RowId> rows;
    rows.reserve(size_t(selected.size()));
    for (const QModelIndex &index : std::as_const(selected))
        rows.push_back(index.data(DrugTableModel::RowIdRole).toLongLong());
    return rows;
}

void MainForm::insert_into_comments(const QString &text)
{
    comments_mode_->insert_text(text);
}

DocumentModeBox *MainForm::mode_box(Box box) const
{
    // Null for the other boxes, which is how go_to_place() knows to go straight to the editor.
    return box == Box::Protocol ? proto_mode_ : box == Box::Comments ? comments_mode_ : nullptr;
}

void MainForm::set_placeholder_values(const QHash<QString, QString> &values)
{
    proto_mode_->set_values(values);
    comments_mode_->set_values(values);
}

} // namespace kavenor
