// The text of a PDF as a reader's tools see it: poppler's pdftotext, which
// reads only text the file holds as text (never text drawn as pictures).
#pragma once

#include "support/test_support.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kavenor::test {

// pdftotext, or "" when poppler-utils is not installed.
inline QString pdftotext_path()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
}

// How pdftotext orders the text: as laid out on the page, or in the order
// the file draws it (each table cell's lines one after the other).
enum class PdfTextOrder { Layout, Drawn };

// The pages of a PDF's text, or nothing when it cannot be read; the reason
// in *error.
inline QStringList pdf_pages(
    const QByteArray &pdf, QString *error, PdfTextOrder order = PdfTextOrder::Layout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return {};
    }
    file.close();
    QByteArray out;
    QByteArray err;
    const int status = run_program(pdftotext_path(),
        {order == PdfTextOrder::Layout ? QStringLiteral("-layout") : QStringLiteral("-raw"),
            QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")},
        {}, &out, &err);
    if (status != 0) {
        *error = QStringLiteral("pdftotext: %1 %2").arg(status).arg(QString::fromUtf8(err));
        return {};
    }
    QStringList pages = QString::fromUtf8(out).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Blanks of any run made one, so a test can look for words however the
// layout spaced them.
inline QString simplified(const QString &text)
{
    return text.simplified();
}

} // namespace kavenor::test
