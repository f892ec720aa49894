#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class QIODevice;
class QTextCodec;
class QTextDecoder;

// The one reader of comma-separated files, shared by the order import (a row
// at a time through ImportRowStream), the address-book import (a row at a
// time, straight from streamFile()) and the whole-table readers
// libxl_controller and kx_excel_fast::readCsv().
namespace CsvText {

// Largest text file the whole-table readers take (readFile()); streamFile()
// has no limit.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// The bytes a file's encoding is judged from (see Decoder).
constexpr int kJudgedBytes = 64 * 1024;

// A file's bytes as text, given a slice at a time. The text is UTF-8 (a
// byte-order mark at the start dropped), unless its bytes are not valid
// UTF-8: then they come from a program that saved them in the Chinese ANSI
// code page (GB18030, which reads GBK alike). ASCII reads the same either way,
// so the choice waits for the first byte that is not ASCII and is made from
// the kJudgedBytes that start there (fewer when the bytes end first): a file
// of any length is judged from a bounded stretch, also one whose first
// Chinese character comes late; a character cut by the end of that stretch
// is no fault, one cut by the end of the bytes is.
class Decoder
{
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // The text of the next bytes as far as it is known; last: no bytes
    // follow (what was held back comes now).
    QString feed(const QByteArray &bytes, bool last);
    // The encoding chosen; null while only ASCII came.
    QTextCodec *codec() const { return m_codec; }

private:
    void judge(bool last);

    QTextCodec *m_codec = nullptr;
    std::unique_ptr<QTextDecoder> m_decoder;
    QByteArray m_held; // from the first byte that is not ASCII, until judged
    bool m_atStart = true; // nothing before the held bytes
};

// The text of a file's bytes, as Decoder reads them.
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
//
// A quote left open takes the records after it into one field. The splitter
// stops at the first sign of it: a quoted field still open at the end of the
// text, or one that ran over a line break and has more text after its
// closing quote (a stray quote further down closed it). openQuoteRow() then
// names the record where that quote opened; the records before it were
// handed over, that one and the rest are not.
class Splitter
{
public:
    explicit Splitter(RowHandler onRow) : m_onRow(std::move(onRow)) {}

    // False once the handler stopped the reading or a quote was left open.
    bool feed(const QString &text, double position);
    // The last record, when the text does not end with a line break.
    bool finish(double position);

    // The record (counted from 1) whose quote was left open; 0 when none.
    int openQuoteRow() const { return m_openQuoteRow; }

private:
    enum State { FieldStart, Quoted, QuoteSeen, Unquoted, AfterCr };

    void hand(double position);

    RowHandler m_onRow;
    State m_state = FieldStart;
    bool m_afterComma = false;
    bool m_stopped = false;
    bool m_quoteCrossedLine = false;
    int m_records = 0;
    int m_quoteRow = 0;
    int m_openQuoteRow = 0;
    QString m_field;
    QVariantList m_row;
};

// What the clerk is told about a file refused for a quote left open in row
// (counted from 1, the title row included).
QString openQuoteText(int row);

// The records of a whole text, appended to rows. False when a quote was left
// open (*openQuoteRow names its record); the records before it are appended.
bool split(const QString &text, QList<QVariantList> &rows, int *openQuoteRow = nullptr);

// The records of the file at path, a slice at a time, in the encoding
// Decoder chooses: a read that the handler stops early reads no further than
// its slice. False when the file cannot be opened or read, or when a quote
// was left open: then *refusal (when given) is openQuoteText() of its row.
// The records handed over before the failure stay handed.
bool streamFile(const QString &path, const RowHandler &onRow, QString *refusal = nullptr);
// The same from an open device, from where it stands.
bool streamDevice(QIODevice &device, const RowHandler &onRow, QString *refusal = nullptr);

// The records of the file at path; false (nothing appended) when it cannot be
// read, is larger than limit bytes or holds a quote left open (*refusal as
// for streamFile()).
bool readFile(const QString &path, qint64 limit, QList<QVariantList> &rows,
              QString *refusal = nullptr);

} // namespace CsvText
