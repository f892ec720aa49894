#include "libxl_controller.h"

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include "ClientLog.h"
#include "WorkbookSheet.h"
#include "XlsReader.h"
#include "XlsWriter.h"
#include "XlsxReader.h"
#include "XlsxWriter.h"

namespace {

const char *const kLevel = "运行";
const char *const kModule = "窗口主体";

// Largest text file read as a table, and largest binary workbook.
constexpr qint64 kMaxCsvSize = 64 * 1024 * 1024;
constexpr qint64 kMaxBinarySize = qint64(256) << 20;

// The text of a table value: numbers, dates and texts by their own conversion.
QString cellText(const QVariant &value)
{
    return value.toString();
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

bool libxl_controller::loadBook(const QString &filePath)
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
        return loadBinaryBook(filePath);

    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    auto *loaded = new WorkbookSheet;
    XlsxReader reader;
    if (!reader.read(&file, loaded)) {
        delete loaded;
        return false;
    }
    book = loaded;
    sheet = book;
    kind = newKind;
    path = filePath;
    return true;
}

// The first sheet of an ".xls"/".et" file as a sheet of its used rectangle:
// every cell of the rectangle is kept (an empty text too), so that the
// rectangle read back is the one the file holds.
bool libxl_controller::loadBinaryBook(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBinarySize)
        return false;
    const QByteArray data = file.read(kMaxBinarySize + 1);
    if (data.size() > kMaxBinarySize)
        return false;
    QList<QVariantList> rows;
    if (!readXlsFirstSheet(data, &rows))
        return false;
    auto *loaded = new WorkbookSheet;
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList &row = rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            const QVariant &value = row.at(c);
            const bool number = value.userType() == QMetaType::Double;
            if (!loaded->setCell(r, c, number ? WorkbookCell::ofNumber(value.toDouble())
                                              : WorkbookCell::ofText(value.toString()))) {
                delete loaded;
                return false;
            }
        }
    }
    book = loaded;
    sheet = book;
    kind = Kind::Binary;
    path = filePath;
    binaryFile = data;
    added = new WorkbookSheet;
    return true;
}

void libxl_controller::readCsvRows(QList<QVariantList> &rows) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > kMaxCsvSize)
        return;
    const QByteArray data = file.readAll();
    // UTF-8 (a byte-order mark dropped); a file that is not valid UTF-8 comes
    // from a program that saved it in the Chinese ANSI code page.
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
            text = gbk->toUnicode(data);
    }
    QTextStream stream(&text, QIODevice::ReadOnly);
    while (!stream.atEnd()) {
        const QStringList fields = stream.readLine().split(QLatin1Char(','));
        QVariantList row;
        row.reserve(fields.size());
        for (const QString &field : fields)
            row.append(field);
        rows.append(row);
    }
}

void libxl_controller::readRows(QList<QVariantList> &rows) const
{
    if (csv) {
        readCsvRows(rows);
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
    if (csv || !book)
        return false;
    QString error;
    if (kind == Kind::Xml) {
        XlsxWriter writer;
        if (writer.write(*book, path))
            return true;
        error = writer.errorString();
    } else {
        XlsWriter writer;
        if (added ? writer.fill(binaryFile, *added, path) : writer.write(*book, path))
            return true;
        error = writer.errorString();
    }
    CLIENT_LOG(kLevel, kModule, QStringLiteral("[libxl] ") + error);
    return false;
}

bool libxl_controller::exportRows(const QString &path, int startRow, int startColumn,
                                  const QList<QVariantList> &rows, bool newBook)
{
    libxl_controller controller;
    if (!(newBook ? controller.createBook(path) : controller.loadBook(path)))
        return false;
    if (!controller.writeRows(startRow, startColumn, rows)) {
        CLIENT_LOG(kLevel, kModule,
                   QStringLiteral("[libxl] ") + path + QStringLiteral(" 导出时写入文件发生错误."));
        return false;
    }
    const bool ok = controller.save();
    CLIENT_LOG(kLevel, kModule,
               QStringLiteral("[libxl] ") + path
                   + (ok ? QStringLiteral(" 导出保存成功.") : QStringLiteral(" 导出保存失败.")));
    return ok;
}

bool libxl_controller::importRows(const QString &path, QList<QVariantList> &rows)
{
    libxl_controller controller;
    if (!controller.loadBook(path))
        return false;
    controller.readRows(rows);
    return true;
}
