#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

class WorkbookSheet;

// The client's direct reader and writer of workbook files: ".xlsx" (read by our
// own reader, written with libxlsxwriter), the binary kinds ".xls" and ".et"
// (read and written by our own reader and writer) and ".csv" (read only, as
// RFC 4180 says: quoted fields may hold commas, line breaks and doubled
// quotes; UTF-8, or GBK when the file is not valid UTF-8). The kind follows
// the extension, compared case-sensitively.
//
// Writing into an existing binary workbook (a template) keeps the file as
// it was and adds the cells to its first sheet; an existing ".xlsx" has its
// cells carried into a new file. Each kind has its own size limits (".xls":
// 65,536 rows and 256 columns); a table past them is refused and nothing is
// written. Saving goes through WholeFileWrite: a file already at the path is
// replaced only by the whole new one, and a failed save leaves it as it was
// (*diskFull tells a save refused for want of room).
//
// A table is a list of rows, each a list of cells in column order. Reading
// gives numbers as doubles, texts as texts and every other cell as an empty
// text; writing stores every cell as the text of its value (numbers in plain
// decimal digits that read back as the same number).
//
// A controller lives only inside one call of exportRows(), exportIntoCopy() or
// importRows().
class libxl_controller : public QObject
{
    Q_OBJECT

public:
    // Writes rows from (startRow, startColumn), 0-based, into a new workbook
    // (newBook) or into the workbook at path, and saves it at path.
    static bool exportRows(const QString &path, int startRow, int startColumn,
                           const QList<QVariantList> &rows, bool newBook, bool *diskFull = nullptr);

    // Writes rows from (startRow, startColumn) into a copy of the workbook at
    // templatePath and saves the copy at path, which must name the same kind
    // of workbook. The template stays as it was; so does a file at path until
    // the whole copy takes its place.
    static bool exportIntoCopy(const QString &templatePath, const QString &path, int startRow,
                               int startColumn, const QList<QVariantList> &rows,
                               bool *diskFull = nullptr);

    // Appends the used rectangle of the first sheet (or every line of a ".csv"
    // file) to rows. False when the file cannot be opened as a workbook; a
    // ".csv" path always gives true (no rows when the file cannot be read or
    // is larger than 64 MiB).
    static bool importRows(const QString &path, QList<QVariantList> &rows);

    ~libxl_controller() override;

private:
    enum class Kind { None, Xml, Binary };

    libxl_controller();

    bool createBook(const QString &path);
    // toRead: the book is read straight into the table readRows() gives;
    // otherwise it is held for writing into.
    bool loadBook(const QString &path, bool toRead);
    bool loadBinaryBook(const QString &path, bool toRead);
    void readRows(QList<QVariantList> &rows) const;
    bool writeRows(int startRow, int startColumn, const QList<QVariantList> &rows);
    bool save();
    void releaseBook();
    // Writes the rows into the book held, saves it at path and logs.
    bool writeAndSave(int startRow, int startColumn, const QList<QVariantList> &rows,
                      bool *diskFull);

    static Kind kindOf(const QString &path);
    void readCsvRows(QList<QVariantList> &rows) const;

    WorkbookSheet *book = nullptr;  // the workbook (one sheet), owned
    WorkbookSheet *sheet = nullptr; // the sheet read or written, owned by the book
    QString path;
    bool csv = false;
    Kind kind = Kind::None;
    QByteArray binaryFile;          // a loaded binary workbook, which saving fills
    WorkbookSheet *added = nullptr; // the cells written into binaryFile, owned
    QList<QVariantList> table;      // a book loaded to be read
    bool tableHeld = false;
    bool saveFoundDiskFull = false; // the last save failed for want of room
};
