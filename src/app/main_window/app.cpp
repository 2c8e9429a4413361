/*
 * Builds the main window and joins its parts: the scrolled form, the draft session, the command
 * objects that carry out the menu entries, and the docked panes. The session owns the way to the
 * document, and the form, commands, title and undo actions all work on that one document. The
 * constructor creates the session first, then the form, the commands and the menu that calls them,
 * and only then the panes. Leaving goes through exit_app or closeEvent, which both ask about
 * unsaved work before the recovery data is dropped. Tool windows are tracked in a list so that
 * they close and are destroyed with this window.
 */
#include "app/main_window/app.h"

#include "app/main_window/draft_file_commands.h"
#include "app/main_window/draft_panes.h"
#include "app/main_window/export_commands.h"
#include "app/main_window/form_commands.h"
#include "app/main_window/main_form.h"
#include "app/main_window/review_sheet_commands.h"
#include "app/widgets/accessible_combo.h"
#include "app/widgets/message_box.h"
#include "app/widgets/pane_docks.h"
#include "app/widgets/window_placement.h"
#include "app/widgets/window_shortcuts.h"
#include "draft/draft_document.h"
#include "session/draft_session.h"
#include "settings/settings.h"
#include "settings/settings_store.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

namespace kavenor {

// The fixed part of the title; update_title puts the document's display name and a dash in front
// of it.
QString main_window_title()
{
    return APP_NAME + QStringLiteral(" (by ") + QStringLiteral(KAVENOR_AUTHOR_CREDIT)
        + QStringLiteral(")");
}

// The order of the steps matters: document() reads through session_, so the session must exist
// before the form is built, and make_menu connects entries to the command objects, so these must
// be created before it runs.
App::App(Settings &settings, QWidget *parent)
    : QMainWindow(parent)
    , settings_(settings)
    , session_(new DraftSession(settings, this))
{
    install_accessible_combos();
    setObjectName(QStringLiteral("mainWindow"));
    // Restores the size that closeEvent stored when the window was last closed that way.
    resize(settings_.window_width(), settings_.window_height());

    auto *canvas = new QScrollArea(this);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setAccessibleName(QStringLiteral("Форма протоколу"));
    canvas->setFrameShape(QFrame::NoFrame);
    canvas->setWidgetResizable(true);
    // The form is never wider than the window (the canvas is at least as wide
    // as the form's minimum, below), so there is nothing to scroll sideways.
    canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    form_ = new MainForm(document());
    canvas->setWidget(form_);
    setCentralWidget(canvas);
    // Adds up what must fit side by side: the form's minimum, the vertical bar, which is always
    // shown, and the frame on both sides. With a form of 900 and a bar of 16 the result is 916, as
    // a canvas without a frame adds 0.
    canvas->setMinimumWidth(form_->minimumSizeHint().width()
        + canvas->verticalScrollBar()->sizeHint().width() + 2 * canvas->frameWidth());

    commands_ = new FormCommands(this, form_, session_, settings_);
    drafts_ = new DraftFileCommands(this, settings_, document());
    // The folder is passed as a function, so it is asked for at the time of use and follows later
    // changes in drafts_ rather than being fixed at start.
    review_ = new ReviewSheetCommands(this, session_, [this] { return drafts_->draft_folder(); });
    exports_ = new ExportCommands(this, settings_, session_);
    make_menu();
    connect(form_, &MainForm::export_requested, exports_, &ExportCommands::export_tarvo);
    // A failed save is told over whichever window made it (an editor too).
    connect(&settings_, &Settings::save_failed, this, [](const QString &message) {
        MessageBox::error(QApplication::activeWindow(), QStringLiteral("Помилка"), message);
    });

    about_buttons_ = about_buttons_as_shipped();

    connect(document(), &DraftDocument::name_changed, this, &App::update_title);
    connect(document(), &DraftDocument::recovery_failed, this, [this](const QString &message) {
        // Told once a run: the user should know that work is not being kept,
        // but not be stopped every minute while typing.
        static bool told = false;
        if (!told) {
            told = true;
            MessageBox::warning(this, QStringLiteral("Попередження"), message);
        }
    });
    // Sets the first title by hand, since the connection above only reacts to later name changes.
    update_title();
    new DraftPanes(this, form_, session_);
}

// Runs before Qt deletes the window's children, so the session and form still exist while the tool
// windows are destroyed. A window that has already gone left a null QPointer, and deleting null
// does nothing.
App::~App()
{
    for (const QPointer<QWidget> &window : std::as_const(tool_windows_))
        delete window.data();
}

DraftDocument *App::document() const
{
    return session_->document();
}

const RegimenDraft &App::draft() const
{
    return document()->draft();
}

// The enum value is the index into the array, so it must keep the order used by
// about_buttons_as_shipped.
const AboutButtonLook &App::about_button(AboutButton button) const
{
    return about_buttons_[size_t(button)];
}

void App::set_about_button(AboutButton button, const AboutButtonLook &look)
{
    about_buttons_[size_t(button)] = look;
}

// Searches all descendants, so it finds entries inside menus as well as the undo and redo actions
// owned by the window. Returns null when no action has that name, which makes the object names set
// in make_menu part of the interface.
QAction *App::action(const QString &object_name) const
{
    return findChild<QAction *>(object_name);
}

// Needs drafts_, review_, exports_ and commands_ to be set, as their objects become the receivers
// of the connections. It also creates panes_, which add_pane depends on.
void App::make_menu()
{
    QMenuBar *bar = menuBar();
    // Returns the new action so that a caller can chain a shortcut or another setting onto it.
    auto add = [](QMenu *menu, const QString &text, const char *name, auto *target, auto slot) {
        QAction *act = menu->addAction(text);
        act->setObjectName(QLatin1String(name));
        connect(act, &QAction::triggered, target, slot);
        return act;
    };

    // "&" marks the mnemonic letter of each entry (Alt+letter on the bar,
    // the letter alone inside an open menu).
    QMenu *file = bar->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("fileMenu"));
    add(file, QStringLiteral("&Новий протокол"), "newProtocolAction", drafts_,
        &DraftFileCommands::reset_all)
        ->setShortcut(QKeySequence::New);
    add(file, QStringLiteral("&Відкрити чернетку…"), "openDraftAction", drafts_,
        &DraftFileCommands::open_draft)
        ->setShortcut(QKeySequence::Open);
    QMenu *recent = file->addMenu(QStringLiteral("&Останні чернетки"));
    recent->setObjectName(QStringLiteral("recentDraftsMenu"));
    drafts_->keep_recent_menu(recent);
    add(file, QStringLiteral("&Зберегти чернетку…"), "saveDraftAction", drafts_,
        &DraftFileCommands::save_draft)
        ->setShortcut(QKeySequence::Save);
    file->addSeparator();
    add(file, QStringLiteral("Зберегти .&py"), "savePyAction", exports_, &ExportCommands::export_py)
        ->setEnabled(false);
    add(file, QStringLiteral("Зберегти .&tarvo"), "saveTarvoAction", exports_,
        &ExportCommands::export_tarvo)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    new WindowShortcuts(this, {QKeySequence(Qt::CTRL | Qt::Key_E)});
    file->addSeparator();
    add(file, QStringLiteral("&Аркуш перевірки…"), "reviewSheetAction", review_,
        &ReviewSheetCommands::save);
    add(file, QStringLiteral("&Друк…"), "printAction", review_, &ReviewSheetCommands::print)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    file->addSeparator();
    add(file, QStringLiteral("Вказати &шлях до Tarvodesk…"), "pickTarvoPathAction", exports_,
        &ExportCommands::pick_tarvo_path);
    file->addSeparator();
    add(file, QStringLiteral("Ви&хід"), "exitAction", this, &App::exit_app)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *edit = bar->addMenu(QStringLiteral("&Правка"));
    edit->setObjectName(QStringLiteral("editMenu"));
    add(edit, QStringLiteral("&Автозаповнити дозування"), "autofillDosingAction", commands_,
        &FormCommands::fill_standard_dosing_from_table);
    edit->addSeparator();
    // One row for each plain list: the menu text, the action's object name, the setting to edit
    // and the title passed to the editor. A further list of this kind needs only a new row.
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
        // Key and title are copied into the lambda, because it runs long after this pass of the
        // loop has ended.
        const SettingsKey key = entry.key;
        const QString title = QString::fromUtf16(entry.title);
        add(edit, QString::fromUtf16(entry.text), entry.name, this,
            [this, key, title] { edit_simple_list(key, title); });
    }
    add(edit, QStringLiteral("Редагувати 'Обст&еження' (назва+шаблон)"), "editExamsAction", this,
        &App::edit_exam_list);
    edit->addSeparator();
    add(edit, QStringLiteral("Редагувати &бібліотеку препаратів"), "editLibraryAction", this,
        &App::edit_library_dialog);
    add(edit, QStringLiteral("&Довідник препаратів…"), "editReferenceAction", this,
        &App::edit_drug_reference);
    add(edit, QStringLiteral("&Редактор custom_index"), "customIndexAction", exports_,
        &ExportCommands::open_custom_index_editor);

    QMenu *data = bar->addMenu(QStringLiteral("&Дані"));
    data->setObjectName(QStringLiteral("dataMenu"));
    add(data, QStringLiteral("&Очистити таблицю препаратів"), "clearTableAction", commands_,
        &FormCommands::clear_table);

    QMenu *view = bar->addMenu(QStringLiteral("&Вигляд"));
    view->setObjectName(QStringLiteral("viewMenu"));
    // Created at this point because it takes the View menu, which has to exist first.
    panes_ = new PaneDocks(this, view);
    add(view, QStringLiteral("&Масштаб інтерфейсу…"), "uiScaleAction", this, &App::change_ui_scale);

    QMenu *help = bar->addMenu(QStringLiteral("Дові&дка"));
    help->setObjectName(QStringLiteral("helpMenu"));
    add(help, QStringLiteral("&Про програму…"), "aboutAction", this, &App::show_about);

    // The menus' letters are Ukrainian; with a Latin keyboard layout the
    // letters of their English names open them as well.
    for (const auto &[menu, key] : {std::pair(file, Qt::Key_F), std::pair(edit, Qt::Key_E),
             std::pair(data, Qt::Key_D), std::pair(view, Qt::Key_V), std::pair(help, Qt::Key_H)}) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | key), this);
        // The menu is captured through an initialiser because structured bindings could not be
        // captured directly before C++20. Activating the menu's own action on the bar opens it,
        // just as its mnemonic does.
        connect(shortcut, &QShortcut::activated, bar,
            [bar, menu = menu] { bar->setActiveAction(menu->menuAction()); });
    }

    // One history for the whole draft, in no menu: Ctrl+Z anywhere in the
    // window but the drug form's own fields (which keep theirs).
    auto history_action = [this](const char *name, const QList<QKeySequence> &keys, auto slot) {
        auto *act = new QAction(this);
        act->setObjectName(QLatin1String(name));
        act->setShortcuts(keys);
        // Starts disabled, and stays so until history_changed reports something to undo or redo.
        act->setEnabled(false);
        // An action's shortcut works only when the action belongs to a widget; being in no menu,
        // this one has to be added to the window itself.
        addAction(act);
        connect(act, &QAction::triggered, document(), slot);
        return act;
    };
    // The standard redo keys differ between platforms. Ctrl+Y is added where it is missing, and
    // the check keeps it from being listed twice.
    QList<QKeySequence> redo_keys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (!redo_keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redo_keys.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QAction *undo = history_action(
        "undoAction", QKeySequence::keyBindings(QKeySequence::Undo), &DraftDocument::undo);
    QAction *redo = history_action("redoAction", redo_keys, &DraftDocument::redo);
    // Both states are read again from the document at each change, so the actions hold no count of
    // their own that could drift from the history.
    connect(document(), &DraftDocument::history_changed, this, [this, undo, redo] {
        undo->setEnabled(document()->can_undo());
        redo->setEnabled(document()->can_redo());
    });
}

// May be called only after make_menu, which creates panes_.
QDockWidget *App::add_pane(QWidget *pane, const QString &title, const char *object_name)
{
    return panes_->add(pane, title, object_name);
}

void App::update_title()
{
    setWindowTitle(document()->display_name() + QStringLiteral(" — ") + main_window_title());
}

void App::exit_app()
{
    // Ends the run without storing the window size (every other change of
    // the settings was saved when it was made); unsaved work is asked about.
    if (!drafts_->maybe_save_changes())
        return;
    // Reached only once the user has not cancelled, so a cancelled exit keeps the recovery data.
    document()->discard_recovery();
    // exit() ends the event loop directly. In Qt 6 quit() would first try to close the windows,
    // which would run closeEvent, asking about unsaved work again and storing the size.
    QCoreApplication::exit(0);
}

// Handles closing by the window frame or the system. A cancelled question ignores the event and
// returns before anything is changed, so the window, its recovery data and the tool windows all
// stay. Otherwise the size is stored while the window still has it, and the tool windows are
// closed before the run ends.
void App::closeEvent(QCloseEvent *event)
{
    if (!drafts_->maybe_save_changes()) {
        event->ignore();
        return;
    }
    document()->discard_recovery();
    settings_.set_window_size(width(), height());
    for (const QPointer<QWidget> &window : std::as_const(tool_windows_))
        if (window)
            window->close();
    event->accept();
    QCoreApplication::exit(0);
}

// Takes over the window's lifetime: closeEvent closes it and the destructor deletes it, so the
// caller must not keep it on the stack. Entries of windows already destroyed are dropped first,
// which stops the list from growing with each opening. Passing the same window twice does no harm
// on deletion, as its second QPointer is null by then.
void App::open_tool_window(QWidget *window)
{
    tool_windows_.removeAll(nullptr);
    tool_windows_.append(window);
    show_tool_window(window);
}

} // namespace kavenor
