/*
 * Builds .xls files in memory, either new ones with a single sheet or, through XlsTemplateFill,
 * filled copies of a template, and saves them. Both ways check the cells against the format's
 * limits first, and nothing is saved unless the build succeeds. For a new book the cell records
 * are made before the globals, because making them collects the shared texts that the globals must
 * contain. Failures leave their reason in m_error.
 */
#include "XlsWriter.h"

#include <QIODevice>

#include "CfbWriter.h"
#include "WholeFileWrite.h"
#include "XlsBiff.h"
#include "XlsTemplate.h"

using namespace XlsBiff;

namespace {

// ---- the globals of a new book ---------------------------------------------

QByteArray newBookGlobals(const SharedTexts &shared, int *boundSheetAt)
{
    // Needs the complete list of shared texts, so the cells must have been turned into records
    // before. The result has to stand at the very start of the stream, because the index of texts
    // holds positions counted from there.
    QByteArray out;
    addRecord(out, kBof, bof(kGlobals));
    QByteArray codePage;
    add16(codePage, 1200); // texts in UTF-16
    addRecord(out, kCodePage, codePage);
    QByteArray window;
    for (quint16 v : {0x0168, 0x001E, 0x3A5C, 0x2328, 0x0038, 0, 0, 1, 0x0258})
        add16(window, quint16(v));
    addRecord(out, kWindow1, window);

    // Five fonts: a sheet never refers to font 4, so the fifth record is the
    // first one a format may name after the four built in.
    QByteArray font;
    add16(font, 200); // 10 points
    add16(font, 0);
    add16(font, 0x7FFF);
    add16(font, 400);
    add16(font, 0);
    font.append(QByteArray(4, '\0'));
    font.append(shortText(QStringLiteral("Arial")));
    for (int i = 0; i < 5; ++i)
        addRecord(out, kFont, font);

    // Fifteen style formats and the cell format every cell uses.
    for (int i = 0; i <= int(kDefaultCellXf); ++i) {
        const bool style = i < int(kDefaultCellXf);
        QByteArray xf;
        add16(xf, 0);                       // font
        add16(xf, 0);                       // number format
        add16(xf, style ? 0xFFF5 : 0x0001); // locked; style without parent
        xf.append(char(0x20));              // aligned at the bottom
        xf.append(char(0));
        xf.append(char(0));
        xf.append(char(style ? 0xF4 : 0x00)); // attributes of their own
        add32(xf, 0);
        add32(xf, 0);
        add16(xf, 0x20C0); // automatic colours
        addRecord(out, kXf, xf);
    }
    QByteArray style;
    add16(style, 0x8000); // built-in style "Normal" on format 0
    style.append(char(0));
    style.append(char(0xFF));
    addRecord(out, kStyle, style);

    QByteArray sheet;
    // The caller gets the position of this field through boundSheetAt, which skips the record's
    // four-byte header.
    add32(sheet, 0); // placed once the sheet's position is known
    sheet.append(char(0));
    sheet.append(char(0));
    sheet.append(shortText(QStringLiteral("Sheet1")));
    *boundSheetAt = addRecord(out, kBoundSheet, sheet) + 4;

    // The number of uses comes before the number of texts, the same order in which
    // XlsTemplateFill::readTexts() reads them.
    QByteArray header;
    add32(header, shared.uses);
    add32(header, quint32(shared.texts.size()));
    SstLayout layout(kSst, header);
    for (const QString &text : shared.texts)
        layout.add(text);
    // addSstRecords() fills starts while it writes the texts, so the index can be made only after
    // it.
    QVector<QPair<quint32, quint16>> starts;
    addSstRecords(out, layout, &starts);
    addRecord(out, kExtSst, extSst(starts));
    addRecord(out, kEof, {});
    return out;
}

QByteArray window2()
{
    // The fields add up to 18 bytes, the size WINDOW2 has for a BIFF8 worksheet.
    QByteArray d;
    add16(d, 0x06B6); // grid, headers, zeros, outline; selected and shown
    add16(d, 0);
    add16(d, 0);
    add32(d, 64); // grid colour: automatic
    add16(d, 0);
    add16(d, 0);
    add32(d, 0);
    return d;
}

} // namespace

// Gives false so that a caller can set the reason and leave in one statement.
bool XlsWriter::failWith(const QString &error)
{
    m_error = error;
    return false;
}

bool XlsWriter::checkCells(const WorkbookSheet &cells)
{
    // The ends are one past the last row and column, so an end equal to the limit still fits: a
    // cell in row kMaxRows - 1 gives the end kMaxRows.
    if (!cells.isEmpty() && (cells.rowEnd() > kMaxRows || cells.columnEnd() > kMaxColumns))
        return failWith(QStringLiteral("the table passes the %1 rows or %2 columns of the format")
                            .arg(kMaxRows)
                            .arg(kMaxColumns));
    const auto &rows = cells.rows();
    for (auto row = rows.constBegin(); row != rows.constEnd(); ++row) {
        for (auto cell = row->constBegin(); cell != row->constEnd(); ++cell) {
            // The length is counted in UTF-16 units, so a character outside the basic plane counts
            // twice. The message adds 1 because rows are numbered from 0 here.
            if (cell->type == WorkbookCell::Text && cell->text.size() > kMaxTextLength)
                return failWith(QStringLiteral("a text in row %1 is longer than %2 characters")
                                    .arg(row.key() + 1)
                                    .arg(kMaxTextLength));
        }
    }
    return true;
}

bool XlsWriter::buildBook(const WorkbookSheet &sheet, QByteArray *file)
{
    m_error.clear();
    if (!checkCells(sheet))
        return false;

    // First pass: each text cell stores the index that shared.add() gives it, so the texts must
    // later be written in the order of shared.texts.
    SharedTexts shared;
    QMap<int, SheetRow> table;
    const auto &rows = sheet.rows();
    for (auto row = rows.constBegin(); row != rows.constEnd(); ++row) {
        SheetRow &out = table[row.key()];
        for (auto cell = row->constBegin(); cell != row->constEnd(); ++cell) {
            if (cell->type == WorkbookCell::Text)
                out.cells.append(
                    labelSst(row.key(), cell.key(), kDefaultCellXf, shared.add(cell->text)));
            else if (cell->type == WorkbookCell::Number)
                out.cells.append(numberCell(row.key(), cell.key(), kDefaultCellXf, cell->number));
        }
        // Cells in columns 1 and 4 give the span 1 to 5, its end one past the last. The map is
        // sorted by column, so its first and last keys are the bounds.
        if (!row->isEmpty())
            out.rowRecord = rowRecord(row.key(), row->firstKey(), row->lastKey() + 1);
    }

    int boundSheetAt = 0;
    QByteArray stream = newBookGlobals(shared, &boundSheetAt);
    // The sheet begins where the globals end, so their size is its offset: globals of 2000 bytes
    // put 2000 here. This has to happen before anything more is appended.
    put32(stream, boundSheetAt, quint32(stream.size()));
    // DIMENSIONS stands before the cells and WINDOW2 after them, the order
    // XlsTemplateFill::readFirstSheet() also expects when it reads a sheet.
    addRecord(stream, kBof, bof(kWorksheet));
    addRecord(stream, kDimensions,
              dimensions(sheet.firstRow(), sheet.rowEnd(), sheet.firstColumn(), sheet.columnEnd()));
    addCellTable(stream, table);
    addRecord(stream, kWindow2, window2());
    addRecord(stream, kEof, {});
    padStream(stream);
    *file = CfbWriter::buildSingle(QStringLiteral("Workbook"), stream);
    return true;
}

bool XlsWriter::buildFilled(const QByteArray &templateFile, const WorkbookSheet &cells,
                            QByteArray *file)
{
    m_error.clear();
    // XlsTemplateFill does not test the new cells against the limits itself, so this must come
    // before it.
    if (!checkCells(cells))
        return false;
    // A new object for each call, as it gathers state from one template and does not reset it.
    XlsTemplateFill fill;
    if (!fill.build(templateFile, cells, file))
        return failWith(fill.errorString());
    return true;
}

bool XlsWriter::writeTo(QIODevice *device, const QByteArray &file)
{
    // A device may take just part of the bytes, so writing goes on from where it stopped. A result
    // of 0 counts as a failure too, or the loop could run forever.
    qint64 written = 0;
    while (written < file.size()) {
        const qint64 n = device->write(file.constData() + written, file.size() - written);
        if (n <= 0)
            return failWith(QStringLiteral("cannot write the workbook: ") + device->errorString());
        written += n;
    }
    return true;
}

bool XlsWriter::save(const QByteArray &file, const QString &path)
{
    // Cleared first, so a full disk met by an earlier save is not reported again after one that
    // succeeds.
    m_diskFull = false;
    WholeFileWrite out(path);
    if (out.replace(file))
        return true;
    m_diskFull = out.diskFull();
    return failWith(QStringLiteral("cannot save %1: %2").arg(path, out.errorString()));
}

bool XlsWriter::write(const WorkbookSheet &sheet, const QString &path)
{
    QByteArray file;
    // When the build fails, save() is not called and the file at path is not touched.
    return buildBook(sheet, &file) && save(file, path);
}

bool XlsWriter::fill(const QByteArray &templateFile, const WorkbookSheet &cells,
                     const QString &path)
{
    QByteArray file;
    return buildFilled(templateFile, cells, &file) && save(file, path);
}
