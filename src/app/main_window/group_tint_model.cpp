#include "app/main_window/group_tint_model.h"

#include "draft/drug_table_model.h"

#include <QBrush>
#include <QColor>

#include <iterator>

namespace kavenor {

QVariant GroupTintModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::BackgroundRole)
        return QIdentityProxyModel::data(index, role);
    // A soft tint per group, repeating after the last one; rows outside any
    // group keep the table's own colours.
    static const char *const tints[]
        = {"#FFF1C2", "#D6F5E3", "#E1E6FF", "#FFE0E8", "#DDF3FF", "#F0E2FF", "#EDF7D0", "#FFE6D1"};
    const QVariant group = QIdentityProxyModel::data(index, DrugTableModel::GroupRole);
    if (!group.isValid())
        return {};
    return QBrush(QColor(QLatin1String(tints[size_t(group.toInt()) % std::size(tints)])));
}

} // namespace kavenor
