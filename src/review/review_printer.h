// Puts a review document on paper: laid out on the pages of a paged device
// (the PDF writer here, a printer in the app), each page with its footer.
#pragma once

#include "review/review_sheet.h"
#include "text/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QPageLayout;
class QPagedPaintDevice;
class QTextDocument;

namespace kavenor {

// The footer of a page (from 1) of so many.
using PageFooter = std::function<QString(int page, int pages)>;

// Lays the document out for the device's page size and margins and paints
// every page, the footer at its foot. The document keeps that layout. On
// failure, why nothing could be painted.
Status paint_document_pages(
    QTextDocument *document, QPagedPaintDevice *device, const PageFooter &footer);

// The page of the sheet: A4 portrait, margins in millimetres.
QPageLayout review_page_layout();

// Paints the sheet on the pages of the device (a printer, a PDF writer),
// each with the sheet's footer. On failure, why nothing could be painted.
Status paint_review(const ReviewSheet &sheet, QPagedPaintDevice *device);

// The sheet as a PDF on A4 paper; refused, with the reason, when it cannot
// be made.
Result<QByteArray> review_pdf(const ReviewSheet &sheet);

// Writes the sheet's PDF to path through a temporary file: a failed write
// leaves an older file as it was. On failure, the error description.
Status write_review_pdf(const ReviewSheet &sheet, const QString &path);

} // namespace kavenor
