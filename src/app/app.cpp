/*
 * Runs the main window: the constructor fills the form from the settings, menu and button signals
 * call the operations, and these move data between the widgets, the drug table and SETTINGS. Rows
 * and combined infusions live in table_, while the texts stay in the widgets until current_draft()
 * joins the two. The tree shows a copy of the rows and ties each item to its row by the RowId kept
 * under Qt::UserRole, so table and tree have to change together. main() loads SETTINGS before it
 * builds the App, because the constructor reads the window size and the pick-lists from there.
 */
#include "app/app.h"

#include "app/main_form.h"
#include "app/message_box.h"
#include "app/pick_combo.h"
#include "app/solvent_dialog.h"
#include "app/ui_scale.h"
#include "draft/combo_grouping.h"
#include "draft/combo_membership.h"
#include "draft/drug_library.h"
#include "generate/protocol_skeleton.h"
#include "generate/standard_dosing.h"
#include "settings/settings_store.h"
#include "text/unicode_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextCursor>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QWindow>

namespace kavenor {

namespace {

const QString ERROR_TITLE = QStringLiteral("Помилка");
const QString CONFIRM_TITLE = QStringLiteral("Підтвердження");

// Python-style floor division, so a dialog larger than the screen is placed
// the way the layout rule intends.
int floor_div(int a, int b)
{
    // C++ division truncates towards zero, so a quotient with a remainder and operands of
    // different sign is lowered by one: -101 / 3 gives -33 with remainder -2, and the result is
    // -34.
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

QString main_window_title()
{
    // QStringLiteral works at compile time, so KAVENOR_AUTHOR_CREDIT has to expand to a string
    // literal.
    return APP_NAME + QStringLiteral(" (by ") + QStringLiteral(KAVENOR_AUTHOR_CREDIT)
        + QStringLiteral(")");
}

void center_on_screen(QWidget *win, int w, int h)
{
    // Applies the style before the window gets its size, instead of leaving that to the first
    // show.
    win->ensurePolished();
    // Takes the window's own screen, then the primary one; with no screen at all a fixed 1920×1080
    // area keeps the arithmetic defined.
    QScreen *screen = win->screen() ? win->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    // An 800×600 dialog on a 1920×1080 screen gets x = 560 and y = 160, which leaves 320 below it.
    // One 1200 high gets y = -120 / 3 = -40, so it sticks out above the screen as well as below.
    const int x = floor_div(area.width() - w, 2);
    const int y = floor_div(area.height() - h, 3);
    win->resize(w, h);
    // The screen's own origin is added because a second monitor does not start at 0,0 of the
    // virtual desktop.
    win->move(area.x() + x, area.y() + y);
}

std::optional<QPixmap> try_load_icon(const QString &path)
{
    // The working folder first; then the copy installed beside the program
    // (<prefix>/bin/../share/kavenor), then the configured data folder.
    QStringList candidates {path};
    // Only paths under "data/" have fallbacks. The five characters of that prefix are cut off, so
    // "data/imgs/icon.png" is also looked for as "imgs/icon.png" under the two installed folders.
    if (path.startsWith(QLatin1String("data/"))) {
        const QString rest = path.mid(5);
        candidates.append(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kavenor/") + rest);
        candidates.append(QStringLiteral(KAVENOR_DATA_DIR "/") + rest);
    }
    for (const QString &candidate : candidates) {
        // A missing file, a folder of that name or an image that fails to load just moves the
        // search to the next candidate; the caller gets nothing only after the last one.
        if (!QFileInfo(candidate).isFile())
            continue;
        QPixmap pixmap;
        if (pixmap.load(candidate) && !pixmap.isNull())
            return pixmap;
    }
    return std::nullopt;
}

std::pair<QStringList, QStringList> derive_solvent_lists()
{
    // The leading empty text lets the user choose no solvent. Repeats are compared after trimming,
    // so " 100 ", "" and "100" become the list "", "100", in the order of the settings.
    auto derive = [](const QStringList &configured) {
        QStringList result {QString()};
        for (const QString &entry : configured) {
            const QString value = strip_ws(entry);
            if (!value.isEmpty() && !result.contains(value))
                result.append(value);
        }
        return result;
    };
    return {derive(settings_list(SETTINGS, "solvent_names")),
        derive(settings_list(SETTINGS, "solvent_volumes"))};
}

void install_translations()
{
    // Code that builds a QLocale without arguments gets this one from now on, whatever the system
    // language is.
    QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    // The translator belongs to qApp, so the QApplication must exist before this function is
    // called.
    auto *translator = new QTranslator(qApp);
    // Looks for the qtbase catalogue in Qt's translations folder. When it is not there the
    // translator is deleted and standard buttons keep Qt's built-in English texts.
    if (translator->load(QLocale(QLocale::Ukrainian), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

App::App(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(main_window_title());
    resize(window_width(SETTINGS), window_height(SETTINGS));
    // These two lists are kept as members because group_selected_combo() hands them to the solvent
    // dialog later; refresh_pick_lists() renews them.
    std::tie(solvent_name_values, solvent_volume_values) = derive_solvent_lists();
    // The form has to exist before connect_form() and before the start values below, since all of
    // them go through form_.
    build_work_area();
    make_menu();
    connect_form();

    // Form variables with their start values.
    form_->title_entry->setText(QStringLiteral("test"));
    form_->days_num_entry->setText(QStringLiteral("14"));
    form_->units_combo->set_choices(settings_list(SETTINGS, "units"));
    form_->route_combo->set_choices(settings_list(SETTINGS, "routes"));
    form_->freq_combo->set_choices(settings_list(SETTINGS, "freqs"));
    form_->solvent_name_combo->set_choices(solvent_name_values);
    form_->solvent_volume_combo->set_choices(solvent_volume_values);
    // Comes after the choices above are set, because it writes values into those same drop-downs.
    clear_drug_form();
    refresh_exam_choices();
    form_->fmt_combo->set_choices(TOKEN_FORMATS);
    form_->fmt_combo->set_value(QStringLiteral("{d[i]}"));
    // Set before refresh_day_picker() runs, which reads the picker's present value and takes it
    // into account when it chooses from the new entries.
    form_->day_combo->set_value(QStringLiteral("1"));

    refresh_library_combo();
    refresh_day_picker();

    inst_text = QStringLiteral("Instagram");
    fb_text = QStringLiteral("Facebook");
    bmc_text = QStringLiteral("BuyMeACoffee");
    tg_text = QStringLiteral("Telegram");
    site_text = QStringLiteral("Web-site");
    // An icon that cannot be loaded stays empty; start-up goes on without a message.
    inst_btn_icon = try_load_icon(QStringLiteral("data/imgs/inst_icon.png"));
    fb_btn_icon = try_load_icon(QStringLiteral("data/imgs/fb_icon.png"));
    bmc_btn_icon = try_load_icon(QStringLiteral("data/imgs/bmc_icon.png"));
    tg_btn_icon = try_load_icon(QStringLiteral("data/imgs/tg_icon.png"));
    website_icon = try_load_icon(QStringLiteral("data/imgs/icon.png"));
}

App::~App()
{
    // Tool windows have no owner that would delete them. One destroyed earlier has left a null
    // QPointer in the list, and deleting null does nothing.
    for (const QPointer<QWidget> &window : std::as_const(tool_windows_))
        delete window.data();
}

void App::build_work_area()
{
    canvas_ = new QScrollArea(this);
    canvas_->setObjectName(QStringLiteral("canvas"));
    canvas_->setFrameShape(QFrame::NoFrame);
    // The form stretches with the window and is scrolled only once the view is smaller than the
    // form's minimum size.
    canvas_->setWidgetResizable(true);
    canvas_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    canvas_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Created without a parent: setWidget() hands the form to the scroll area, and
    // setCentralWidget() hands that to the main window, so form_ and canvas_ are never deleted by
    // hand.
    form_ = new MainForm;
    canvas_->setWidget(form_);
    setCentralWidget(canvas_);
}

QAction *App::action(const QString &object_name) const
{
    // Searches all descendants, which reaches the actions inside the menus by the object names
    // make_menu() gives them. An unknown name yields null.
    return findChild<QAction *>(object_name);
}

void App::make_menu()
{
    QMenuBar *bar = menuBar();
    // Each menu owns its actions. The slot may be a member function or a lambda; with this as the
    // context object the connection ends when the window is destroyed. The returned action lets
    // the caller add a shortcut or change its state.
    auto add = [this](QMenu *menu, const QString &text, const char *name, auto slot) {
        QAction *act = menu->addAction(text);
        act->setObjectName(QLatin1String(name));
        connect(act, &QAction::triggered, this, slot);
        return act;
    };

    QMenu *file = bar->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("fileMenu"));
    add(file, QStringLiteral("Новий протокол"), "newProtocolAction", &App::reset_all)
        ->setShortcut(QKeySequence::New);
    add(file, QStringLiteral("Відкрити чернетку…"), "openDraftAction", &App::open_draft)
        ->setShortcut(QKeySequence::Open);
    add(file, QStringLiteral("Зберегти чернетку…"), "saveDraftAction", &App::save_draft)
        ->setShortcut(QKeySequence::Save);
    file->addSeparator();
    QAction *save_py = add(file, QStringLiteral("Зберегти .py"), "savePyAction", &App::export_py);
    save_py->setEnabled(false);
    add(file, QStringLiteral("Зберегти .tarvo"), "saveTarvoAction", &App::export_tarvo);
    file->addSeparator();
    add(file, QStringLiteral("Вказати шлях до Tarvodesk…"), "pickTarvoPathAction",
        &App::pick_tarvo_path);
    file->addSeparator();
    add(file, QStringLiteral("Вихід"), "exitAction", &App::exit_app)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *edit = bar->addMenu(QStringLiteral("Правка"));
    edit->setObjectName(QStringLiteral("editMenu"));
    add(edit, QStringLiteral("Автозаповнити дозування"), "autofillDosingAction",
        &App::fill_standard_dosing_from_table);
    edit->addSeparator();
    // One row per plain text list: the menu text, the action's object name, the settings key and
    // the editor's title. The keys are the same ones refresh_pick_lists() tells apart.
    // Examinations are not in the table because they have their own editor.
    struct ListEntry
    {
        const char16_t *text;
        const char *name;
        const char *key;
        const char16_t *title;
    };
    static const ListEntry lists[] = {
        {u"Редагувати 'Одиниці'", "editUnitsAction", "units", u"Одиниці"},
        {u"Редагувати 'Шляхи введення'", "editRoutesAction", "routes", u"Шляхи введення"},
        {u"Редагувати 'Кратність/день'", "editFreqsAction", "freqs", u"Кратність/день"},
        {u"Редагувати 'Назви розчинників'", "editSolventNamesAction", "solvent_names",
            u"Назви розчинників"},
        {u"Редагувати 'Об'єми розчинників'", "editSolventVolumesAction", "solvent_volumes",
            u"Об'єми розчинників"},
    };
    for (const ListEntry &entry : lists) {
        const QString key = QLatin1String(entry.key);
        const QString title = QString::fromUtf16(entry.title);
        // Key and title are captured by value, since the lambda runs long after the loop variables
        // are gone.
        add(edit, QString::fromUtf16(entry.text), entry.name,
            [this, key, title] { edit_simple_list(key, title); });
    }
    add(edit, QStringLiteral("Редагувати 'Обстеження' (назва+шаблон)"), "editExamsAction",
        &App::edit_exam_list);
    edit->addSeparator();
    add(edit, QStringLiteral("Редагувати бібліотеку препаратів"), "editLibraryAction",
        &App::edit_library_dialog);
    add(edit, QStringLiteral("Редактор custom_index"), "customIndexAction",
        &App::open_custom_index_editor);

    QMenu *data = bar->addMenu(QStringLiteral("Дані"));
    data->setObjectName(QStringLiteral("dataMenu"));
    add(data, QStringLiteral("Очистити таблицю препаратів"), "clearTableAction", &App::clear_table);

    QMenu *view = bar->addMenu(QStringLiteral("Вигляд"));
    view->setObjectName(QStringLiteral("viewMenu"));
    add(view, QStringLiteral("Масштаб інтерфейсу…"), "uiScaleAction", &App::change_ui_scale);

    QMenu *help = bar->addMenu(QStringLiteral("Довідка"));
    help->setObjectName(QStringLiteral("helpMenu"));
    add(help, QStringLiteral("Про програму…"), "aboutAction", &App::show_about);
}

void App::connect_form()
{
    // Buttons and menu entries for the same command lead to the same slot, for example
    // clear_table() and export_tarvo(), so a change there covers both ways in.
    MainForm *f = form_;
    connect(f->lib_add_button, &QPushButton::clicked, this, &App::add_from_library);
    connect(f->save_to_library_button, &QPushButton::clicked, this, &App::save_current_to_library);
    connect(f->clear_form_button, &QPushButton::clicked, this, &App::clear_drug_form);
    connect(f->add_drug_button, &QPushButton::clicked, this, &App::add_drug);
    connect(f->group_button, &QPushButton::clicked, this, &App::group_selected_combo);
    connect(f->ungroup_button, &QPushButton::clicked, this, &App::ungroup_selected_combo);
    connect(f->remove_button, &QPushButton::clicked, this, &App::remove_selected);
    connect(f->clear_table_button, &QPushButton::clicked, this, &App::clear_table);
    connect(f->autofill_button, &QPushButton::clicked, this, &App::fill_standard_dosing_from_table);
    connect(f->skeleton_button, &QPushButton::clicked, this, &App::generate_protocol_skeleton);
    connect(f->insert_exam_button, &QPushButton::clicked, this, &App::insert_exam_snippet);
    connect(
        f->insert_token_button, &QPushButton::clicked, this, &App::insert_comment_date_from_combos);
    connect(f->export_button, &QPushButton::clicked, this, &App::export_tarvo);
    // The picker follows the number of days when the field loses focus, not on each keystroke.
    // Setting the text from code does not count as that, so such code has to call
    // refresh_day_picker() itself.
    connect(f, &MainForm::days_num_focus_out, this, &App::refresh_day_picker);
    // Unlike the days field, toggled also fires when code changes the box, but only if its state
    // really changes.
    connect(f->add_day0_check, &QCheckBox::toggled, this, &App::refresh_day_picker);
}

// ---------------------------------------------------------------- the draft

RegimenDraft App::current_draft() const
{
    // Starts from a copy of the rows and groups and overwrites the texts with what the widgets
    // hold now. The text fields inside table_ itself are not kept up to date, so whoever needs the
    // texts must use this and not table().
    RegimenDraft draft = table_;
    draft.title = form_->title_entry->text();
    draft.days_num = form_->days_num_entry->text();
    draft.add_day0 = form_->add_day0_check->isChecked();
    draft.std_text = form_->std_text->toPlainText();
    draft.proto_text = form_->proto_text->toPlainText();
    draft.comments_text = form_->comments_text->toPlainText();
    draft.info_text = form_->info_text->toPlainText();
    draft.info_items = form_->info_items->toPlainText();
    return draft;
}

void App::restore_texts(const RegimenDraft &draft)
{
    form_->title_entry->setText(draft.title);
    // The number of days goes in before the day 0 box: if the box changes, its signal refreshes
    // the day picker at once and must find the new number. If it does not change, nothing here
    // refreshes the picker.
    form_->days_num_entry->setText(draft.days_num);
    form_->add_day0_check->setChecked(draft.add_day0);
    form_->std_text->setPlainText(draft.std_text);
    form_->proto_text->setPlainText(draft.proto_text);
    form_->comments_text->setPlainText(draft.comments_text);
    form_->info_text->setPlainText(draft.info_text);
    form_->info_items->setPlainText(draft.info_items);
}

DrugForm App::drug_form() const
{
    // Reads the fields as typed, without checks; those happen when collect_current_drug() turns
    // the form into a row. A field added here is also needed in set_drug_form(), or clearing the
    // form and loading from the library will leave its old value standing.
    const MainForm *f = form_;
    DrugForm form;
    form.drug_alias = f->alias_entry->text();
    form.drug_name = f->name_entry->text();
    form.drug_units = f->units_combo->value();
    form.drug_default = f->default_entry->text();
    form.drug_route = f->route_combo->value();
    form.drug_days = f->drug_days_entry->text();
    form.drug_freq = f->freq_combo->value();
    form.drug_solvent_name = f->solvent_name_combo->value();
    form.drug_solvent_volume = f->solvent_volume_combo->value();
    form.drug_comment = f->comment_entry->text();
    form.drug_support = f->support_check->isChecked();
    form.drug_fixed = f->fixed_check->isChecked();
    form.drug_round_enabled = f->round_check->isChecked();
    form.drug_round_step = f->round_combo->value();
    form.drug_init_conc = f->init_conc_entry->text();
    form.drug_final_conc = f->final_conc_entry->text();
    return form;
}

void App::set_drug_form(const DrugForm &form)
{
    MainForm *f = form_;
    f->alias_entry->setText(form.drug_alias);
    f->name_entry->setText(form.drug_name);
    f->units_combo->set_value(form.drug_units);
    f->default_entry->setText(form.drug_default);
    f->route_combo->set_value(form.drug_route);
    f->drug_days_entry->setText(form.drug_days);
    f->freq_combo->set_value(form.drug_freq);
    f->solvent_name_combo->set_value(form.drug_solvent_name);
    f->solvent_volume_combo->set_value(form.drug_solvent_volume);
    f->comment_entry->setText(form.drug_comment);
    f->support_check->setChecked(form.drug_support);
    f->fixed_check->setChecked(form.drug_fixed);
    f->round_check->setChecked(form.drug_round_enabled);
    f->round_combo->set_value(form.drug_round_step);
    f->init_conc_entry->setText(form.drug_init_conc);
    f->final_conc_entry->setText(form.drug_final_conc);
}

// ------------------------------------------------------------------ "Файл"

void App::reset_all()
{
    // The reset covers the draft's texts, rows and groups. What is typed in the drug entry fields
    // stays, as clear_drug_form() is not called.
    if (!MessageBox::question(this, CONFIRM_TITLE, QStringLiteral("Очистити форму?")))
        return;
    form_->title_entry->setText(QStringLiteral("test"));
    form_->days_num_entry->setText(QStringLiteral("14"));
    form_->add_day0_check->setChecked(false);
    table_.combo_groups.clear();
    clear_table();
    for (QPlainTextEdit *box : {form_->std_text, form_->proto_text, form_->comments_text,
             form_->info_text, form_->info_items})
        box->clear();
    // Needed because setText() raises no focus signal, and a box that was already unticked raises
    // none either; without it the picker could still list the days of the old draft.
    refresh_day_picker();
}

void App::exit_app()
{
    // Ends the run at once: the window size is not stored and nothing is
    // written (every other change was saved when it was made).
    QCoreApplication::exit(0);
}

void App::closeEvent(QCloseEvent *event)
{
    // The size is stored first, while the window is still open.
    on_close();
    for (const QPointer<QWidget> &window : std::as_const(tool_windows_))
        if (window)
            window->close();
    event->accept();
    // Ends the event loop explicitly, so a tool window that stays open cannot keep the program
    // running.
    QCoreApplication::exit(0);
}

void App::on_close()
{
    // Stores the size the window has at this moment, maximised or not; the constructor reads it
    // back on the next start.
    set_window_size(SETTINGS, width(), height());
    save_settings(SETTINGS);
}

void App::pick_tarvo_path()
{
    const QString folder = MessageBox::get_existing_directory(
        this, QStringLiteral("Оберіть корінь папки Tarvodesk"));
    // A cancelled choice returns an empty path and leaves the stored one as it was.
    if (folder.isEmpty())
        return;
    set_tarvo_path(SETTINGS, folder);
    save_settings(SETTINGS);
    MessageBox::information(
        this, QStringLiteral("OK"), QStringLiteral("Шлях збережено:\n") + folder);
}

// ------------------------------------------------------ drug form and table

std::optional<DrugRow> App::collect_current_drug()
{
    QString error;
    // The kavenor:: prefix is required: without it the name would find this member function
    // instead of the one that checks the form.
    std::optional<DrugRow> drug = kavenor::collect_current_drug(drug_form(), &error);
    // The error is shown here, so callers simply stop when they get nothing back.
    if (!drug)
        MessageBox::error(this, ERROR_TITLE, error);
    return drug;
}

void App::add_drug()
{
    const std::optional<DrugRow> drug = collect_current_drug();
    if (!drug)
        return;
    // The table takes the row first and returns it with its iid, which the new tree item needs to
    // be found again.
    append_row_item(table_.add_drug(*drug));
}

void App::append_row_item(const TableRow &row)
{
    auto *item = new QTreeWidgetItem;
    for (int column = 0; column < ColumnCount; ++column)
        item->setText(column, row[column]);
    // This id is the only link from a tree item to its row. It is stored as a 64-bit number in
    // column 0, and the lookups below read it back from the same column and role.
    item->setData(0, Qt::UserRole, QVariant::fromValue<qint64>(row.iid));
    form_->tree->addTopLevelItem(item);
}

QTreeWidgetItem *App::item_of(RowId iid) const
{
    // Goes through the items one by one and returns null when no item carries the id.
    QTreeWidget *tree = form_->tree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        if (item->data(0, Qt::UserRole).toLongLong() == iid)
            return item;
    }
    return nullptr;
}

std::vector<TableRow> App::selected_rows() const
{
    // Returns copies in the order of the table on screen, not in the order of clicking, so the
    // result stays valid while the caller removes rows. A selected item with no matching row is
    // left out.
    std::vector<TableRow> selected;
    QTreeWidget *tree = form_->tree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        if (!item->isSelected())
            continue;
        if (const TableRow *row = table_.find_row(item->data(0, Qt::UserRole).toLongLong()))
            selected.push_back(*row);
    }
    return selected;
}

void App::clear_drug_form()
{
    set_drug_form(cleared_drug_form(settings_list(SETTINGS, "units"),
        settings_list(SETTINGS, "routes"), settings_list(SETTINGS, "freqs")));
}

void App::remove_selected()
{
    const std::vector<TableRow> selected = selected_rows();
    // The selection was copied before this loop because each pass changes both the table and the
    // tree. Deleting a tree item also takes it out of the tree.
    for (const TableRow &row : selected) {
        table_.remove_row(row.iid);
        delete item_of(row.iid);
    }
    // Rows that remain may have shared a group with a removed one, so their tint and tooltip are
    // worked out again.
    if (!selected.empty())
        refresh_group_marks();
}

void App::clear_table()
{
    table_.clear_table();
    form_->tree->clear();
}

void App::group_selected_combo()
{
    // The checks come before the dialog, so the user is not asked for a solvent for a selection
    // that will be refused. Table and marks change only after the dialog is confirmed.
    const std::vector<TableRow> selected = selected_rows();
    if (const auto refusal = check_combo_selection(selected)) {
        if (refusal->kind == ComboRefusal::Warning)
            MessageBox::warning(this, refusal->title, refusal->text);
        else
            MessageBox::error(this, refusal->title, refusal->text);
        return;
    }
    // A drug is given once a day: a row already in a combined infusion must be
    // ungrouped before it joins another one.
    if (const auto refusal = check_not_yet_grouped(table_, selected)) {
        MessageBox::warning(this, refusal->title, refusal->text);
        return;
    }
    // The candidates serve twice: their names fill the dialog, and the same object goes to
    // make_combo_group() together with the component chosen there.
    const ComboCandidates candidates = combo_candidates(selected);
    const SolventParts defaults = combo_default_solvent(selected);
    SolventDialog dialog(
        this, solvent_name_values, solvent_volume_values, defaults, candidates.names);
    if (!dialog.run())
        return;
    table_.combo_groups.push_back(
        make_combo_group(selected, dialog.volume(), dialog.name(), dialog.component(), candidates));
    refresh_group_marks();
    MessageBox::information(this, COMBO_TITLE, COMBO_SAVED_TEXT);
}

void App::ungroup_selected_combo()
{
    // Keeps only the selected rows that belong to a group. With rows 4 and 7 selected and only 7
    // grouped, the list is just 7; when it is empty the question is not asked at all.
    std::vector<RowId> grouped;
    for (const TableRow &row : selected_rows())
        if (!groups_holding(table_, row.iid).empty())
            grouped.push_back(row.iid);
    if (grouped.empty())
        return;
    if (!MessageBox::question(this, CONFIRM_TITLE, UNGROUP_QUESTION))
        return;
    ungroup_rows(table_, grouped);
    refresh_group_marks();
}

void App::refresh_group_marks()
{
    // A soft tint per group, repeating after the last one; rows outside any
    // group keep the table's own colours.
    static const char *const tints[]
        = {"#FFF1C2", "#D6F5E3", "#E1E6FF", "#FFE0E8", "#DDF3FF", "#F0E2FF", "#EDF7D0", "#FFE6D1"};
    QTreeWidget *tree = form_->tree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        const RowId iid = item->data(0, Qt::UserRole).toLongLong();
        const std::vector<int> groups = groups_holding(table_, iid);
        // An empty brush and tooltip are the defaults, so a row that has left its group loses the
        // old marks when they are written below.
        QBrush brush;
        QString tip;
        if (!groups.empty()) {
            // The colour follows the first group's position in the list: with eight tints, group 9
            // gets 9 % 8 = 1, the same as group 1. Removing a group can therefore change the
            // colour of those after it.
            brush = QBrush(QColor(QLatin1String(tints[groups.front() % std::size(tints)])));
            // A row held by several groups has one colour but gets a tooltip line for each of
            // them.
            QStringList lines;
            for (int g : groups)
                lines.append(combo_group_description(table_, table_.combo_groups[g]));
            tip = lines.join(u'\n');
        }
        for (int column = 0; column < ColumnCount; ++column) {
            item->setBackground(column, brush);
            item->setToolTip(column, tip);
        }
    }
}

// ---------------------------------------------------------- drug library

void App::save_current_to_library()
{
    const std::optional<DrugRow> drug = collect_current_drug();
    if (!drug)
        return;
    // Taken by reference so that the drug is stored in SETTINGS itself, which save_settings() then
    // writes. The drop-down is refreshed afterwards to offer the new entry.
    Json &library = SETTINGS["drug_library"];
    store_in_library(library, *drug);
    save_settings(SETTINGS);
    refresh_library_combo();
    MessageBox::information(this, QStringLiteral("OK"), QStringLiteral("Збережено у бібліотеці."));
}

void App::add_from_library()
{
    // Reading works on a copy and tests for the key first; settings without a library count as an
    // empty one.
    const Json library = SETTINGS.is_object() && SETTINGS.contains("drug_library")
        ? SETTINGS["drug_library"]
        : Json::array();
    const std::optional<DrugRow> drug
        = find_library_drug(library, form_->lib_search->currentText());
    // Text that matches no library entry leaves the form untouched, without a message.
    if (!drug)
        return;
    // The row keeps the solvent as one text, while the form has separate fields for volume and
    // name.
    const SolventParts solvent = split_solvent_str(drug->solvent);
    DrugForm form;
    form.drug_alias = drug->alias;
    form.drug_name = drug->name;
    form.drug_units = drug->units;
    form.drug_default = drug->default_dose;
    form.drug_route = drug->route;
    form.drug_days = drug->days;
    form.drug_freq = drug->freq;
    form.drug_solvent_volume = solvent.volume;
    form.drug_solvent_name = solvent.name;
    form.drug_comment = drug->comment;
    form.drug_support = drug->support_only;
    form.drug_fixed = drug->fixed_dose;
    // The rounding box is derived from the step: a row with a step ticks it, a row with an empty
    // step unticks it.
    form.drug_round_enabled = !drug->round_step.isEmpty();
    form.drug_round_step = drug->round_step;
    form.drug_init_conc = drug->init_conc;
    form.drug_final_conc = drug->final_conc;
    // Only fills the form. The drug enters the table when the user presses the add button, after
    // the usual checks.
    set_drug_form(form);
}

void App::refresh_library_combo()
{
    const Json library = SETTINGS.is_object() && SETTINGS.contains("drug_library")
        ? SETTINGS["drug_library"]
        : Json::array();
    const QStringList labels = library_combo_labels(library);
    QComboBox *combo = form_->lib_search;
    // Must be read before clear(), which wipes the text as well.
    const QString noted = combo->currentText();
    // Keeps the drop-down from sending change signals while it is emptied and refilled.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(labels);
    // Filling an empty drop-down selects its first entry, so the text is set again in each case: a
    // noted entry that still exists comes back, one that is gone gives a blank field, and with no
    // entries at all the typed text stays.
    if (!noted.isEmpty() && labels.contains(noted))
        combo->setEditText(noted);
    else if (!labels.isEmpty())
        combo->setEditText(QString());
    else
        combo->setEditText(noted);
}

// ------------------------------------------------ generators, comment tools

void App::generate_protocol_skeleton()
{
    // Emptied before the draft is read, so the generator receives an empty protocol text. If it
    // reports an error, the box stays empty.
    form_->proto_text->clear();
    const SkeletonResult result = kavenor::generate_protocol_skeleton(current_draft());
    if (!result.ok()) {
        MessageBox::error(this, ERROR_TITLE, result.error);
        return;
    }
    QTextCursor cursor(form_->proto_text->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(result.text);
}

void App::fill_standard_dosing_from_table()
{
    // Replaces the whole dosing text, including anything typed by hand.
    form_->std_text->setPlainText(kavenor::fill_standard_dosing_from_table(current_draft()));
}

void App::insert_exam_snippet()
{
    const std::vector<ExamTemplate> exams = exam_templates(SETTINGS);
    // The templates come as a std::vector and are copied into the QList this function takes. When
    // no snippet is returned, nothing is inserted.
    const std::optional<QString> snippet
        = exam_snippet(QList<ExamTemplate>(exams.begin(), exams.end()), form_->exam_combo->value());
    if (snippet)
        form_->comments_text->insertPlainText(*snippet);
}

void App::insert_comment_date_from_combos()
{
    QString error;
    const std::optional<QString> token
        = day_token_text(form_->fmt_combo->value(), form_->day_combo->value(), &error);
    if (!token) {
        MessageBox::error(this, ERROR_TITLE, error);
        return;
    }
    // Goes in at the text cursor and replaces a selection if there is one.
    form_->comments_text->insertPlainText(*token);
}

void App::refresh_day_picker()
{
    const QStringList entries
        = day_picker_entries(form_->days_num_entry->text(), form_->add_day0_check->isChecked());
    PickCombo *picker = form_->day_combo;
    // Read before the entries are replaced, because the chosen day may be missing from the new
    // list; day_picker_choice() then settles what to show.
    const QString chosen = picker->value();
    picker->set_choices(entries);
    picker->set_value(day_picker_choice(entries, chosen));
}

// --------------------------------------------------------- editors, dialogs

void App::refresh_exam_choices()
{
    QStringList titles;
    for (const auto &[title, text] : exam_templates(SETTINGS))
        titles.append(title);
    form_->exam_combo->set_choices(titles);
    // constFirst() requires a list with at least one element.
    if (!titles.isEmpty())
        form_->exam_combo->set_value(titles.constFirst());
}

void App::refresh_pick_lists(const QString &key)
{
    if (key == QLatin1String("units"))
        form_->units_combo->set_choices(settings_list(SETTINGS, "units"));
    else if (key == QLatin1String("routes"))
        form_->route_combo->set_choices(settings_list(SETTINGS, "routes"));
    else if (key == QLatin1String("freqs"))
        form_->freq_combo->set_choices(settings_list(SETTINGS, "freqs"));
    else if (key == QLatin1String("solvent_names") || key == QLatin1String("solvent_volumes")) {
        // Both solvent lists are derived again whichever key changed, and the members are renewed
        // with the drop-downs so that the solvent dialog offers the same choices. A key not named
        // here is ignored.
        std::tie(solvent_name_values, solvent_volume_values) = derive_solvent_lists();
        form_->solvent_name_combo->set_choices(solvent_name_values);
        form_->solvent_volume_combo->set_choices(solvent_volume_values);
    }
}

void App::track_tool_window(QWidget *window)
{
    // Drops the entries of windows already destroyed, so the list does not grow each time a tool
    // is opened and closed.
    tool_windows_.removeAll(nullptr);
    tool_windows_.append(window);
}

// ----------------------------------------------------------------- start-up

int main(int argc, char **argv)
{
    // The order below matters: the application object comes before the translator that it owns and
    // before any widget, the error reporter before load_settings(), and the settings before the
    // scale and the main window that read them.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavenor"));
    install_translations();
    set_settings_error_reporter([](const QString &message) {
        // No window exists yet while the settings load; activeWindow() is then null and the
        // message appears without a parent.
        MessageBox::error(QApplication::activeWindow(), ERROR_TITLE, message);
    });
    SETTINGS = load_settings();

    if (const auto icon = try_load_icon(QStringLiteral("data/imgs/editor_icon.ico")))
        QApplication::setWindowIcon(QIcon(*icon));
    apply_ui_scale(ui_scale(SETTINGS));

    App app;
    app.showMaximized();
    // Lets the events of the first show be handled before the minimum size is set.
    QCoreApplication::processEvents();
    app.setMinimumSize(1100, 720);

    // The start-up benchmark asks the program to end once its window is on
    // screen; nothing is stored then, as with "Вихід".
    QTimer shown_poll;
    if (qEnvironmentVariableIsSet("KAVENOR_QUIT_WHEN_SHOWN")) {
        // A timer of 0 ms fires whenever the event loop is idle. The native window handle can
        // still be null at first, and exposed means the window is really on screen. The timer
        // starts only after processEvents(), so exit() is called from within exec(), where it
        // takes effect.
        QObject::connect(&shown_poll, &QTimer::timeout, [&app] {
            if (app.windowHandle() && app.windowHandle()->isExposed())
                QCoreApplication::exit(0);
        });
        shown_poll.start(0);
    }
    // On return the locals go in reverse order, timer, window, then application, so no widget
    // outlives the QApplication.
    return application.exec();
}

} // namespace kavenor
