/*
 * Shows one drug's data as a form in two looks, a grid for the main window and lines of fields for
 * the library editor. Both draw on FIELD_SPECS, whose rows decide the kind, label, object name,
 * width and tooltip of the widgets kept in fields_ under the same Field index. The constructor
 * makes all widgets first and then arranges them. After that value() and set_value() carry the
 * whole form out and in as a DrugForm, while the lists of choices come from the caller.
 */
#include "app/widgets/drug_form_widget.h"

#include "app/widgets/form_builders.h"
#include "app/widgets/pick_combo.h"
#include "text/unicode_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kavenor {

namespace {

// How one look shows a field: its label, object name and width in
// characters.
struct FieldLook
{
    const char16_t *label;
    const char *name;
    int chars;
};

// One row of the field table. Its position ties it to a Field value, so a field added to or moved
// in the enum needs the same change here.
struct FieldSpec
{
    // True makes a PickCombo, false a line edit; this also decides whether pick() or entry() may
    // be used for the field.
    bool pick;
    FieldLook main_window;
    FieldLook library_editor;
    // Shared by both looks; null means no tooltip.
    const char16_t *tool_tip;
};

// In the order of the Field enum.
const FieldSpec FIELD_SPECS[] = {
    {false, {u"Назва для бібілотеки препаратів:", "alias_entry", 10},
        {u"Псевдонім (для бібліотеки):", "aliasEntry", 40}, nullptr},
    {false, {u"Назва лікарського засобу (для листка призначень):", "name_entry", 10},
        {u"Назва:", "nameEntry", 24}, nullptr},
    {true, {u"Одиниці:", "units_combo", 10}, {u"Одиниці:", "unitsCombo", 12}, nullptr},
    {false, {u"Стандартні дозування/доза:", "defaultEntry", 8}, {u"Default:", "defaultEntry", 10},
        nullptr},
    {false, {u"Макс. разова доза:", "maxDoseEntry", 8}, {u"Макс. разова доза:", "maxDoseEntry", 8},
        u"Найбільша доза на одне введення в одиницях дози (напр. 2 для вінкристину, мг); "
        u"порожньо — без обмеження"},
    {true, {u"Шлях введення:", "route_combo", 12}, {u"ШВ:", "routeCombo", 14}, nullptr},
    {false, {u"Дні введення:", "drugDaysEntry", 12}, {u"Дні:", "daysEntry", 14}, nullptr},
    {true, {u"Кратність введення:", "freq_combo", 8}, {u"Кратність:", "freqCombo", 10}, nullptr},
    {false, {u"Тривалість інфузії, год:", "infusionHoursEntry", 6},
        {u"Тривалість інфузії, год:", "infusionHoursEntry", 6},
        u"Скільки годин триває одне введення (напр. 46 для помпи); дні введення — дні початку"},
    {true, {u"Розчинник (назва):", "solvent_name_combo", 14},
        {u"Розчинник (назва):", "solventNameCombo", 24}, nullptr},
    {true, {u"Об'єм:", "solvent_volume_combo", 10}, {u"Об'єм:", "solventVolumeCombo", 10}, nullptr},
    {false, {u"Вихідна концентрація:", "initConcEntry", 12},
        {u"Вихідна концентрація:", "initConcEntry", 14}, nullptr},
    {false, {u"Кінцева концентрація:", "finalConcEntry", 12},
        {u"Кінцева концентрація:", "finalConcEntry", 14}, nullptr},
    {false, {u"Коментар:", "commentEntry", 20}, {u"Коментар:", "commentEntry", 50}, nullptr},
};

} // namespace

DrugFormWidget::DrugFormWidget(Look look, QWidget *parent)
    : QWidget(parent)
    , look_(look)
{
    // The layouts only place widgets that exist, so this comes first.
    make_fields();
    if (look_ == Look::MainWindow)
        lay_out_main_window();
    else
        lay_out_library_editor();
    // Fires when the user presses Enter or leaves the box, not at each letter, and not for the
    // setText() in set_value().
    connect(entry(Name), &QLineEdit::editingFinished, this, &DrugFormWidget::name_entered);
}

void DrugFormWidget::make_fields()
{
    // The same index picks the table row and the slot in fields_, so every slot up to FieldCount
    // is filled before a layout or an accessor reads it.
    for (int field = 0; field < FieldCount; ++field) {
        const FieldSpec &spec = FIELD_SPECS[field];
        const FieldLook &shown = look_ == Look::MainWindow ? spec.main_window : spec.library_editor;
        if (spec.pick)
            fields_[size_t(field)] = make_sized_pick(shown.chars, shown.name, this);
        else
            fields_[size_t(field)] = make_sized_entry(shown.chars, shown.name, this);
        if (spec.tool_tip)
            fields_[size_t(field)]->setToolTip(QString::fromUtf16(spec.tool_tip));
    }
    const bool main = look_ == Look::MainWindow;
    support_check_ = new QCheckBox(
        main ? QStringLiteral("Без розрахунку (супутній препарат)") : QStringLiteral("support"),
        this);
    support_check_->setObjectName(QStringLiteral("supportCheck"));
    fixed_check_ = new QCheckBox(
        main ? QStringLiteral("Не потребує розрахунку дози") : QStringLiteral("fixed"), this);
    fixed_check_->setObjectName(QStringLiteral("fixedCheck"));
    // Only the main window gets a separate switch for rounding. In the other look round_check_
    // stays null, and value() and set_value() test for that.
    if (main) {
        round_check_ = new QCheckBox(QStringLiteral("Увімкнути"), this);
        round_check_->setObjectName(QStringLiteral("roundCheck"));
        round_combo_ = make_sized_pick(6, "round_combo", this);
        round_combo_->set_choices(ROUND_STEPS);
        round_combo_->setAccessibleName(QStringLiteral("Крок округлення"));
    } else {
        // No switch: the empty step is "no rounding".
        round_combo_ = make_sized_pick(8, "roundCombo", this);
        // The empty entry goes in front of the steps so that the user can also choose to have no
        // rounding.
        round_combo_->set_choices(QStringList {QString()} + ROUND_STEPS);
        round_combo_->set_value(QString());
    }
}

QLineEdit *DrugFormWidget::entry(Field field) const
{
    // An unchecked cast: the field's table row must have pick false. Asking for a combo field such
    // as Units here would be undefined behaviour.
    return static_cast<QLineEdit *>(fields_[size_t(field)]);
}

PickCombo *DrugFormWidget::pick(Field field) const
{
    // The counterpart of entry(), only for rows with pick true.
    return static_cast<PickCombo *>(fields_[size_t(field)]);
}

QLabel *DrugFormWidget::label(Field field)
{
    const FieldSpec &spec = FIELD_SPECS[field];
    // Must choose the look by the same test as make_fields(), so that the label fits the widget it
    // is tied to.
    const FieldLook &shown = look_ == Look::MainWindow ? spec.main_window : spec.library_editor;
    return make_buddy_label(QString::fromUtf16(shown.label), fields_[size_t(field)], this);
}

void DrugFormWidget::lay_out_main_window()
{
    // Three label-and-field pairs a row, so that the form fits a 1366 px
    // screen beside a pane; the fields keep their order of reading (left to
    // right, top to bottom) and the fields take the spare width. Row 0 is
    // the caller's row above.
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(6, 6, 6, 6);
    grid_->setHorizontalSpacing(6);
    grid_->setVerticalSpacing(6);
    // Columns 0, 2 and 4 hold labels and get no stretch.
    for (int column : {1, 3, 5})
        grid_->setColumnStretch(column, 1);

    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Row 0 stays free for set_row_above().
    int row = 1;
    int column = 0;
    // Puts a label and its field into the next pair of cells; span counts
    // the pairs the field takes.
    auto place = [&](QLabel *label, QWidget *field, int span = 1) {
        // The step to a new row waits until another field needs it, so after a full row the
        // counter still names that row.
        if (column >= 6) {
            ++row;
            column = 0;
        }
        if (label->wordWrap()) {
            // A long label takes two lines in the width of its column rather
            // than widening the whole form.
            label->setAlignment(right);
            label->setMinimumHeight(2 * label->fontMetrics().lineSpacing() + 2);
            grid_->addWidget(label, row, column);
        } else {
            grid_->addWidget(label, row, column, right);
        }
        // A field also covers the label columns of the further pairs it takes: span 1 gives 1
        // column, span 2 gives 3. The name, placed with span 2 after the alias, has its label in
        // column 2 and its box in columns 3 to 5.
        grid_->addWidget(field, row, column + 1, 1, 2 * span - 1);
        column += 2 * span;
    };

    QLabel *alias_label = label(Alias);
    alias_label->setWordWrap(true);
    // Room for "Назва для бібілотеки" on its first line, so two lines do.
    alias_label->setMinimumWidth(
        alias_label->fontMetrics().horizontalAdvance(QStringLiteral("Назва для бібілотеки")) + 6);
    place(alias_label, fields_[Alias]);
    QLabel *name_label = label(Name);
    name_label->setWordWrap(true);
    place(name_label, fields_[Name], 2);

    // Units, default dose, cap, route, days, frequency, infusion hours,
    // solvent, concentrations, comment.
    ++row;
    // The name row leaves column at 6. Without this reset place() would step down once more and
    // leave row 2 empty.
    column = 0;
    // Relies on Alias and Name being the only fields before Units in the enum. The remaining 12
    // fields, three to a row, fill rows 2 to 5.
    for (int field = Units; field < FieldCount; ++field)
        place(label(Field(field)), fields_[size_t(field)]);

    // Flags and rounding.
    ++row;
    // The last field filled row 5 without stepping on, so the flags stand in row 6, each across
    // one pair of columns.
    grid_->addWidget(support_check_, row, 0, 1, 2);
    grid_->addWidget(fixed_check_, row, 2, 1, 2);
    auto *round_label = new QLabel(QStringLiteral("Округлення:"), this);
    round_label->setBuddy(round_check_);
    // The check box says what it does; the label it sits under is its
    // description, so a screen reader reads "Увімкнути, Округлення:".
    round_check_->setAccessibleDescription(round_label->text());
    // The switch and the step share one grid cell, so they need a widget of their own; the stretch
    // keeps them together at the left.
    auto *round_holder = new QWidget(this);
    auto *round_box = new QHBoxLayout(round_holder);
    round_box->setContentsMargins(0, 0, 0, 0);
    round_box->addWidget(round_check_);
    round_box->addWidget(round_combo_);
    round_box->addStretch(1);
    grid_->addWidget(round_label, row, 4, right);
    grid_->addWidget(round_holder, row, 5);
    // Row 7 with the present fields; set_row_below() depends on this value.
    below_row_ = row + 1;
}

void DrugFormWidget::lay_out_library_editor()
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(4);
    // Each line of the form: its fields left to right, then spare room.
    const std::initializer_list<std::initializer_list<Field>> lines = {
        {Name, Units, Default},
        {Alias},
        {Route, Days, Freq},
        {SolventName, SolventVolume, Comment},
        {InitConc, FinalConc, MaxDose, InfusionHours},
    };
    // Tab goes through the fields as they read, not as they were made.
    QWidget *previous = nullptr;
    auto tab_after = [&previous](QWidget *next) {
        // The first widget has no predecessor and is only remembered; each later one is chained to
        // the widget before it. The calls must therefore follow the order on the screen.
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    };
    for (const std::initializer_list<Field> &line : lines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        rows->addLayout(row);
        // The line is recognised by its first field. If another field came first there, the
        // rounding step would be left out of the layout and the tab chain.
        if (*line.begin() == InitConc) {
            row->addWidget(make_buddy_label(QStringLiteral("Округлення:"), round_combo_, this));
            row->addWidget(round_combo_);
            row->addSpacing(6);
            tab_after(round_combo_);
        }
        for (const Field field : line) {
            row->addWidget(label(field));
            row->addWidget(fields_[size_t(field)]);
            row->addSpacing(6);
            tab_after(fields_[size_t(field)]);
        }
        // The same kind of test ties the two flags to the solvent line, but they follow its
        // fields, so they are chained after the comment.
        if (*line.begin() == SolventName) {
            row->addWidget(support_check_);
            row->addWidget(fixed_check_);
            tab_after(support_check_);
            tab_after(fixed_check_);
        }
        // Takes up the spare width, so the fields stay together at the left.
        row->addStretch(1);
    }
}

void DrugFormWidget::set_row_above(QLabel *label, QWidget *field)
{
    // Only the main window look has a grid; in the library editor grid_ is not set, and this must
    // not be called.
    Q_ASSERT(grid_);
    grid_->addWidget(label, 0, 0);
    // The field spans columns 1 to 3, as far as the second pair of the rows below, and leaves the
    // third pair empty.
    grid_->addWidget(field, 0, 1, 1, 3);
}

void DrugFormWidget::set_row_below(QWidget *first, QWidget *rest)
{
    Q_ASSERT(grid_);
    // Uses the row that lay_out_main_window() left free under the flags. A second call would put
    // its widgets into the same cells.
    grid_->addWidget(first, below_row_, 0);
    grid_->addWidget(rest, below_row_, 1, 1, 5);
}

DrugForm DrugFormWidget::value() const
{
    DrugForm form;
    // Texts are handed over as typed, with no trimming or checking.
    form.drug_alias = entry(Alias)->text();
    form.drug_name = entry(Name)->text();
    form.drug_units = pick(Units)->value();
    form.drug_default = entry(Default)->text();
    form.drug_route = pick(Route)->value();
    form.drug_days = entry(Days)->text();
    form.drug_freq = pick(Freq)->value();
    form.drug_solvent_name = pick(SolventName)->value();
    form.drug_solvent_volume = pick(SolventVolume)->value();
    form.drug_comment = entry(Comment)->text();
    form.drug_support = support_check_->isChecked();
    form.drug_fixed = fixed_check_->isChecked();
    form.drug_round_step = round_combo_->value();
    // Needs the step read just before. With a switch the switch alone decides, so a step can be
    // returned while rounding is off; without one a step of nothing but spaces counts as no
    // rounding.
    form.drug_round_enabled
        = round_check_ ? round_check_->isChecked() : !strip_ws(form.drug_round_step).isEmpty();
    form.drug_init_conc = entry(InitConc)->text();
    form.drug_final_conc = entry(FinalConc)->text();
    form.drug_max_dose = entry(MaxDose)->text();
    form.drug_infusion_hours = entry(InfusionHours)->text();
    return form;
}

void DrugFormWidget::set_value(const DrugForm &form)
{
    entry(Alias)->setText(form.drug_alias);
    entry(Name)->setText(form.drug_name);
    pick(Units)->set_value(form.drug_units);
    entry(Default)->setText(form.drug_default);
    pick(Route)->set_value(form.drug_route);
    entry(Days)->setText(form.drug_days);
    pick(Freq)->set_value(form.drug_freq);
    pick(SolventName)->set_value(form.drug_solvent_name);
    pick(SolventVolume)->set_value(form.drug_solvent_volume);
    entry(Comment)->setText(form.drug_comment);
    support_check_->setChecked(form.drug_support);
    fixed_check_->setChecked(form.drug_fixed);
    // Without the switch the step set next is all that shows whether the dose is rounded.
    if (round_check_)
        round_check_->setChecked(form.drug_round_enabled);
    round_combo_->set_value(form.drug_round_step);
    entry(InitConc)->setText(form.drug_init_conc);
    entry(FinalConc)->setText(form.drug_final_conc);
    entry(MaxDose)->setText(form.drug_max_dose);
    entry(InfusionHours)->setText(form.drug_infusion_hours);
}

QString DrugFormWidget::drug_name() const
{
    return entry(Name)->text();
}

void DrugFormWidget::set_units_choices(const QStringList &choices)
{
    // make_fields() gives choices only to the rounding step. The units, like the routes,
    // frequencies and solvents below, have none until the caller sets them.
    pick(Units)->set_choices(choices);
}

void DrugFormWidget::set_route_choices(const QStringList &choices)
{
    pick(Route)->set_choices(choices);
}

void DrugFormWidget::set_freq_choices(const QStringList &choices)
{
    pick(Freq)->set_choices(choices);
}

void DrugFormWidget::set_solvent_choices(const SolventChoices &choices)
{
    // Names and volumes come in one SolventChoices, so both lists change in the same call.
    pick(SolventName)->set_choices(choices.names);
    pick(SolventVolume)->set_choices(choices.volumes);
}

} // namespace kavenor
