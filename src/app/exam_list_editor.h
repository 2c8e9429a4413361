// The tool window that edits the examination templates (title and template
// text) of the comment tools. Like the plain-list editor it works on its own
// copy and only "Зберегти" stores it.
#pragma once

#include "settings/settings_store.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLineEdit;
class QTreeWidget;

namespace kavenor {

class App;

class ExamListEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ExamListEditor(App *app);

    // The rows as the table shows them.
    std::vector<ExamTemplate> rows() const;

public slots:
    void add();
    void replace();
    void remove();
    void save_close();

private:
    QPointer<App> app_;
    QTreeWidget *table_ = nullptr;
    QLineEdit *title_entry_ = nullptr;
    QLineEdit *template_entry_ = nullptr;
};

} // namespace kavenor
