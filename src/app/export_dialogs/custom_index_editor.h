// The modal editor of Tarvodesk's custom index: a table of the index rows
// (title and file stub) that the user retitles, renames, deletes and adds
// to; "Зберегти та закрити" then renames and deletes the protocol files to
// match and rewrites the index (CustomIndex does the file work).
#pragma once

#include "export/custom_index.h"

#include <QDialog>

#include <optional>

class QKeyEvent;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kavenor {

class CustomIndexEditor : public QDialog
{
    Q_OBJECT
public:
    // index: already opened (its old rows read).
    CustomIndexEditor(QWidget *owner, CustomIndex index);

    // Shows the dialog and waits until it is closed.
    void run();

    // The table's rows as they stand, each with the old row it came from.
    QList<EditedRow> edited_rows() const;

public slots:
    // "Зчитати з вибраного": the first selected row into the two entries.
    void ci_pull_to_form();
    // "Додати": the entries as a new row at the end.
    void ci_add_row();
    // "Замінити": the entries into the first selected row, in its place.
    void ci_edit_row();
    // "Видалити": the selected rows, after asking.
    void ci_delete_row();
    // "Зберегти та закрити".
    void ci_save_and_close();

public:
    // True when the stub can name a protocol file; otherwise shows why.
    bool ci_validate_stub(const QString &stub);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void append_item(const QString &title, const QString &stub, std::optional<qsizetype> origin);
    QTreeWidgetItem *first_selected() const;
    // The entries trimmed, after the checks of "Додати" and "Замінити";
    // nothing once it has shown the warning itself.
    std::optional<IndexRow> acceptable_entries();

    CustomIndex index_;
    QTreeWidget *table_ = nullptr;
    QLineEdit *title_entry_ = nullptr;
    QLineEdit *stub_entry_ = nullptr;
};

} // namespace kavenor
