/*
 * Paints the marks that PlaceholderNames::scan() finds in a box's document and serves their
 * findings as tooltips. On a text change or new names the whole text is scanned into marks_, in
 * document positions, and the blocks are then painted from that list. marks_ must therefore be
 * current before painting starts, which the connection order in the constructor ensures.
 */
#include "app/panes/placeholder_highlighter.h"

#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace kavenor {

namespace {

bool same_marks(const std::vector<PlaceholderMark> &a, const std::vector<PlaceholderMark> &b)
{
    // Lists of different sizes compare unequal in this form of std::equal. The finding counts too,
    // so a mark whose message alone changed is still a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](const PlaceholderMark &x, const PlaceholderMark &y) {
            return x.start == y.start && x.length == y.length && x.state == y.state
                && x.finding == y.finding;
        });
}

} // namespace

PlaceholderHighlighter::PlaceholderHighlighter(QTextDocument *document, Box box)
    : QSyntaxHighlighter(static_cast<QObject *>(nullptr))
    , box_(box)
    , names_(std::make_shared<const PlaceholderNames>(RegimenDraft {}))
{
    // rescan() runs before setDocument(), while document() is still null, and finds the text
    // through this parent. The document also deletes the highlighter with itself.
    setParent(document);
    // Connected before the highlighter's own handler, so the marks are
    // those of the new text when its blocks are painted again.
    connect(document, &QTextDocument::contentsChange, this, &PlaceholderHighlighter::text_changed);
    rescan();
    setDocument(document);
}

QTextCharFormat PlaceholderHighlighter::live_format()
{
    QTextCharFormat format;
    format.setForeground(QColor(0x0D, 0x47, 0xA1));
    format.setBackground(QColor(0xE3, 0xF2, 0xFD));
    return format;
}

QTextCharFormat PlaceholderHighlighter::literal_format()
{
    QTextCharFormat format;
    format.setForeground(QColor(0xB7, 0x1C, 0x1C));
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(QColor(0xD3, 0x2F, 0x2F));
    return format;
}

void PlaceholderHighlighter::set_names(std::shared_ptr<const PlaceholderNames> names)
{
    names_ = std::move(names);
    if (rescan())
        rehighlight();
}

bool PlaceholderHighlighter::rescan()
{
    const QTextDocument *doc = document() ? document() : qobject_cast<QTextDocument *>(parent());
    if (!doc)
        return false;
    const QString text = doc->toPlainText();
    std::vector<PlaceholderMark> marks = names_->scan(text, box_);
    bool spans = false;
    for (const PlaceholderMark &mark : marks) {
        const QStringView inside = QStringView(text).mid(mark.start, mark.length);
        if (inside.contains(u'\n') || inside.contains(QChar::ParagraphSeparator)) {
            spans = true;
            break;
        }
    }
    const bool changed = !same_marks(marks, marks_);
    // A mark over a line break was made or undone by this change: the
    // other lines it covers are painted again too.
    const bool repaint_all = changed && (spans || spans_blocks_);
    marks_ = std::move(marks);
    spans_blocks_ = spans;
    // Deferred to the event loop because this can run inside contentsChange, before the
    // highlighter's own handler has seen the edit. The flag folds several such changes into one
    // repaint.
    if (repaint_all && !rehighlight_pending_ && document()) {
        rehighlight_pending_ = true;
        QTimer::singleShot(0, this, [this] {
            rehighlight_pending_ = false;
            rehighlight();
        });
    }
    return changed;
}

void PlaceholderHighlighter::text_changed(int, int, int)
{
    rescan();
}

// Clips document-wide marks to this block. With a block at 10 of 5 characters and a mark of 4
// starting at 8, from is 10 and to is 12, so setFormat() gets start 0 and length 2.
void PlaceholderHighlighter::highlightBlock(const QString &text)
{
    const int block_start = currentBlock().position();
    const int block_end = block_start + int(text.size());
    // The marks are sorted by start: find the first that ends inside or
    // after this block.
    auto it = std::lower_bound(
        marks_.begin(), marks_.end(), block_start, [](const PlaceholderMark &mark, int position) {
            return mark.start + mark.length <= position;
        });
    for (; it != marks_.end() && it->start < block_end; ++it) {
        const int from = std::max(block_start, int(it->start));
        const int to = std::min(block_end, int(it->start + it->length));
        if (to <= from)
            continue;
        setFormat(from - block_start, to - from,
            it->state == PlaceholderState::Live ? live_format() : literal_format());
    }
}

// The end is exclusive: a mark at 4 of length 3 answers for 4, 5 and 6, not 7. Stopping at the
// first mark past the position relies on the order by start.
std::optional<Finding> PlaceholderHighlighter::finding_at(int position) const
{
    for (const PlaceholderMark &mark : marks_) {
        if (mark.start > position)
            break;
        if (position < mark.start + mark.length)
            return mark.finding;
    }
    return std::nullopt;
}

void PlaceholderHighlighter::show_tooltips_in(QPlainTextEdit *edit)
{
    edit_ = edit;
    // Tooltip events for the text arrive at the edit's viewport, not at the edit itself.
    edit->viewport()->installEventFilter(this);
}

bool PlaceholderHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && edit_ && watched == edit_->viewport()) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QTextCursor cursor = edit_->cursorForPosition(help->pos());
        // The character under the pointer, not the gap before it.
        const QRect left = edit_->cursorRect(cursor);
        int position = cursor.position();
        // cursorForPosition() picks the nearest gap: over the right half of character 4 it gives
        // 5, and the step back gives 4.
        if (help->pos().x() < left.x() && position > 0)
            --position;
        const std::optional<Finding> finding = finding_at(position);
        if (finding) {
            QString tip = finding->message;
            if (!finding->suggestion.isEmpty())
                tip += QStringLiteral("\nПорада: ") + finding->suggestion;
            QToolTip::showText(help->globalPos(), tip, edit_->viewport());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        // Handled with or without a finding, so the edit does not process the event further.
        return true;
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}

} // namespace kavenor
