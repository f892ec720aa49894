#include "HeaderTitles.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>

QStringList cutHeaderTitles(const QHeaderView *header, int firstSection)
{
    QStringList cut;
    if (!header || !header->model())
        return {QStringLiteral("(no header)")};
    const QStyle *style = header->style();
    int room = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    if (header->isSortIndicatorShown())
        room += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    for (int i = firstSection; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QString title =
            header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString();
        const int needed = header->fontMetrics().horizontalAdvance(title) + room;
        if (needed > header->sectionSize(i))
            cut << QStringLiteral("%1 (%2 > %3)").arg(title).arg(needed).arg(header->sectionSize(i));
    }
    return cut;
}
