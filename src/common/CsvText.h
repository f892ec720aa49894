#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class QIODevice;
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

// The encodings a comma-separated file is read in.
enum class Encoding {
    Judged, // chosen from the bytes, as Decoder says
    Utf8,
    Ansi, // the Chinese ANSI code page: GB18030, with the euro sign at 0x80
};

// A file's bytes as text, given a slice at a time. The text is UTF-8 (a
// byte-order mark at the start dropped), unless its bytes are not valid
// UTF-8: then they come from a program that saved them in the Chinese ANSI
// code page (GB18030, which reads GBK alike, and 0x80 the euro sign as that
// code page has it). ASCII reads the same either way, so the choice waits for
// the first byte that is not ASCII and is made from the kJudgedBytes that
// start there (fewer when the bytes end first): a file of any length is
// judged from a bounded stretch, also one whose first Chinese character comes
// late; a character cut by the end of that stretch is no fault, one cut by
// the end of the bytes is.
//
// A stretch of GBK can be valid UTF-8 too (牛 is C5 A3 in both): a byte
// further on that is not valid UTF-8 shows the choice was wrong (misjudged();
// not so for a file that starts with the UTF-8 byte-order mark), and the text
// given for the file is not its own: read the bytes again with a Decoder made
// for Encoding::Ansi. A byte not valid in the code page either (fault()) makes
// a file that neither encoding reads; so do lines of UTF-8 Chinese among those
// of the code page, which the code page reads without a fault where the
// Chinese runs have an even number of characters, garbled: a file read in the
// code page that holds a line whose bytes are all valid UTF-8 with three
// ideographs or more, or several such lines of one or two ideographs that are
// no chance among the others (see MixedLines in CsvText.cpp), is of two
// encodings at once (fault()).
class Decoder
{
public:
    explicit Decoder(Encoding encoding = Encoding::Judged);
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // The text of the next bytes as far as it is known; last: no bytes
    // follow (what was held back comes now).
    QString feed(const QByteArray &bytes, bool last);
    // As feed(), for fault() alone: the text is not made where it need not
    // be. A Decoder given check() is given feed() no more.
    void check(const QByteArray &bytes, bool last);
    // The encoding read in; Judged while only ASCII came.
    Encoding encoding() const { return m_encoding; }
    // A byte given so far is not valid in the encoding read in (its text
    // holds a replacement character there), or, at the end, the bytes ended
    // inside a character.
    bool fault() const;
    // A fault of a judged UTF-8 reading that the code page may read: the
    // Ansi encoding is chosen only where UTF-8 already failed, so this is
    // the one choice that a later byte shows wrong.
    bool misjudged() const;

private:
    class AnsiText;
    class MixedLines;
    class Utf8Check;

    void judge(bool last);
    void start(Encoding encoding);
    QString text(const QByteArray &bytes, bool last);

    const Encoding m_asked;
    Encoding m_encoding = Encoding::Judged;
    std::unique_ptr<QTextDecoder> m_utf8;
    std::unique_ptr<Utf8Check> m_check;
    std::unique_ptr<AnsiText> m_ansi;
    QByteArray m_held;            // from the first byte that is not ASCII, until judged
    bool m_atStart = true;        // nothing before the held bytes
    bool m_cutAtEnd = false;      // the bytes ended inside a UTF-8 character
    bool m_byteOrderMark = false; // the file starts with UTF-8's
    bool m_checking = false;      // in check()
};

// The text of a file's bytes, as Decoder reads them, in the code page when
// the UTF-8 judged from the head proves wrong. False when neither encoding
// reads them; *text is then the judged reading, replacement characters and
// all.
bool decode(const QByteArray &data, QString *text);
// The same, the text alone.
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

// What a stream's handler does with the records it is given.
enum class Use {
    // Keeps them (an import): the encoding is checked to the end of the file
    // before the first record is handed over, so no record is handed in an
    // encoding found wrong later (a second read of the bytes; a device that
    // cannot go back reads once and fails when the choice proves wrong).
    Keep,
    // Looks at the first ones and stops (the head of an import): the file is
    // read a slice at a time and judged from its head. A byte of a later
    // slice that shows the choice wrong reads the file again in the code page
    // when no record was handed yet; after that the read fails.
    Look,
};

// What the clerk is told about a file that neither encoding reads, or whose
// encoding proved wrong after records of it were handed over.
QString encodingText();

// The records of the file at path, a slice at a time, in the encoding
// Decoder chooses: a read (Use::Look) that the handler stops early reads no
// further than its slice. False when the file cannot be opened or read, when
// a quote was left open (*refusal, when given, is then openQuoteText() of its
// row), or when neither encoding reads the file or the encoding proved wrong
// after records were handed (*refusal is encodingText()). The records handed
// over before the failure stay handed.
bool streamFile(const QString &path, const RowHandler &onRow, QString *refusal = nullptr,
                Use use = Use::Keep);
// The same from an open device, from where it stands.
bool streamDevice(QIODevice &device, const RowHandler &onRow, QString *refusal = nullptr,
                  Use use = Use::Keep);

// The records of the file at path; false (nothing appended) when it cannot be
// read, is larger than limit bytes, holds a quote left open or is read by
// neither encoding (*refusal as for streamFile()).
bool readFile(const QString &path, qint64 limit, QList<QVariantList> &rows,
              QString *refusal = nullptr);

} // namespace CsvText
