/*
 * Shows a protocol as an editable text document and reads it back from there. Each line becomes
 * one paragraph, and marks in the paragraph's format tell where a block starts, whether the line
 * ended in a newline and whether the block had no lines. The line as first read travels with its
 * paragraph, so lines left alone are written back unchanged while edited ones are parsed again.
 * Cursor placement and key handling rely on the same block marks, which therefore have to survive
 * every edit.
 */
#include "app/widgets/protocol_document_view.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>

namespace kavenor {

namespace {

// The line as read, kept with the paragraph that shows it.
struct ReadLine : QTextBlockUserData
{
    explicit ReadLine(ProtocolLine read)
        : line(std::move(read))
    {
    }
    ProtocolLine line;
};

} // namespace

ProtocolDocumentView::ProtocolDocumentView(QWidget *parent)
    : ChipTextEdit(parent)
{
    doubled_braces_ = true;
    setLineWrapMode(QTextEdit::WidgetWidth);
}

QTextBlockFormat ProtocolDocumentView::line_format(bool heading, bool ends_line)
{
    QTextBlockFormat format;
    // These marks are the only record of the block structure in the text; shown_document()
    // rebuilds the blocks from them. The margin sets a heading apart from the block above.
    format.setProperty(BlockStart, heading);
    format.setProperty(EndsLine, ends_line);
    if (heading)
        format.setTopMargin(6);
    return format;
}

QTextCharFormat ProtocolDocumentView::text_format(bool heading)
{
    QTextCharFormat format;
    format.setFontWeight(heading ? QFont::Bold : QFont::Normal);
    return format;
}

void ProtocolDocumentView::show_document(const ProtocolDocument &shown)
{
    // Set while the text is being replaced and put back to its earlier value on every way out.
    const QScopedValueRollback<bool> showing(showing_, true);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    bool first = true;
    // A text document keeps one paragraph even when cleared, so the first line reuses it;
    // inserting a block for it would leave an empty paragraph on top.
    const auto start_paragraph = [&](const QTextBlockFormat &format, const QTextCharFormat &chars) {
        if (first) {
            cursor.setBlockFormat(format);
            cursor.setBlockCharFormat(chars);
            cursor.setCharFormat(chars);
            first = false;
        } else {
            cursor.insertBlock(format, chars);
        }
    };
    if (shown.blocks.empty()) {
        // Nothing to show: the one empty paragraph is no block.
        QTextBlockFormat format = line_format(true, false);
        format.setProperty(EmptyBlock, true);
        start_paragraph(format, text_format(true));
        // The reused paragraph may still hold a line from what was shown before.
        cursor.block().setUserData(nullptr);
    }
    for (const ProtocolSection &block : shown.blocks) {
        // A block without lines still gets a paragraph, marked so that it is not read back as an
        // empty line.
        if (block.lines.empty()) {
            QTextBlockFormat format = line_format(true, false);
            format.setProperty(EmptyBlock, true);
            start_paragraph(format, text_format(true));
            cursor.block().setUserData(nullptr);
            continue;
        }
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
            const ProtocolLine &line = block.lines[i];
            // The line's last "\n" is where the paragraph ends; any other
            // breaks the line within the paragraph.
            qsizetype last_text = -1;
            for (qsizetype p = 0; p < qsizetype(line.pieces.size()); ++p) {
                if (!line.pieces[std::size_t(p)].placeholder)
                    last_text = p;
            }
            // True only when the very last piece is text ending in a newline. For the pieces "Dose
            // ", a placeholder and "\n", last_text is 2 and the size 3, so the line ends; with the
            // placeholder last, it does not.
            const bool ends_line = !line.pieces.empty()
                && last_text == qsizetype(line.pieces.size()) - 1
                && line.pieces.back().text.endsWith(QLatin1Char('\n'));
            const QTextCharFormat chars = text_format(i == 0);
            start_paragraph(line_format(i == 0, ends_line), chars);
            for (std::size_t p = 0; p < line.pieces.size(); ++p) {
                const ProtocolPiece &piece = line.pieces[p];
                if (piece.placeholder) {
                    insert_chip_at(cursor, piece.text, QString(), chars);
                    continue;
                }
                QString text = piece.text;
                // The paragraph's end already stands for this newline; left in, it would show as
                // an extra empty line.
                if (ends_line && p + 1 == line.pieces.size())
                    text.chop(1);
                // A plain newline would make insertText start a new paragraph, which would be read
                // back as a separate line.
                text.replace(QLatin1Char('\n'), QChar::LineSeparator);
                cursor.insertText(text, chars);
            }
            // The paragraph takes ownership of this object and deletes it.
            cursor.block().setUserData(new ReadLine(line));
        }
    }
    cursor.endEditBlock();
}

ProtocolDocument ProtocolDocumentView::shown_document() const
{
    ProtocolDocument shown;
    // An empty view (every block removed) writes a protocol of no blocks.
    if (document()->characterCount() <= 1
        && document()->begin().blockFormat().boolProperty(EmptyBlock))
        return shown;
    for (QTextBlock paragraph = document()->begin(); paragraph.isValid();
         paragraph = paragraph.next()) {
        const QTextBlockFormat format = paragraph.blockFormat();
        // A first paragraph without the start mark still needs a block to go into.
        if (format.boolProperty(BlockStart) || shown.blocks.empty())
            shown.blocks.emplace_back();
        // Length 1 is just the paragraph separator. Once something is typed here, the paragraph is
        // read as a line like the others.
        if (format.boolProperty(EmptyBlock) && paragraph.length() == 1)
            continue;
        // The paragraph's length counts its separator, which is left out.
        QString marked = text_between(
            paragraph.position(), paragraph.position() + paragraph.length() - 1, Braces::Doubled);
        if (format.boolProperty(EndsLine))
            marked += QLatin1Char('\n');
        std::vector<ProtocolLine> &lines = shown.blocks.back().lines;
        // The cast holds only while ReadLine is the sole kind of user data put on these
        // paragraphs.
        const auto *read = static_cast<const ReadLine *>(paragraph.userData());
        // An unchanged line is returned as it was read, piece offsets included; a changed one no
        // longer matches its old pieces and is parsed from its marked text.
        if (read && read->line.marked() == marked)
            lines.push_back(read->line);
        else
            lines.push_back(ProtocolLine::from_marked(marked));
    }
    // Done last, when every block has all its lines.
    for (std::size_t i = 0; i < shown.blocks.size(); ++i) {
        ProtocolSection &block = shown.blocks[i];
        block.kind = block_kind(block.lines, i, &block.day);
    }
    return shown;
}

int ProtocolDocumentView::block_at_cursor() const
{
    // Blocks count from 0, and -1 stands for an empty document. With headings in paragraphs 0 and
    // 3, a cursor in paragraph 4 gives 1.
    if (document()->isEmpty())
        return -1;
    int block = -1;
    const QTextBlock at = textCursor().block();
    for (QTextBlock paragraph = document()->begin(); paragraph.isValid();
         paragraph = paragraph.next()) {
        if (paragraph.blockFormat().boolProperty(BlockStart) || block < 0)
            ++block;
        if (paragraph == at)
            break;
    }
    return block;
}

QTextBlock ProtocolDocumentView::paragraph(int block, int line) const
{
    int current = -1;
    int in_block = 0;
    // Places out of range fall back to the nearest paragraph: a line past the block's end gives
    // the block's last one, a block past the end the document's last one, a negative block the
    // first.
    QTextBlock found = document()->begin();
    for (QTextBlock paragraph = document()->begin(); paragraph.isValid();
         paragraph = paragraph.next()) {
        if (paragraph.blockFormat().boolProperty(BlockStart) || current < 0) {
            ++current;
            in_block = 0;
        } else {
            ++in_block;
        }
        if (current > block)
            break;
        found = paragraph;
        if (current == block && in_block >= line)
            break;
    }
    return found;
}

void ProtocolDocumentView::place_cursor(int block, int line)
{
    setTextCursor(QTextCursor(paragraph(block, line)));
    ensureCursorVisible();
}

void ProtocolDocumentView::place_cursor_at(
    int block, int line, const ProtocolLine &read, qsizetype offset)
{
    // Turns an offset in the text that was read into a cursor position by walking the pieces, a
    // placeholder taking one position however long its source is. With "Dose " at 100, an 8
    // character placeholder at 105 and " mg" at 113, offset 114 lands 5 + 1 + 1 = 7 positions
    // after the paragraph's start, while 107, inside the placeholder, stops before the chip at 5.
    const QTextBlock shown = paragraph(block, line);
    int position = shown.position();
    const int end = shown.position() + shown.length() - 1;
    for (const ProtocolPiece &piece : read.pieces) {
        if (offset < piece.offset)
            break;
        const bool inside = offset < piece.offset + piece.length;
        if (piece.placeholder) {
            if (inside)
                break;
            position += 1;
            continue;
        }
        // Escapes make the box's text longer than what is shown: a place
        // inside is about there.
        const int shown_length = int(piece.text.size());
        if (inside) {
            position += int(std::min<qsizetype>(offset - piece.offset, shown_length));
            break;
        }
        position += shown_length;
    }
    QTextCursor cursor(document());
    // The last piece may count a newline that the paragraph does not show, and the paragraph may
    // be shorter than the line read, so the position is kept inside it.
    cursor.setPosition(std::clamp(position, shown.position(), end));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void ProtocolDocumentView::break_line(QTextCursor &cursor) const
{
    // The new paragraph is marked as no heading, so it belongs to the block above, and as ending
    // its line, so it is written with a newline.
    cursor.insertBlock(line_format(false, true), text_format(false));
}

void ProtocolDocumentView::keyPressEvent(QKeyEvent *event)
{
    QTextCursor cursor = textCursor();
    const QTextBlock paragraph = cursor.block();
    const bool heading = paragraph.blockFormat().boolProperty(BlockStart);
    const bool plain_enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & Qt::ShiftModifier);
    if (plain_enter) {
        // A new line of the block; before a heading, the last line of the
        // block above it.
        cursor.beginEditBlock();
        // Removing the selection and breaking the line are one edit, undone in one step.
        cursor.removeSelectedText();
        if (heading && cursor.atBlockStart() && paragraph.previous().isValid()
            && paragraph.length() > 1) {
            // Splitting at the heading's start would leave the start mark on an empty paragraph
            // and turn the heading's text into an ordinary line. Breaking at the end of the
            // paragraph above leaves the heading whole.
            cursor.movePosition(QTextCursor::PreviousBlock);
            cursor.movePosition(QTextCursor::EndOfBlock);
        }
        break_line(cursor);
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    if (!cursor.hasSelection()) {
        // A heading is never joined to the line above it, nor a line below
        // to the heading's block above: the block would lose its place.
        if (event->key() == Qt::Key_Backspace && heading && cursor.atBlockStart()
            && paragraph.previous().isValid())
            return;
        // Delete at the end of a line would pull the next heading up and lose its start mark,
        // merging two blocks.
        if (event->key() == Qt::Key_Delete && cursor.atBlockEnd() && paragraph.next().isValid()
            && paragraph.next().blockFormat().boolProperty(BlockStart))
            return;
    }
    ChipTextEdit::keyPressEvent(event);
}

} // namespace kavenor
