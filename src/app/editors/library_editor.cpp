#include "app/editors/library_editor.h"

#include "app/widgets/form_builders.h"
#include "app/widgets/message_box.h"
#include "app/widgets/pick_combo.h"
#include "app/widgets/window_placement.h"
#include "draft/pick_lists.h"
#include "settings/settings.h"
#include "text/unicode_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kavenor {

namespace {

struct LibraryColumnInfo
{
    const char16_t *heading;
    int width;
};
constexpr LibraryColumnInfo LIBRARY_COLUMNS[LibraryColumnCount] = {
    {u"Псевдонім", 140},
    {u"Назва (tarvo)", 160},
    {u"Одиниці", 90},
    {u"Default", 70},
    {u"ШВ", 100},
    {u"Дні", 110},
    {u"Кратність", 80},
    {u"Розчинник", 220},
    {u"Коментар", 180},
    {u"Flags", 70},
    {u"Округл.", 70},
    {u"C вих.", 70},
    {u"C кінц.", 70},
    {u"Макс. доза", 80},
    {u"Інфузія, год", 80},
};

const QString ERROR_TITLE = QStringLiteral("Помилка");

void set_item_row(QTreeWidgetItem *item, const DrugRow &drug)
{
    const LibraryCells cells = library_cells(drug);
    for (int column = 0; column < LibraryColumnCount; ++column)
        item->setText(column, cells[size_t(column)]);
}

DrugRow item_row(const QTreeWidgetItem *item)
{
    LibraryCells cells;
    for (int column = 0; column < LibraryColumnCount; ++column)
        cells[size_t(column)] = item->text(column);
    return drug_of_cells(cells);
}

} // namespace

LibraryEditor::LibraryEditor(Settings &settings)
    : QWidget(nullptr)
    , settings_(settings)
    , library_at_opening_(settings.drug_library())
{
    setObjectName(QStringLiteral("libraryEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Бібліотека препаратів"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    build_table();
    layout->addWidget(table_, 1);
    layout->addWidget(build_form());
    layout->addWidget(build_buttons());

    for (const DrugRow &row : library_at_opening_.editor_rows()) {
        auto *item = new QTreeWidgetItem;
        set_item_row(item, row);
        table_->addTopLevelItem(item);
    }

    int table_width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
    for (const LibraryColumnInfo &column : LIBRARY_COLUMNS)
        table_width += column.width;
    size_tool_window(this, table_width + 16);
}

void LibraryEditor::build_table()
{
    table_ = new QTreeWidget(this);
    table_->setObjectName(QStringLiteral("libraryTable"));
    table_->setAccessibleName(QStringLiteral("Бібліотека препаратів"));
    QList<TableColumn> columns;
    for (const LibraryColumnInfo &column : LIBRARY_COLUMNS)
        columns.append({QString::fromUtf16(column.heading), column.width});
    setup_table(table_, columns, 12);
}

QWidget *LibraryEditor::build_form()
{
    auto *form = new QWidget(this);
    auto *rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(4);
    QHBoxLayout *row = nullptr;
    auto new_row = [&] {
        if (row)
            row->addStretch(1);
        row = new QHBoxLayout;
        row->setSpacing(4);
        rows->addLayout(row);
    };
    auto field = [&](const QString &label, QWidget *input) {
        row->addWidget(make_buddy_label(label, input, form));
        row->addWidget(input);
        row->addSpacing(6);
    };

    new_row();
    name_entry_ = make_sized_entry(24, "nameEntry", form);
    field(QStringLiteral("Назва:"), name_entry_);
    units_combo_ = make_sized_pick(12, "unitsCombo", form);
    units_combo_->set_choices(settings_.list(SettingsKey::Units));
    units_combo_->set_value(settings_.list_first(SettingsKey::Units));
    field(QStringLiteral("Одиниці:"), units_combo_);
    default_entry_ = make_sized_entry(10, "defaultEntry", form);
    field(QStringLiteral("Default:"), default_entry_);

    new_row();
    alias_entry_ = make_sized_entry(40, "aliasEntry", form);
    field(QStringLiteral("Псевдонім (для бібліотеки):"), alias_entry_);

    new_row();
    route_combo_ = make_sized_pick(14, "routeCombo", form);
    route_combo_->set_choices(settings_.list(SettingsKey::Routes));
    route_combo_->set_value(settings_.list_first(SettingsKey::Routes));
    field(QStringLiteral("ШВ:"), route_combo_);
    days_entry_ = make_sized_entry(14, "daysEntry", form);
    field(QStringLiteral("Дні:"), days_entry_);
    freq_combo_ = make_sized_pick(10, "freqCombo", form);
    freq_combo_->set_choices(settings_.list(SettingsKey::Freqs));
    freq_combo_->set_value(settings_.list_first(SettingsKey::Freqs));
    field(QStringLiteral("Кратність:"), freq_combo_);

    new_row();
    solvent_name_combo_ = make_sized_pick(24, "solventNameCombo", form);
    solvent_volume_combo_ = make_sized_pick(10, "solventVolumeCombo", form);
    // The main form's solvent choices: derived from the same settings.
    const SolventChoices solvents = derive_solvent_lists(
        settings_.list(SettingsKey::SolventNames), settings_.list(SettingsKey::SolventVolumes));
    solvent_name_combo_->set_choices(solvents.names);
    solvent_volume_combo_->set_choices(solvents.volumes);
    solvent_name_combo_->set_value(QString());
    solvent_volume_combo_->set_value(QString());
    field(QStringLiteral("Розчинник (назва):"), solvent_name_combo_);
    field(QStringLiteral("Об'єм:"), solvent_volume_combo_);
    comment_entry_ = make_sized_entry(50, "commentEntry", form);
    field(QStringLiteral("Коментар:"), comment_entry_);
    support_check_ = new QCheckBox(QStringLiteral("support"), form);
    support_check_->setObjectName(QStringLiteral("supportCheck"));
    row->addWidget(support_check_);
    fixed_check_ = new QCheckBox(QStringLiteral("fixed"), form);
    fixed_check_->setObjectName(QStringLiteral("fixedCheck"));
    row->addWidget(fixed_check_);

    new_row();
    round_combo_ = make_sized_pick(8, "roundCombo", form);
    round_combo_->set_choices(QStringList {QString()} + ROUND_STEPS);
    round_combo_->set_value(QString());
    field(QStringLiteral("Округлення:"), round_combo_);
    init_conc_entry_ = make_sized_entry(14, "initConcEntry", form);
    field(QStringLiteral("Вихідна концентрація:"), init_conc_entry_);
    final_conc_entry_ = make_sized_entry(14, "finalConcEntry", form);
    field(QStringLiteral("Кінцева концентрація:"), final_conc_entry_);
    max_dose_entry_ = make_sized_entry(8, "maxDoseEntry", form);
    field(QStringLiteral("Макс. разова доза:"), max_dose_entry_);
    infusion_hours_entry_ = make_sized_entry(6, "infusionHoursEntry", form);
    field(QStringLiteral("Тривалість інфузії, год:"), infusion_hours_entry_);
    row->addStretch(1);
    return form;
}

QWidget *LibraryEditor::build_buttons()
{
    auto *bar = new QWidget(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addStretch(1);
    struct ButtonInfo
    {
        const char16_t *text;
        const char *name;
        void (LibraryEditor::*slot)();
    };
    static const ButtonInfo buttons[] = {
        {u"Зчитати з вибраного", "pullButton", &LibraryEditor::pull_from_selection},
        {u"Додати", "addButton", &LibraryEditor::add_row},
        {u"Замінити", "replaceButton", &LibraryEditor::replace_row},
        {u"Видалити", "deleteButton", &LibraryEditor::delete_row},
        {u"Додати у форму", "loadToFormButton", &LibraryEditor::load_to_form},
        {u"Зберегти", "saveButton", &LibraryEditor::save_and_close},
    };
    for (const ButtonInfo &info : buttons) {
        QPushButton *button = make_plain_button(QString::fromUtf16(info.text), info.name, bar);
        connect(button, &QPushButton::clicked, this, info.slot);
        layout->addWidget(button);
    }
    return bar;
}

std::vector<DrugRow> LibraryEditor::rows() const
{
    std::vector<DrugRow> result;
    result.reserve(table_->topLevelItemCount());
    for (int i = 0; i < table_->topLevelItemCount(); ++i)
        result.push_back(item_row(table_->topLevelItem(i)));
    return result;
}

QTreeWidgetItem *LibraryEditor::first_selected() const
{
    for (int i = 0; i < table_->topLevelItemCount(); ++i)
        if (table_->topLevelItem(i)->isSelected())
            return table_->topLevelItem(i);
    return nullptr;
}

DrugForm LibraryEditor::form_values() const
{
    DrugForm form;
    form.drug_alias = alias_entry_->text();
    form.drug_name = name_entry_->text();
    form.drug_units = units_combo_->value();
    form.drug_default = default_entry_->text();
    form.drug_route = route_combo_->value();
    form.drug_days = days_entry_->text();
    form.drug_freq = freq_combo_->value();
    form.drug_solvent_name = solvent_name_combo_->value();
    form.drug_solvent_volume = solvent_volume_combo_->value();
    form.drug_comment = comment_entry_->text();
    form.drug_support = support_check_->isChecked();
    form.drug_fixed = fixed_check_->isChecked();
    // The editor has no switch: a step chosen is rounding wanted.
    form.drug_round_step = round_combo_->value();
    form.drug_round_enabled = !strip_ws(form.drug_round_step).isEmpty();
    form.drug_init_conc = init_conc_entry_->text();
    form.drug_final_conc = final_conc_entry_->text();
    form.drug_max_dose = max_dose_entry_->text();
    form.drug_infusion_hours = infusion_hours_entry_->text();
    return form;
}

void LibraryEditor::show_in_form(const DrugRow &drug)
{
    const DrugForm form = drug_form_of(drug);
    alias_entry_->setText(form.drug_alias);
    name_entry_->setText(form.drug_name);
    units_combo_->set_value(form.drug_units);
    default_entry_->setText(form.drug_default);
    route_combo_->set_value(form.drug_route);
    days_entry_->setText(form.drug_days);
    freq_combo_->set_value(form.drug_freq);
    solvent_volume_combo_->set_value(form.drug_solvent_volume);
    solvent_name_combo_->set_value(form.drug_solvent_name);
    comment_entry_->setText(form.drug_comment);
    support_check_->setChecked(form.drug_support);
    fixed_check_->setChecked(form.drug_fixed);
    round_combo_->set_value(form.drug_round_step);
    init_conc_entry_->setText(form.drug_init_conc);
    final_conc_entry_->setText(form.drug_final_conc);
    max_dose_entry_->setText(form.drug_max_dose);
    infusion_hours_entry_->setText(form.drug_infusion_hours);
}

bool LibraryEditor::refuse_without_name()
{
    if (!strip_ws(name_entry_->text()).isEmpty())
        return false;
    MessageBox::error(this, ERROR_TITLE, QStringLiteral("Вкажіть назву."));
    return true;
}

void LibraryEditor::pull_from_selection()
{
    if (const QTreeWidgetItem *item = first_selected())
        show_in_form(item_row(item));
}

void LibraryEditor::add_row()
{
    if (refuse_without_name())
        return;
    auto *item = new QTreeWidgetItem;
    set_item_row(item, drug_from_form(form_values()));
    table_->addTopLevelItem(item);
}

void LibraryEditor::replace_row()
{
    QTreeWidgetItem *item = first_selected();
    if (!item || refuse_without_name())
        return;
    set_item_row(item, drug_from_form(form_values()));
}

void LibraryEditor::delete_row()
{
    qDeleteAll(table_->selectedItems());
}

void LibraryEditor::load_to_form()
{
    if (strip_ws(name_entry_->text()).isEmpty())
        pull_from_selection();
    emit add_to_table_requested(trimmed_form(form_values()));
}

void LibraryEditor::save_and_close()
{
    // Entries stored since the window opened would be lost without a word.
    if (settings_.drug_library() != library_at_opening_
        && !MessageBox::question(this, QStringLiteral("Підтвердження"), LIBRARY_CHANGED_QUESTION))
        return;
    settings_.set_drug_library(DrugLibrary::of_drugs(rows()));
    close();
}

} // namespace kavenor
