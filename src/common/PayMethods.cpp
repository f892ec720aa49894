/*
 * Holds the two shared payment maps and translates the known names for display.
 */
#include "PayMethods.h"

#include <QCoreApplication>

QMap<int, QString> payMethodNames;
QMap<int, QString> offeredPayMethods;

namespace {

// The macro only marks the names for translation; the array keeps the source text payMethodText()
// compares with.
const char *const kPayMethodNames[] = {
    QT_TRANSLATE_NOOP("PayMethods", "寄付月结"),
    QT_TRANSLATE_NOOP("PayMethods", "寄付现结"),
    QT_TRANSLATE_NOOP("PayMethods", "到付现结"),
    QT_TRANSLATE_NOOP("PayMethods", "第三方月结"),
};

} // namespace

QString payMethodText(const QString &name)
{
    for (const char *known : kPayMethodNames)
        if (name == QString::fromUtf8(known))
            return QCoreApplication::translate("PayMethods", known);
    return name;
}
