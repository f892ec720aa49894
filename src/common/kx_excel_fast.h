#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// One object of a spreadsheet program driven by automation: the program
// itself, a collection, a workbook, a sheet, a range or a cell. It offers the
// three facilities of an automation container: call a method, fetch a
// sub-object, read or set a property. Names are the program's own automation
// names ("Workbooks", "Open(const QString&)", "Value", ...).
class ExcelAutomationObject
{
public:
    virtual ~ExcelAutomationObject() = default;

    // False when the object has no control behind it (the program did not
    // answer, or the object does not exist).
    virtual bool isValid() const = 0;
    // The method's return value; an invalid variant when the call failed or
    // returned nothing.
    virtual QVariant dynamicCall(const char *function, const QVariantList &args = {}) = 0;
    // The sub-object, owned by the caller; null when there is none.
    virtual ExcelAutomationObject *querySubObject(const char *name, const QVariantList &args = {}) = 0;
    virtual QVariant property(const char *name) = 0;
    // Whether the program took the value.
    virtual bool setProperty(const char *name, const QVariant &value) = 0;
};

// Starts spreadsheet programs by their program identifier ("Excel.Application",
// "ET.Application", "ket.Application"). This platform has no automation
// server: every program started here has no control, so kx_excel_fast reports
// each step as failed and its callers take the workbook library instead.
// Tests install a factory that stands in for a program.
namespace ExcelAutomation {
using Factory = std::function<ExcelAutomationObject *(const QString &programId)>;

// The program's application object, owned by the caller; never null.
ExcelAutomationObject *start(const QString &programId);
// Replaces how programs are started; an empty factory restores the platform's.
void setFactory(Factory factory);
} // namespace ExcelAutomation

// Reads and writes workbooks through the spreadsheet program on this PC
// (Excel, or WPS when Excel does not answer), and reads comma-separated files
// (UTF-8, or the GBK code page). Every step reports false (or does nothing) when the
// program is missing or refuses it; callers then fall back to the workbook
// library. Nothing is logged here. Tables are lists of rows, each a list of
// cell values. Use on the thread that made the object.
class kx_excel_fast : public QObject
{
public:
    explicit kx_excel_fast(QObject *parent = nullptr);
    ~kx_excel_fast() override;

    // Starts the program and adds a workbook; path is kept for saveAs().
    bool newWorkbook(const QString &path);
    bool open(const QString &path);
    // index counts from 1. The sheet stays current even when its activation
    // gives no answer (false); reading and writing use it.
    bool setCurrentSheet(int index);
    // Appends the used range of the current sheet. In the first four rows
    // read, cells of a merged area other than its top-left cell become
    // invalid variants.
    bool readAll(QList<QList<QVariant>> &rows);
    // Rows of a comma-separated file as CsvText reads them (RFC 4180
    // quoting; UTF-8 when valid, else GBK). An unreadable file, one larger
    // than CsvText::kMaxFileSize or one with a quote left open gives no rows.
    static QList<QList<QVariant>> readCsv(const QString &path);
    // Writes rows from cell A1; false for no rows.
    bool writeRows(const QList<QList<QVariant>> &rows);
    // prefix is the first cell and ":" ("A2:"); rowOffset is the number of
    // rows above that cell (1 for "A2:"). The caller keeps both in step.
    bool writeRange(const QString &prefix, const QList<QList<QVariant>> &rows, int rowOffset);
    void save();
    // Saves to the path given to newWorkbook() or open() (nothing when there
    // is none), or to path, in the 97-2003 workbook format whatever the
    // extension.
    void saveAs();
    void saveAs(const QString &path);
    // Closes the workbook without saving and quits the program.
    void close();

    // Spreadsheet column letters of column n counted from 1 ("A", "Z", "AA");
    // empty below 1.
    static QString columnName(int n);

private:
    bool createApplication();
    QVariant usedRangeValue();
    bool mergedArea(int &row, int &column, int &rowCount, int &columnCount);
    void clearMergedCells(QList<QList<QVariant>> &rows, int first);
    static void variantToRows(const QVariant &value, QList<QList<QVariant>> &rows);
    static QVariant rowsToVariant(const QList<QList<QVariant>> &rows);

    struct Private;
    std::unique_ptr<Private> d;
};

// Writes rows from A1 into a new workbook at path: through the spreadsheet
// program when it takes them and saves a file, else (the program's file
// removed) through libxl_controller. The workbook is made under a temporary
// name beside path and replaces a file there only once it is whole
// (WholeFileWrite). False when both fail, with *diskFull telling a refusal for
// want of room; the caller logs.
bool writeNewWorkbook(const QString &path, const QList<QList<QVariant>> &rows,
                      bool *diskFull = nullptr);
