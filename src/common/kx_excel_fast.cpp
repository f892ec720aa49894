/*
 * Drives a spreadsheet program through automation objects to read and write workbooks, and falls
 * back to the workbook library when a new file cannot be made that way. newWorkbook() or open()
 * starts the program and fills the chain of objects held in Private; setCurrentSheet() then picks
 * the sheet that readAll(), writeRows() and writeRange() work on. Saving must come before close(),
 * which discards unsaved changes and empties the chain. valid() guards the steps, so a missing
 * program ends in a plain false or an empty result. writeNewWorkbook() runs the whole sequence
 * under a temporary name.
 */
#include "kx_excel_fast.h"

#include "CsvText.h"
#include "WholeFileWrite.h"
#include "libxl_controller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// What this platform offers in place of a spreadsheet program: nothing.
class MissingProgram : public ExcelAutomationObject
{
public:
    bool isValid() const override { return false; }
    QVariant dynamicCall(const char *, const QVariantList &) override { return {}; }
    ExcelAutomationObject *querySubObject(const char *, const QVariantList &) override { return nullptr; }
    QVariant property(const char *) override { return {}; }
    bool setProperty(const char *, const QVariant &) override { return false; }
};

// A function-local static is built on first use, so setFactory() works even when called while
// other statics are still being initialised.
ExcelAutomation::Factory &installedFactory()
{
    static ExcelAutomation::Factory factory;
    return factory;
}

using Object = std::unique_ptr<ExcelAutomationObject>;

// Covers both ways an object can be absent: a null pointer from querySubObject() and an object
// with no control behind it.
bool valid(const Object &object)
{
    return object && object->isValid();
}

// Rows of the merged-cell pass: merged titles sit in the header rows.
constexpr int kMergedRows = 4;
// Excel's file format code of the 97-2003 workbook.
constexpr int kExcel8Format = 56;

} // namespace

ExcelAutomationObject *ExcelAutomation::start(const QString &programId)
{
    const Factory &factory = installedFactory();
    // An empty factory and a factory that returns null both end in a MissingProgram, which is why
    // callers get an object they can ask isValid() without a null check.
    ExcelAutomationObject *object = factory ? factory(programId) : nullptr;
    return object ? object : new MissingProgram;
}

void ExcelAutomation::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

// The objects run from the application down to the sheet in use. Each is owned here, and close()
// lets them go from the innermost outwards.
struct kx_excel_fast::Private
{
    kx_excel_fast *owner = nullptr;
    Object application;
    Object workbooks;
    Object workbook;
    Object worksheets;
    // The workbook itself after newWorkbook() or open(), and a sheet only once setCurrentSheet()
    // has found one; choose a sheet before reading or writing cells.
    Object current;
    QString path;
    QString currentName;
    // Set when ET or ket answered instead of Excel; writeRange() then hands over values by a
    // method call rather than a property.
    bool isWps = false;
};

kx_excel_fast::kx_excel_fast(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->owner = this;
}

kx_excel_fast::~kx_excel_fast()
{
    close();
}

// Closes whatever was open, then tries Excel, ET and ket in that order. With Excel the result is
// whether it accepted being hidden, and workbooks is fetched even if it did not; newWorkbook() and
// open() therefore test workbooks, not this result.
bool kx_excel_fast::createApplication()
{
    close();
    bool result = false;
    d->application.reset(ExcelAutomation::start(QStringLiteral("Excel.Application")));
    if (valid(d->application)) {
        result = d->application->setProperty("Visible", false);
    } else {
        d->application.reset(ExcelAutomation::start(QStringLiteral("ET.Application")));
        if (!valid(d->application))
            d->application.reset(ExcelAutomation::start(QStringLiteral("ket.Application")));
        result = valid(d->application);
        d->isWps = result;
    }
    if (!valid(d->application))
        return result;
    d->workbooks.reset(d->application->querySubObject("Workbooks"));
    return result;
}

bool kx_excel_fast::newWorkbook(const QString &path)
{
    createApplication();
    if (!valid(d->workbooks))
        return false;
    d->workbooks->dynamicCall("Add");
    d->workbook.reset(d->application->querySubObject("ActiveWorkBook"));
    if (!valid(d->workbook))
        return false;
    d->worksheets.reset(d->workbook->querySubObject("WorkSheets"));
    d->current.reset(d->application->querySubObject("ActiveWorkBook"));
    d->currentName = valid(d->current) ? d->current->property("Name").toString() : QString();
    // Stored only now because createApplication() calls close(), which clears the path.
    d->path = path;
    return true;
}

bool kx_excel_fast::open(const QString &path)
{
    createApplication();
    if (!valid(d->workbooks))
        return false;
    d->workbook.reset(d->workbooks->querySubObject("Open(const QString&)",
                                                   {QDir::toNativeSeparators(path)}));
    if (!valid(d->workbook))
        return false;
    d->worksheets.reset(d->workbook->querySubObject("WorkSheets"));
    d->path = path;
    d->current.reset(d->application->querySubObject("ActiveWorkBook"));
    d->currentName = valid(d->current) ? d->current->property("Name").toString() : QString();
    return true;
}

bool kx_excel_fast::setCurrentSheet(int index)
{
    if (!valid(d->worksheets))
        return false;
    // An index the program does not know leaves current invalid, so later reads and writes fail
    // instead of touching the sheet chosen before.
    d->current.reset(d->worksheets->querySubObject("Item(int)", {index}));
    if (!valid(d->current)) {
        d->currentName.clear();
        return false;
    }
    const bool activated = d->current->dynamicCall("Activate(void)").isValid();
    d->currentName = d->current->property("Name").toString();
    return activated;
}

// An invalid variant stands for every failure here: no current object, no used range, or a call
// without an answer. readAll() turns it into false.
QVariant kx_excel_fast::usedRangeValue()
{
    if (!valid(d->current))
        return {};
    Object range(d->current->querySubObject("UsedRange"));
    if (!valid(range))
        return {};
    return range->dynamicCall("Value");
}

// Expects a list of row lists. A row that is not itself a list is added as an empty row, which
// keeps the rows after it at their positions.
void kx_excel_fast::variantToRows(const QVariant &value, QList<QList<QVariant>> &rows)
{
    // A single cell's used range answers with the bare value, not a table.
    if (value.userType() != QMetaType::QVariantList)
        return;
    const QVariantList list = value.toList();
    for (const QVariant &row : list)
        rows.append(row.toList());
}

// row and column go in as the cell to test and come out as the top-left cell of its merged area,
// all counted from 1. On false the four arguments are untouched; a count the program does not give
// becomes 1.
bool kx_excel_fast::mergedArea(int &row, int &column, int &rowCount, int &columnCount)
{
    if (!valid(d->current))
        return false;
    Object cell(d->current->querySubObject("Cells(int,int)", {row, column}));
    if (!valid(cell) || !cell->property("MergeCells").toBool())
        return false;
    Object area(cell->querySubObject("MergeArea"));
    if (!valid(area))
        return false;
    row = area->property("Row").toInt();
    column = area->property("Column").toInt();
    Object areaRows(area->querySubObject("Rows"));
    Object areaColumns(area->querySubObject("Columns"));
    rowCount = valid(areaRows) ? areaRows->property("Count").toInt() : 1;
    columnCount = valid(areaColumns) ? areaColumns->property("Count").toInt() : 1;
    return true;
}

// The used range is taken to start at A1: table row k, cell j is sheet cell
// (k + 1, j + 1). Every cell of a merged area but its top-left one is emptied,
// within the first rows read and within the table.
void kx_excel_fast::clearMergedCells(QList<QList<QVariant>> &rows, int first)
{
    const int last = qMin(rows.size(), first + kMergedRows);
    for (int k = first; k < last; ++k) {
        for (int j = 0; j < rows.at(k).size(); ++j) {
            // Sheet rows count from the start of this read, not of the list: with first = 10,
            // table row 11 is sheet row 2.
            int top = k - first + 1;
            int left = j + 1;
            int rowCount = 1;
            int columnCount = 1;
            if (!mergedArea(top, left, rowCount, columnCount))
                continue;
            for (int r = top; r < top + rowCount; ++r) {
                // Back from sheet row to table row. For a merged A3:A6 read with first = 0 and six
                // rows, last is 4, so A4 is emptied while A5 and A6 keep their values.
                const int tableRow = first + r - 1;
                if (r < 1 || tableRow >= last)
                    continue;
                QList<QVariant> &cells = rows[tableRow];
                for (int c = left; c < left + columnCount; ++c) {
                    // Columns count from 1 and rows may differ in length, so a column past the end
                    // of this row is skipped. For a merged B1:C1, c = 2 is kept and c = 3 empties
                    // cells[2].
                    if (c < 1 || c > cells.size() || (r == top && c == left))
                        continue;
                    cells[c - 1] = QVariant();
                }
            }
        }
    }
}

bool kx_excel_fast::readAll(QList<QList<QVariant>> &rows)
{
    const QVariant value = usedRangeValue();
    if (!value.isValid())
        return false;
    // Taken before appending, so rows the caller already had in the list are not searched for
    // merged cells. A bare single value appends nothing, and readAll() still returns true.
    const int first = rows.size();
    variantToRows(value, rows);
    clearMergedCells(rows, first);
    return true;
}

// The whole file through CsvText, as libxl_controller reads a CSV: RFC 4180
// quoting, UTF-8 or GBK. A file beyond CsvText::kMaxFileSize, or one with a
// quote left open, gives no rows; the address-book import streams its CSV
// files through CsvText instead.
QList<QList<QVariant>> kx_excel_fast::readCsv(const QString &path)
{
    QList<QList<QVariant>> rows;
    CsvText::readFile(path, CsvText::kMaxFileSize, rows);
    return rows;
}

QVariant kx_excel_fast::rowsToVariant(const QList<QList<QVariant>> &rows)
{
    QVariantList table;
    table.reserve(rows.size());
    // Each row is wrapped in a QVariant because appending a bare list would splice its cells into
    // the table and lose the row boundaries.
    for (const QList<QVariant> &row : rows)
        table.append(QVariant(row));
    return table;
}

bool kx_excel_fast::writeRows(const QList<QList<QVariant>> &rows)
{
    if (rows.isEmpty() || !valid(d->current))
        return false;
    return writeRange(QStringLiteral("A1:"), rows, 0);
}

bool kx_excel_fast::writeRange(const QString &prefix, const QList<QList<QVariant>> &rows, int rowOffset)
{
    if (rows.isEmpty() || !valid(d->current))
        return false;
    // The width is that of the first row, which must not be empty, and the column letters fit only
    // a prefix in column A. For "A2:", rowOffset 1 and three rows of five cells, the address is
    // "A2:E4".
    const QString address = prefix + columnName(rows.first().size())
                            + QString::number(rowOffset + rows.size());
    Object range(d->current->querySubObject("Range(const QString&)", {address}));
    if (!valid(range))
        return false;
    const QVariant value = rowsToVariant(rows);
    if (d->isWps) {
        // The reply is not looked at, so on this branch true means only that the range was found
        // and the call was made.
        range->dynamicCall("SetValue(const QVariant&)", QVariantList{value});
        return true;
    }
    return range->setProperty("Value", value);
}

QString kx_excel_fast::columnName(int n)
{
    QString name;
    while (n > 0) {
        // These letters have no zero digit, so n is lowered before each division. For 28: 27 % 26
        // = 1 gives B, 27 / 26 = 1, then 0 gives A, making "AB"; 26 gives "Z" without a second
        // letter.
        --n;
        name.prepend(QChar(QLatin1Char('A').unicode() + n % 26));
        n /= 26;
    }
    return name;
}

void kx_excel_fast::save()
{
    // The path is only checked for being set; the program saves to the file it has the workbook
    // under.
    if (d->path.isEmpty() || !valid(d->workbook))
        return;
    d->workbook->dynamicCall("Save()");
}

void kx_excel_fast::saveAs()
{
    if (d->path.isEmpty())
        return;
    saveAs(d->path);
}

void kx_excel_fast::saveAs(const QString &path)
{
    if (!valid(d->workbook))
        return;
    d->path = path;
    QString windowsPath = path;
    // Replaced by hand because QDir::toNativeSeparators() changes slashes only when built for
    // Windows; d->path keeps the form it was given.
    windowsPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
    d->workbook->dynamicCall("SaveAs(const QString&,int,const QString&,const QString&,bool,bool)",
                             {windowsPath, kExcel8Format, QString(), QString(), false, false});
}

// Can be called repeatedly and with nothing open, as createApplication() and the destructor do.
// The workbook is closed before Quit, and its false argument drops unsaved changes without a
// question.
void kx_excel_fast::close()
{
    d->current.reset();
    d->worksheets.reset();
    if (valid(d->workbook))
        d->workbook->dynamicCall("Close(Boolean)", {false});
    d->workbook.reset();
    d->workbooks.reset();
    if (valid(d->application))
        d->application->dynamicCall("Quit()");
    d->application.reset();
    d->path.clear();
    d->currentName.clear();
}

bool writeNewWorkbook(const QString &path, const QList<QList<QVariant>> &rows, bool *diskFull)
{
    // Lives outside the lambda so that the library's disk-full answer outlasts the call and can be
    // joined with that of WholeFileWrite.
    bool libraryFull = false;
    WholeFileWrite out(path);
    const bool written =
        out.replace([&rows, &libraryFull](const QString &temporaryPath, QString *) {
            {
                // The program makes the file itself, under the temporary name.
                QFile::remove(temporaryPath);
                kx_excel_fast excel;
                // Empty rows make writeRows() return false, so an empty table goes to the library,
                // which saves a workbook without cells.
                if (excel.newWorkbook(temporaryPath) && excel.setCurrentSheet(1)
                    && excel.writeRows(rows)) {
                    excel.saveAs(temporaryPath);
                    // The program is closed before the file is measured. saveAs() reports nothing,
                    // so a file with some size is the only sign that saving worked.
                    excel.close();
                    if (QFileInfo(temporaryPath).size() > 0)
                        return true;
                }
                excel.close();
            }
            // What a half-done try of the program left goes first.
            QFile::remove(temporaryPath);
            // The library picks the format from the extension of temporaryPath and refuses one
            // that libxl_controller::kindOf() does not know.
            return libxl_controller::exportRows(temporaryPath, 0, 0, rows, true, &libraryFull);
        });
    // Set on success too, to false, so the caller need not initialise it.
    if (diskFull)
        *diskFull = !written && (out.diskFull() || libraryFull);
    return written;
}
