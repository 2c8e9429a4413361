// The tool window that edits one plain pick-list of the settings (units,
// routes, frequencies, solvent names or volumes). It works on its own copy
// of the list; only "Зберегти" writes it back through the settings (which
// save it; the main form follows their change).
#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;

namespace kavenor {

class Settings;
enum class SettingsKey;

class ListEditor : public QWidget
{
    Q_OBJECT
public:
    // A parentless window for the plain pick-list `key`, filled from the
    // settings as they are now.
    ListEditor(Settings &settings, SettingsKey key, const QString &title);

    SettingsKey key() const { return key_; }
    // The items as the list box shows them.
    QStringList items() const;

public slots:
    void add();
    void replace();
    void remove();
    void up();
    void down();
    void save_close();

private:
    int selected_row() const;
    void swap_with(int row, int other);

    Settings &settings_;
    SettingsKey key_;
    QListWidget *list_box_ = nullptr;
    QLineEdit *entry_ = nullptr;
};

} // namespace kavenor
