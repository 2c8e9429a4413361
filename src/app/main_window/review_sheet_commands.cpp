/*
 * Turns the session's draft into a review sheet and either writes it to a PDF or paints it on a
 * printer. Both slots ask the user first, so a cancelled dialog costs no module run; then
 * compose() runs the module on the snapshot and builds the sheet under the busy cursor. A Status
 * brings back the result, and failure is told in a message box.
 */
#include "app/main_window/review_sheet_commands.h"

#include "app/widgets/message_box.h"
#include "export/protocol_export.h"
#include "review/review_document.h"
#include "review/review_printer.h"
#include "review/review_run.h"
#include "review/review_sheet.h"
#include "session/draft_session.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QWidget>

namespace kavenor {

namespace {

const QString ERROR_TITLE = QStringLiteral("Помилка");

// Shows the busy cursor while the module runs (at most
// MODULE_RUN_TIMEOUT_MS) and the sheet is laid out.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack: a copy's destructor would pop one that its constructor
    // never pushed.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

ReviewSheetCommands::ReviewSheetCommands(
    QWidget *window, DraftSession *session, std::function<QString()> folder)
    : QObject(window)
    , window_(window)
    , session_(session)
    , folder_(std::move(folder))
{
}

ReviewSheet ReviewSheetCommands::compose() const
{
    // One snapshot feeds both the run and the sheet, so the doses belong to the draft they are
    // shown with.
    const DraftSnapshotPtr snapshot = session_->snapshot();
    ReviewRun run = run_for_review(snapshot->draft, snapshot->patient, *snapshot->reference);
    return review_sheet(snapshot->draft, std::move(run.doses), run.start, snapshot->reference);
}

void ReviewSheetCommands::save()
{
    const QString suggested = QDir(folder_()).filePath(
        default_stub(export_title(session_->snapshot()->draft.title)) + QStringLiteral(".pdf"));
    QString path
        = MessageBox::get_save_file_name(window_, QStringLiteral("Зберегти аркуш перевірки"),
            suggested, QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    // A name typed as "sheet" becomes "sheet.pdf", while "sheet.PDF" stays as it is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Declared outside the block so that it outlives BusyCursor: the normal cursor is back before
    // a message box opens.
    Status written;
    {
        const BusyCursor busy;
        written = write_review_pdf(compose(), path);
    }
    if (!written) {
        MessageBox::error(window_, ERROR_TITLE,
            QStringLiteral("Не вдалося зберегти аркуш перевірки:\n") + written.error());
        return;
    }
    MessageBox::information(window_, QStringLiteral("OK"),
        QStringLiteral("Аркуш перевірки збережено:\n") + QDir::toNativeSeparators(path));
}

void ReviewSheetCommands::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(review_page_layout());
    // A general title for the dialog; the sheet's own title replaces it once compose() has run.
    printer.setDocName(review_text::sheet_title());
    if (!MessageBox::print_dialog(window_, QStringLiteral("Друк аркуша перевірки"), &printer))
        return;
    Status printed;
    {
        const BusyCursor busy;
        const ReviewSheet sheet = compose();
        printer.setDocName(review_document_title(sheet));
        printed = paint_review(sheet, &printer);
    }
    if (!printed)
        MessageBox::error(window_, ERROR_TITLE,
            QStringLiteral("Не вдалося надрукувати аркуш перевірки:\n") + printed.error());
}

} // namespace kavenor
