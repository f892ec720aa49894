/*
 * Builds the list of selectable accounts as plain data, without any widget, which fill() later
 * puts into a combo.
 */
#include "AccountChoice.h"

namespace AccountChoice {

QVector<Item> items(bool offerAll, const QString &allText, const QString &ownText,
                    const QVariant &ownData, const QVector<DepartmentRecord> &departments,
                    const QString &deptCode)
{
    QVector<Item> out;
    if (offerAll)
        out.append({allText, QVariant(), Everyone});
    out.append({ownText, ownData, OwnAccount});
    for (const DepartmentRecord &department : departments) {
        // Without offerAll, departments with another code are skipped along with their
        // sub-accounts, since the children are added further down.
        if (!offerAll && department.deptRelateCode != deptCode)
            continue;
        out.append({department.deptName, department.deptRelateCode, Department});
        for (const QPair<QString, QString> &child : department.children)
            out.append({department.deptName + QLatin1Char(':') + child.second, child.first, User});
    }
    return out;
}

} // namespace AccountChoice
