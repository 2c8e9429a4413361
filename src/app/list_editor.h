// The tool window that edits one plain pick-list of the settings (units,
// routes, frequencies, solvent names or volumes). It works on its own copy
// of the list; only "Зберегти" writes it back, saves the settings and
// refreshes the main form's drop-downs.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;

namespace kavenor {

class App;

class ListEditor : public QWidget
{
    Q_OBJECT
public:
    // A parentless window for the settings list `key`, filled from the
    // settings as they are now.
    ListEditor(App *app, const QString &key, const QString &title);

    QString key() const { return key_; }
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

    QPointer<App> app_;
    QString key_;
    QListWidget *list_box_ = nullptr;
    QLineEdit *entry_ = nullptr;
};

} // namespace kavenor
