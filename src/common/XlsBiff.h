#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

// Records of the binary workbook format (BIFF8) as the .xls writer reads and
// writes them: little-endian values, records of a stream, the table of shared
// texts laid out over CONTINUE records, rows and cells.
namespace XlsBiff {

enum RecordType : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kExtSst = 0x00FF,
    kContinue = 0x003C,
    kFilePass = 0x002F,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kIndex = 0x020B,
    kDbCell = 0x00D7,
    kRow = 0x0208,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kFormula = 0x0006,
    kString = 0x0207,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kLabelSst = 0x00FD,
    kRString = 0x00D6,
    kArray = 0x0221,
    kShrFmla = 0x04BC,
    kTable = 0x0236,
    kMergedCells = 0x00E5,
    kMsoDrawing = 0x00EC,
    kObj = 0x005D,
    kNote = 0x001C,
    kTxo = 0x01B6,
};
const quint16 kBiff8 = 0x0600;
const quint16 kGlobals = 0x0005;
const quint16 kWorksheet = 0x0010;

// Largest data of one record.
const int kMaxRecordData = 8224;
// Smallest workbook stream: smaller ones would go into the compound file's
// mini stream, which some readers refuse for the workbook.
const int kMinStreamSize = 4096;
// Rows of one block of row records and their cells.
const int kRowBlock = 32;
// The cell format new cells use: the 16th format, the first that is no style.
const quint16 kDefaultCellXf = 15;

void add16(QByteArray &b, quint16 v);
void add32(QByteArray &b, quint32 v);
void addF64(QByteArray &b, double v);
void put16(QByteArray &b, int at, quint16 v);
void put32(QByteArray &b, int at, quint32 v);
quint16 u16(const char *p);
quint32 u32(const char *p);

// Appends one record; the position of its header in out.
int addRecord(QByteArray &out, quint16 type, const QByteArray &data);

bool fitsOneByte(const QString &text);
// A text with a one-byte character count (sheet and font names).
QByteArray shortText(const QString &text);

struct Record
{
    quint16 type = 0;
    int start = 0;  // header
    int length = 0; // data
    int dataAt() const { return start + 4; }
    int end() const { return start + 4 + length; }
};

// The record at pos; false when its header or data pass the end.
bool recordAt(const QByteArray &stream, int pos, Record *r);
// The records of the part that begins with a BOF at pos, up to the EOF that
// closes it (parts nested in it, such as charts, included), each with its
// nesting depth (1 for the part's own records).
bool readPart(const QByteArray &stream, int pos, QVector<Record> *records, QVector<int> *depths);
bool isBiff8Bof(const QByteArray &stream, const Record &r, quint16 kind);
QByteArray bof(quint16 kind);

// Lays texts out over an SST record and CONTINUE records after it, no record
// longer than the format allows. A text never starts without room for its
// header and first character; a text cut at a record's end goes on after an
// option byte that says how its characters are stored; a surrogate pair is
// never cut.
class SstLayout
{
public:
    // Begins with a record of the given type and data (the SST header for a
    // new table, nothing for more texts after an existing one).
    SstLayout(quint16 type, const QByteArray &data) { m_records.append({type, data}); }

    void add(const QString &text);

    struct Piece
    {
        quint16 type;
        QByteArray data;
    };
    const QVector<Piece> &records() const { return m_records; }
    // Where each text starts: its record and the offset in that record's data.
    const QVector<QPair<int, int>> &starts() const { return m_starts; }

private:
    QByteArray &current() { return m_records.last().data; }
    int room() const { return kMaxRecordData - m_records.last().data.size(); }
    void next() { m_records.append({kContinue, QByteArray()}); }

    QVector<Piece> m_records;
    QVector<QPair<int, int>> m_starts;
};

// The EXTSST record: for every dsst-th text its position in the stream and
// its offset from the start of the record (header included) it starts in.
QByteArray extSst(const QVector<QPair<quint32, quint16>> &starts);
// Writes laid-out texts into out, and the stream position of every text
// into starts.
void addSstRecords(QByteArray &out, const SstLayout &layout,
                   QVector<QPair<quint32, quint16>> *starts);

QByteArray rowRecord(int row, int firstColumn, int columnEnd);
QByteArray labelSst(int row, int column, quint16 xf, quint32 index);
QByteArray numberCell(int row, int column, quint16 xf, double value);
// A cell record of row, column and format followed by rest.
QByteArray singleCell(quint16 type, int row, int column, quint16 xf, const char *rest,
                      int restSize);
QByteArray dimensions(int firstRow, int rowEnd, int firstColumn, int columnEnd);

// The row records and cell records of a sheet, by row. Written in blocks of
// up to 32 rows: the blocks' row records, then the cells of those rows.
struct SheetRow
{
    QByteArray rowRecord; // empty when the row has none
    QByteArray cells;
};
void addCellTable(QByteArray &out, const QMap<int, SheetRow> &rows);

// The texts of the text cells, each once, in order of first use.
struct SharedTexts
{
    QVector<QString> texts;
    QHash<QString, quint32> index;
    quint32 uses = 0;

    quint32 add(const QString &text)
    {
        ++uses;
        const auto it = index.constFind(text);
        if (it != index.constEnd())
            return *it;
        const quint32 i = quint32(texts.size());
        index.insert(text, i);
        texts.append(text);
        return i;
    }
};

void padStream(QByteArray &stream);

} // namespace XlsBiff
