/*
 * Shows the cycle calendar as a grid with a list of day findings under it. The model reaches the
 * grid through SupportStyle, which restyles the row headers, and CalendarDelegate paints each cell
 * from the model's roles. The pane reads the findings from the model directly and rebuilds the
 * list on each model reset. Activating a cell or a finding only emits a signal with the cycle day
 * or the row id.
 */
#include "app/panes/calendar_pane.h"

#include "calendar/cycle_calendar_model.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace kavenor {

namespace {

using Role = CycleCalendarModel::Role;

const QColor MARK(0x2f, 0x6f, 0xb3);
const QColor SUPPORT_MARK(0x8a, 0xa8, 0x6b);
const QColor DIMMED_BACKGROUND(0xee, 0xee, 0xee);

// A mark where the drug is given: a bar, joined to the one above and below
// when they are the same combined infusion, so a group reads as one mark;
// support drugs in a colour of their own; days without any drug greyed.
class CalendarDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        // The view paints its cells with the same painter, so the pen, brush, font and render hint
        // set here must not leak into the next cell.
        painter->save();
        const QRect cell = option.rect;
        // Layers go from back to front: the grey of a dimmed day, the selection over it, then the
        // mark, which stays visible in a selected cell.
        if (index.data(Role::DimmedRole).toBool())
            painter->fillRect(cell, DIMMED_BACKGROUND);
        if (option.state & QStyle::State_Selected)
            painter->fillRect(cell, option.palette.highlight().color().lighter(170));
        // A new start wins over a running infusion: a cell with both roles gets only the full
        // mark.
        if (index.data(Role::RunningRole).toBool() && !index.data(Role::GivenRole).toBool()) {
            // The infusion started on an earlier day goes on: a thin bar
            // across the cell, apart from the start's full mark.
            const int middle = cell.center().y();
            // Five pixels high around the middle: in a cell covering y 0 to 20 the middle is 10
            // and the bar covers 8 to 12. It spans the full width so that consecutive days read as
            // one line.
            const QRect bar(cell.left(), middle - 2, cell.width(), 5);
            painter->fillRect(bar, index.data(Role::SupportRole).toBool() ? SUPPORT_MARK : MARK);
        }
        if (index.data(Role::GivenRole).toBool()) {
            const bool support = index.data(Role::SupportRole).toBool();
            // A sixth of the width is left free on each side: a cell 48 wide gets an inset of 8
            // and a mark 32 wide. Below 18 the floor of 2 applies.
            const int inset = std::max(2, cell.width() / 6);
            QRect mark = cell.adjusted(inset, 3, -inset, -3);
            // Joining drops the 3-pixel gap on that side and takes the mark to the cell's edge,
            // where the neighbouring row's mark meets it.
            if (index.data(Role::JoinsPreviousRole).toBool())
                mark.setTop(cell.top());
            if (index.data(Role::JoinsNextRole).toBool())
                mark.setBottom(cell.bottom());
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(support ? SUPPORT_MARK : MARK);
            painter->drawRoundedRect(mark, 3, 3);
            const QString count = index.data(Qt::DisplayRole).toString();
            if (!count.isEmpty()) {
                painter->setPen(Qt::white);
                painter->setFont(option.font);
                painter->drawText(mark, Qt::AlignCenter, count);
            }
        }
        painter->restore();
    }
};

// Support rows are named in italics and grey, apart from the drugs the
// regimen is about.
class SupportStyle : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the font and colour of support rows' headers are answered here; the base class
        // passes everything else on from the source model, including the role that tells a support
        // row.
        if (orientation == Qt::Vertical && (role == Qt::FontRole || role == Qt::ForegroundRole)
            && QIdentityProxyModel::headerData(section, orientation, Role::SupportRole).toBool()) {
            if (role == Qt::ForegroundRole)
                return QColor(0x60, 0x60, 0x60);
            QFont font;
            font.setItalic(true);
            return font;
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

} // namespace

CalendarPane::CalendarPane(CycleCalendarModel *model, QWidget *parent)
    : QWidget(parent)
    , model_(model)
    , grid_(new QTableView)
    , findings_(new QListWidget)
    , empty_(new QLabel)
{
    setObjectName(QStringLiteral("calendarPane"));
    grid_->setObjectName(QStringLiteral("calendarGrid"));
    grid_->setAccessibleName(QStringLiteral("Календар циклу"));
    // setModel() and setItemDelegate() take no ownership, so the proxy is given the pane as parent
    // and the delegate the grid.
    auto *styled = new SupportStyle(this);
    styled->setSourceModel(model_);
    grid_->setModel(styled);
    grid_->setItemDelegate(new CalendarDelegate(grid_));
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setShowGrid(true);
    grid_->setWordWrap(false);
    // A year-long cycle has 366 columns: fixed widths, never measured.
    const QFontMetrics metrics(grid_->font());
    QHeaderView *days = grid_->horizontalHeader();
    days->setSectionResizeMode(QHeaderView::Fixed);
    // Wide enough for a day and month such as "28.02", plus 10 pixels of padding.
    days->setDefaultSectionSize(metrics.horizontalAdvance(QStringLiteral("00.00")) + 10);
    days->setDefaultAlignment(Qt::AlignCenter);
    QHeaderView *drugs = grid_->verticalHeader();
    drugs->setSectionResizeMode(QHeaderView::Fixed);
    drugs->setDefaultSectionSize(metrics.height() + 10);
    drugs->setMaximumWidth(metrics.averageCharWidth() * 18);
    grid_->setTextElideMode(Qt::ElideRight);
    grid_->setMinimumSize(120, 80);

    findings_->setObjectName(QStringLiteral("calendarFindings"));
    findings_->setAccessibleName(QStringLiteral("Зауваження до днів"));
    findings_->setWordWrap(true);
    findings_->setMinimumSize(120, 40);

    empty_->setObjectName(QStringLiteral("calendarEmpty"));
    empty_->setWordWrap(true);
    empty_->setText(
        QStringLiteral("Календар з’явиться, коли в циклі будуть дні, а в таблиці — препарати."));

    auto *split = new QSplitter(Qt::Vertical);
    split->setChildrenCollapsible(false);
    split->addWidget(grid_);
    split->addWidget(findings_);
    // The grid gets about three parts of the height to the findings' one.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(empty_);
    layout->addWidget(split, 1);
    setMinimumWidth(200);

    // The index belongs to the proxy, but an identity proxy keeps rows and columns, so its column
    // can be used on model_ unmapped. A negative day means the column stands for no cycle day, and
    // nothing is emitted.
    connect(grid_, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (const int day = model_->day_of_column(index.column()); day >= 0)
            emit day_activated(day);
    });
    connect(findings_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        emit row_activated(item->data(Qt::UserRole).toLongLong());
    });
    // Only a full reset refreshes the findings and the empty notice; a model that changed its rows
    // or data without one would leave them stale.
    connect(model_, &QAbstractItemModel::modelReset, this, &CalendarPane::model_reset);
    // The first fill comes last, when the layout has given the widgets their parents:
    // setVisible(true) on a parentless widget would open it as a window of its own.
    model_reset();
}

void CalendarPane::model_reset()
{
    // Either dimension at zero leaves no cells to draw, so the notice appears above the grid.
    empty_->setVisible(model_->rowCount() == 0 || model_->columnCount() == 0);
    findings_->clear();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QString name = model_->headerData(row, Qt::Vertical).toString();
        const RowId id = model_->headerData(row, Qt::Vertical, Role::RowIdRole).toLongLong();
        // A row adds one item per finding. Rows count from 0 in the model and from 1 in the text:
        // row 2 named "X" with the message "Y" reads "X (рядок 3): Y".
        for (const Finding &finding : model_->day_findings(row)) {
            auto *item = new QListWidgetItem(
                QStringLiteral("%1 (рядок %2): %3").arg(name).arg(row + 1).arg(finding.message),
                findings_);
            // The row's id travels with the item, for the itemActivated handler to emit; the
            // position in the list would not do, as a row can have several findings or none.
            item->setData(Qt::UserRole, id);
            item->setToolTip(finding.suggestion);
        }
    }
    // Hidden when empty, which leaves the splitter's whole height to the grid.
    findings_->setVisible(findings_->count() > 0);
}

} // namespace kavenor
