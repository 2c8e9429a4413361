// A text editor whose placeholders are chips: each one character of the
// text, drawn as a rounded label that names what it prints ("Оксаліплатин:
// доза", "дата дня 8"), inserted from a list and never typed brace by brace.
// On hover a chip tells its name in the module and what it prints for the
// sample patient. A chip of a name the module does not fill is drawn in
// warning colours and says so.
#pragma once

#include <QHash>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextObjectInterface>

#include <utility>
#include <vector>

namespace kavenor {

class ChipTextEdit;

// Draws the chips of one editor's document.
class ChipPainter : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit ChipPainter(ChipTextEdit *edit);

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
        const QTextFormat &format) override;

private:
    ChipTextEdit *edit_;
};

class ChipTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    // The object type of a chip's character, and the properties of its
    // format.
    static constexpr int CHIP_OBJECT = QTextFormat::UserObject + 1;
    enum ChipProperty {
        ChipName = QTextFormat::UserProperty + 1, // the placeholder: "oksaliplatyn1_dose"
        ChipSource, // as it was written between the braces when read, or ""
    };

    explicit ChipTextEdit(QWidget *parent = nullptr);

    // The label of each name the module fills; chips shown are redrawn.
    void set_labels(const QHash<QString, QString> &labels);
    // What each name prints for the sample patient, for the tooltips.
    void set_values(const QHash<QString, QString> &values);
    const QHash<QString, QString> &labels() const { return labels_; }

    // The chip's label: its name's, or "{name}" for a name the module does
    // not fill.
    QString chip_label(const QString &name) const;

    // Shows the text in place of what is shown, as the program's change:
    // each [start, start + length) of `chips`, a "{name}" of the text, as a
    // chip; lines as paragraphs.
    void show_text(const QString &text, const std::vector<std::pair<qsizetype, qsizetype>> &chips);
    // The position in the view of the text's offset, with the chips as
    // show_text() made them.
    static int view_position(
        qsizetype offset, const std::vector<std::pair<qsizetype, qsizetype>> &chips);

    // Inserts a chip for the name at the cursor, as the user's edit.
    void insert_chip(const QString &name);
    // Inserts a chip with the cursor's block and text formats.
    static void insert_chip_at(QTextCursor &cursor, const QString &name,
        const QString &source = QString(), const QTextCharFormat &text_format = {});
    // Inserts the text at the cursor, each "{name}" of a name in labels()
    // as a chip; with `doubled`, "{{" and "}}" stand for a brace.
    void insert_marked(QTextCursor &cursor, QStringView text, bool doubled) const;
    // Breaks the line at the cursor as Enter does.
    virtual void break_line(QTextCursor &cursor) const { cursor.insertBlock(); }

    // The name of the chip at the position of the document, or "".
    QString chip_at(int position) const;

    enum class Braces {
        AsTyped, // a chip is "{name}", a brace typed is itself
        Doubled, // a brace typed is doubled, as in an f-string's body
    };
    // The characters [from, to) as the box holds them: chips "{name}" (as
    // they were written when read), U+2028 and U+2029 as "\n".
    QString text_between(int from, int to, Braces braces) const;

signals:
    // The user changed the text (not the program's showing it).
    void edited();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;

    // True while the program changes the text: contentsChanged is not the
    // user's edit.
    bool showing_ = false;
    // Whether pasted text reads "{{" as one brace.
    bool doubled_braces_ = false;

public:
    // The text is the body of a string whose "\n" escapes break lines (the
    // comments): shown as a break within the paragraph (Shift+Enter), and
    // written back as "\n".
    void set_escaped_breaks(bool escaped) { escaped_breaks_ = escaped; }

private:
    // Unescaped "\n" of the text as U+2028, when escaped_breaks_.
    QString shown_breaks(QStringView text) const;
    bool escaped_breaks_ = false;

private:
    QHash<QString, QString> labels_;
    QHash<QString, QString> values_;
};

} // namespace kavenor
