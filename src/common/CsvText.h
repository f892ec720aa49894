#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

// The one reader of comma-separated files, shared by the order import (whole
// through libxl_controller, a row at a time through ImportRowStream) and the
// address-book import (through kx_excel_fast).
namespace CsvText {

// Largest text file read as a table.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// The text of a file's bytes: UTF-8 (a byte-order mark dropped); bytes that
// are not valid UTF-8 come from a program that saved them in the Chinese ANSI
// code page (GBK).
QString decode(const QByteArray &data);

// Gets each record as it is complete; row may be moved from; position is the
// share of the input read (0 to 1). Giving false stops the reading.
using RowHandler = std::function<bool(QVariantList &row, double position)>;

// The records of a comma-separated text (RFC 4180) given a piece at a time:
// fields apart at commas, a record ending at a line break (CR LF, LF or CR); a
// field that starts with a quote runs to the closing quote, over commas and
// line breaks (also across pieces), a doubled quote in it standing for one.
// Characters after the closing quote are kept; a quote that opens no field is
// an ordinary character. An empty line is a record of one empty field. Every
// cell is a text.
class Splitter
{
public:
    explicit Splitter(RowHandler onRow) : m_onRow(std::move(onRow)) {}

    // False once the handler stopped the reading.
    bool feed(const QString &text, double position);
    // The last record, when the text does not end with a line break.
    bool finish(double position);

private:
    enum State { FieldStart, Quoted, QuoteSeen, Unquoted, AfterCr };

    void hand(double position);

    RowHandler m_onRow;
    State m_state = FieldStart;
    bool m_afterComma = false;
    bool m_stopped = false;
    QString m_field;
    QVariantList m_row;
};

// The records of a whole text, appended to rows.
void split(const QString &text, QList<QVariantList> &rows);

// The records of the file at path, a slice at a time, in the encoding decode()
// chooses (judged over the whole file first). False when the file cannot be
// opened or read; the records handed over before a read error stay handed.
bool streamFile(const QString &path, const RowHandler &onRow);

// The records of the file at path; false (nothing appended) when it cannot be
// read or is larger than limit bytes.
bool readFile(const QString &path, qint64 limit, QList<QVariantList> &rows);

} // namespace CsvText
