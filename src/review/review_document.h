// The review sheet composed as a document for A4 paper: selectable text in
// any script, tables whose header row is repeated on every page they run
// over. The same document goes to a PDF file and to a printer.
#pragma once

#include "review/review_sheet.h"

#include <QString>

#include <memory>

class QTextDocument;

namespace kavenor {

// Days of the cycle calendar side by side on one page's width; a longer
// cycle is drawn as several calendars one under the other (day 0, when on,
// joins the first).
inline constexpr int CALENDAR_DAYS_PER_TABLE = 14;

// The document of a sheet, in this order: the title; the cycle length and
// day 0; the drug table; the combined groups; the calendar; the standard
// dosing text; the doses of each patient under the notice that they are
// approximate; the printed protocol for the sample patient; the check's
// findings; the module's fingerprint; the date and program version; the
// lines to sign.
std::unique_ptr<QTextDocument> review_document(const ReviewSheet &sheet);

// The document's title: "Аркуш перевірки схеми: «title»".
QString review_document_title(const ReviewSheet &sheet);

// The line at the foot of a page: the title, the fingerprint and the page
// of so many, so a loose page still names its module.
QString review_footer(const ReviewSheet &sheet, int page, int pages);

// User text made safe to print: control characters other than tab and line
// breaks, and lone surrogates, become U+FFFD.
QString printable_text(const QString &text);

} // namespace kavenor
