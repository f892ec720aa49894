#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

#include "CfbWriter.h"
#include "WorkbookSheet.h"
#include "XlsBiff.h"

// Fills a copy of a binary workbook (BIFF8 in a compound file): every record
// of its workbook stream and every other stream stay as they were; the new
// texts join the shared strings after the template's own; the cells land in
// the first sheet (in workbook order), in its blocks of rows, replacing the
// cells they meet and taking over their formats. The sheet's used range
// grows to the new cells, the index of row blocks is left out (readers do
// without it), the sheets' offsets and the index of shared strings are made
// anew. The template is outside input: anything that does not add up gives
// false with a reason.
class XlsTemplateFill
{
public:
    bool build(const QByteArray &templateFile, const WorkbookSheet &cells, QByteArray *file);

    QString errorString() const { return m_error; }

private:
    // One cell record of the sheet (several cells for MULRK and MULBLANK),
    // with the records that belong to it (a formula's text, shared formula,
    // array or table).
    struct CellUnit
    {
        int first = 0;
        int last = 0;
        QByteArray bytes;
        bool sharedFormula = false;
    };
    struct TemplateRow
    {
        QByteArray rowRecord;
        QVector<CellUnit> units;
    };
    struct Part
    {
        int start;
        int end;
    };

    bool fail(const QString &error);
    bool readCompound(const QByteArray &templateFile);
    bool readGlobals();
    bool readParts();
    bool readTexts();
    bool readFirstSheet();
    bool placeCells(const WorkbookSheet &cells);
    QByteArray firstSheet(const WorkbookSheet &cells) const;
    QByteArray workbookStream(const QByteArray &firstSheet) const;
    int partAt(quint32 offset) const;

    static QVector<CellUnit> splitMultiple(const CellUnit &unit);

    QString m_error;
    QVector<CfbWriter::Entry> m_entries;
    int m_workbookEntry = -1;
    QByteArray m_stream;

    // Globals: their records, the shared strings (SST and its CONTINUE
    // records, m_sstEnd past them), the sheet list, the number of formats.
    QVector<XlsBiff::Record> m_globals;
    int m_sstAt = -1;
    int m_sstEnd = -1;
    int m_xfCount = 0;
    QVector<int> m_boundSheets;
    quint32 m_oldTotal = 0;
    quint32 m_oldCount = 0;
    QVector<QPair<int, int>> m_oldStarts; // SST piece and offset of each text

    // The parts after the globals (sheets), and whatever follows them.
    QVector<Part> m_parts;
    int m_tailAt = 0;
    int m_firstPart = -1;

    // The first sheet: records, their depths, which ones the new table of
    // cells replaces, where that table goes, the cells by row.
    QVector<XlsBiff::Record> m_sheet;
    QVector<int> m_depths;
    QVector<bool> m_taken;
    int m_dimensionsAt = -1;
    int m_tableAt = -1;
    QMap<int, TemplateRow> m_rows;

    // The new cells' texts and how many template texts they replace.
    XlsBiff::SharedTexts m_shared;
    quint32 m_replacedTexts = 0;
};
