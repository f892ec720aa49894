#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// Column titles of a sheet whose header spans one, two or three rows: a map
// from the 0-based column index to the title, in column order, without empty
// titles.
//
// A cell's title is its text without line breaks, trimmed, with inner runs of
// white space made one blank. Each cell counts by itself; a title is never
// copied to a neighbouring cell (an empty cell inside a merged area gives
// nothing).
//  - headerRows 1: the cells of row 0.
//  - headerRows 2: the lower title wins when it is not empty. Both rows must
//    have the same number of cells, more than one; otherwise the map is empty.
//  - any other value: three rows, the lowest non-empty title wins, with the
//    same condition on the widths. A "详细地址" under "收件详细地址" keeps the
//    middle title.
// Missing header rows are appended to rows as rows of empty texts as wide as
// row 0; callers read their data from index headerRows on.
QMap<int, QString> buildExcelHeaderMap(QList<QList<QVariant>> &rows, int headerRows);
