// Keeping work: the regimen draft saved to and opened from a draft file.
#include "app/main_window/app.h"

#include "app/main_window/main_form.h"
#include "app/widgets/message_box.h"
#include "draft/combo_membership.h"
#include "draft/draft_file.h"
#include "draft/drug_table_model.h"
#include "export/protocol_export.h"
#include "text/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kavenor {

namespace {

const QString DRAFT_FILTER = QStringLiteral("Чернетка Kavenor (*.kavenor.json)");
const QString DRAFT_SUFFIX = QStringLiteral(".kavenor.json");

// What to tell the user about a file that is not a draft we can read: the
// reader's reason, after a first line for a damaged file. A newer draft is
// not damaged.
QString refusal_text(const DraftRefusal &refusal)
{
    if (refusal.newer_version)
        return refusal.message;
    return QStringLiteral("Файл не є чернеткою Kavenor або пошкоджений.\n") + refusal.message;
}

} // namespace

void App::save_draft()
{
    const QString folder = last_draft_folder_.isEmpty() ? QDir::homePath() : last_draft_folder_;
    const QString suggested
        = QDir(folder).filePath(default_stub(export_title(form_->title())) + DRAFT_SUFFIX);
    QString path = MessageBox::get_save_file_name(
        this, QStringLiteral("Зберегти чернетку"), suggested, DRAFT_FILTER, DRAFT_SUFFIX.mid(1));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        path += DRAFT_SUFFIX;
    const QString error = save_to_file(path, draft_to_json(current_draft()));
    if (!error.isEmpty()) {
        MessageBox::error(this, QStringLiteral("Помилка"),
            QStringLiteral("Не вдалося зберегти чернетку:\n") + error);
        return;
    }
    last_draft_folder_ = QFileInfo(path).absolutePath();
    MessageBox::information(this, QStringLiteral("OK"),
        QStringLiteral("Чернетку збережено:\n") + QDir::toNativeSeparators(path));
}

void App::open_draft()
{
    if (!(current_draft() == RegimenDraft {})
        && !MessageBox::question(this, QStringLiteral("Підтвердження"),
            QStringLiteral("Відкрити чернетку?\nПоточну форму буде замінено.")))
        return;
    const QString path
        = MessageBox::get_open_file_name(this, QStringLiteral("Відкрити чернетку"), DRAFT_FILTER);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox::error(this, QStringLiteral("Помилка"),
            QStringLiteral("Не вдалося відкрити чернетку:\n") + file.errorString());
        return;
    }
    const BoundedRead read = read_bounded(&file);
    if (!read.ok()) {
        MessageBox::error(this, QStringLiteral("Помилка"),
            read.too_large ? input_too_large_text()
                           : QStringLiteral("Не вдалося відкрити чернетку:\n") + read.error);
        return;
    }
    const QByteArray &data = read.data;
    DraftRefusal refusal;
    std::optional<RegimenDraft> draft = read_draft_json(data, &refusal);
    if (!draft) {
        MessageBox::error(this, QStringLiteral("Помилка"), refusal_text(refusal));
        return;
    }
    last_draft_folder_ = QFileInfo(path).absolutePath();
    load_draft(*draft);
    if (has_overlapping_groups(table()))
        MessageBox::warning(this, QStringLiteral("Попередження"), OVERLAPPING_GROUPS_WARNING);
}

void App::load_draft(const RegimenDraft &draft)
{
    table_->set_table(draft);
    form_->set_draft_texts(draft);
    refresh_day_picker();
}

} // namespace kavenor
