// The protocol box as the patient's protocol prints it: each block a
// heading (its first line) and its lines as text, placeholders as chips.
// Enter adds a line to the block (Shift+Enter breaks the line within one
// printed line); blocks are added, moved and removed as wholes, by the
// commands of whoever shows the view, never by joining a heading to the
// line above it. A line left as it was keeps its spelling in the box.
#pragma once

#include "app/widgets/chip_text_edit.h"
#include "text/protocol_document.h"

namespace kavenor {

class ProtocolDocumentView : public ChipTextEdit
{
    Q_OBJECT
public:
    explicit ProtocolDocumentView(QWidget *parent = nullptr);

    // Shows the document in place of what is shown, as the program's
    // change (not the user's edit).
    void show_document(const ProtocolDocument &document);
    // The document as the user left it: its blocks and lines, the lines not
    // changed as they were read.
    ProtocolDocument shown_document() const;

    // The block the cursor is in, from 0; -1 for an empty view.
    int block_at_cursor() const;
    // The cursor at the start of the line of the block (0 its heading),
    // the view scrolled to it; the nearest that exists.
    void place_cursor(int block, int line);
    // The cursor at the place of the box's text (offset) in the line of the
    // block, as read from the box: on a placeholder's chip, or in a text at
    // about its character.
    void place_cursor_at(int block, int line, const ProtocolLine &read, qsizetype offset);
    // The paragraph of the view that shows the line of the block.
    QTextBlock paragraph(int block, int line) const;

    void break_line(QTextCursor &cursor) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum LineProperty {
        BlockStart = QTextFormat::UserProperty + 10, // the heading: a block's first line
        EndsLine, // the line prints "\n" at its end, which the view does not show
        EmptyBlock, // a block without lines
    };
    static QTextBlockFormat line_format(bool heading, bool ends_line);
    static QTextCharFormat text_format(bool heading);
};

} // namespace kavenor
