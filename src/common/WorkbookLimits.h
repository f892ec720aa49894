#pragma once

#include <QString>
#include <QtGlobal>

// How much of a workbook the readers take before they refuse it. A workbook
// is outside input: a small zip can unzip to gigabytes, and one row or cell
// can hold all of it. Each limit is far above what a spreadsheet program
// writes for the largest order files, and low enough that a hostile file is
// refused within a second and without holding more than a slice of it.
namespace WorkbookLimits {

// Unzipped bytes of a part read whole (a sheet read into memory, the
// workbook, its relationships).
constexpr qint64 kPartBytes = qint64(256) << 20;
// Unzipped bytes of a sheet part read a row at a time: four times what
// 200,000 order rows with their texts inline take.
constexpr qint64 kStreamedSheetBytes = qint64(1) << 30;
// Unzipped bytes of the shared texts, and how many there are: they are held
// while the sheet is read (a million texts of an order sheet take some
// 50 MiB stored and 100 MiB held).
constexpr qint64 kSharedStringsBytes = qint64(64) << 20;
constexpr qint64 kSharedTexts = 2000000;
// Bytes of one row of a sheet part as stored; also of what comes before the
// first row and after the last one.
constexpr int kRowBytes = 16 << 20;
// Characters of one cell's text or of one shared text: the format's own limit.
constexpr int kCellCharacters = 32767;
// Cells in the used rectangle of a sheet read whole.
constexpr qint64 kCells = 5000000;
// Cells in the rectangle of the rows of a sheet read a row at a time (from
// column A): all the rows a sheet can have, 64 columns wide.
constexpr qint64 kStreamedCells = qint64(1048576) * 64;

} // namespace WorkbookLimits

// A limit a workbook went past, for the box that tells the clerk.
struct WorkbookLimitHit
{
    enum Kind {
        None,
        Part, // part unzips to more than limit bytes
        Row,  // row of part holds more than limit bytes
        Cell, // cell of part holds more than limit characters
        Count // part holds more than limit cells or shared texts
    };
    Kind kind = None;
    QString part; // the part's name in the package
    int row = 0;  // 1-based, for Row and Cell
    QString cell; // the cell's reference ("A1"), for Cell
    qint64 limit = 0;

    bool isSet() const { return kind != None; }
};
