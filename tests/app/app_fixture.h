// A main window on a temporary home folder, with every message box answered
// by the test. The form's widgets are found by their object names.
#pragma once

#include "app/main_window/app.h"
#include "app/main_window/document_mode_box.h"
#include "app/main_window/draft_file_commands.h"
#include "app/main_window/export_commands.h"
#include "app/main_window/form_commands.h"
#include "app/main_window/main_form.h"
#include "app/widgets/chip_text_edit.h"
#include "app/widgets/message_box.h"
#include "app/widgets/pick_combo.h"
#include "app/widgets/window_placement.h"
#include "draft/draft_document.h"
#include "draft/drug_table_model.h"
#include "session/draft_session.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace kavenor::test {

// The main form's widgets, each found by its object name.
struct FormWidgets
{
    explicit FormWidgets(QWidget *window)
        : window(window)
    {
    }

    // Stops the whole test program when no widget has both this name and this class, so the
    // pointers below are not null once the struct is built. The search goes through all levels
    // below the window.
    template <class Widget> Widget *find(const char *name) const
    {
        auto *widget = window->findChild<Widget *>(QLatin1String(name));
        if (!widget)
            qFatal("no widget named %s in the main window", name);
        return widget;
    }

    // Must stay the first member: members are initialised in the order they are declared, and each
    // find below already reads window.
    QWidget *window;
    // These pointers are borrowed from the window and dangle once it is gone.
    QLineEdit *title_entry = find<QLineEdit>("titleEntry");
    QLineEdit *days_num_entry = find<QLineEdit>("daysNumEntry");
    QCheckBox *add_day0_check = find<QCheckBox>("addDay0Check");
    QComboBox *lib_search = find<QComboBox>("lib_search");
    QPushButton *lib_add_button = find<QPushButton>("libAddButton");
    QLineEdit *alias_entry = find<QLineEdit>("alias_entry");
    QLineEdit *name_entry = find<QLineEdit>("name_entry");
    PickCombo *units_combo = find<PickCombo>("units_combo");
    QLineEdit *default_entry = find<QLineEdit>("defaultEntry");
    PickCombo *route_combo = find<PickCombo>("route_combo");
    QLineEdit *drug_days_entry = find<QLineEdit>("drugDaysEntry");
    PickCombo *freq_combo = find<PickCombo>("freq_combo");
    PickCombo *solvent_name_combo = find<PickCombo>("solvent_name_combo");
    PickCombo *solvent_volume_combo = find<PickCombo>("solvent_volume_combo");
    QLineEdit *init_conc_entry = find<QLineEdit>("initConcEntry");
    QLineEdit *final_conc_entry = find<QLineEdit>("finalConcEntry");
    QLineEdit *comment_entry = find<QLineEdit>("commentEntry");
    QCheckBox *support_check = find<QCheckBox>("supportCheck");
    QCheckBox *fixed_check = find<QCheckBox>("fixedCheck");
    QCheckBox *round_check = find<QCheckBox>("roundCheck");
    PickCombo *round_combo = find<PickCombo>("round_combo");
    QPushButton *save_to_library_button = find<QPushButton>("saveToLibraryButton");
    QPushButton *clear_form_button = find<QPushButton>("clearFormButton");
    QPushButton *add_drug_button = find<QPushButton>("addDrugButton");
    QTreeView *tree = find<QTreeView>("tree");
    QPushButton *group_button = find<QPushButton>("groupButton");
    QPushButton *ungroup_button = find<QPushButton>("ungroupButton");
    QPushButton *remove_button = find<QPushButton>("removeButton");
    QPushButton *clear_table_button = find<QPushButton>("clearTableButton");
    QPlainTextEdit *std_text = find<QPlainTextEdit>("std_text");
    QPushButton *autofill_button = find<QPushButton>("autofillButton");
    QPlainTextEdit *proto_text = find<QPlainTextEdit>("proto_text");
    QPushButton *skeleton_button = find<QPushButton>("skeletonButton");
    QPlainTextEdit *comments_text = find<QPlainTextEdit>("comments_text");
    // The protocol and the comments as documents.
    ChipTextEdit *proto_document = find<ChipTextEdit>("proto_document");
    ChipTextEdit *comments_document = find<ChipTextEdit>("comments_document");
    PickCombo *exam_combo = find<PickCombo>("exam_combo");
    QPushButton *insert_exam_button = find<QPushButton>("insertExamButton");
    PickCombo *fmt_combo = find<PickCombo>("fmt_combo");
    PickCombo *day_combo = find<PickCombo>("day_combo");
    QPushButton *insert_token_button = find<QPushButton>("insertTokenButton");
    QPlainTextEdit *info_text = find<QPlainTextEdit>("info_text");
    QPlainTextEdit *info_items = find<QPlainTextEdit>("info_items");
    QPushButton *export_button = find<QPushButton>("exportButton");
};

// Gives each test its own home folder, settings and window, so nothing stored by one reaches the
// next. Tests work through form and the helpers below, mostly by filling widgets and clicking as a
// user would. The message box records are shared by the whole process, so they are cleared on both
// ends.
struct AppFixture
{
    // Writes the settings file first when settings_text is given.
    explicit AppFixture(const QByteArray &settings_text = {})
    {
        // Switched on before the window is built, so that a box raised during its construction is
        // met in test mode too.
        MessageBox::set_test_mode(true);
        MessageBox::clear();
        // Null and empty differ here: the default QByteArray is null and writes no file, while an
        // empty but non-null text would write an empty one. The file is closed at the end of the
        // block, before load reads it.
        if (!settings_text.isNull()) {
            QFile file(settings_path());
            file.open(QIODevice::WriteOnly);
            file.write(settings_text);
        }
        settings.load();
        app = std::make_unique<App>(settings);
        // The widgets are looked up at once, so the window must be complete by now.
        widgets = std::make_unique<FormWidgets>(app.get());
        form = widgets.get();
    }

    ~AppFixture()
    {
        // The window goes first, while settings and home still exist; clearing afterwards also
        // drops boxes raised during its closing.
        app.reset();
        MessageBox::clear();
    }

    // Fills the drug form's main fields and presses "Додати у список".
    void add(const QString &name, const QString &units = QString(),
        const QString &default_dose = QString(), const QString &days = QStringLiteral("1"),
        const QString &route = QString(), const QString &freq = QString())
    {
        form->name_entry->setText(name);
        // A null text leaves the drop-down at its current choice, so a test can set it beforehand.
        // Name, dose and days are overwritten on each call.
        if (!units.isNull())
            form->units_combo->set_value(units);
        form->default_entry->setText(default_dose);
        form->drug_days_entry->setText(days);
        if (!route.isNull())
            form->route_combo->set_value(route);
        if (!freq.isNull())
            form->freq_combo->set_value(freq);
        // A real click, so the row is made by the same path as in the program, refusals included.
        QTest::mouseClick(form->add_drug_button, Qt::LeftButton);
    }

    // The two drugs of the worked regimen, typed into the form as a user
    // would: Дексаметазон (fixed dose, with a comment) and Етопозид (volume
    // computed, rounding 10, concentrations). The form keeps Етопозид's values.
    void add_worked_rows()
    {
        // add does not touch the comment and the fixed flag, so they are set before the call that
        // presses the button.
        form->comment_entry->setText(QStringLiteral("перед етопозидом"));
        form->fixed_check->setChecked(true);
        add(QStringLiteral("Дексаметазон"), QStringLiteral("мг"), QStringLiteral("8"),
            QStringLiteral("1"), QStringLiteral("в/в"), QStringLiteral("1р/д"));
        // Taken back, or the second drug would inherit the first one's flag and comment.
        form->fixed_check->setChecked(false);
        form->comment_entry->clear();
        form->solvent_volume_combo->set_value(QStringLiteral("розрахувати"));
        form->solvent_name_combo->set_value(QStringLiteral("0.9% розчину натрію хлориду"));
        form->round_check->setChecked(true);
        form->round_combo->set_value(QStringLiteral("10"));
        form->init_conc_entry->setText(QStringLiteral("20 мг/мл"));
        form->final_conc_entry->setText(QStringLiteral("0.4 мг/мл"));
        // Route and frequency are left null here, so the drop-downs keep what they hold.
        add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"),
            QStringLiteral("1-3"));
    }

    // What the form's buttons ask for is done by the window's form commands.
    FormCommands *commands() const { return app->findChild<FormCommands *>(); }
    // Found by class alone, which gives the first such object below the window, or null when there
    // is none.
    ExportCommands *exports() const { return app->findChild<ExportCommands *>(); }
    MainForm *main_form() const { return app->findChild<MainForm *>(); }

    // The drug table as the window shows it.
    QAbstractItemModel *table_model() const { return form->tree->model(); }
    int table_rows() const { return table_model()->rowCount(); }
    QVariant cell(int row, int column, int role) const
    {
        return table_model()->index(row, column).data(role);
    }
    QString tip(int row, int column) const { return cell(row, column, Qt::ToolTipRole).toString(); }
    QBrush tint(int row, int column) const
    {
        // A cell without a background gives a default brush, whose style is no brush, so a test
        // can compare untinted cells as well.
        return qvariant_cast<QBrush>(cell(row, column, Qt::BackgroundRole));
    }

    QStringList column(int column) const
    {
        QStringList values;
        for (int i = 0; i < table_rows(); ++i)
            values.append(cell(i, column, Qt::DisplayRole).toString());
        return values;
    }

    // Replaces the selection. Select adds row after row, and Rows widens the index in column 0 to
    // the whole row.
    void select_rows(const QList<int> &rows)
    {
        QItemSelectionModel *selection = form->tree->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(table_model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Changes the settings in force as a hand-edited map, without saving.
    void edit_settings_in_memory(const std::function<void(Json &)> &change)
    {
        // Works on a copy that is set back as a whole. The settings file keeps its content, so a
        // later comparison with the file sees only real saves.
        Json map = settings.map();
        change(map);
        settings.set_map(std::move(map));
    }

    // Runs action inside the next modal dialog once it is open. A dialog the
    // action leaves open (a failed check returns early) is cancelled, so a
    // failing test never hangs.
    static void when_modal(std::function<void(QWidget *)> action)
    {
        // Call this before the code that opens the dialog: a modal dialog blocks its caller, and
        // the timer fires inside the dialog's own event loop. Whatever the action captures by
        // reference must live until then.
        QTimer::singleShot(0, [action] {
            QWidget *dialog = nullptr;
            // Waits for the dialog; when none comes, the macro fails the test and leaves the
            // lambda, so the action does not run.
            QTRY_VERIFY((dialog = QApplication::activeModalWidget()) != nullptr);
            action(dialog);
            if (auto *open = qobject_cast<QDialog *>(dialog); open && open->isVisible())
                open->reject();
        });
    }

    // Declared first, so the home folder is made before the settings and the window and removed
    // after them.
    TempHome home;
    Settings settings;
    std::unique_ptr<App> app;
    std::unique_ptr<FormWidgets> widgets;
    // Borrowed from widgets, for shorter access in the tests.
    FormWidgets *form = nullptr;
};

} // namespace kavenor::test
