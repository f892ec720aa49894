/*
 * Looks a text up in Qt's translations or keeps its source, filling in a count.
 */
#include "PrintWords.h"

#include <QCoreApplication>

QString said(Wording wording, const char *context, const char *source, int n)
{
    if (wording == Wording::Clerk)
        return QCoreApplication::translate(context, source, nullptr, n);
    QString text = QString::fromUtf8(source);
    // At the default -1, %n stays as written.
    if (n >= 0)
        text.replace(QLatin1String("%n"), QString::number(n));
    return text;
}
