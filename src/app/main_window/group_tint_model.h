// The drug table as the main window shows it: the core's table model with
// the rows of each combined infusion tinted, a soft colour per infusion.
#pragma once

#include <QIdentityProxyModel>

namespace kavenor {

class GroupTintModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

} // namespace kavenor
