#include "review/review_printer.h"

#include "review/review_document.h"
#include "text/file_io.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>

namespace kavenor {

namespace {

constexpr qreal FOOTER_POINTS = 7;
constexpr int PDF_RESOLUTION = 300;
// A line that ends this close to a page's edge, in the device's units, ends
// on that page.
constexpr qreal PAGE_EDGE_TOLERANCE = 0.5;

// Each page is drawn with the whole document under a clip, and a PDF keeps
// the text a clip hides: a paragraph that begins on one page and has lines
// on the next would be in the file's text twice, the hidden copy included
// (a heading pushed down to the next page, a line at the foot of a page).
// Such a paragraph starts on the next page instead. One taller than a page
// is left to run over.
void keep_paragraphs_on_one_page(QTextDocument *document, qreal page_height)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    const auto page_of = [page_height](qreal y) { return int(std::floor(y / page_height)); };
    // One paragraph moved at a time: moving it lays out what follows anew.
    for (bool moved = true; moved;) {
        moved = false;
        for (auto it = document->rootFrame()->begin(); !it.atEnd() && !moved; ++it) {
            const QTextBlock block = it.currentBlock();
            if (!block.isValid())
                continue; // a table: its rows are moved whole by the layout
            const QRectF rect = layout->blockBoundingRect(block);
            QTextBlockFormat format = block.blockFormat();
            if (rect.height() >= page_height
                || page_of(rect.top()) == page_of(rect.bottom() - PAGE_EDGE_TOLERANCE)
                || (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
                continue;
            format.setPageBreakPolicy(
                format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
            // Everything after it laid out anew: the layout would otherwise
            // shift what follows by the same amount, across page breaks.
            document->markContentsDirty(
                block.position(), document->characterCount() - block.position());
            moved = true;
        }
    }
}

} // namespace

Status paint_document_pages(
    QTextDocument *document, QPagedPaintDevice *device, const PageFooter &footer)
{
    const QRect paint = device->pageLayout().paintRectPixels(device->logicalDpiY());
    QFont footer_font = document->defaultFont();
    footer_font.setPointSizeF(FOOTER_POINTS);
    const QFontMetricsF metrics(footer_font, device);
    const qreal footer_height = metrics.height() * 2;
    const QSizeF body(paint.width(), paint.height() - footer_height);
    if (body.width() <= 0 || body.height() <= 0)
        return Failure {QStringLiteral("сторінка замала для аркуша")};

    // Laid out in the device's own units, so fonts, borders and page breaks
    // are those of the paper and not of a screen.
    document->documentLayout()->setPaintDevice(device);
    document->setPageSize(body);
    keep_paragraphs_on_one_page(document, body.height());
    const int pages = document->pageCount();

    QPainter painter;
    if (!painter.begin(device))
        return Failure {QStringLiteral("не вдалося почати друк сторінки")};
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device->newPage()) {
            painter.end();
            return Failure {QStringLiteral("не вдалося почати сторінку %1").arg(page + 1)};
        }
        const QRectF view(0, page * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        // The layout draws whatever touches the rectangle it is given, so a
        // paragraph that ends right at the foot of the page before would be
        // drawn again, hidden by the clip but in the PDF's text.
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view.adjusted(0, PAGE_EDGE_TOLERANCE, 0, -PAGE_EDGE_TOLERANCE);
        document->documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(footer_font);
        painter.setPen(QColor(0x60, 0x60, 0x60));
        const QString text
            = metrics.elidedText(footer(page + 1, pages), Qt::ElideMiddle, body.width());
        painter.drawText(
            QRectF(0, body.height() + footer_height / 2, body.width(), footer_height / 2),
            Qt::AlignRight | Qt::AlignBottom, text);
    }
    if (!painter.end())
        return Failure {QStringLiteral("не вдалося завершити друк")};
    return {};
}

QPageLayout review_page_layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 10),
        QPageLayout::Millimeter);
}

Status paint_review(const ReviewSheet &sheet, QPagedPaintDevice *device)
{
    const std::unique_ptr<QTextDocument> document = review_document(sheet);
    return paint_document_pages(document.get(), device,
        [&sheet](int page, int pages) { return review_footer(sheet, page, pages); });
}

Result<QByteArray> review_pdf(const ReviewSheet &sheet)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Status painted;
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(PDF_RESOLUTION);
        writer.setPageLayout(review_page_layout());
        writer.setTitle(review_document_title(sheet));
        writer.setCreator(sheet.version);
        painted = paint_review(sheet, &writer);
    }
    if (!painted)
        return Failure {painted.error()};
    if (!buffer.data().startsWith("%PDF"))
        return Failure {QStringLiteral("не вдалося записати PDF")};
    return buffer.data();
}

Status write_review_pdf(const ReviewSheet &sheet, const QString &path)
{
    if (Status allowed = check_output_path(path); !allowed)
        return allowed;
    const Result<QByteArray> pdf = review_pdf(sheet);
    if (!pdf)
        return Failure {pdf.error()};
    return save_to_output_file(path, *pdf);
}

} // namespace kavenor
