#include "app/panes/check_pane.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kavenor {

namespace {

enum FindingColumn { ColSeverity, ColCode, ColPlace, ColMessage, FindingColumns };

// The finding's index in findings_.
constexpr int FINDING_ROLE = Qt::UserRole + 1;

QString severity_label(Severity severity)
{
    return severity == Severity::Error ? QStringLiteral("Помилка") : QStringLiteral("Попередження");
}

QString full_text(const Finding &finding)
{
    QString text = finding.message;
    if (!finding.suggestion.isEmpty())
        text += QStringLiteral("\nПорада: ") + finding.suggestion;
    return text;
}

// The message column's rows as high as their text wrapped to the column's
// width: a tree asks its items for their height without telling them the
// width, and so would show two lines and cut the rest.
class WrappedMessageDelegate : public QStyledItemDelegate
{
public:
    WrappedMessageDelegate(QHeaderView *header, QObject *parent)
        : QStyledItemDelegate(parent)
        , header_(header)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QStyle *style = item.widget ? item.widget->style() : QApplication::style();
        // The text's margins on either side, as the style draws them.
        const int margin
            = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, &item, item.widget) + 1);
        const int width = std::max(40, header_->sectionSize(index.column()) - margin);
        const QRect text = item.fontMetrics.boundingRect(
            QRect(0, 0, width, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, item.text);
        return {width, text.height() + margin};
    }

private:
    QHeaderView *header_;
};

} // namespace

CheckPane::CheckPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("checkPane"));

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("checkSummary"));
    summary_->setAccessibleName(QStringLiteral("Підсумок перевірки"));
    summary_->setWordWrap(true);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("checkFindings"));
    list_->setAccessibleName(QStringLiteral("Знахідки перевірки"));
    list_->setColumnCount(FindingColumns);
    list_->setHeaderLabels({QStringLiteral("Вид"), QStringLiteral("Код"), QStringLiteral("Місце"),
        QStringLiteral("Повідомлення")});
    list_->setRootIsDecorated(false);
    // The message wraps to the pane's width, its suggestion under it: a
    // narrow pane cuts nothing.
    list_->setUniformRowHeights(false);
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView *header = list_->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColMessage, QHeaderView::Stretch);
    // The message is what the doctor reads first: it comes right after the
    // severity. The code is for the tool's users; the details below and
    // the item's description give it.
    header->moveSection(header->visualIndex(ColMessage), 1);
    list_->setColumnHidden(ColCode, true);
    list_->setItemDelegateForColumn(ColMessage, new WrappedMessageDelegate(header, list_));
    // Rows keep the heights of the widths they were laid out at: a wider or
    // narrower message column lays them out again.
    connect(header, &QHeaderView::sectionResized, list_, [this](int section) {
        if (section == ColMessage)
            QMetaObject::invokeMethod(list_, &QTreeWidget::doItemsLayout, Qt::QueuedConnection);
    });
    list_->setMinimumSize(120, 80);
    connect(list_, &QTreeWidget::itemActivated, this, &CheckPane::activate);
    connect(list_, &QTreeWidget::currentItemChanged, this, &CheckPane::show_details);

    // The whole message and the suggestion of the current finding, wrapped,
    // for a pane too narrow for the message column.
    details_ = new QLabel(this);
    details_->setObjectName(QStringLiteral("checkDetails"));
    details_->setAccessibleName(QStringLiteral("Подробиці знахідки"));
    details_->setWordWrap(true);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    details_->setMinimumWidth(100);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
    layout->addWidget(details_);
    setMinimumWidth(160);
    show_findings();
}

void CheckPane::show_snapshot(const DraftSnapshotPtr &snapshot)
{
    const RegimenDraft &draft = snapshot->draft;
    findings_ = snapshot->findings;
    checked_ = findings_.size();
    rows_.clear();
    for (const TableRow &row : draft.rows)
        rows_.push_back(row.iid);
    group_rows_.clear();
    for (const ComboGroup &group : draft.combo_groups)
        group_rows_.push_back(group.items.empty() ? RowId(0) : group.items.front());
    show_findings();
}

void CheckPane::set_run_finding(const std::optional<Finding> &finding)
{
    if (findings_.size() == checked_ && !finding)
        return;
    findings_.resize(checked_);
    if (finding)
        findings_.push_back(*finding);
    show_findings();
}

QSize CheckPane::sizeHint() const
{
    return {std::max(QWidget::sizeHint().width(), 420), QWidget::sizeHint().height()};
}

QString CheckPane::summary() const
{
    return findings_count_text(findings_);
}

void CheckPane::show_findings()
{
    // The finding under the cursor stays current when it is still there.
    int current = -1;
    if (const QTreeWidgetItem *item = list_->currentItem())
        current = item->data(ColSeverity, FINDING_ROLE).toInt();
    list_->clear();
    QList<QTreeWidgetItem *> items;
    for (std::size_t i = 0; i < findings_.size(); ++i) {
        const Finding &finding = findings_[i];
        auto *item = new QTreeWidgetItem;
        item->setText(ColSeverity, severity_label(finding.severity));
        item->setText(ColPlace, place_text(finding.place));
        const QString tip = full_text(finding);
        item->setText(ColMessage, tip);
        item->setText(ColCode, finding.code);
        // Read out after the message, as it is shown under it.
        for (int column = 0; column < FindingColumns; ++column)
            item->setData(column, Qt::AccessibleDescriptionRole,
                finding.suggestion.isEmpty() ? finding.code
                                             : QStringLiteral("Порада: ") + finding.suggestion
                        + QStringLiteral(" (") + finding.code + u')');
        for (int column = 0; column < FindingColumns; ++column)
            item->setToolTip(column, tip);
        if (finding.severity == Severity::Error)
            item->setForeground(ColSeverity, QColor(0xB7, 0x1C, 0x1C));
        item->setData(ColSeverity, FINDING_ROLE, int(i));
        items.append(item);
    }
    list_->addTopLevelItems(items);
    if (current >= 0 && current < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
    summary_->setText(findings_.empty() ? summary() + QStringLiteral(" — усе гаразд") : summary());
    show_details();
}

void CheckPane::show_details()
{
    const QTreeWidgetItem *item = list_->currentItem();
    if (!item) {
        details_->clear();
        return;
    }
    const Finding &finding = findings_[std::size_t(item->data(ColSeverity, FINDING_ROLE).toInt())];
    const QString place = place_text(finding.place);
    details_->setText(severity_label(finding.severity) + QStringLiteral(" ") + finding.code
        + (place.isEmpty() ? QString() : QStringLiteral(", ") + place) + QStringLiteral(":\n")
        + full_text(finding));
}

void CheckPane::activate(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const int index = item->data(ColSeverity, FINDING_ROLE).toInt();
    if (index < 0 || std::size_t(index) >= findings_.size())
        return;
    const DraftPlace &place = findings_[std::size_t(index)].place;
    const std::optional<int> row = place.row();
    const std::optional<int> group = place.group();
    if (row) {
        if (*row >= 1 && std::size_t(*row) <= rows_.size())
            emit row_activated(rows_[std::size_t(*row - 1)]);
    } else if (group) {
        if (*group >= 1 && std::size_t(*group) <= group_rows_.size()
            && group_rows_[std::size_t(*group - 1)] != 0)
            emit row_activated(group_rows_[std::size_t(*group - 1)]);
    } else if (place.box) {
        emit place_activated(*place.box, place.line, place.column);
    }
}

} // namespace kavenor
