// A text box of the draft shown two ways. "Документ": what it prints, its
// placeholders as chips inserted from a list of the names that exist (the
// protocol also as blocks: a heading and its lines, blocks added, moved and
// removed as wholes). "Код": the text as the module holds it, the box the
// form has always had. Documents is the default whenever the text reads as
// one; a text that does not is shown as code, with the reason beside it.
// Both show the draft's document and change it only through it, so one
// undo takes back a change whichever way it was made.
#pragma once

#include "draft/draft_place.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace kavenor {

class ChipTextEdit;
class DraftDocument;
class ProtocolDocumentView;
struct ProtocolDocument;

class DocumentModeBox : public QWidget
{
    Q_OBJECT
public:
    // box: Box::Protocol or Box::Comments; code: the form's box of its
    // text, which this box shows as its "Код".
    DocumentModeBox(DraftDocument *document, Box box, QPlainTextEdit *code, QWidget *parent);

    // The document is shown, not the code.
    bool document_shown() const;
    // The user's choice of mode: the document is shown when the text reads
    // as one, else the code with why.
    void choose_document(bool document);
    ChipTextEdit *document_view() const;
    // The code in front for now (a place the document has no line for); the
    // user's choice stays, so the next change shows the document again.
    void show_code() { show_mode(false); }

    // What the placeholders print for the sample patient.
    void set_values(const QHash<QString, QString> &values);
    // Shows the place of the text (from 0, UTF-16 units) in the document:
    // the line that holds it gets the cursor and the focus. False when the
    // document is not shown or has no line there.
    bool show_place(qsizetype offset);
    // Inserts at the cursor of what is shown: in the document, each
    // "{name}" the module fills as a chip.
    void insert_text(const QString &text);

    // The name of the day spin box, the block tools and the list.
    static constexpr const char *INSERT_LIST = "insertPlaceholderCombo";

signals:
    void mode_changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *build_tools();
    // The box's text as it stands, shown in the document when it reads as
    // one; after an undo or a generator, the cursor goes to the first line
    // that changed.
    void show_text();
    // The box's text changed: what made it, for undo, then show_text().
    void box_changed();
    // The user's edit of the document, into the draft.
    void commit();
    // The table or the cycle changed: the names offered and the chips'
    // labels follow.
    void refresh_names();
    void show_mode(bool document);
    void add_day();
    void move_block(int delta);
    void remove_block();
    // Writes the document with the block the cursor should go to.
    void write_blocks(const ProtocolDocument &changed, int cursor_block);

    DraftDocument *document_;
    Box box_;
    QPlainTextEdit *code_;
    ChipTextEdit *view_ = nullptr;
    ProtocolDocumentView *protocol_view_ = nullptr; // the view, for the protocol
    QStackedWidget *stack_ = nullptr;
    QToolButton *document_button_ = nullptr;
    QToolButton *code_button_ = nullptr;
    QComboBox *insert_list_ = nullptr;
    QSpinBox *day_spin_ = nullptr;
    QLabel *note_ = nullptr;
    bool wants_document_ = true;
    bool committing_ = false;
    QString shown_text_; // the text the view shows

    // Which way each text of the box was made (the document in front or the
    // code), by its hash, and when: an undo or a redo shows its change the
    // same way.
    struct Made
    {
        bool document = false;
        quint64 order = 0;
    };
    QHash<std::size_t, Made> made_in_;
    quint64 changes_ = 0;
    QString last_text_; // the box's text before the change being told
    std::optional<bool> replayed_in_document_;
};

} // namespace kavenor
