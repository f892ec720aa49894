/*
 * Builds a map from column index to title out of the first one, two or three rows of a sheet, the
 * lowest non-empty cell of a column giving its title. A table with fewer rows is first padded in
 * place, so the caller's rows may grow. Columns left without a title are dropped at the end, so
 * the keys can have gaps.
 */
#include "ExcelHeaderMap.h"

namespace {

QString cellTitle(const QList<QVariant> &row, int column)
{
    QString text = row.value(column).toString();
    // Removed before simplified(), which would turn the break into a space: "收件\n地址" becomes
    // "收件地址".
    text.remove(QLatin1Char('\n'));
    return text.trimmed().simplified();
}

// Needs at least one row, whose width the blank rows copy so that they pass the caller's width
// checks.
void padHeaderRows(QList<QList<QVariant>> &rows, int wanted)
{
    const int width = rows.first().size();
    while (rows.size() < wanted) {
        QList<QVariant> blank;
        blank.reserve(width);
        for (int i = 0; i < width; ++i)
            blank.append(QString());
        rows.append(blank);
    }
}

} // namespace

QMap<int, QString> buildExcelHeaderMap(QList<QList<QVariant>> &rows, int headerRows)
{
    QMap<int, QString> titles;
    if (rows.isEmpty())
        return titles;

    if (headerRows == 1) {
        const QList<QVariant> &top = rows.at(0);
        for (int i = 0; i < top.size(); ++i)
            titles.insert(i, cellTitle(top, i));
    } else if (headerRows == 2) {
        padHeaderRows(rows, 2);
        const int width = rows.at(0).size();
        // Rows of unequal width, or a single column, give an empty map.
        if (rows.at(1).size() == width && width > 1) {
            for (int i = 0; i < width; ++i) {
                const QString upper = cellTitle(rows.at(0), i);
                const QString lower = cellTitle(rows.at(1), i);
                titles.insert(i, lower.isEmpty() ? upper : lower);
            }
        }
    } else {
        // Any headerRows other than 1 or 2 is handled as three, 0 included.
        padHeaderRows(rows, 3);
        const int width = rows.at(0).size();
        if (rows.at(1).size() == width && rows.at(2).size() == width && width > 1) {
            for (int i = 0; i < width; ++i) {
                const QString top = cellTitle(rows.at(0), i);
                const QString middle = cellTitle(rows.at(1), i);
                const QString bottom = cellTitle(rows.at(2), i);
                QString title = !bottom.isEmpty() ? bottom : (!middle.isEmpty() ? middle : top);
                // The receiver's street column is often split into a group
                // title over a generic "详细地址"; the middle title says whose.
                if (bottom == QStringLiteral("详细地址") && middle == QStringLiteral("收件详细地址"))
                    title = middle;
                titles.insert(i, title);
            }
        }
    }

    for (auto it = titles.begin(); it != titles.end();) {
        if (it.value().isEmpty())
            it = titles.erase(it);
        else
            ++it;
    }
    return titles;
}
