/*
 * Builds the widgets of the main form and stacks them from top to bottom: title, cycle length,
 * drug panel, drug table, text boxes with their tools, and the export button. Each build function
 * creates one section, stores its inputs and buttons in members and returns the container, which
 * the constructor places. The code holds almost no behaviour: buttons get no action here, and the
 * form itself only reacts to the pointer over the add button and to the day count losing focus,
 * both through eventFilter. Sizes are worked out from the fonts and the UI scale while building.
 */
#include "app/main_form.h"

#include "app/editor_widgets.h"
#include "app/pick_combo.h"
#include "app/ui_scale.h"
#include "draft/regimen_draft.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kavenor {

// An estimate for proportional fonts, as wide letters take more than the average. With an average
// width of 7, six characters give 6 * 7 + 8 = 50.
int chars_width(const QWidget *widget, int chars)
{
    return widget->fontMetrics().averageCharWidth() * chars + 8;
}

// Adds the document margin and the frame at top and bottom, so that the asked number of lines is
// fully visible. With a line spacing of 16, a margin of 4 and a frame of 1, four lines give 64 + 8
// + 2 = 74.
int lines_height(const QPlainTextEdit *box, int lines)
{
    const int margin = int(box->document()->documentMargin());
    return box->fontMetrics().lineSpacing() * lines + 2 * margin + 2 * box->frameWidth();
}

namespace {

// Table headings and widths, in column order.
struct ColumnSpec
{
    const char16_t *heading;
    // Width at UI scale 1; build_table_section multiplies it by the current scale.
    int width;
};
// The position in this array is the column number, so entries must stay in the order of the
// table's columns. Leaving one out would still compile and give a column without a heading.
constexpr ColumnSpec TABLE_COLUMNS[ColumnCount] = {
    {u"Назва (укр)", 150},
    {u"Ключ", 120},
    {u"Одиниці", 90},
    {u"Default", 70},
    {u"ШВ", 120},
    {u"Дні", 120},
    {u"Кратність", 80},
    {u"Розчинник", 220},
    {u"Коментар", 160},
    {u"Supp.", 60},
    {u"Окр.", 60},
    {u"C вих.", 70},
    {u"C кінц.", 70},
};

} // namespace

// The outer layout has neither margins nor spacing; each section brings its own, so gaps are
// changed in the section and not here.
MainForm::MainForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("inner"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(build_title_row());
    layout->addWidget(build_cycle_row());

    // The panel draws its own border and background, so a holder around it supplies the outer
    // margin.
    auto *panel_holder = new QWidget(this);
    auto *panel_layout = new QVBoxLayout(panel_holder);
    panel_layout->setContentsMargins(8, 6, 8, 6);
    panel_layout->addWidget(build_drug_panel());
    layout->addWidget(panel_holder);

    // The only section with a stretch factor, so spare window height goes to the drug table.
    layout->addWidget(build_table_section(), 1);

    // Wraps a widget in a holder with the given margins. Without an alignment the widget takes the
    // full width; with AlignLeft it keeps its natural width and the stretch after it takes the
    // rest, as the two buttons below need.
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

    // build_text_frame stores the new text box through the pointer it is given, so std_text is set
    // once this call returns; the same holds for proto_text and comments_text.
    add_framed(build_text_frame(
                   QStringLiteral("Стандартне дозування (ручне/авто)"), &std_text, "std_text", 4),
        8, 4, 8, 2);
    autofill_button = make_plain_button(
        QStringLiteral("Автозаповнити зі списку препаратів"), "autofillButton", this);
    add_framed(autofill_button, 8, 0, 8, 6, Qt::AlignLeft);

    add_framed(build_text_frame(QStringLiteral("Протокол ХТ (Python-літерал списку списків):"),
                   &proto_text, "proto_text", 12),
        8, 4, 8, 2);
    skeleton_button
        = make_plain_button(QStringLiteral("Згенерувати каркас по днях"), "skeletonButton", this);
    add_framed(skeleton_button, 8, 0, 8, 8, Qt::AlignLeft);

    add_framed(build_text_frame(QStringLiteral("comments_source (f-string)"), &comments_text,
                   "comments_text", 6),
        8, 4, 8, 2);
    layout->addWidget(build_comment_tools());

    add_framed(build_info_frame(), 8, 4, 8, 8);

    auto *export_row = new QWidget(this);
    auto *export_layout = new QHBoxLayout(export_row);
    export_layout->setContentsMargins(8, 0, 8, 10);
    // The leading stretch pushes the export button to the right edge.
    export_layout->addStretch(1);
    export_button
        = make_plain_button(QStringLiteral("Експорт у .tarvo"), "exportButton", export_row);
    export_layout->addWidget(export_button);
    export_layout->addSpacing(6);
    layout->addWidget(export_row);
}

// The entry is created before its label because the label needs it as its buddy, yet the label
// enters the layout first and so stands on the left. The other sections use the same order.
QWidget *MainForm::build_title_row()
{
    auto *row = new QWidget(this);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(8, 8, 8, 8);
    title_entry = new QLineEdit(row);
    title_entry->setObjectName(QStringLiteral("titleEntry"));
    auto *label = make_buddy_label(QStringLiteral("Назва протоколу:"), title_entry, row);
    label->setObjectName(QStringLiteral("titleLabel"));
    label->setStyleSheet(QStringLiteral("background-color: #1E88E5; padding: 2px 4px;"));
    box->addWidget(label);
    box->addSpacing(6);
    box->addWidget(title_entry, 1);
    return row;
}

QWidget *MainForm::build_cycle_row()
{
    auto *row = new QWidget(this);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(8, 0, 8, 0);
    days_num_entry = make_sized_entry(6, "daysNumEntry", row);
    // Caps the entry at about six characters, so that it stays small however wide the window is.
    days_num_entry->setMaximumWidth(chars_width(days_num_entry, 6));
    // Lets eventFilter see this entry lose focus and report it as days_num_focus_out.
    days_num_entry->installEventFilter(this);
    box->addWidget(
        make_buddy_label(QStringLiteral("Кількість днів у циклі:"), days_num_entry, row));
    box->addSpacing(6);
    box->addWidget(days_num_entry);
    box->addSpacing(16);
    add_day0_check = new QCheckBox(QStringLiteral("Додати День 0"), row);
    add_day0_check->setObjectName(QStringLiteral("addDay0Check"));
    box->addWidget(add_day0_check);
    box->addStretch(1);
    return row;
}

// Lays the drug inputs out on a grid of ten columns and five rows. Positions are written by hand,
// so moving a field means checking its row for overlaps, including the cells that span several
// columns.
QWidget *MainForm::build_drug_panel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("drugFormPanel"));
    panel->setFrameShape(QFrame::Box);
    // The rules are bound to the panel's object name, so they reach only the panel and the widgets
    // inside it. The rule for libSearchLabel names a second id and therefore beats the general
    // label colour; renaming either object would lose its styling.
    panel->setStyleSheet(QStringLiteral(
        "QFrame#drugFormPanel { background-color: #EAF3FF; border: 1px solid #7F8FA6; }"
        "QFrame#drugFormPanel QLabel { background-color: #EAF3FF; }"
        "QFrame#drugFormPanel QLabel#libSearchLabel { background-color: darkgrey; }"
        "QFrame#drugFormPanel QCheckBox { background-color: #EAF3FF; }"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Columns 0, 3, 6 and 8 get no stretch, so spare width goes to the columns listed here.
    for (int column : {1, 2, 4, 5, 7, 9})
        grid->setColumnStretch(column, 1);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    // Row 0: library search, alias, name.
    lib_search = new QComboBox(panel);
    lib_search->setObjectName(QStringLiteral("lib_search"));
    lib_search->setEditable(true);
    // Text typed while searching is not added to the list when Enter is pressed.
    lib_search->setInsertPolicy(QComboBox::NoInsert);
    // Stretched cells get their full width from the spare room of the row;
    // their minimum stays small so the form fits narrower screens.
    lib_search->setMinimumContentsLength(14);
    // The width follows the character count set above and not the longest item, so a long drug
    // name cannot widen the form.
    lib_search->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *lib_label = make_buddy_label(QStringLiteral("Додати з бібліотеки:"), lib_search, panel);
    lib_label->setObjectName(QStringLiteral("libSearchLabel"));
    grid->addWidget(lib_label, 0, 0);
    grid->addWidget(lib_search, 0, 1);
    lib_add_button = make_plain_button(QStringLiteral("Додати"), "libAddButton", panel);
    grid->addWidget(lib_add_button, 0, 2, left);
    alias_entry = make_sized_entry(10, "alias_entry", panel);
    grid->addWidget(
        make_buddy_label(QStringLiteral("Назва для бібілотеки препаратів:"), alias_entry, panel), 0,
        3, right);
    // Spans columns 4 and 5; the name entry below spans 7 to 9.
    grid->addWidget(alias_entry, 0, 4, 1, 2);
    name_entry = make_sized_entry(10, "name_entry", panel);
    grid->addWidget(
        make_buddy_label(
            QStringLiteral("Назва лікарського засобу (для листка призначень):"), name_entry, panel),
        0, 6, right);
    grid->addWidget(name_entry, 0, 7, 1, 3);

    // Row 1: units, default dose, route, days, frequency.
    units_combo = make_sized_pick(10, "units_combo", panel);
    // The units, route, frequency and solvent pickers are created without choices, which have to
    // be set from outside this function. Only the rounding picker gets a fixed list here.
    grid->addWidget(make_buddy_label(QStringLiteral("Одиниці:"), units_combo, panel), 1, 0, right);
    grid->addWidget(units_combo, 1, 1, left);
    default_entry = make_sized_entry(8, "defaultEntry", panel);
    grid->addWidget(
        make_buddy_label(QStringLiteral("Стандартні дозування/доза:"), default_entry, panel), 1, 2,
        right);
    grid->addWidget(default_entry, 1, 3, left);
    route_combo = make_sized_pick(12, "route_combo", panel);
    grid->addWidget(
        make_buddy_label(QStringLiteral("Шлях введення:"), route_combo, panel), 1, 4, right);
    grid->addWidget(route_combo, 1, 5, left);
    drug_days_entry = make_sized_entry(12, "drugDaysEntry", panel);
    grid->addWidget(
        make_buddy_label(QStringLiteral("Дні введення:"), drug_days_entry, panel), 1, 6, right);
    grid->addWidget(drug_days_entry, 1, 7, left);
    freq_combo = make_sized_pick(8, "freq_combo", panel);
    grid->addWidget(
        make_buddy_label(QStringLiteral("Кратність введення:"), freq_combo, panel), 1, 8, right);
    grid->addWidget(freq_combo, 1, 9, left);

    // Row 2: solvent and concentrations.
    solvent_name_combo = make_sized_pick(14, "solvent_name_combo", panel);
    grid->addWidget(
        make_buddy_label(QStringLiteral("Розчинник (назва):"), solvent_name_combo, panel), 2, 1,
        right);
    grid->addWidget(solvent_name_combo, 2, 2);
    solvent_volume_combo = make_sized_pick(10, "solvent_volume_combo", panel);
    grid->addWidget(
        make_buddy_label(QStringLiteral("Об'єм:"), solvent_volume_combo, panel), 2, 3, right);
    grid->addWidget(solvent_volume_combo, 2, 4, left);
    init_conc_entry = make_sized_entry(12, "initConcEntry", panel);
    grid->addWidget(
        make_buddy_label(QStringLiteral("Вихідна концентрація:"), init_conc_entry, panel), 2, 6,
        right);
    grid->addWidget(init_conc_entry, 2, 7, left);
    final_conc_entry = make_sized_entry(12, "finalConcEntry", panel);
    grid->addWidget(
        make_buddy_label(QStringLiteral("Кінцева концентрація:"), final_conc_entry, panel), 2, 8,
        right);
    grid->addWidget(final_conc_entry, 2, 9, left);

    // Row 3: comment, flags, rounding.
    comment_entry = make_sized_entry(20, "commentEntry", panel);
    grid->addWidget(
        make_buddy_label(QStringLiteral("Коментар:"), comment_entry, panel), 3, 0, right);
    grid->addWidget(comment_entry, 3, 1, 1, 3);
    support_check = new QCheckBox(QStringLiteral("Без розрахунку (супутній препарат)"), panel);
    support_check->setObjectName(QStringLiteral("supportCheck"));
    grid->addWidget(support_check, 3, 5, left);
    fixed_check = new QCheckBox(QStringLiteral("Не потребує розрахунку дози"), panel);
    fixed_check->setObjectName(QStringLiteral("fixedCheck"));
    grid->addWidget(fixed_check, 3, 6, left);
    round_check = new QCheckBox(QStringLiteral("Увімкнути"), panel);
    round_check->setObjectName(QStringLiteral("roundCheck"));
    grid->addWidget(
        make_buddy_label(QStringLiteral("Округлення:"), round_check, panel), 3, 7, right);
    grid->addWidget(round_check, 3, 8);
    round_combo = make_sized_pick(6, "round_combo", panel);
    // There is no blank choice as in the library editor, because round_check beside it says
    // whether rounding is on.
    round_combo->set_choices({QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100"),
        QStringLiteral("0.1"), QStringLiteral("0.01")});
    // The visible label belongs to the check box, so the picker needs a name of its own for screen
    // readers.
    round_combo->setAccessibleName(QStringLiteral("Крок округлення"));
    grid->addWidget(round_combo, 3, 9, left);

    // Row 4: library save, clear form, add.
    save_to_library_button
        = make_plain_button(QStringLiteral("Зберегти в бібліотеку"), "saveToLibraryButton", panel);
    grid->addWidget(save_to_library_button, 4, 0);
    clear_form_button
        = make_plain_button(QStringLiteral("Очистити поля"), "clearFormButton", panel);
    grid->addWidget(clear_form_button, 4, 7, right);
    add_drug_button = make_plain_button(QStringLiteral("Додати у список"), "addDrugButton", panel);
    QFont bold(QStringLiteral("Segoe UI"));
    // An explicit font does not follow the application font, so the scale is applied by hand: at
    // scale 1.5 the text is 15 points.
    bold.setPointSizeF(10.0 * current_ui_scale());
    bold.setBold(true);
    add_drug_button->setFont(bold);
    // The style sheet below has no hover rule; the colour change relies on the Enter and Leave
    // events caught by this filter.
    add_drug_button->installEventFilter(this);
    set_add_button_colour(ADD_BUTTON_COLOUR);
    auto *add_holder = new QWidget(panel);
    auto *add_box = new QHBoxLayout(add_holder);
    add_box->setContentsMargins(0, 0, 6, 0);
    add_box->addWidget(add_drug_button);
    grid->addWidget(add_holder, 4, 9, right);

    return panel;
}

// Replaces the button's whole style sheet, so any styling added elsewhere on this button is lost
// at the next hover. The pressed colour is fixed to the hover colour, whatever is passed in. The
// button must already exist.
void MainForm::set_add_button_colour(const char *colour)
{
    add_drug_button->setStyleSheet(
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

// Only watches: every event goes on to the base class, so the button and the entry still handle it
// as usual. Returning true here would swallow it.
bool MainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == add_drug_button) {
        if (event->type() == QEvent::Enter)
            on_enter();
        else if (event->type() == QEvent::Leave)
            on_leave();
    } else if (watched == days_num_entry && event->type() == QEvent::FocusOut) {
        // A filter runs before the watched widget, so listeners are called before the entry has
        // handled its own loss of focus.
        emit days_num_focus_out();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *MainForm::build_table_section()
{
    auto *section = new QWidget(this);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(8, 4, 8, 4);
    tree = new QTreeWidget(section);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setAccessibleName(QStringLiteral("Препарати"));
    QList<TableColumn> columns;
    // Column widths are scaled and cut to whole pixels: 150 at scale 1.25 is 187.5 and becomes
    // 187.
    for (const ColumnSpec &spec : TABLE_COLUMNS)
        columns.append({QString::fromUtf16(spec.heading), int(spec.width * current_ui_scale())});
    setup_table(tree, columns, 8);
    grid->addWidget(tree, 0, 0, 1, 2);
    // Extra height goes to the table row, while the button row keeps its natural height.
    grid->setRowStretch(0, 1);

    auto *buttons = new QWidget(section);
    auto *box = new QHBoxLayout(buttons);
    box->setContentsMargins(0, 6, 0, 0);
    group_button
        = make_plain_button(QStringLiteral("Згрупувати як комбопрепарат"), "groupButton", buttons);
    box->addWidget(group_button);
    ungroup_button = make_plain_button(QStringLiteral("Розгрупувати"), "ungroupButton", buttons);
    box->addWidget(ungroup_button);
    // The stretch keeps grouping on the left, apart from the two buttons on the right that remove
    // rows.
    box->addStretch(1);
    remove_button = make_plain_button(QStringLiteral("Видалити вибране"), "removeButton", buttons);
    box->addWidget(remove_button);
    clear_table_button = make_plain_button(QStringLiteral("Очистити"), "clearTableButton", buttons);
    box->addWidget(clear_table_button);
    grid->addWidget(buttons, 1, 0, 1, 2);
    return section;
}

// Returns the group box for the layout and hands the text box inside it back through box, which
// must not be null. The title also serves as the accessible name, since the text box has no label
// of its own.
QGroupBox *MainForm::build_text_frame(
    const QString &title, QPlainTextEdit **box, const char *name, int lines)
{
    auto *frame = new QGroupBox(title, this);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *edit = new QPlainTextEdit(frame);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(title);
    // Tab types a tab character here and does not move to the next field.
    edit->setTabChangesFocus(false);
    // Long lines scroll sideways, so one line of text stays one line on screen, which matters for
    // text where line breaks count.
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Measured once from the box's current font; a later font change would not adjust the height.
    // Longer text scrolls inside the box.
    edit->setFixedHeight(lines_height(edit, lines));
    layout->addWidget(edit);
    *box = edit;
    return frame;
}

QWidget *MainForm::build_comment_tools()
{
    auto *row = new QWidget(this);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(8, 0, 8, 0);
    // Default spacing is off, so each gap in this row comes from an explicit addSpacing and can be
    // tuned on its own.
    box->setSpacing(0);
    // Like the other two pickers in this row, it is created without choices.
    exam_combo = make_sized_pick(32, "exam_combo", row);
    box->addWidget(make_buddy_label(QStringLiteral("Обстеження:"), exam_combo, row));
    box->addSpacing(4);
    box->addWidget(exam_combo);
    box->addSpacing(4);
    insert_exam_button = make_plain_button(QStringLiteral("Вставити"), "insertExamButton", row);
    box->addWidget(insert_exam_button);
    box->addSpacing(12);
    fmt_combo = make_sized_pick(10, "fmt_combo", row);
    box->addWidget(make_buddy_label(QStringLiteral("Токен дня:"), fmt_combo, row));
    box->addSpacing(4);
    box->addWidget(fmt_combo);
    box->addSpacing(8);
    day_combo = make_sized_pick(6, "day_combo", row);
    box->addWidget(make_buddy_label(QStringLiteral("день"), day_combo, row));
    box->addSpacing(4);
    box->addWidget(day_combo);
    box->addSpacing(6);
    insert_token_button
        = make_plain_button(QStringLiteral("Вставити токен"), "insertTokenButton", row);
    box->addWidget(insert_token_button);
    box->addSpacing(6);
    box->addStretch(1);
    return row;
}

// Two text boxes share one group box, each under its own label, which is why build_text_frame with
// its single box is not used.
QGroupBox *MainForm::build_info_frame()
{
    auto *frame = new QGroupBox(QStringLiteral("regimen_info()"), this);
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    info_text = new QPlainTextEdit(frame);
    info_text->setObjectName(QStringLiteral("info_text"));
    info_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    info_text->setFixedHeight(lines_height(info_text, 6));
    info_items = new QPlainTextEdit(frame);
    info_items->setObjectName(QStringLiteral("info_items"));
    info_items->setLineWrapMode(QPlainTextEdit::NoWrap);
    info_items->setFixedHeight(lines_height(info_items, 6));
    grid->addWidget(make_buddy_label(QStringLiteral("text_widget_text:"), info_text, frame), 0, 0,
        Qt::AlignLeft);
    grid->addWidget(
        make_buddy_label(QStringLiteral("items (Title | URL у кожному рядку):"), info_items, frame),
        0, 1, Qt::AlignLeft);
    grid->addWidget(info_text, 1, 0);
    grid->addWidget(info_items, 1, 1);
    // Equal stretch factors share the spare width evenly between the two boxes.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    return frame;
}

} // namespace kavenor
