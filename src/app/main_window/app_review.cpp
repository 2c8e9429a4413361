// The main window's review sheet: saved as PDF or printed, for a second
// person to check and sign before the regimen goes live.
#include "app/main_window/app.h"

#include "app/widgets/message_box.h"
#include "export/protocol_export.h"
#include "review/review_document.h"
#include "review/review_printer.h"
#include "review/review_run.h"
#include "review/review_sheet.h"
#include "settings/settings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>

namespace kavenor {

namespace {

const QString ERROR_TITLE = QStringLiteral("Помилка");

// Shows the busy cursor while the module runs (at most
// MODULE_RUN_TIMEOUT_MS) and the sheet is laid out.
class BusyCursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; the destructor
    // gives it on every way out of the scope.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore a cursor that it never set.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

// The calendar takes its start date from here too, so its dates and the sheet's follow the same
// sample patient.
Patient App::review_patient() const
{
    return settings_sample_patient(settings_);
}

// The draft is read once, so the module run and the sheet describe the same state of it.
ReviewSheet App::compose_review_sheet() const
{
    const RegimenDraft draft = current_draft();
    const Patient patient = review_patient();
    ReviewRun run = run_for_review(draft, patient);
    // Only the doses are moved out; run.start is a separate member and stays valid whichever
    // argument is evaluated first.
    return review_sheet(draft, std::move(run.doses), run.start);
}

void App::save_review_sheet()
{
    const QString folder = last_draft_folder_.isEmpty() ? QDir::homePath() : last_draft_folder_;
    const QString suggested = QDir(folder).filePath(
        default_stub(export_title(current_draft().title)) + QStringLiteral(".pdf"));
    QString path = MessageBox::get_save_file_name(this, QStringLiteral("Зберегти аркуш перевірки"),
        suggested, QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    // A typed "sheet" becomes "sheet.pdf", while "sheet.PDF" is kept as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Declared outside the block so that the result outlives the busy cursor, which must be gone
    // before a message box opens.
    Status written;
    {
        const BusyCursor busy;
        written = write_review_pdf(compose_review_sheet(), path);
    }
    if (!written) {
        MessageBox::error(this, ERROR_TITLE,
            QStringLiteral("Не вдалося зберегти аркуш перевірки:\n") + written.error());
        return;
    }
    MessageBox::information(this, QStringLiteral("OK"),
        QStringLiteral("Аркуш перевірки збережено:\n") + QDir::toNativeSeparators(path));
}

void App::print_review_sheet()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(review_page_layout());
    // A general name for the dialog; the sheet's own title replaces it once the sheet is composed,
    // which happens only if the user goes on to print.
    printer.setDocName(review_text::sheet_title());
    if (!MessageBox::print_dialog(this, QStringLiteral("Друк аркуша перевірки"), &printer))
        return;
    Status printed;
    {
        const BusyCursor busy;
        const ReviewSheet sheet = compose_review_sheet();
        printer.setDocName(review_document_title(sheet));
        printed = paint_review(sheet, &printer);
    }
    // Only a failure is told; unlike saving, a finished print gives no message.
    if (!printed)
        MessageBox::error(this, ERROR_TITLE,
            QStringLiteral("Не вдалося надрукувати аркуш перевірки:\n") + printed.error());
}

} // namespace kavenor
