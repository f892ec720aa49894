#include "XlsxReader.h"

#include "XlsxText.h"

#include <limits>

#include <QIODevice>
#include <QXmlStreamReader>

#include <unzip.h>

namespace {

// minizip's file functions over an open, random-access QIODevice.
voidpf ZCALLBACK deviceOpen(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong ZCALLBACK deviceRead(voidpf, voidpf stream, void *buffer, uLong size)
{
    const qint64 got = static_cast<QIODevice *>(stream)->read(static_cast<char *>(buffer), size);
    return got < 0 ? 0 : static_cast<uLong>(got);
}

uLong ZCALLBACK deviceWrite(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T ZCALLBACK deviceTell(voidpf, voidpf stream)
{
    return static_cast<ZPOS64_T>(static_cast<QIODevice *>(stream)->pos());
}

long ZCALLBACK deviceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *device = static_cast<QIODevice *>(stream);
    qint64 base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = device->pos(); break;
    case ZLIB_FILEFUNC_SEEK_END: base = device->size(); break;
    default: return -1;
    }
    if (offset > ZPOS64_T(std::numeric_limits<qint64>::max() - base))
        return -1;
    const qint64 target = base + qint64(offset);
    return target <= device->size() && device->seek(target) ? 0 : -1;
}

int ZCALLBACK deviceClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK deviceError(voidpf, voidpf)
{
    return 0;
}

// The open entry of a zip as a sequential device, cut off at a byte limit
// whatever size the entry declares.
class ZipEntryDevice : public QIODevice
{
public:
    ZipEntryDevice(unzFile zip, qint64 limit) : m_zip(zip), m_limit(limit) {}

    bool isSequential() const override { return true; }
    bool overLimit() const { return m_overLimit; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_overLimit || m_failed)
            return -1;
        const unsigned chunk = unsigned(qMin<qint64>(maxSize, 1 << 20));
        const int got = unzReadCurrentFile(m_zip, data, chunk);
        if (got < 0) {
            m_failed = true;
            return -1;
        }
        m_total += got;
        if (m_total > m_limit) {
            m_overLimit = true;
            return -1;
        }
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    qint64 m_limit;
    qint64 m_total = 0;
    bool m_overLimit = false;
    bool m_failed = false;
};

// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml";
// a target starting with "/" is taken from the package root.
QString resolvePartName(const QString &sourcePart, const QString &target)
{
    QStringList parts;
    if (!target.startsWith(QLatin1Char('/'))) {
        parts = sourcePart.split(QLatin1Char('/'));
        parts.removeLast();
    }
    const QStringList pieces = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(piece);
    }
    return parts.join(QLatin1Char('/'));
}

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"
QString relationshipsPartOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1)
           + QStringLiteral(".rels");
}

struct Relationship
{
    QString id;
    QString type;
    QString target;
};

// The text of a shared string item or an inline string: its <t> elements,
// those inside phonetic runs (<rPh>) left out. Reads up to the end of the
// element that is current.
QString readRichText(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    int phoneticDepth = 0;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("rPh")) {
                ++phoneticDepth;
            } else if (xml.name() == QLatin1String("t")) {
                const QString piece = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
                if (phoneticDepth == 0)
                    text += piece;
            }
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phoneticDepth;
        }
    }
    return unescapeXlsxText(text);
}

// "C3" -> row 2, column 2. False for anything else or beyond the limits.
bool parseCellReference(QStringView ref, int *row, int *column)
{
    int i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref.at(i) >= QLatin1Char('A') && ref.at(i) <= QLatin1Char('Z')) {
        col = col * 26 + (ref.at(i).unicode() - 'A' + 1);
        if (col > WorkbookSheet::kMaxColumns)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    qint64 r = 0;
    for (; i < ref.size(); ++i) {
        if (ref.at(i) < QLatin1Char('0') || ref.at(i) > QLatin1Char('9'))
            return false;
        r = r * 10 + (ref.at(i).unicode() - '0');
        if (r > WorkbookSheet::kMaxRows)
            return false;
    }
    if (r < 1)
        return false;
    *row = int(r - 1);
    *column = int(col - 1);
    return true;
}

} // namespace

struct XlsxReader::Zip
{
    unzFile handle = nullptr;
    ~Zip()
    {
        if (handle)
            unzClose(handle);
    }
};

bool XlsxReader::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
    return false;
}

bool XlsxReader::withinCellLimit(const WorkbookSheet &sheet)
{
    // Checked as cells arrive, so that the cells held never outgrow the limit.
    if (qint64(sheet.rowEnd() - sheet.firstRow()) * (sheet.columnEnd() - sheet.firstColumn())
        > m_cellLimit)
        return fail(QStringLiteral("the used range spans more than %1 cells").arg(m_cellLimit));
    return true;
}

bool XlsxReader::readPart(Zip &zip, const QString &name, bool required,
                          const std::function<bool(QXmlStreamReader &)> &parse)
{
    // Part names of a package compare without regard to case.
    if (unzLocateFile(zip.handle, name.toUtf8().constData(), 2) != UNZ_OK)
        return required ? fail(QStringLiteral("part %1 is missing").arg(name)) : true;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return fail(QStringLiteral("part %1: bad zip entry").arg(name));
    if (info.flag & 1)
        return fail(QStringLiteral("part %1 is encrypted").arg(name));
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return fail(QStringLiteral("part %1: unknown compression").arg(name));
    if (info.uncompressed_size > ZPOS64_T(m_partLimit))
        return fail(QStringLiteral("part %1 is too large (%2 bytes)").arg(name).arg(info.uncompressed_size));
    if (unzOpenCurrentFile(zip.handle) != UNZ_OK)
        return fail(QStringLiteral("part %1 cannot be opened").arg(name));

    ZipEntryDevice entry(zip.handle, m_partLimit);
    entry.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&entry);
    bool ok = parse(xml);
    // Read to the end so that the checksum is verified; a DTD has no place in a
    // workbook part (and could expand entities).
    while (ok && !xml.atEnd()) {
        xml.readNext();
        if (xml.tokenType() == QXmlStreamReader::DTD)
            ok = fail(QStringLiteral("part %1 carries a DTD").arg(name));
    }
    const int closed = unzCloseCurrentFile(zip.handle);
    if (entry.overLimit())
        return fail(QStringLiteral("part %1 unzips beyond %2 bytes").arg(name).arg(m_partLimit));
    if (entry.failed() || closed != UNZ_OK)
        return fail(QStringLiteral("part %1 is damaged").arg(name));
    if (xml.hasError())
        return fail(QStringLiteral("part %1: %2 at line %3")
                        .arg(name, xml.errorString())
                        .arg(xml.lineNumber()));
    return ok;
}

bool XlsxReader::read(QIODevice *device, WorkbookSheet *sheet)
{
    m_error.clear();
    if (!device || !device->isOpen() || device->isSequential())
        return fail(QStringLiteral("no readable file"));

    zlib_filefunc64_def functions;
    functions.zopen64_file = deviceOpen;
    functions.zread_file = deviceRead;
    functions.zwrite_file = deviceWrite;
    functions.ztell64_file = deviceTell;
    functions.zseek64_file = deviceSeek;
    functions.zclose_file = deviceClose;
    functions.zerror_file = deviceError;
    functions.opaque = device;
    Zip zip;
    device->seek(0);
    zip.handle = unzOpen2_64("", &functions);
    if (!zip.handle)
        return fail(QStringLiteral("not a zip package"));

    const auto noDtd = [this](QXmlStreamReader &xml) {
        if (xml.tokenType() == QXmlStreamReader::DTD)
            return fail(QStringLiteral("a part carries a DTD"));
        return true;
    };
    const auto readRelationships = [&](const QString &part, QList<Relationship> *out) {
        return readPart(zip, relationshipsPartOf(part), false, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!noDtd(xml))
                    return false;
                if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                    const QXmlStreamAttributes attributes = xml.attributes();
                    if (attributes.value(QLatin1String("TargetMode")) != QLatin1String("External"))
                        out->append({attributes.value(QLatin1String("Id")).toString(),
                                     attributes.value(QLatin1String("Type")).toString(),
                                     attributes.value(QLatin1String("Target")).toString()});
                }
            }
            return !xml.hasError();
        });
    };

    // The workbook part, named by the package's relationships.
    QList<Relationship> packageRelationships;
    if (!readRelationships(QString(), &packageRelationships))
        return false;
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    for (const Relationship &relationship : qAsConst(packageRelationships)) {
        if (relationship.type.endsWith(QLatin1String("/officeDocument"))) {
            workbookPart = resolvePartName(QString(), relationship.target);
            break;
        }
    }

    // The first sheet in workbook order.
    QString sheetName;
    QString sheetId;
    bool haveSheet = false;
    if (!readPart(zip, workbookPart, true, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                xml.readNext();
                if (!noDtd(xml))
                    return false;
                if (!haveSheet && xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
                    haveSheet = true;
                    const QXmlStreamAttributes attributes = xml.attributes();
                    sheetName = attributes.value(QLatin1String("name")).toString();
                    for (const QXmlStreamAttribute &attribute : attributes) {
                        if (attribute.name() == QLatin1String("id")
                            && !attribute.namespaceUri().isEmpty())
                            sheetId = attribute.value().toString();
                    }
                }
            }
            return !xml.hasError();
        }))
        return false;
    if (!haveSheet)
        return fail(QStringLiteral("the workbook has no sheet"));

    QList<Relationship> workbookRelationships;
    if (!readRelationships(workbookPart, &workbookRelationships))
        return false;
    QString sheetPart;
    QString sharedStringsPart;
    for (const Relationship &relationship : qAsConst(workbookRelationships)) {
        if (relationship.id == sheetId && !sheetId.isEmpty())
            sheetPart = resolvePartName(workbookPart, relationship.target);
        else if (relationship.type.endsWith(QLatin1String("/sharedStrings")))
            sharedStringsPart = resolvePartName(workbookPart, relationship.target);
    }
    if (sheetPart.isEmpty())
        return fail(QStringLiteral("the first sheet has no part"));

    QStringList sharedStrings;
    if (!sharedStringsPart.isEmpty()
        && !readPart(zip, sharedStringsPart, true, [&](QXmlStreamReader &xml) {
               while (!xml.atEnd()) {
                   xml.readNext();
                   if (!noDtd(xml))
                       return false;
                   if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                       if (sharedStrings.size() >= m_cellLimit)
                           return fail(QStringLiteral("more shared texts than cells"));
                       sharedStrings.append(readRichText(xml));
                   }
               }
               return !xml.hasError();
           }))
        return false;

    WorkbookSheet result(sheetName.isEmpty() ? QStringLiteral("Sheet1") : sheetName);
    if (!readPart(zip, sheetPart, true, [&](QXmlStreamReader &xml) {
            int row = -1;
            int column = -1;
            while (!xml.atEnd()) {
                xml.readNext();
                if (!noDtd(xml))
                    return false;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("row")) {
                    const QStringView r = xml.attributes().value(QLatin1String("r"));
                    if (r.isEmpty()) {
                        ++row;
                    } else {
                        bool ok = false;
                        const int number = r.toInt(&ok);
                        if (!ok || number < 1 || number > WorkbookSheet::kMaxRows)
                            return fail(QStringLiteral("bad row number"));
                        row = number - 1;
                    }
                    column = -1;
                    continue;
                }
                if (xml.name() != QLatin1String("c"))
                    continue;
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView ref = attributes.value(QLatin1String("r"));
                if (ref.isEmpty()) {
                    row = qMax(row, 0);
                    ++column;
                } else if (!parseCellReference(ref, &row, &column)) {
                    return fail(QStringLiteral("bad cell reference %1").arg(ref.toString()));
                }
                const QString type = attributes.value(QLatin1String("t")).toString();
                QString value;
                bool hasValue = false;
                QString inlineText;
                // The children of <c>: <f> (formula, ignored), <v> (the value or
                // the cached result), <is> (an inline text).
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                        break;
                    if (!xml.isStartElement())
                        continue;
                    if (xml.name() == QLatin1String("v")) {
                        value = xml.readElementText();
                        hasValue = true;
                    } else if (xml.name() == QLatin1String("is")) {
                        inlineText = readRichText(xml);
                        hasValue = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                }
                if (xml.hasError())
                    return false;

                WorkbookCell cell;
                if (!hasValue) {
                    cell = WorkbookCell();
                } else if (type.isEmpty() || type == QLatin1String("n")) {
                    bool ok = false;
                    const double number = value.trimmed().toDouble(&ok);
                    if (!ok)
                        return fail(QStringLiteral("bad number in %1").arg(ref.toString()));
                    cell = WorkbookCell::ofNumber(number);
                } else if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int index = value.trimmed().toInt(&ok);
                    if (!ok || index < 0 || index >= sharedStrings.size())
                        return fail(QStringLiteral("bad shared string index in %1").arg(ref.toString()));
                    cell = WorkbookCell::ofText(sharedStrings.at(index));
                } else if (type == QLatin1String("str")) {
                    cell = WorkbookCell::ofText(unescapeXlsxText(value));
                } else if (type == QLatin1String("inlineStr")) {
                    cell = WorkbookCell::ofText(inlineText);
                } else if (type == QLatin1String("b")) {
                    cell = WorkbookCell::ofBoolean(value.trimmed() == QLatin1String("1"));
                } else {
                    // "e" (error) and "d" (a date as text) have no value of
                    // their own in the table.
                    cell = WorkbookCell::ofError();
                }
                if (!result.setCell(row, column, cell))
                    return fail(QStringLiteral("cell beyond the sheet's limits"));
                if (!withinCellLimit(result))
                    return false;
            }
            return !xml.hasError();
        }))
        return false;

    *sheet = result;
    return true;
}
