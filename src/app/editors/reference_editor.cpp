/*
 * Edits a clinic's drug entries laid over a shipped reference. shipped_ is read once and left as
 * it was; edits go into clinic_, and merged() lays one over the other when the list or the form
 * needs a drug. apply() is the gate from the form to clinic_: add_drug, save and a change of the
 * current drug call it first and stop when it refuses. show_drug goes the other way and sets
 * current_, which tells apply() which entry it is replacing. Only save() passes clinic_ to the
 * settings.
 */
#include "app/editors/reference_editor.h"

#include "app/widgets/form_builders.h"
#include "app/widgets/message_box.h"
#include "app/widgets/window_placement.h"
#include "check/drug_name_key.h"
#include "check/drug_reference.h"
#include "draft/drug_row.h"
#include "settings/settings.h"
#include "text/unicode_text.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kavenor {

namespace {

enum Column { NameColumn, OriginColumn };

// The names a drug is found by in the list's search: its own and the others.
QString searchable_names(const Json &entry)
{
    QString names = text_member(entry, "name");
    // A missing or non-array list of aliases leaves the name alone. Line breaks part the names, so
    // that a search cannot match the end of one joined to the start of the next: name A with
    // aliases B and C gives three lines.
    const auto aliases = entry.find("aliases");
    if (aliases != entry.end() && aliases->is_array()) {
        for (const Json &alias : *aliases) {
            if (alias.is_string())
                names += u'\n' + qstr(alias.get<std::string>());
        }
    }
    return names;
}

// The three rows of the dose table: the editor's numbers for a basis.
struct DoseRow
{
    const char16_t *label;
    ReferenceNumber low;
    ReferenceNumber high;
};
// One row for each basis, in the order shown in the form. Each pair names two slots of
// number_entries_, the lower bound first.
constexpr DoseRow DOSE_ROWS[] = {
    {u"на м²:", ReferenceNumber::SquareMetreLow, ReferenceNumber::SquareMetreHigh},
    {u"на кг:", ReferenceNumber::KilogramLow, ReferenceNumber::KilogramHigh},
    {u"AUC:", ReferenceNumber::AucLow, ReferenceNumber::AucHigh},
    {u"пласка:", ReferenceNumber::FlatLow, ReferenceNumber::FlatHigh},
};

} // namespace

// Loads both halves of the reference, builds and connects the widgets, and only then selects a
// drug. A half that cannot be read does not stop the window: its array stays empty and the reason
// goes into a label.
ReferenceEditor::ReferenceEditor(Settings &settings)
    : QWidget(nullptr)
    , settings_(settings)
{
    setObjectName(QStringLiteral("referenceEditor"));
    // The window has no parent to delete it, so closing does. A close event that closeEvent
    // ignores leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(REFERENCE_EDITOR_TITLE);

    QStringList problems;
    if (const QString path = find_drug_reference_file(); path.isEmpty()) {
        problems.append(QStringLiteral("Не знайдено довідник препаратів (%1): показано лише "
                                       "записи клініки.")
                            .arg(QLatin1StringView(REFERENCE_FILE_PATH)));
    } else if (Result<Json> read = read_drug_reference_file(path); read) {
        shipped_ = std::move(read).value();
    } else {
        problems.append(read.error());
    }
    // The stored entries are merged once as a trial, and clinic_ takes them only if that works.
    // Otherwise clinic_ stays an empty array, and the next save() puts only what was entered in
    // this window in their place.
    const Json stored = settings_.drug_reference();
    if (!stored.is_null()) {
        if (const Result<Json> merged_now = merge_drug_reference(shipped_, stored); merged_now)
            clinic_ = stored;
        else
            problems.append(QStringLiteral("Записи клініки не прочитано (%1). Якщо зберегти "
                                           "довідник, їх буде замінено.")
                                .arg(merged_now.error()));
    }

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);

    auto *left = new QVBoxLayout;
    filter_ = make_sized_entry(24, "referenceFilter", this);
    filter_->setPlaceholderText(QStringLiteral("назва, латинська чи торгова"));
    auto *filter_row = new QHBoxLayout;
    filter_row->addWidget(make_buddy_label(QStringLiteral("Пошук:"), filter_, this));
    filter_row->addWidget(filter_, 1);
    left->addLayout(filter_row);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("referenceList"));
    list_->setAccessibleName(QStringLiteral("Препарати довідника"));
    setup_table(list_, {{QStringLiteral("Препарат"), 190}, {QStringLiteral("Звідки"), 140}}, 16);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(list_, 1);
    auto *list_buttons = new QHBoxLayout;
    QPushButton *add_button
        = make_plain_button(QStringLiteral("Новий препарат"), "addDrugButton", this);
    remove_button_ = make_plain_button(QStringLiteral("Видалити"), "removeDrugButton", this);
    list_buttons->addWidget(add_button);
    list_buttons->addWidget(remove_button_);
    list_buttons->addStretch(1);
    left->addLayout(list_buttons);
    outer->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(build_form());
    if (!problems.isEmpty()) {
        auto *problem = new QLabel(problems.join(u'\n'), this);
        problem->setObjectName(QStringLiteral("referenceProblem"));
        problem->setWordWrap(true);
        right->addWidget(problem);
    }
    right->addStretch(1);
    auto *buttons = new QHBoxLayout;
    restore_button_
        = make_plain_button(QStringLiteral("Як у довіднику Kavenor"), "restoreButton", this);
    restore_button_->setToolTip(QStringLiteral("Прибрати зміни клініки для цього препарату"));
    QPushButton *apply_button
        = make_plain_button(QStringLiteral("Застосувати"), "applyButton", this);
    QPushButton *save_button = make_plain_button(QStringLiteral("Зберегти"), "saveButton", this);
    buttons->addWidget(restore_button_);
    buttons->addStretch(1);
    buttons->addWidget(apply_button);
    buttons->addWidget(save_button);
    right->addLayout(buttons);
    outer->addLayout(right, 2);

    connect(filter_, &QLineEdit::textChanged, this, &ReferenceEditor::filter_list);
    connect(list_, &QTreeWidget::currentItemChanged, this, &ReferenceEditor::current_changed);
    connect(add_button, &QPushButton::clicked, this, &ReferenceEditor::add_drug);
    connect(remove_button_, &QPushButton::clicked, this, &ReferenceEditor::remove_drug);
    connect(restore_button_, &QPushButton::clicked, this, &ReferenceEditor::restore_shipped);
    connect(apply_button, &QPushButton::clicked, this, &ReferenceEditor::apply);
    connect(save_button, &QPushButton::clicked, this, &ReferenceEditor::save_and_close);

    // With no name given the list has no current item, so choosing the first one is a real change
    // and fills the form through current_changed, connected above. An empty list starts with a
    // blank form instead.
    fill_list(QString());
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    else
        add_drug();
    size_tool_window(this, 980);
}

// Lays the form out on one grid. The lambdas share the running row number by reference, so the
// order of the calls is the order on the screen, and a row placed by hand must advance it too.
QWidget *ReferenceEditor::build_form()
{
    auto *form = new QWidget(this);
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    auto add_text = [&](QLineEdit *&entry, const QString &label, const char *name, int chars) {
        entry = make_sized_entry(chars, name, form);
        grid->addWidget(make_buddy_label(label, entry, form), row, 0, Qt::AlignRight);
        grid->addWidget(entry, row, 1, 1, 4);
        ++row;
    };
    add_text(name_entry_, QStringLiteral("Назва:"), "referenceNameEntry", 30);
    add_text(aliases_entry_, QStringLiteral("Інші назви (через кому):"), "aliasesEntry", 50);
    aliases_entry_->setToolTip(QStringLiteral(
        "Латинська назва, торгові назви, солі, часті написання — за ними препарат упізнають у "
        "таблиці"));
    add_text(unit_entry_, QStringLiteral("Одиниця дози:"), "referenceUnitEntry", 8);
    unit_entry_->setPlaceholderText(QStringLiteral("мг, мкг, МО"));
    add_text(route_entry_, QStringLiteral("Звичний шлях введення:"), "referenceRouteEntry", 14);

    auto *dose_title = new QLabel(QStringLiteral("Звичайна доза на одне введення"), form);
    grid->addWidget(dose_title, row, 1, 1, 4);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("від"), form), row, 1);
    grid->addWidget(new QLabel(QStringLiteral("до"), form), row, 2);
    ++row;
    // Files the field under the enum's value and leaves its place in the grid to the caller. Each
    // slot of number_entries_ must be filled before this method ends, as show_drug and form_fields
    // use the pointers unchecked.
    auto number_entry = [&](ReferenceNumber which, const char *name) {
        QLineEdit *entry = make_sized_entry(9, name, form);
        entry->setAccessibleName(reference_number_label(which));
        number_entries_[size_t(which)] = entry;
        return entry;
    };
    for (const DoseRow &dose : DOSE_ROWS) {
        auto *label = new QLabel(QString::fromUtf16(dose.label), form);
        QLineEdit *low = number_entry(dose.low, "doseLowEntry");
        QLineEdit *high = number_entry(dose.high, "doseHighEntry");
        label->setBuddy(low);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        grid->addWidget(low, row, 1);
        grid->addWidget(high, row, 2);
        ++row;
    }
    auto add_number = [&](ReferenceNumber which, const QString &label, const char *name) {
        QLineEdit *entry = number_entry(which, name);
        auto *buddy = new QLabel(label, form);
        buddy->setBuddy(entry);
        grid->addWidget(buddy, row, 0, Qt::AlignRight);
        grid->addWidget(entry, row, 1);
        ++row;
    };
    add_number(
        ReferenceNumber::MaxSingle, QStringLiteral("Найбільша разова доза:"), "maxSingleEntry");

    lifetime_basis_combo_ = new QComboBox(form);
    lifetime_basis_combo_->setObjectName(QStringLiteral("lifetimeBasisCombo"));
    lifetime_basis_combo_->setAccessibleName(QStringLiteral("На що рахують сумарну дозу за життя"));
    // The pairs hold pointers, not arrays, so literals of different lengths fit one list. Each
    // item carries the name of its basis as data: show_drug finds the item by it and form_fields
    // reads it back.
    for (const auto &[text, basis] : {std::pair {u"на м²", DoseBasis::PerSquareMetre},
             std::pair {u"на кг", DoseBasis::PerKilogram}, std::pair {u"AUC", DoseBasis::Auc},
             std::pair {u"пласка", DoseBasis::Flat}})
        lifetime_basis_combo_->addItem(QString::fromUtf16(text), dose_basis_name(basis));
    auto *lifetime_label = new QLabel(QStringLiteral("Сумарна доза за життя:"), form);
    lifetime_label->setBuddy(lifetime_basis_combo_);
    grid->addWidget(lifetime_label, row, 0, Qt::AlignRight);
    grid->addWidget(lifetime_basis_combo_, row, 1);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("попередження"), form), row, 1);
    grid->addWidget(new QLabel(QStringLiteral("межа"), form), row, 2);
    ++row;
    grid->addWidget(number_entry(ReferenceNumber::LifetimeWarning, "lifetimeWarningEntry"), row, 1);
    grid->addWidget(number_entry(ReferenceNumber::LifetimeError, "lifetimeErrorEntry"), row, 2);
    ++row;
    add_number(ReferenceNumber::CrclReviewBelow,
        QStringLiteral("Переглянути дозу при кліренсі нижче, мл/хв:"), "crclReviewEntry");
    add_number(ReferenceNumber::CrclCap,
        QStringLiteral("Кліренс для дози за AUC не більше, мл/хв:"), "crclCapEntry");
    add_text(note_entry_, QStringLiteral("Примітка:"), "referenceNoteEntry", 50);
    add_text(source_entry_, QStringLiteral("Джерело змінених чисел:"), "changeSourceEntry", 50);
    source_entry_->setPlaceholderText(QString::fromUtf16(CLINIC_SOURCE));
    source_entry_->setToolTip(QStringLiteral(
        "Наказ, протокол чи настанова, з яких узято нові числа; числа, яких не змінено, "
        "зберігають своє джерело"));
    grid->setColumnStretch(4, 1);

    // setText emits textChanged for code as well as for typing, so changes made while show_drug
    // fills the form are not counted.
    const auto edited = [this] {
        if (!showing_)
            form_edited_ = true;
    };
    // source_entry_ is left out: a source typed with no other change does not make the form
    // edited. show_drug does not refill it either, so one source can serve several drugs in a row.
    for (QLineEdit *entry : {name_entry_, aliases_entry_, unit_entry_, route_entry_, note_entry_})
        connect(entry, &QLineEdit::textChanged, this, edited);
    for (QLineEdit *entry : number_entries_)
        connect(entry, &QLineEdit::textChanged, this, edited);
    // Connected after the items were added, because the first addItem moves the current index from
    // -1 to 0 and would mark an untouched form as edited.
    connect(lifetime_basis_combo_, &QComboBox::currentIndexChanged, this, edited);
    return form;
}

// Computed afresh at each call, so it follows clinic_ with nothing to keep in step. If the merge
// fails, the shipped drugs alone are returned.
Json ReferenceEditor::merged() const
{
    const Result<Json> merged = merge_drug_reference(shipped_, clinic_);
    return merged ? *merged : shipped_;
}

// Compares the word lists that drug_name_words makes of the names, not the raw text, and does not
// look at aliases. A name without words gives -1. The index holds only until clinic_ changes,
// since erasing an entry shifts those after it.
qsizetype ReferenceEditor::clinic_index(const QString &name) const
{
    const QStringList wanted = drug_name_words(name);
    for (size_t i = 0; i < clinic_.size(); ++i) {
        if (!wanted.isEmpty() && drug_name_words(text_member(clinic_[i], "name")) == wanted)
            return qsizetype(i);
    }
    return -1;
}

// Rebuilds the list from merged() and makes the drug named `select` current; an empty or unknown
// name leaves none current. The list's signals are blocked, as clear() and setCurrentItem() could
// otherwise run current_changed, and with it apply(), in the middle of the rebuild.
void ReferenceEditor::fill_list(const QString &select)
{
    const QSignalBlocker blocker(list_);
    list_->clear();
    QTreeWidgetItem *selected = nullptr;
    for (const Json &entry : merged()) {
        const QString name = text_member(entry, "name");
        const bool shipped = reference_entry_named(shipped_, name).is_object();
        const bool own = clinic_index(name) >= 0;
        auto *item = new QTreeWidgetItem(list_);
        item->setText(NameColumn, name);
        item->setText(OriginColumn,
            !shipped ? QStringLiteral("клініка")
                     : (own ? QStringLiteral("Kavenor, змінено") : QStringLiteral("Kavenor")));
        item->setData(NameColumn, Qt::UserRole, searchable_names(entry));
        if (!select.isEmpty() && drug_name_words(name) == drug_name_words(select))
            selected = item;
    }
    list_->setCurrentItem(selected);
    filter_list(filter_->text());
}

// Only hides rows; the form stays with its drug even when that row is hidden. Blank text shows all
// rows again.
void ReferenceEditor::filter_list(const QString &typed)
{
    const QString wanted = strip_ws(typed);
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list_->topLevelItem(i);
        item->setHidden(!wanted.isEmpty()
            && !item->data(NameColumn, Qt::UserRole)
                    .toString()
                    .contains(wanted, Qt::CaseInsensitive));
    }
}

void ReferenceEditor::current_changed(QTreeWidgetItem *item, QTreeWidgetItem *previous)
{
    if (!apply()) {
        // The form stays with the drug it holds.
        const QSignalBlocker blocker(list_);
        // `previous` is null if the form held a new drug, and the list then goes back to having no
        // current item. Without the blocker this call would run current_changed again and repeat
        // the warning.
        list_->setCurrentItem(previous);
        return;
    }
    if (item)
        show_drug(item->text(NameColumn));
}

// Fills the form from the merged entry and makes that the drug apply() works on. A name that finds
// no entry, such as the empty one from add_drug, leaves current_ empty, which apply() takes as a
// new drug. The form's old text is overwritten, so callers settle it beforehand.
void ReferenceEditor::show_drug(const QString &name)
{
    const Json entry = reference_entry_named(merged(), name);
    const bool shipped = reference_entry_named(shipped_, name).is_object();
    current_ = entry.is_object() ? text_member(entry, "name") : QString();
    const ReferenceEntryFields fields = fields_from_entry(entry);
    // Stays set until the last field is filled; otherwise merely showing a drug would mark it as
    // edited.
    showing_ = true;
    name_entry_->setText(fields.name);
    // A shipped drug keeps its name: the clinic's entry is found by it.
    name_entry_->setReadOnly(shipped);
    name_entry_->setToolTip(shipped ? QStringLiteral("Назву препарату з довідника Kavenor не "
                                                     "змінюють; додайте свою до інших назв")
                                    : QString());
    aliases_entry_->setText(fields.aliases);
    unit_entry_->setText(fields.unit);
    route_entry_->setText(fields.route);
    for (int i = 0; i < REFERENCE_NUMBER_COUNT; ++i) {
        QLineEdit *entry_field = number_entries_[size_t(i)];
        entry_field->setText(fields.numbers[size_t(i)]);
        const QString source = reference_number_source(entry, ReferenceNumber(i));
        entry_field->setToolTip(
            source.isEmpty() ? QString() : QStringLiteral("Джерело: %1").arg(source));
        entry_field->setAccessibleDescription(entry_field->toolTip());
    }
    // findData gives -1 for a basis the box does not offer, and the first item stands in. The AUC
    // basis, added third, gives index 2.
    const int basis = lifetime_basis_combo_->findData(fields.lifetime_basis);
    lifetime_basis_combo_->setCurrentIndex(basis < 0 ? 0 : basis);
    note_entry_->setText(fields.note);
    // A long text is shown from its start, not scrolled to its end.
    for (QLineEdit *text : {name_entry_, aliases_entry_, note_entry_})
        text->setCursorPosition(0);
    showing_ = false;
    form_edited_ = false;
    restore_button_->setEnabled(shipped && clinic_index(current_) >= 0);
    remove_button_->setEnabled(!shipped && !current_.isEmpty());
}

ReferenceEntryFields ReferenceEditor::form_fields() const
{
    ReferenceEntryFields fields;
    fields.name = name_entry_->text();
    fields.aliases = aliases_entry_->text();
    fields.unit = unit_entry_->text();
    fields.route = route_entry_->text();
    for (int i = 0; i < REFERENCE_NUMBER_COUNT; ++i)
        fields.numbers[size_t(i)] = number_entries_[size_t(i)]->text();
    fields.lifetime_basis = lifetime_basis_combo_->currentData().toString();
    fields.note = note_entry_->text();
    return fields;
}

// All checks come before the first change, so a refusal leaves clinic_, current_ and the list as
// they were. An accepted form is reduced by clinic_entry to the clinic's part and put into
// clinic_, and the list is rebuilt around it.
bool ReferenceEditor::apply()
{
    // Looking through drugs without typing therefore creates no clinic entries and does not raise
    // unsaved_.
    if (!form_edited_)
        return true;
    const ReferenceEntryFields fields = form_fields();
    if (strip_ws(fields.name).isEmpty()) {
        MessageBox::warning(
            this, REFERENCE_EDITOR_TITLE, QStringLiteral("Вкажіть назву препарату."));
        return false;
    }
    const Json all = merged();
    const Json before = current_.isEmpty() ? Json() : reference_entry_named(all, current_);
    // Names are compared by words, so a change that leaves the words equal does not collide with
    // the drug's own entry. For a new drug current_ is empty, and a typed name already in the
    // reference is refused.
    const bool renamed = drug_name_words(fields.name) != drug_name_words(current_);
    if (renamed && reference_entry_named(all, fields.name).is_object()) {
        MessageBox::warning(this, REFERENCE_EDITOR_TITLE,
            QStringLiteral("У довіднику вже є «%1»: виберіть його в списку.")
                .arg(strip_ws(fields.name)));
        return false;
    }
    const Result<Json> edited = entry_from_fields(fields, before, source_entry_->text());
    if (!edited) {
        MessageBox::warning(this, REFERENCE_EDITOR_TITLE, edited.error());
        return false;
    }
    // Looked up by the old name, as is the index below: renaming the clinic's drug A, held at
    // index 3, to B must overwrite clinic_[3] and not leave A beside a new B.
    const Json shipped
        = reference_entry_named(shipped_, current_.isEmpty() ? fields.name : current_);
    const Json own = clinic_entry(shipped, *edited);
    const qsizetype index = clinic_index(current_.isEmpty() ? fields.name : current_);
    // An entry over a shipped drug with a single member holds no change of the clinic's. It is
    // erased if it was there and not added if it was not; any other entry replaces the old one or
    // goes to the end.
    const bool nothing_own = shipped.is_object() && own.size() == 1;
    if (index >= 0 && nothing_own)
        clinic_.erase(clinic_.begin() + index);
    else if (index >= 0)
        clinic_[size_t(index)] = own;
    else if (!nothing_own)
        clinic_.push_back(own);
    current_ = text_member(*edited, "name");
    form_edited_ = false;
    unsaved_ = true;
    fill_list(current_);
    restore_button_->setEnabled(shipped.is_object() && clinic_index(current_) >= 0);
    remove_button_->setEnabled(!shipped.is_object());
    return true;
}

void ReferenceEditor::add_drug()
{
    // A refused form stays on the screen, so its text is not lost to the blank one.
    if (!apply())
        return;
    {
        const QSignalBlocker blocker(list_);
        list_->setCurrentItem(nullptr);
        list_->clearSelection();
    }
    show_drug(QString());
    name_entry_->setFocus();
}

// Discards typed text that was not applied along with the clinic's entry, without asking.
void ReferenceEditor::restore_shipped()
{
    const qsizetype index = clinic_index(current_);
    if (index < 0 || !reference_entry_named(shipped_, current_).is_object())
        return;
    clinic_.erase(clinic_.begin() + index);
    unsaved_ = true;
    form_edited_ = false;
    const QString name = current_;
    fill_list(name);
    show_drug(name);
}

void ReferenceEditor::remove_drug()
{
    const qsizetype index = clinic_index(current_);
    if (index < 0 || reference_entry_named(shipped_, current_).is_object())
        return;
    if (!MessageBox::question(this, REFERENCE_EDITOR_TITLE,
            QStringLiteral("Видалити «%1» з довідника клініки?").arg(current_)))
        return;
    clinic_.erase(clinic_.begin() + index);
    unsaved_ = true;
    // Must be cleared before a drug is selected: current_changed calls apply(), and with the flag
    // still set the form's text would put the removed drug back into clinic_.
    form_edited_ = false;
    fill_list(QString());
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    else
        show_drug(QString());
}

bool ReferenceEditor::save()
{
    if (!apply())
        return false;
    // The whole reference is read as the check will read it, so that two
    // drugs sharing a name are refused here rather than in the check.
    if (const Result<DrugReference> reference = load_drug_reference(clinic_); !reference) {
        MessageBox::warning(this, REFERENCE_EDITOR_TITLE, reference.error());
        return false;
    }
    // Reached only when the form and the whole reference were accepted; after a refusal the
    // settings keep their old entries.
    settings_.set_drug_reference(clinic_);
    unsaved_ = false;
    return true;
}

void ReferenceEditor::save_and_close()
{
    // A successful save() leaves both change flags down, so the close that follows asks nothing.
    if (save())
        close();
}

void ReferenceEditor::closeEvent(QCloseEvent *event)
{
    if (unsaved_ || form_edited_) {
        switch (MessageBox::question_yes_no_cancel(this, REFERENCE_EDITOR_TITLE,
            QStringLiteral("Зберегти зміни в довіднику препаратів?"))) {
        case MessageBox::Answer::Yes:
            // save() has already shown the reason, so the window just stays open with the form as
            // typed.
            if (!save()) {
                event->ignore();
                return;
            }
            break;
        case MessageBox::Answer::No:
            unsaved_ = form_edited_ = false;
            break;
        case MessageBox::Answer::Cancel:
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}

} // namespace kavenor
