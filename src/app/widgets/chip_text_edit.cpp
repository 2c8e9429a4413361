/*
 * Keeps each placeholder as one object-replacement character whose format carries the name and,
 * where it differs, the original spelling. The document layout calls ChipPainter to measure and
 * draw these characters, and the painter looks the label up in the editor each time, so labels are
 * not stored in the text. Text enters through show_text() for the program and insert_marked() for
 * pasting, and leaves through text_between(), which turns chips back into braces. The showing_
 * flag separates the program's changes from the user's, and only the latter emit edited().
 */
#include "app/widgets/chip_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QToolTip>

namespace kavenor {

namespace {

constexpr qreal CHIP_PADDING = 5; // px left and right of the label

// The format of text typed after a chip: the chip's, without the chip.
QTextCharFormat text_format_of(QTextCharFormat format)
{
    // The object type has to go as well as the properties: text that kept it would still pass for
    // a chip in chip_at() and text_between(). The alignment undoes what insert_chip_at() set.
    format.setObjectType(QTextFormat::NoObject);
    format.clearProperty(ChipTextEdit::ChipName);
    format.clearProperty(ChipTextEdit::ChipSource);
    format.setVerticalAlignment(QTextCharFormat::AlignNormal);
    return format;
}

} // namespace

ChipPainter::ChipPainter(ChipTextEdit *edit)
    : QObject(edit)
    , edit_(edit)
{
}

QSizeF ChipPainter::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    const QFontMetricsF metrics(format.toCharFormat().font());
    const QString label = edit_->chip_label(format.stringProperty(ChipTextEdit::ChipName));
    // The extra 2 px each way are the 1 px margin that drawObject() trims from every side. A label
    // 60 px wide in a font 16 px high asks for 72 x 18, and the chip drawn in it is 70 x 16.
    return {metrics.horizontalAdvance(label) + 2 * CHIP_PADDING + 2, metrics.height() + 2};
}

void ChipPainter::drawObject(
    QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    const QString name = format.stringProperty(ChipTextEdit::ChipName);
    // Looked up at paint time, so a change of labels recolours the chip without touching the
    // document.
    const bool known = edit_->labels().contains(name);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QColor(known ? "#5B8DB8" : "#C0392B"));
    painter->setBrush(QColor(known ? "#DCEBF7" : "#FBE3D6"));
    const QRectF chip = rect.adjusted(1, 1, -1, -1);
    painter->drawRoundedRect(chip, 4, 4);
    painter->setFont(format.toCharFormat().font());
    painter->setPen(QColor(known ? "#173F5F" : "#7B241C"));
    painter->drawText(chip, Qt::AlignCenter, edit_->chip_label(name));
    painter->restore();
}

ChipTextEdit::ChipTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    // The handler belongs to this document's layout; another document set on the editor would need
    // its own registration. The painter is a child of the editor and goes with it.
    document()->documentLayout()->registerHandler(CHIP_OBJECT, new ChipPainter(this));
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!showing_)
            emit edited();
    });
}

void ChipTextEdit::set_labels(const QHash<QString, QString> &labels)
{
    if (labels == labels_)
        return;
    labels_ = labels;
    // The chips' sizes follow their labels.
    const bool showing = std::exchange(showing_, true);
    // Makes the layout ask intrinsicSize() again for the whole text; a repaint alone would draw
    // new labels in boxes of the old width. The flag gets its former value back, not false, so a
    // call made while the program is already showing text leaves it raised.
    document()->markContentsDirty(0, document()->characterCount());
    showing_ = showing;
    viewport()->update();
}

void ChipTextEdit::set_values(const QHash<QString, QString> &values)
{
    // Nothing to redraw: event() reads the values only when a tooltip is due.
    values_ = values;
}

QString ChipTextEdit::chip_label(const QString &name) const
{
    const auto found = labels_.constFind(name);
    return found != labels_.cend() ? *found : QLatin1Char('{') + name + QLatin1Char('}');
}

void ChipTextEdit::show_text(
    const QString &text, const std::vector<std::pair<qsizetype, qsizetype>> &chips)
{
    // The edit block below closes before this goes out of scope, so the contentsChanged it causes
    // still finds the flag raised and emits no edited().
    const QScopedValueRollback<bool> showing(showing_, true);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    const QTextCharFormat format;
    // Drops any chip format the cursor may have kept from the removed text.
    cursor.setCharFormat(format);
    const auto plain = [&](QStringView part) {
        const QList<QStringView> lines = part.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(shown_breaks(lines[i]), format);
        }
    };
    qsizetype done = 0;
    for (const auto &[start, length] : chips) {
        // A range that overlaps the previous one, is too short for two braces or runs past the end
        // is passed over. As done does not move, its characters come out as plain text with the
        // next part.
        if (start < done || length < 2 || start + length > text.size())
            continue;
        // For "a {x} b" with the chip (2, 3) this inserts "a ", then the chip x, and done becomes
        // 5, which leaves " b" for the call after the loop.
        plain(QStringView(text).mid(done, start - done));
        const QString inner = text.mid(start + 1, length - 2);
        insert_chip_at(cursor, inner.trimmed(), inner, format);
        done = start + length;
    }
    plain(QStringView(text).mid(done));
    cursor.endEditBlock();
}

int ChipTextEdit::view_position(
    qsizetype offset, const std::vector<std::pair<qsizetype, qsizetype>> &chips)
{
    // The chips must be in ascending order, since the loop stops at the first one starting at or
    // after the offset. With the chip (2, 3), offset 7 gives 7 - 3 + 1 = 5, and offset 3, inside
    // the chip, gives 3 - 1 = 2, the chip itself.
    qsizetype position = offset;
    for (const auto &[start, length] : chips) {
        if (start >= offset)
            break;
        // A chip is one character of the view; a place inside it, the chip.
        position -= std::min(length, offset - start) - (offset < start + length ? 0 : 1);
    }
    return int(position);
}

void ChipTextEdit::insert_chip_at(QTextCursor &cursor, const QString &name, const QString &source,
    const QTextCharFormat &text_format)
{
    QTextCharFormat chip = text_format_of(text_format);
    chip.setObjectType(CHIP_OBJECT);
    chip.setProperty(ChipName, name);
    // Kept only when it differs, for instance by spaces inside the braces, so that the text is
    // written back as it was read. Without it text_between() falls back on the name.
    if (!source.isEmpty() && source != name)
        chip.setProperty(ChipSource, source);
    // Lets the box reach below the baseline, so that its label stands level with the text around
    // it.
    chip.setVerticalAlignment(QTextCharFormat::AlignBaseline);
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), chip);
    cursor.setCharFormat(text_format_of(text_format));
}

void ChipTextEdit::insert_chip(const QString &name)
{
    QTextCursor cursor = textCursor();
    const QTextCharFormat format = text_format_of(cursor.charFormat());
    cursor.beginEditBlock();
    insert_chip_at(cursor, name, QString(), format);
    cursor.endEditBlock();
    // textCursor() returned a copy, so the editor's own cursor has to be moved. The format is set
    // after that because it applies to the editor's cursor, and it makes the next typed letter
    // plain text.
    setTextCursor(cursor);
    setCurrentCharFormat(format);
    setFocus(Qt::OtherFocusReason);
}

void ChipTextEdit::insert_marked(QTextCursor &cursor, QStringView text, bool doubled) const
{
    const QTextCharFormat format = text_format_of(cursor.charFormat());
    QString plain;
    const auto flush = [&] {
        // Lines break as the box's own Enter breaks them.
        const QList<QStringView> lines = QStringView(plain).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                break_line(cursor);
            cursor.insertText(shown_breaks(lines[i]), format);
        }
        plain.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A doubled brace is taken before a chip is looked for. With doubled set and x a known
        // name, "{{a}} {x}" becomes the text "{a} " followed by a chip.
        if (doubled && (c == u'{' || c == u'}') && i + 1 < text.size() && text[i + 1] == c) {
            plain += c;
            ++i;
            continue;
        }
        if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            const QString inner = close > i ? text.mid(i + 1, close - i - 1).toString() : QString();
            // An unknown name or a missing closing brace leaves "{" as ordinary text, and the scan
            // goes on from the next character, so a known "{x}" further inside is still found.
            if (close > i && labels_.contains(inner.trimmed())) {
                // The text gathered so far must be in the document before the chip, or the two
                // would change places.
                flush();
                insert_chip_at(cursor, inner.trimmed(), inner, format);
                i = close;
                continue;
            }
        }
        plain += c;
    }
    flush();
}

QString ChipTextEdit::shown_breaks(QStringView text) const
{
    if (!escaped_breaks_)
        return text.toString();
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The backslash and its follower are consumed as a pair. In two backslashes followed by n,
        // the first two form the pair and n stays a letter; a lone backslash at the end is copied
        // unchanged.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            // "\\" is a backslash itself; "\n" a line break.
            if (text[i + 1] == u'n') {
                shown += QChar::LineSeparator;
            } else {
                shown += text[i];
                shown += text[i + 1];
            }
            ++i;
            continue;
        }
        shown += text[i];
    }
    return shown;
}

QString ChipTextEdit::chip_at(int position) const
{
    // The count includes the final paragraph separator, which is no place for a chip.
    if (position < 0 || position >= document()->characterCount() - 1)
        return QString();
    if (document()->characterAt(position) != QChar::ObjectReplacementCharacter)
        return QString();
    QTextCursor cursor(document());
    // A cursor reports the format of the character before it, hence the step past the chip.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    return format.objectType() == CHIP_OBJECT ? format.stringProperty(ChipName) : QString();
}

QString ChipTextEdit::text_between(int from, int to, Braces braces) const
{
    QString out;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        // The separator before a block sits at block.position() - 1 and counts only if it lies in
        // the range. With the paragraphs "ab" and "cd", the range [1, 3) gives "b" and a line
        // break.
        if (block.position() > from && block.position() - 1 < to)
            out += QLatin1Char('\n');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), from);
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start >= end)
                continue;
            const QString text = fragment.text().mid(start - fragment.position(), end - start);
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == CHIP_OBJECT) {
                // Equal chips side by side make one fragment.
                QString written = format.stringProperty(ChipSource);
                if (written.isEmpty())
                    written = format.stringProperty(ChipName);
                // One pair of braces for each character, so two equal chips in one fragment are
                // written twice.
                for (const QChar c : text) {
                    if (c == QChar::ObjectReplacementCharacter)
                        out += QLatin1Char('{') + written + QLatin1Char('}');
                }
                continue;
            }
            // The escaped case is tested first, since U+2028 would otherwise come out as a real
            // line break. Braces are doubled only here, never around a chip, which is the form
            // insert_marked() reads back; object characters that are not chips are dropped.
            for (const QChar c : text) {
                if (c == QChar::LineSeparator && escaped_breaks_)
                    out += QStringLiteral("\\n");
                else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                    out += QLatin1Char('\n');
                else if (braces == Braces::Doubled && (c == u'{' || c == u'}'))
                    out += QString(2, c);
                else if (c != QChar::ObjectReplacementCharacter)
                    out += c;
            }
        }
    }
    return out;
}

bool ChipTextEdit::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTextEdit::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // The event comes in the editor's coordinates, while cursorForPosition() and cursorRect() work
    // in the viewport's.
    const QPoint at = viewport()->mapFrom(this, help->pos());
    const QTextCursor hit = cursorForPosition(at);
    // The chip left or right of the place the pointer is nearest.
    for (const int position : {hit.position(), hit.position() - 1}) {
        const QString name = chip_at(position);
        if (name.isEmpty())
            continue;
        QTextCursor left(document());
        left.setPosition(position);
        QTextCursor right(document());
        right.setPosition(position + 1);
        const QRect from = cursorRect(left);
        const QRect to = cursorRect(right);
        // The nearest position may be far from the pointer, as in the blank space after a line, so
        // the pointer must really be over the chip, give or take 1 px sideways.
        if (at.x() < from.left() - 1 || at.x() > to.right() + 1 || at.y() < from.top()
            || at.y() > from.bottom())
            continue;
        QString tip;
        if (!labels_.contains(name)) {
            tip = QStringLiteral("Модуль не заповнює «{%1}»: друкується як є").arg(name);
        } else {
            tip = labels_.value(name);
            const QString value = values_.value(name);
            tip += value.isEmpty()
                ? QStringLiteral("\nЗначення для зразкового пацієнта покаже вкладка «Перегляд»")
                : QStringLiteral("\nЗразковий пацієнт: %1").arg(value);
            tip += QStringLiteral("\n{%1}").arg(name);
        }
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void ChipTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Text typed right after a chip is text, not a chip.
    const QTextCharFormat format = currentCharFormat();
    // Moving the cursor behind a chip makes the chip's format current again, so the reset in
    // insert_chip() is not enough.
    if (format.objectType() == CHIP_OBJECT)
        setCurrentCharFormat(text_format_of(format));
    QTextEdit::keyPressEvent(event);
}

bool ChipTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void ChipTextEdit::insertFromMimeData(const QMimeData *source)
{
    QTextCursor cursor = textCursor();
    // Removing the selection and inserting the text form one undo step. showing_ stays down, so a
    // paste counts as the user's edit.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insert_marked(cursor, source->text(), doubled_braces_);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

QMimeData *ChipTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    // Chips are copied as "{name}", and braces are doubled exactly when insertFromMimeData()
    // expects them so. Pasting into an editor with the same setting and labels thus brings the
    // chips back.
    data->setText(text_between(cursor.selectionStart(), cursor.selectionEnd(),
        doubled_braces_ ? Braces::Doubled : Braces::AsTyped));
    return data;
}

} // namespace kavenor
