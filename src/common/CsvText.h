#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

// The one reader of comma-separated files, shared by the order import (through
// libxl_controller) and the address-book import (through kx_excel_fast).
namespace CsvText {

// Largest text file read as a table.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// The text of a file's bytes: UTF-8 (a byte-order mark dropped); bytes that
// are not valid UTF-8 come from a program that saved them in the Chinese ANSI
// code page (GBK).
QString decode(const QByteArray &data);

// The records of a comma-separated text (RFC 4180), appended to rows: fields
// apart at commas, a record ending at a line break (CR LF, LF or CR); a field
// that starts with a quote runs to the closing quote, over commas and line
// breaks, a doubled quote in it standing for one. Characters after the closing
// quote are kept; a quote that opens no field is an ordinary character. An
// empty line is a record of one empty field. Every cell is a text.
void split(const QString &text, QList<QVariantList> &rows);

// The records of the file at path; false (nothing appended) when it cannot be
// read or is larger than limit bytes.
bool readFile(const QString &path, qint64 limit, QList<QVariantList> &rows);

} // namespace CsvText
