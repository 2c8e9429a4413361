// The tool window that edits the examination templates (title and template
// text) of the comment tools. Like the plain-list editor it works on its own
// copy and only "Зберегти" stores it.
#pragma once

#include "settings/exam_template.h"

#include <QWidget>

#include <vector>

class QLineEdit;
class QTreeWidget;

namespace kavenor {

class Settings;

class ExamListEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ExamListEditor(Settings &settings);

    // The rows as the table shows them.
    std::vector<ExamTemplate> rows() const;

public slots:
    void add();
    void replace();
    void remove();
    void save_close();

private:
    Settings &settings_;
    QTreeWidget *table_ = nullptr;
    QLineEdit *title_entry_ = nullptr;
    QLineEdit *template_entry_ = nullptr;
};

} // namespace kavenor
