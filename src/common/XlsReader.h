#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// Reads the first sheet (in workbook order) of a binary workbook (.xls, and
// .et which is the same format) into a table: one row per sheet row of the
// used rectangle of the cells present, every row as wide as that rectangle.
// Number cells (and formulas with a numeric result) give doubles, text cells
// (and formulas with a text result) give texts, every other cell (blank,
// boolean, error, and positions without a cell) gives an empty text.
//
// Only the BIFF8 format is read; older formats and encrypted workbooks give
// false. The file is outside input: a damaged file gives false, never a
// crash or a hang. On false rows is left unchanged and *error (when given)
// says why; on true the table is appended to rows.
//
// A file given by its path is read where it lies, a window at a time (the
// room taken follows the table, not the file). A file that changes while it
// is read may be refused, but never makes the reader crash.
bool readXlsFirstSheet(const QString &path, QList<QList<QVariant>> *rows, QString *error = nullptr);
bool readXlsFirstSheet(const QByteArray &file, QList<QList<QVariant>> *rows,
                       QString *error = nullptr);

// A row of the table and the share of the table handed over with it (0 to
// 1); the row may be moved from. Giving false stops the read.
using XlsRowHandler = std::function<bool(QList<QVariant> &row, double position)>;

// The rows readXlsFirstSheet() gives, handed to onRow one after the other.
// Every cell record is checked before the first row is handed over; when
// the sheet's cells come in order (row by row, left to right, as workbook
// programs write them) each row is handed over as soon as it is complete,
// else the table is made whole first. False with *error when the file cannot
// be read, or when it changed while it was read (rows may have been handed
// over then); true when the table was handed over or onRow stopped it.
bool streamXlsFirstSheet(const QString &path, const XlsRowHandler &onRow,
                         QString *error = nullptr);
