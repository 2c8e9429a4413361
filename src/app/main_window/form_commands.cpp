/*
 * Connects the form's signals to work on the open draft's document. A typical command reads the
 * form, lets a core function check or compute the result, shows a box if it is refused, and only
 * then changes the document, so a refusal or a cancelled question leaves the draft as it was.
 * Changes in the settings come the other way, through settings_changed(), and refresh the form's
 * drop-downs. The id of the row last loaded into the drug form is remembered between calls,
 * because updating a row depends on it.
 */
#include "app/main_window/form_commands.h"

#include "app/main_window/app.h"
#include "app/main_window/main_form.h"
#include "app/main_window/solvent_dialog.h"
#include "app/widgets/message_box.h"
#include "check/reference_doses.h"
#include "check/reference_form.h"
#include "draft/combo_grouping.h"
#include "draft/combo_membership.h"
#include "draft/draft_document.h"
#include "draft/drug_library.h"
#include "generate/protocol_skeleton.h"
#include "generate/protocol_update.h"
#include "generate/standard_dosing.h"
#include "session/draft_session.h"
#include "settings/settings.h"

namespace kavenor {

namespace {

const QString ERROR_TITLE = QStringLiteral("Помилка");
const QString CONFIRM_TITLE = QStringLiteral("Підтвердження");

} // namespace

// The window is the QObject parent and deletes the commands with itself. The document pointer is
// taken from the session once and kept, so the session must go on using the same document object;
// another draft is expected to arrive through DraftDocument::replaced, not as a new pointer.
FormCommands::FormCommands(
    QWidget *window, MainForm *form, DraftSession *session, Settings &settings)
    : QObject(window)
    , window_(window)
    , form_(form)
    , session_(session)
    , document_(session->document())
    , settings_(settings)
{
    setObjectName(QStringLiteral("formCommands"));
    MainForm *f = form_;
    connect(f, &MainForm::add_from_library_requested, this, &FormCommands::add_from_library);
    connect(f, &MainForm::save_to_library_requested, this, &FormCommands::save_current_to_library);
    connect(f, &MainForm::clear_drug_form_requested, this, &FormCommands::clear_drug_form);
    connect(f, &MainForm::add_drug_requested, this, &FormCommands::add_drug);
    connect(f, &MainForm::group_requested, this, &FormCommands::group_selected_combo);
    connect(f, &MainForm::ungroup_requested, this, &FormCommands::ungroup_selected_combo);
    connect(f, &MainForm::remove_selected_requested, this, &FormCommands::remove_selected);
    connect(f, &MainForm::clear_table_requested, this, &FormCommands::clear_table);
    connect(f, &MainForm::standard_dosing_requested, this,
        &FormCommands::fill_standard_dosing_from_table);
    connect(f, &MainForm::skeleton_requested, this, &FormCommands::generate_protocol_skeleton);
    connect(f, &MainForm::drug_name_entered, this, &FormCommands::fill_from_reference);
    connect(
        f, &MainForm::protocol_update_requested, this, &FormCommands::update_protocol_from_table);
    connect(f, &MainForm::insert_exam_requested, this, &FormCommands::insert_exam_snippet);
    connect(
        f, &MainForm::insert_token_requested, this, &FormCommands::insert_comment_date_from_combos);
    connect(f, &MainForm::cycle_changed, this, &FormCommands::refresh_day_picker);
    connect(f, &MainForm::move_rows_requested, this, &FormCommands::move_selected);
    connect(f, &MainForm::load_row_requested, this, &FormCommands::load_row_into_form);
    connect(f, &MainForm::update_row_requested, this, &FormCommands::update_row);
    // Another draft: the day picker follows its cycle.
    connect(document_, &DraftDocument::replaced, this, &FormCommands::refresh_day_picker);
    connect(&settings_, &Settings::changed, this, &FormCommands::settings_changed);

    // The drop-downs with their start values.
    for (const SettingsKey key : {SettingsKey::Units, SettingsKey::SolventNames})
        settings_changed(key);
    form_->set_route_choices(settings_.list(SettingsKey::Routes));
    form_->set_freq_choices(settings_.list(SettingsKey::Freqs));
    clear_drug_form();
    refresh_exam_choices();
    // Gives the picker "1" as its starting choice. refresh_day_picker() below reads that choice
    // back and settles it against the entries of the draft's real cycle, so this has to come
    // first.
    form_->set_day_choices({}, QStringLiteral("1"));
    refresh_library_combo();
    refresh_day_picker();
}

void FormCommands::settings_changed(SettingsKey key)
{
    switch (key) {
    case SettingsKey::Units:
        form_->set_units_choices(settings_.list(key));
        break;
    case SettingsKey::Routes:
        form_->set_route_choices(settings_.list(key));
        break;
    case SettingsKey::Freqs:
        form_->set_freq_choices(settings_.list(key));
        break;
    // Names and volumes are derived together, so a change of either key rebuilds both lists. The
    // result is also kept in solvent_choices_, from which the solvent dialog of a combined
    // infusion takes its lists.
    case SettingsKey::SolventNames:
    case SettingsKey::SolventVolumes:
        solvent_choices_ = derive_solvent_lists(
            settings_.list(SettingsKey::SolventNames), settings_.list(SettingsKey::SolventVolumes));
        form_->set_solvent_choices(solvent_choices_);
        break;
    case SettingsKey::Exams:
        refresh_exam_choices();
        break;
    case SettingsKey::DrugLibrary:
        refresh_library_combo();
        break;
    case SettingsKey::TarvoPath:
    case SettingsKey::Window:
    case SettingsKey::UiScale:
    case SettingsKey::SamplePatient:
    case SettingsKey::RecentDrafts:
    case SettingsKey::DrugReference:
        // Not the form's; the window is not rebuilt for a new scale.
        break;
    }
}

// ------------------------------------------------------ drug form and table

std::optional<DrugRow> FormCommands::collect_current_drug()
{
    // The namespace is spelled out because this method has the same name as the free function and
    // would hide it. The generator methods below do so for the same reason.
    Result<DrugRow> drug = kavenor::collect_current_drug(form_->drug_form());
    if (!drug) {
        MessageBox::error(window_, ERROR_TITLE, drug.error());
        return std::nullopt;
    }
    return std::move(drug).value();
}

void FormCommands::add_drug()
{
    if (const std::optional<DrugRow> drug = collect_current_drug())
        document_->add_drug(*drug);
}

// The values go through the visible form and not straight into the table, so they pass the same
// checks as typed ones, and after a refusal they are still there to be corrected.
void FormCommands::add_drug_form(const DrugForm &form)
{
    form_->set_drug_form(form);
    add_drug();
}

void FormCommands::clear_drug_form()
{
    form_->set_drug_form(cleared_drug_form(settings_.list(SettingsKey::Units),
        settings_.list(SettingsKey::Routes), settings_.list(SettingsKey::Freqs)));
}

void FormCommands::fill_from_reference()
{
    const DrugForm form = form_->drug_form();
    // The cleared form is passed along as the starting state, so that fields still as the form
    // starts can be told from those the doctor has changed. If nothing was filled in, the form is
    // not written at all.
    const DrugForm filled = filled_from_reference(form,
        cleared_drug_form(settings_.list(SettingsKey::Units), settings_.list(SettingsKey::Routes),
            settings_.list(SettingsKey::Freqs)),
        session_->drug_reference());
    if (filled != form)
        form_->set_drug_form(filled);
}

void FormCommands::remove_selected()
{
    document_->remove_rows(form_->selected_rows());
}

void FormCommands::clear_table()
{
    document_->clear_table();
}

void FormCommands::move_selected(int delta)
{
    document_->move_rows(form_->selected_rows(), delta);
}

// A row that is no longer in the table changes nothing: the form and the remembered id are set
// only after the row was found.
void FormCommands::load_row_into_form(RowId row)
{
    const TableRow *found = document_->draft().find_row(row);
    if (!found)
        return;
    form_->set_drug_form(drug_form_of(found->drug));
    form_row_ = row;
}

// Id 0 stands for no row. With row 7 loaded and still in the table, 7 is updated even if row 9 is
// selected; once 7 has been removed, its id no longer counts and a single selected row is taken
// instead. With none or several selected the choice is unclear, and the user is told how to load
// one.
void FormCommands::update_row()
{
    // The row loaded into the form; else the one selected row.
    RowId target = document_->draft().find_row(form_row_) ? form_row_ : 0;
    if (!target) {
        const std::vector<RowId> selected = form_->selected_rows();
        if (selected.size() == 1)
            target = selected.front();
    }
    if (!target) {
        MessageBox::warning(window_, QStringLiteral("Увага"),
            QStringLiteral("Оберіть рядок у таблиці (подвійний клік або Enter), щоб завантажити "
                           "його у форму, а тоді натисніть «Оновити рядок»."));
        return;
    }
    if (const std::optional<DrugRow> drug = collect_current_drug()) {
        document_->update_row(target, *drug);
        // Remembers a row that was only selected, so a second press updates the same row even if
        // the selection has moved.
        form_row_ = target;
    }
}

void FormCommands::group_selected_combo()
{
    const RegimenDraft &table = document_->draft();
    // Holds copies of the rows, so the checks, the dialog and the new group all work from the same
    // selection. Ids no longer in the table are skipped.
    std::vector<TableRow> selected;
    for (RowId iid : form_->selected_rows())
        if (const TableRow *row = table.find_row(iid))
            selected.push_back(*row);
    if (const auto refusal = check_combo_selection(selected)) {
        if (refusal->kind == ComboRefusal::Warning)
            MessageBox::warning(window_, refusal->title, refusal->text);
        else
            MessageBox::error(window_, refusal->title, refusal->text);
        return;
    }
    // A drug is given once a day: a row already in a combined infusion must be
    // ungrouped before it joins another one.
    if (const auto refusal = check_not_yet_grouped(table, selected)) {
        MessageBox::warning(window_, refusal->title, refusal->text);
        return;
    }
    // The same candidates give the dialog its names and then go to make_combo_group(), so the
    // component picked in the dialog is read against the list it was picked from.
    const ComboCandidates candidates = combo_candidates(selected);
    const SolventParts defaults = combo_default_solvent(selected);
    SolventDialog dialog(
        window_, solvent_choices_.names, solvent_choices_.volumes, defaults, candidates.names);
    if (!dialog.run())
        return;
    document_->add_group(
        make_combo_group(selected, dialog.volume(), dialog.name(), dialog.component(), candidates));
    MessageBox::information(window_, COMBO_TITLE, COMBO_SAVED_TEXT);
}

void FormCommands::ungroup_selected_combo()
{
    // Only rows that belong to a group are kept: with rows 3 and 5 selected and only 5 grouped,
    // the document gets just 5. If none is grouped, the command ends before asking.
    std::vector<RowId> grouped;
    for (RowId iid : form_->selected_rows())
        if (!groups_holding(document_->draft(), iid).empty())
            grouped.push_back(iid);
    if (grouped.empty())
        return;
    if (!MessageBox::question(window_, CONFIRM_TITLE, UNGROUP_QUESTION))
        return;
    document_->ungroup(grouped);
}

// ---------------------------------------------------------- drug library

void FormCommands::save_current_to_library()
{
    const std::optional<DrugRow> drug = collect_current_drug();
    if (!drug)
        return;
    // Works on a copy and hands it back through the setter, so the settings see one complete
    // change. The drop-down is not touched here; that is the DrugLibrary case of
    // settings_changed().
    DrugLibrary library = settings_.drug_library();
    library.store(*drug);
    settings_.set_drug_library(std::move(library));
    MessageBox::information(
        window_, QStringLiteral("OK"), QStringLiteral("Збережено у бібліотеці."));
}

// Only fills the drug form; the table gets the drug when it is added from there. A search without
// a match leaves the form as it is.
void FormCommands::add_from_library()
{
    if (const auto drug = settings_.drug_library().find(form_->library_search()))
        form_->set_drug_form(drug_form_of(*drug));
}

void FormCommands::refresh_library_combo()
{
    form_->set_library_labels(settings_.drug_library().labels());
}

// ------------------------------------------------ generators, comment tools

bool FormCommands::may_replace(Box box, const QString &question)
{
    // Compares the whole text with what the generator last wrote. An untouched skeleton is
    // replaced without a question, but a single added space makes it the user's text, and the
    // question is asked.
    const QString &current = document_->text(box);
    if (current.isEmpty() || current == document_->generated_text(box))
        return true;
    return MessageBox::question(window_, CONFIRM_TITLE, question);
}

void FormCommands::generate_protocol_skeleton()
{
    // The cycle is checked before the box is touched: a refusal leaves the
    // protocol as it was.
    const Result<QString> skeleton = kavenor::generate_protocol_skeleton(document_->draft());
    if (!skeleton) {
        MessageBox::error(window_, ERROR_TITLE, skeleton.error());
        return;
    }
    // Goes through replace_generated() so that may_replace() can recognise this text as the
    // generator's own next time.
    if (may_replace(Box::Protocol, REPLACE_PROTOCOL_QUESTION))
        document_->replace_generated(Box::Protocol, *skeleton);
}

void FormCommands::update_protocol_from_table()
{
    const Result<ProtocolUpdate> update = kavenor::update_protocol_from_table(document_->draft());
    if (!update) {
        MessageBox::error(window_, ERROR_TITLE, update.error());
        return;
    }
    // The merged text is applied even when there are conflicts, and before the box lists them.
    // may_replace() is not asked, because the merge keeps the user's lines instead of overwriting
    // the box.
    document_->update_protocol(update->box, update->generated, update->review);
    if (update->conflicts.empty())
        return;
    // The user's lines that the table changed as well: kept, and said here
    // once; the check goes on naming them until they are looked at.
    QStringList lines;
    for (const ProtocolConflict &conflict : update->conflicts)
        lines.append(conflict_text(conflict));
    MessageBox::information(window_, QStringLiteral("Протокол оновлено"),
        QStringLiteral("Ці рядки змінили і ви, і таблиця. Перевірте їх:\n") + lines.join(u'\n'));
}

// The dosing text comes back as a plain string, not a Result, so there is no refusal to show; the
// user's own text is still protected by the question.
void FormCommands::fill_standard_dosing_from_table()
{
    const QString dosing = kavenor::fill_standard_dosing_from_table(document_->draft());
    if (may_replace(Box::StdText, REPLACE_DOSING_QUESTION))
        document_->replace_generated(Box::StdText, dosing);
}

void FormCommands::insert_exam_snippet()
{
    // The chosen title is looked up in the same settings list that filled the drop-down; if it is
    // not found there, nothing is inserted.
    if (const auto snippet = exam_snippet(settings_.exams(), form_->exam_choice()))
        form_->insert_into_comments(*snippet);
}

void FormCommands::insert_comment_date_from_combos()
{
    const Result<QString> token = day_token_text(form_->token_format(), form_->day_choice());
    if (!token) {
        MessageBox::error(window_, ERROR_TITLE, token.error());
        return;
    }
    form_->insert_into_comments(*token);
}

// Runs when the cycle changes and when another draft is opened. The present choice is weighed
// against the new entries before the list is replaced, so the picker gets its entries and a
// matching choice in one call.
void FormCommands::refresh_day_picker()
{
    const RegimenDraft &draft = document_->draft();
    const QStringList entries = day_picker_entries(draft.days_num, draft.add_day0);
    form_->set_day_choices(entries, day_picker_choice(entries, form_->day_choice()));
}

void FormCommands::refresh_exam_choices()
{
    QStringList titles;
    for (const auto &[title, text] : settings_.exams())
        titles.append(title);
    form_->set_exam_titles(titles);
}

} // namespace kavenor
