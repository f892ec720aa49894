#include "libxl_controller.h"

#include <QFile>
#include <QLocale>

#include "ClientLog.h"
#include "CsvText.h"
#include "WorkbookSheet.h"
#include "XlsReader.h"
#include "XlsWriter.h"
#include "XlsxReader.h"
#include "XlsxWriter.h"

namespace {

const char *const kLevel = "运行";

// Largest binary workbook.
constexpr qint64 kMaxBinarySize = qint64(256) << 20;

// The text of a table value: dates and texts by their own conversion; a number
// in plain decimal digits (13900000000, not 1.39e+10), as few as read back as
// the same number, except for the very large and the very small.
QString cellText(const QVariant &value)
{
    const int type = value.userType();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double number = value.toDouble();
        const double magnitude = qAbs(number);
        if (qIsFinite(number) && (magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21)))
            return QString::number(number, 'f', QLocale::FloatingPointShortest);
    }
    return value.toString();
}

// The whole file, when it is no larger than limit; the room taken follows the
// file's size.
bool readWholeFile(const QString &path, qint64 limit, QByteArray *data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return false;
    *data = file.readAll();
    return file.error() == QFileDevice::NoError && data->size() <= limit;
}

} // namespace

libxl_controller::libxl_controller() = default;

libxl_controller::~libxl_controller()
{
    releaseBook();
}

libxl_controller::Kind libxl_controller::kindOf(const QString &path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return Kind::None;
    const QString extension = path.mid(dot);
    if (extension == QLatin1String(".xlsx"))
        return Kind::Xml;
    if (extension == QLatin1String(".xls") || extension == QLatin1String(".et"))
        return Kind::Binary;
    return Kind::None;
}

void libxl_controller::releaseBook()
{
    delete book;
    book = nullptr;
    sheet = nullptr;
    delete added;
    added = nullptr;
    binaryFile.clear();
    table.clear();
    tableHeld = false;
    kind = Kind::None;
}

bool libxl_controller::createBook(const QString &filePath)
{
    if (filePath.isEmpty())
        return false;
    releaseBook();
    const Kind newKind = kindOf(filePath);
    if (newKind == Kind::None)
        return false;
    book = new WorkbookSheet(QStringLiteral("Sheet1"));
    sheet = book;
    kind = newKind;
    path = filePath;
    return true;
}

bool libxl_controller::loadBook(const QString &filePath, bool toRead)
{
    if (filePath.isEmpty())
        return false;
    releaseBook();
    if (filePath.endsWith(QLatin1String(".csv"))) {
        csv = true;
        path = filePath;
        return true;
    }
    const Kind newKind = kindOf(filePath);
    if (newKind == Kind::None)
        return false;
    if (newKind == Kind::Binary)
        return loadBinaryBook(filePath, toRead);

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    XlsxReader reader;
    if (toRead) {
        // Read once, straight into the table that readRows() gives.
        QList<QVariantList> rows;
        if (!reader.readTable(&file, &rows))
            return false;
        table = rows;
        tableHeld = true;
    } else {
        auto *loaded = new WorkbookSheet;
        if (!reader.read(&file, loaded)) {
            delete loaded;
            return false;
        }
        book = loaded;
        sheet = book;
    }
    kind = newKind;
    path = filePath;
    return true;
}

// An ".xls"/".et" file: read into the table (toRead), or kept as it is for
// saving with the cells written (the file must be readable all the same).
bool libxl_controller::loadBinaryBook(const QString &filePath, bool toRead)
{
    QByteArray data;
    QList<QVariantList> rows;
    if (toRead) {
        // Read where it lies in the file (of the same largest size), straight
        // into the table.
        if (!readXlsFirstSheet(filePath, &rows))
            return false;
        table = rows;
        tableHeld = true;
    } else {
        if (!readWholeFile(filePath, kMaxBinarySize, &data) || !readXlsFirstSheet(data, &rows))
            return false;
        book = new WorkbookSheet;
        sheet = book;
        binaryFile = data;
        added = new WorkbookSheet;
    }
    kind = Kind::Binary;
    path = filePath;
    return true;
}

void libxl_controller::readCsvRows(QList<QVariantList> &rows) const
{
    CsvText::readFile(path, CsvText::kMaxFileSize, rows);
}

void libxl_controller::readRows(QList<QVariantList> &rows) const
{
    if (csv) {
        readCsvRows(rows);
        return;
    }
    if (tableHeld) {
        rows.append(table);
        return;
    }
    if (!sheet)
        return;
    const int firstColumn = sheet->firstColumn();
    const int columnEnd = sheet->columnEnd();
    const QVariant emptyText = QString();
    for (int r = sheet->firstRow(); r < sheet->rowEnd(); ++r) {
        QVariantList row;
        row.reserve(columnEnd - firstColumn);
        for (int c = firstColumn; c < columnEnd; ++c) {
            const WorkbookCell cell = sheet->cell(r, c);
            switch (cell.type) {
            case WorkbookCell::Number: row.append(cell.number); break;
            case WorkbookCell::Text: row.append(cell.text); break;
            default: row.append(emptyText); break;
            }
        }
        rows.append(row);
    }
}

bool libxl_controller::writeRows(int startRow, int startColumn, const QList<QVariantList> &rows)
{
    if (csv || startRow < 0 || startColumn < 0)
        return false;
    if (!sheet)
        return true;
    if (rows.isEmpty())
        return true;
    // Every row is written as wide as the first; cells a shorter row lacks are
    // written empty. The table must fit the format's limits. Cells written into
    // a loaded binary workbook are kept apart: saving adds them to the file.
    const int width = rows.first().size();
    const bool binary = kind == Kind::Binary;
    if (qint64(startRow) + rows.size() > (binary ? XlsWriter::kMaxRows : WorkbookSheet::kMaxRows)
        || qint64(startColumn) + width
               > (binary ? XlsWriter::kMaxColumns : WorkbookSheet::kMaxColumns))
        return false;
    WorkbookSheet *target = added ? added : sheet;
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantList &row = rows.at(i);
        for (int j = 0; j < width; ++j)
            target->setCell(startRow + i, startColumn + j,
                            WorkbookCell::ofText(j < row.size() ? cellText(row.at(j)) : QString()));
    }
    return true;
}

bool libxl_controller::save()
{
    saveFoundDiskFull = false;
    if (csv || !book)
        return false;
    QString error;
    if (kind == Kind::Xml) {
        XlsxWriter writer;
        if (writer.write(*book, path))
            return true;
        error = writer.errorString();
        saveFoundDiskFull = writer.diskFull();
    } else {
        XlsWriter writer;
        if (added ? writer.fill(binaryFile, *added, path) : writer.write(*book, path))
            return true;
        error = writer.errorString();
        saveFoundDiskFull = writer.diskFull();
    }
    CLIENT_LOG(kLevel, LogModule::kMainWindow, QStringLiteral("[libxl] ") + error);
    return false;
}

bool libxl_controller::writeAndSave(int startRow, int startColumn, const QList<QVariantList> &rows,
                                    bool *diskFull)
{
    if (!writeRows(startRow, startColumn, rows)) {
        CLIENT_LOG(kLevel, LogModule::kMainWindow,
                   QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出时写入文件发生错误."));
        return false;
    }
    const bool ok = save();
    if (diskFull)
        *diskFull = !ok && saveFoundDiskFull;
    CLIENT_LOG(kLevel, LogModule::kMainWindow,
               QStringLiteral("[libxl] ") + path
                   + (ok ? QStringLiteral(" 导出保存成功.") : QStringLiteral(" 导出保存失败.")));
    return ok;
}

bool libxl_controller::exportRows(const QString &path, int startRow, int startColumn,
                                  const QList<QVariantList> &rows, bool newBook, bool *diskFull)
{
    if (diskFull)
        *diskFull = false;
    libxl_controller controller;
    if (!(newBook ? controller.createBook(path) : controller.loadBook(path, false)))
        return false;
    return controller.writeAndSave(startRow, startColumn, rows, diskFull);
}

bool libxl_controller::exportIntoCopy(const QString &templatePath, const QString &path,
                                      int startRow, int startColumn,
                                      const QList<QVariantList> &rows, bool *diskFull)
{
    if (diskFull)
        *diskFull = false;
    if (path.isEmpty() || kindOf(path) != kindOf(templatePath))
        return false;
    libxl_controller controller;
    if (!controller.loadBook(templatePath, false))
        return false;
    // The copy is saved where it is wanted; the template is only read.
    controller.path = path;
    return controller.writeAndSave(startRow, startColumn, rows, diskFull);
}

bool libxl_controller::importRows(const QString &path, QList<QVariantList> &rows)
{
    libxl_controller controller;
    if (!controller.loadBook(path, true))
        return false;
    controller.readRows(rows);
    return true;
}
