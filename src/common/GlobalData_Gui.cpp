// The parts of GlobalData that need widgets, built into the widget library.
#include "GlobalData.h"

#include <QComboBox>
#include <QIcon>
#include <QWidget>

void GlobalData::markHigherExpressItems(QComboBox *box) const
{
    if (!box || m_higherExpressTypes.isEmpty())
        return;
    const QIcon icon(QStringLiteral(":/images/main/higer_express.png"));
    for (int id : m_higherExpressTypes) {
        const int row = box->findData(QVariant(id), Qt::UserRole, Qt::MatchExactly);
        if (row >= 0)
            box->setItemIcon(row, icon);
    }
}

QWidget *GlobalData::dialogParent() const
{
    return qobject_cast<QWidget *>(mainWindow);
}
