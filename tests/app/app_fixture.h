// A main window on a temporary home folder, with every message box answered
// by the test.
#pragma once

#include "app/app.h"
#include "app/main_form.h"
#include "app/message_box.h"
#include "app/pick_combo.h"
#include "settings/settings_store.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace kavenor::test {

struct AppFixture
{
    // Writes the settings file first when settings_text is given.
    explicit AppFixture(const QByteArray &settings_text = {})
    {
        MessageBox::set_test_mode(true);
        MessageBox::clear();
        if (!settings_text.isNull()) {
            QFile file(settings_path());
            file.open(QIODevice::WriteOnly);
            file.write(settings_text);
        }
        SETTINGS = load_settings();
        app = std::make_unique<App>();
        form = app->form();
    }

    ~AppFixture()
    {
        app.reset();
        MessageBox::clear();
    }

    // Fills the drug form's main fields and presses "Додати у список".
    void add(const QString &name, const QString &units = QString(),
        const QString &default_dose = QString(), const QString &days = QStringLiteral("1"),
        const QString &route = QString(), const QString &freq = QString())
    {
        form->name_entry->setText(name);
        if (!units.isNull())
            form->units_combo->set_value(units);
        form->default_entry->setText(default_dose);
        form->drug_days_entry->setText(days);
        if (!route.isNull())
            form->route_combo->set_value(route);
        if (!freq.isNull())
            form->freq_combo->set_value(freq);
        QTest::mouseClick(form->add_drug_button, Qt::LeftButton);
    }

    // The two drugs of the worked regimen, typed into the form as a user
    // would: Дексаметазон (fixed dose, with a comment) and Етопозид (volume
    // computed, rounding 10, concentrations). The form keeps Етопозид's values.
    void add_worked_rows()
    {
        form->comment_entry->setText(QStringLiteral("перед етопозидом"));
        form->fixed_check->setChecked(true);
        add(QStringLiteral("Дексаметазон"), QStringLiteral("мг"), QStringLiteral("8"),
            QStringLiteral("1"), QStringLiteral("в/в"), QStringLiteral("1р/д"));
        form->fixed_check->setChecked(false);
        form->comment_entry->clear();
        form->solvent_volume_combo->set_value(QStringLiteral("розрахувати"));
        form->solvent_name_combo->set_value(QStringLiteral("0.9% розчину натрію хлориду"));
        form->round_check->setChecked(true);
        form->round_combo->set_value(QStringLiteral("10"));
        form->init_conc_entry->setText(QStringLiteral("20 мг/мл"));
        form->final_conc_entry->setText(QStringLiteral("0.4 мг/мл"));
        add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"),
            QStringLiteral("1-3"));
    }

    QStringList column(int column) const
    {
        QStringList values;
        for (int i = 0; i < form->tree->topLevelItemCount(); ++i)
            values.append(form->tree->topLevelItem(i)->text(column));
        return values;
    }

    void select_rows(const QList<int> &rows)
    {
        form->tree->clearSelection();
        for (int row : rows)
            form->tree->topLevelItem(row)->setSelected(true);
    }

    // Runs action inside the next modal dialog once it is open. A dialog the
    // action leaves open (a failed check returns early) is cancelled, so a
    // failing test never hangs.
    static void when_modal(std::function<void(QWidget *)> action)
    {
        QTimer::singleShot(0, [action] {
            QWidget *dialog = nullptr;
            QTRY_VERIFY((dialog = QApplication::activeModalWidget()) != nullptr);
            action(dialog);
            if (auto *open = qobject_cast<QDialog *>(dialog); open && open->isVisible())
                open->reject();
        });
    }

    TempHome home;
    std::unique_ptr<App> app;
    MainForm *form = nullptr;
};

} // namespace kavenor::test
