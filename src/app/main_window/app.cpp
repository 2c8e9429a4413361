#include "app/main_window/app.h"

#include "app/main_window/app_panes.h"
#include "app/main_window/main_form.h"
#include "app/main_window/solvent_dialog.h"
#include "app/widgets/accessible_combo.h"
#include "app/widgets/message_box.h"
#include "app/widgets/ui_scale.h"
#include "app/widgets/window_placement.h"
#include "draft/combo_grouping.h"
#include "draft/combo_membership.h"
#include "draft/draft_recovery.h"
#include "draft/drug_library.h"
#include "draft/drug_table_model.h"
#include "generate/protocol_skeleton.h"
#include "generate/standard_dosing.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

namespace kavenor {

namespace {

// Line edits and text boxes claim Ctrl+E for themselves ("to the end of the
// line", as in Emacs), so the export's shortcut would never fire while the
// doctor types. This filter keeps the window's own shortcuts for the window:
// the text widgets inside it never get the chance to take them over.
class WindowShortcuts : public QObject
{
public:
    WindowShortcuts(QWidget *window, QList<QKeySequence> keys)
        : QObject(window)
        , window_(window)
        , keys_(std::move(keys))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != window_)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        // Left unaccepted, the event lets the shortcut through.
        return keys_.contains(pressed);
    }

private:
    QWidget *window_;
    QList<QKeySequence> keys_;
};

const QString ERROR_TITLE = QStringLiteral("Помилка");
const QString CONFIRM_TITLE = QStringLiteral("Підтвердження");

} // namespace

QString main_window_title()
{
    return APP_NAME + QStringLiteral(" (by ") + QStringLiteral(KAVENOR_AUTHOR_CREDIT)
        + QStringLiteral(")");
}

void install_translations()
{
    QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    auto *translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Ukrainian), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

App::App(Settings &settings, QWidget *parent)
    : QMainWindow(parent)
    , settings_(settings)
    , table_(new DrugTableModel(this))
{
    install_accessible_combos();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(main_window_title());
    resize(settings_.window_width(), settings_.window_height());
    solvent_choices_ = derive_solvent_lists(
        settings_.list(SettingsKey::SolventNames), settings_.list(SettingsKey::SolventVolumes));

    canvas_ = new QScrollArea(this);
    canvas_->setObjectName(QStringLiteral("canvas"));
    canvas_->setFrameShape(QFrame::NoFrame);
    canvas_->setWidgetResizable(true);
    // The form is never wider than the window (the canvas is at least as wide
    // as the form's minimum, below), so there is nothing to scroll sideways.
    canvas_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form_ = new MainForm(table_);
    canvas_->setWidget(form_);
    setCentralWidget(canvas_);
    canvas_->setMinimumWidth(form_->minimumSizeHint().width()
        + canvas_->verticalScrollBar()->sizeHint().width() + 2 * canvas_->frameWidth());

    make_menu();
    connect_form();
    connect(&settings_, &Settings::changed, this, &App::settings_changed);
    // A failed save is told over whichever window made it (an editor too).
    connect(&settings_, &Settings::save_failed, this, [](const QString &message) {
        MessageBox::error(QApplication::activeWindow(), ERROR_TITLE, message);
    });

    // Form variables with their start values.
    form_->set_draft_texts(RegimenDraft {});
    form_->set_units_choices(settings_.list(SettingsKey::Units));
    form_->set_route_choices(settings_.list(SettingsKey::Routes));
    form_->set_freq_choices(settings_.list(SettingsKey::Freqs));
    form_->set_solvent_choices(solvent_choices_);
    clear_drug_form();
    refresh_exam_choices();
    form_->set_day_choices({}, QStringLiteral("1"));

    refresh_library_combo();
    refresh_day_picker();

    struct AboutStart
    {
        const char16_t *text;
        const char *icon;
    };
    static const AboutStart about[ABOUT_BUTTON_COUNT] = {
        {u"Instagram", "data/imgs/inst_icon.png"},
        {u"Facebook", "data/imgs/fb_icon.png"},
        {u"BuyMeACoffee", "data/imgs/bmc_icon.png"},
        {u"Telegram", "data/imgs/tg_icon.png"},
        {u"Web-site", "data/imgs/icon.png"},
    };
    for (size_t i = 0; i < about_buttons_.size(); ++i)
        about_buttons_[i] = {
            QString::fromUtf16(about[i].text), try_load_icon(QString::fromLatin1(about[i].icon))};

    // Unsaved work goes to the recovery file a while after the first change,
    // and again after the changes that follow.
    autosave_timer_ = new QTimer(this);
    autosave_timer_->setSingleShot(true);
    autosave_timer_->setInterval(60 * 1000);
    connect(autosave_timer_, &QTimer::timeout, this, &App::write_recovery_now);
    connect(this, &App::draft_changed, this, &App::draft_edited);
    // A new draft, unchanged; a recovery file left by another run stays
    // until offer_recovery() has asked about it.
    saved_draft_ = current_draft();
    update_title();
    new AppPanes(this, form_, settings_);
    make_calendar_pane();
}

App::~App()
{
    for (const QPointer<QWidget> &window : std::as_const(tool_windows_))
        delete window.data();
}

const AboutButtonLook &App::about_button(AboutButton button) const
{
    return about_buttons_[size_t(button)];
}

void App::set_about_button(AboutButton button, const AboutButtonLook &look)
{
    about_buttons_[size_t(button)] = look;
}

QAction *App::action(const QString &object_name) const
{
    return findChild<QAction *>(object_name);
}

void App::make_menu()
{
    QMenuBar *bar = menuBar();
    auto add = [this](QMenu *menu, const QString &text, const char *name, auto slot) {
        QAction *act = menu->addAction(text);
        act->setObjectName(QLatin1String(name));
        connect(act, &QAction::triggered, this, slot);
        return act;
    };

    // "&" marks the mnemonic letter of each entry (Alt+letter on the bar,
    // the letter alone inside an open menu).
    QMenu *file = bar->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("fileMenu"));
    add(file, QStringLiteral("&Новий протокол"), "newProtocolAction", &App::reset_all)
        ->setShortcut(QKeySequence::New);
    add(file, QStringLiteral("&Відкрити чернетку…"), "openDraftAction", &App::open_draft)
        ->setShortcut(QKeySequence::Open);
    recent_menu_ = file->addMenu(QStringLiteral("&Останні чернетки"));
    recent_menu_->setObjectName(QStringLiteral("recentDraftsMenu"));
    add(file, QStringLiteral("&Зберегти чернетку…"), "saveDraftAction", &App::save_draft)
        ->setShortcut(QKeySequence::Save);
    file->addSeparator();
    QAction *save_py = add(file, QStringLiteral("Зберегти .&py"), "savePyAction", &App::export_py);
    save_py->setEnabled(false);
    add(file, QStringLiteral("Зберегти .&tarvo"), "saveTarvoAction", &App::export_tarvo)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    new WindowShortcuts(this, {QKeySequence(Qt::CTRL | Qt::Key_E)});
    file->addSeparator();
    add(file, QStringLiteral("&Аркуш перевірки…"), "reviewSheetAction", &App::save_review_sheet);
    add(file, QStringLiteral("&Друк…"), "printAction", &App::print_review_sheet)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    file->addSeparator();
    add(file, QStringLiteral("Вказати &шлях до Tarvodesk…"), "pickTarvoPathAction",
        &App::pick_tarvo_path);
    file->addSeparator();
    add(file, QStringLiteral("Ви&хід"), "exitAction", &App::exit_app)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    refresh_recent_menu();

    QMenu *edit = bar->addMenu(QStringLiteral("&Правка"));
    edit->setObjectName(QStringLiteral("editMenu"));
    add(edit, QStringLiteral("&Автозаповнити дозування"), "autofillDosingAction",
        &App::fill_standard_dosing_from_table);
    edit->addSeparator();
    struct ListEntry
    {
        const char16_t *text;
        const char *name;
        SettingsKey key;
        const char16_t *title;
    };
    static const ListEntry lists[] = {
        {u"Редагувати '&Одиниці'", "editUnitsAction", SettingsKey::Units, u"Одиниці"},
        {u"Редагувати '&Шляхи введення'", "editRoutesAction", SettingsKey::Routes,
            u"Шляхи введення"},
        {u"Редагувати '&Кратність/день'", "editFreqsAction", SettingsKey::Freqs, u"Кратність/день"},
        {u"Редагувати '&Назви розчинників'", "editSolventNamesAction", SettingsKey::SolventNames,
            u"Назви розчинників"},
        {u"Редагувати 'Об'&єми розчинників'", "editSolventVolumesAction",
            SettingsKey::SolventVolumes, u"Об'єми розчинників"},
    };
    for (const ListEntry &entry : lists) {
        const SettingsKey key = entry.key;
        const QString title = QString::fromUtf16(entry.title);
        add(edit, QString::fromUtf16(entry.text), entry.name,
            [this, key, title] { edit_simple_list(key, title); });
    }
    add(edit, QStringLiteral("Редагувати 'Обст&еження' (назва+шаблон)"), "editExamsAction",
        &App::edit_exam_list);
    edit->addSeparator();
    add(edit, QStringLiteral("Редагувати &бібліотеку препаратів"), "editLibraryAction",
        &App::edit_library_dialog);
    add(edit, QStringLiteral("&Редактор custom_index"), "customIndexAction",
        &App::open_custom_index_editor);

    QMenu *data = bar->addMenu(QStringLiteral("&Дані"));
    data->setObjectName(QStringLiteral("dataMenu"));
    add(data, QStringLiteral("&Очистити таблицю препаратів"), "clearTableAction",
        &App::clear_table);

    QMenu *view = bar->addMenu(QStringLiteral("&Вигляд"));
    view->setObjectName(QStringLiteral("viewMenu"));
    view_menu_ = view;
    add(view, QStringLiteral("&Масштаб інтерфейсу…"), "uiScaleAction", &App::change_ui_scale);

    QMenu *help = bar->addMenu(QStringLiteral("Дові&дка"));
    help->setObjectName(QStringLiteral("helpMenu"));
    add(help, QStringLiteral("&Про програму…"), "aboutAction", &App::show_about);
}

void App::connect_form()
{
    MainForm *f = form_;
    connect(f, &MainForm::add_from_library_requested, this, &App::add_from_library);
    connect(f, &MainForm::save_to_library_requested, this, &App::save_current_to_library);
    connect(f, &MainForm::clear_drug_form_requested, this, &App::clear_drug_form);
    connect(f, &MainForm::add_drug_requested, this, &App::add_drug);
    connect(f, &MainForm::group_requested, this, &App::group_selected_combo);
    connect(f, &MainForm::ungroup_requested, this, &App::ungroup_selected_combo);
    connect(f, &MainForm::remove_selected_requested, this, &App::remove_selected);
    connect(f, &MainForm::clear_table_requested, this, &App::clear_table);
    connect(f, &MainForm::standard_dosing_requested, this, &App::fill_standard_dosing_from_table);
    connect(f, &MainForm::skeleton_requested, this, &App::generate_protocol_skeleton);
    connect(f, &MainForm::insert_exam_requested, this, &App::insert_exam_snippet);
    connect(f, &MainForm::insert_token_requested, this, &App::insert_comment_date_from_combos);
    connect(f, &MainForm::export_requested, this, &App::export_tarvo);
    connect(f, &MainForm::cycle_changed, this, &App::refresh_day_picker);
    connect(f, &MainForm::undo_table_requested, this, &App::undo_table);
    connect(f, &MainForm::redo_table_requested, this, &App::redo_table);
    connect(f, &MainForm::move_rows_requested, this, &App::move_selected);
    connect(f, &MainForm::load_row_requested, this, &App::load_row_into_form);
    connect(f, &MainForm::update_row_requested, this, &App::update_row);

    connect(f, &MainForm::draft_texts_edited, this, &App::draft_changed);
    connect(table_, &QAbstractItemModel::modelReset, this, &App::draft_changed);
    connect(table_, &QAbstractItemModel::layoutChanged, this, &App::draft_changed);
    connect(table_, &QAbstractItemModel::rowsInserted, this, &App::draft_changed);
    connect(table_, &QAbstractItemModel::rowsRemoved, this, &App::draft_changed);
    connect(table_, &QAbstractItemModel::rowsMoved, this, &App::draft_changed);
    connect(table_, &QAbstractItemModel::dataChanged, this, &App::draft_changed);
}

QDockWidget *App::add_pane(QWidget *pane, const QString &title, const char *object_name)
{
    auto *dock = new QDockWidget(title, this);
    dock->setObjectName(QString::fromLatin1(object_name));
    dock->setAccessibleName(title);
    dock->setWidget(pane);
    dock->setAllowedAreas(
        Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, dock);
    if (last_pane_)
        tabifyDockWidget(last_pane_, dock);
    else
        first_pane_ = dock;
    last_pane_ = dock;
    // The first pane (the check) stays in front; the others are a tab away.
    first_pane_->raise();
    view_menu_->addAction(dock->toggleViewAction());
    return dock;
}

void App::settings_changed(SettingsKey key)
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
    case SettingsKey::RecentDrafts:
        refresh_recent_menu();
        break;
    case SettingsKey::TarvoPath:
    case SettingsKey::Window:
    case SettingsKey::UiScale:
    case SettingsKey::SamplePatient:
        // Read afresh where used; the window is not rebuilt for a new scale.
        break;
    }
}

// ---------------------------------------------------------------- the draft

RegimenDraft App::current_draft() const
{
    return form_->draft();
}

const RegimenDraft &App::table() const
{
    return table_->table();
}

DrugForm App::drug_form() const
{
    return form_->drug_form();
}

void App::set_drug_form(const DrugForm &form)
{
    form_->set_drug_form(form);
}

// ------------------------------------------------------------------ "Файл"

void App::reset_all()
{
    if (!MessageBox::question(this, CONFIRM_TITLE, QStringLiteral("Очистити форму?")))
        return;
    // Title "test", 14 days, no day 0, the five texts empty.
    form_->set_draft_texts(RegimenDraft {});
    clear_table();
    refresh_day_picker();
    last_skeleton_.clear();
    last_dosing_.clear();
    form_row_ = 0;
    mark_saved(QString());
}

void App::exit_app()
{
    // Ends the run without storing the window size (every other change of
    // the settings was saved when it was made); unsaved work is asked about.
    if (!maybe_save_changes())
        return;
    (void)remove_recovery();
    QCoreApplication::exit(0);
}

void App::closeEvent(QCloseEvent *event)
{
    if (!maybe_save_changes()) {
        event->ignore();
        return;
    }
    (void)remove_recovery();
    on_close();
    for (const QPointer<QWidget> &window : std::as_const(tool_windows_))
        if (window)
            window->close();
    event->accept();
    QCoreApplication::exit(0);
}

void App::on_close()
{
    settings_.set_window_size(width(), height());
}

void App::pick_tarvo_path()
{
    const QString folder = MessageBox::get_existing_directory(
        this, QStringLiteral("Оберіть корінь папки Tarvodesk"));
    if (folder.isEmpty())
        return;
    settings_.set_tarvo_path(folder);
    MessageBox::information(
        this, QStringLiteral("OK"), QStringLiteral("Шлях збережено:\n") + folder);
}

// ------------------------------------------------------ drug form and table

std::optional<DrugRow> App::collect_current_drug()
{
    Result<DrugRow> drug = kavenor::collect_current_drug(form_->drug_form());
    if (!drug) {
        MessageBox::error(this, ERROR_TITLE, drug.error());
        return std::nullopt;
    }
    return std::move(drug).value();
}

void App::add_drug()
{
    if (const std::optional<DrugRow> drug = collect_current_drug())
        table_->add_drug(*drug);
}

void App::clear_drug_form()
{
    form_->set_drug_form(cleared_drug_form(settings_.list(SettingsKey::Units),
        settings_.list(SettingsKey::Routes), settings_.list(SettingsKey::Freqs)));
}

void App::remove_selected()
{
    table_->remove_rows(form_->selected_rows());
}

void App::clear_table()
{
    table_->clear_table();
}

void App::undo_table()
{
    table_->undo();
}

void App::redo_table()
{
    table_->redo();
}

void App::move_selected(int delta)
{
    table_->move_rows(form_->selected_rows(), delta);
}

void App::load_row_into_form(RowId row)
{
    const TableRow *found = table().find_row(row);
    if (!found)
        return;
    form_->set_drug_form(drug_form_of(drug_of_row(*found)));
    form_row_ = row;
}

void App::update_row()
{
    // The row loaded into the form; else the one selected row.
    RowId target = table().find_row(form_row_) ? form_row_ : 0;
    if (!target) {
        const std::vector<RowId> selected = form_->selected_rows();
        if (selected.size() == 1)
            target = selected.front();
    }
    if (!target) {
        MessageBox::warning(this, QStringLiteral("Увага"),
            QStringLiteral("Оберіть рядок у таблиці (подвійний клік або Enter), щоб завантажити "
                           "його у форму, а тоді натисніть «Оновити рядок»."));
        return;
    }
    if (const std::optional<DrugRow> drug = collect_current_drug()) {
        table_->update_row(target, *drug);
        form_row_ = target;
    }
}

void App::group_selected_combo()
{
    std::vector<TableRow> selected;
    for (RowId iid : form_->selected_rows())
        if (const TableRow *row = table().find_row(iid))
            selected.push_back(*row);
    if (const auto refusal = check_combo_selection(selected)) {
        if (refusal->kind == ComboRefusal::Warning)
            MessageBox::warning(this, refusal->title, refusal->text);
        else
            MessageBox::error(this, refusal->title, refusal->text);
        return;
    }
    // A drug is given once a day: a row already in a combined infusion must be
    // ungrouped before it joins another one.
    if (const auto refusal = check_not_yet_grouped(table(), selected)) {
        MessageBox::warning(this, refusal->title, refusal->text);
        return;
    }
    const ComboCandidates candidates = combo_candidates(selected);
    const SolventParts defaults = combo_default_solvent(selected);
    SolventDialog dialog(
        this, solvent_choices_.names, solvent_choices_.volumes, defaults, candidates.names);
    if (!dialog.run())
        return;
    table_->add_group(
        make_combo_group(selected, dialog.volume(), dialog.name(), dialog.component(), candidates));
    MessageBox::information(this, COMBO_TITLE, COMBO_SAVED_TEXT);
}

void App::ungroup_selected_combo()
{
    std::vector<RowId> grouped;
    for (RowId iid : form_->selected_rows())
        if (!groups_holding(table(), iid).empty())
            grouped.push_back(iid);
    if (grouped.empty())
        return;
    if (!MessageBox::question(this, CONFIRM_TITLE, UNGROUP_QUESTION))
        return;
    table_->ungroup(grouped);
}

// ---------------------------------------------------------- drug library

void App::save_current_to_library()
{
    const std::optional<DrugRow> drug = collect_current_drug();
    if (!drug)
        return;
    std::vector<Json> library = settings_.drug_library();
    store_in_library(library, *drug);
    settings_.set_drug_library(std::move(library));
    MessageBox::information(this, QStringLiteral("OK"), QStringLiteral("Збережено у бібліотеці."));
}

void App::add_from_library()
{
    if (const auto drug = find_library_drug(settings_.drug_library(), form_->library_search()))
        form_->set_drug_form(drug_form_of(*drug));
}

void App::refresh_library_combo()
{
    form_->set_library_labels(library_combo_labels(settings_.drug_library()));
}

// ------------------------------------------------ generators, comment tools

bool App::may_replace(
    const QString &current, const QString &generated_last, const QString &question)
{
    if (current.isEmpty() || current == generated_last)
        return true;
    return MessageBox::question(this, CONFIRM_TITLE, question);
}

void App::generate_protocol_skeleton()
{
    // The cycle is checked before the box is touched: a refusal leaves the
    // protocol as it was.
    const RegimenDraft draft = current_draft();
    const Result<QString> skeleton = kavenor::generate_protocol_skeleton(draft);
    if (!skeleton) {
        MessageBox::error(this, ERROR_TITLE, skeleton.error());
        return;
    }
    if (!may_replace(draft.proto_text, last_skeleton_, REPLACE_PROTOCOL_QUESTION))
        return;
    form_->replace_box_text(Box::Protocol, *skeleton);
    // Kept as the box holds it, which is what the next run compares with.
    last_skeleton_ = form_->draft().proto_text;
}

void App::fill_standard_dosing_from_table()
{
    const RegimenDraft draft = current_draft();
    const QString dosing = kavenor::fill_standard_dosing_from_table(draft);
    if (!may_replace(draft.std_text, last_dosing_, REPLACE_DOSING_QUESTION))
        return;
    form_->replace_box_text(Box::StdText, dosing);
    last_dosing_ = form_->draft().std_text;
}

void App::insert_exam_snippet()
{
    if (const auto snippet = exam_snippet(settings_.exams(), form_->exam_choice()))
        form_->insert_into_comments(*snippet);
}

void App::insert_comment_date_from_combos()
{
    const Result<QString> token = day_token_text(form_->token_format(), form_->day_choice());
    if (!token) {
        MessageBox::error(this, ERROR_TITLE, token.error());
        return;
    }
    form_->insert_into_comments(*token);
}

void App::refresh_day_picker()
{
    const RegimenDraft draft = form_->draft();
    const QStringList entries = day_picker_entries(draft.days_num, draft.add_day0);
    form_->set_day_choices(entries, day_picker_choice(entries, form_->day_choice()));
}

void App::refresh_exam_choices()
{
    QStringList titles;
    for (const auto &[title, text] : settings_.exams())
        titles.append(title);
    form_->set_exam_titles(titles);
}

void App::open_tool_window(QWidget *window)
{
    tool_windows_.removeAll(nullptr);
    tool_windows_.append(window);
    show_tool_window(window);
}

// ----------------------------------------------------------------- start-up

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavenor"));
    install_translations();

    Settings settings;
    {
        // No window exists yet: a failed first save is told on its own.
        const QMetaObject::Connection early_report
            = QObject::connect(&settings, &Settings::save_failed,
                [](const QString &message) { MessageBox::error(nullptr, ERROR_TITLE, message); });
        settings.load();
        QObject::disconnect(early_report);
    }

    if (const auto icon = try_load_icon(QStringLiteral("data/imgs/editor_icon.ico")))
        QApplication::setWindowIcon(QIcon(*icon));
    // A scale the toolkit cannot take (a hand-edited settings file) leaves
    // the normal size, and the user is told, as a failed first save is.
    if (const Result<double> applied = apply_ui_scale(settings.ui_scale_text()); !applied)
        MessageBox::error(nullptr, ERROR_TITLE, applied.error());

    App app(settings);
    app.showMaximized();
    QCoreApplication::processEvents();
    // No fixed minimum: the window's own (the form's width beside the panes)
    // fits a 1366×768 screen at scale 1.0 and 1920×1080 at 1.5.

    // Work left by a run that did not end cleanly is offered once the window
    // is there to show it in.
    QTimer::singleShot(0, &app, &App::offer_recovery);

    // The start-up benchmark asks the program to end once its window is on
    // screen; nothing is stored then, as with "Вихід".
    QTimer shown_poll;
    if (qEnvironmentVariableIsSet("KAVENOR_QUIT_WHEN_SHOWN")) {
        QObject::connect(&shown_poll, &QTimer::timeout, [&app] {
            if (app.windowHandle() && app.windowHandle()->isExposed())
                QCoreApplication::exit(0);
        });
        shown_poll.start(0);
    }
    return application.exec();
}

} // namespace kavenor
