/*
 * Answers automation calls from in-memory state, so that code written against
 * ExcelAutomationObject runs without a spreadsheet program. The constructor installs a factory
 * that gives each started program a root FakeObject, and querySubObject hands out child objects
 * whose kind decides which names they understand. The objects keep little more than a position or
 * an address; the workbook state, merges, values and call log sit in the host, which they share
 * through a raw pointer, so the host must outlive them. Each request is logged before it can be
 * refused, so failed steps appear in the log too.
 */
#include "FakeExcelAutomation.h"

namespace {

enum class Kind { Application, Workbooks, Workbook, Worksheets, Sheet, UsedRange, Range, Cell, Area, Count };

// Cells(int,int) with 2 and 3 gives "2,3". A value without a text form, such as a list of row
// lists, leaves an empty entry; the host's writtenValue holds the content.
QString argumentText(const QVariantList &args)
{
    QStringList parts;
    for (const QVariant &arg : args)
        parts.append(arg.userType() == QMetaType::Bool ? (arg.toBool() ? QStringLiteral("true")
                                                                        : QStringLiteral("false"))
                                                       : arg.toString());
    return parts.join(QLatin1Char(','));
}

class FakeObject : public ExcelAutomationObject
{
public:
    FakeObject(FakeExcelAutomation *host, Kind kind, bool valid = true)
        : m_host(host), m_kind(kind), m_valid(valid)
    {
        // Invalid objects count as well, so a program that did not start must still be released
        // before the count returns to 0.
        ++m_host->liveObjects;
    }
    ~FakeObject() override { --m_host->liveObjects; }

    int row = 0;
    int column = 0;
    // An Area packs both its dimensions in here; a Count holds the one number unpacked from it.
    int count = 0;
    QString address;

    bool isValid() const override { return m_valid; }

    QVariant dynamicCall(const char *function, const QVariantList &args) override
    {
        const QString name = QString::fromLatin1(function);
        record(name, args);
        // failAt is compared with the bare name, whatever the kind or arguments. Leaving before
        // any state changes means that a failed Close(Boolean) keeps workbookHeld true.
        if (!m_valid || name == m_host->failAt)
            return {};
        if (m_kind == Kind::Workbooks && name == QLatin1String("Add")) {
            m_host->workbookHeld = true;
            return true;
        }
        if (m_kind == Kind::Sheet && name == QLatin1String("Activate(void)"))
            return m_host->activateAnswers ? QVariant(true) : QVariant();
        if (m_kind == Kind::UsedRange && name == QLatin1String("Value"))
            return m_host->usedRange;
        // A write that succeeds also returns an empty variant, just like a refused one; only
        // writtenAddress and writtenValue tell them apart.
        if (m_kind == Kind::Range && name == QLatin1String("SetValue(const QVariant&)")) {
            m_host->writtenAddress = address;
            m_host->writtenValue = args.value(0);
            return {};
        }
        // Closing the workbook or quitting the program drops what it held.
        if ((m_kind == Kind::Workbook && name == QLatin1String("Close(Boolean)"))
            || (m_kind == Kind::Application && name == QLatin1String("Quit()")))
            m_host->workbookHeld = false;
        // Names not handled above succeed too, without touching any state.
        return true;
    }

    // Gives null for a name the kind does not know. Nothing here keeps or deletes the returned
    // object, so releasing it falls to the caller.
    ExcelAutomationObject *querySubObject(const char *nameText, const QVariantList &args) override
    {
        const QString name = QString::fromLatin1(nameText);
        record(name, args);
        if (!m_valid || name == m_host->failAt)
            return nullptr;
        switch (m_kind) {
        case Kind::Application:
            if (name == QLatin1String("Workbooks"))
                return make(Kind::Workbooks);
            if (name == QLatin1String("ActiveWorkBook"))
                return m_host->workbookHeld ? make(Kind::Workbook) : nullptr;
            break;
        case Kind::Workbooks:
            if (name == QLatin1String("Open(const QString&)")) {
                // The path is only logged, not checked: any file opens unless failAt names this
                // call.
                m_host->workbookHeld = true;
                return make(Kind::Workbook);
            }
            break;
        case Kind::Workbook:
            if (name == QLatin1String("WorkSheets"))
                return make(Kind::Worksheets);
            break;
        case Kind::Worksheets:
            if (name == QLatin1String("Item(int)")) {
                const int index = args.value(0).toInt();
                // Sheets count from 1: with sheetCount 3, indexes 1 to 3 give a sheet, 0 and 4
                // give null. A missing argument reads as 0.
                return index >= 1 && index <= m_host->sheetCount ? make(Kind::Sheet) : nullptr;
            }
            break;
        case Kind::Sheet:
            if (name == QLatin1String("UsedRange"))
                return make(Kind::UsedRange);
            if (name == QLatin1String("Range(const QString&)")) {
                FakeObject *range = make(Kind::Range);
                range->address = args.value(0).toString();
                return range;
            }
            if (name == QLatin1String("Cells(int,int)")) {
                FakeObject *cell = make(Kind::Cell);
                cell->row = args.value(0).toInt();
                cell->column = args.value(1).toInt();
                return cell;
            }
            break;
        case Kind::Cell:
            if (name == QLatin1String("MergeArea")) {
                const FakeExcelAutomation::Merge *merge = m_host->mergeAt(row, column);
                if (!merge)
                    return nullptr;
                FakeObject *area = make(Kind::Area);
                area->row = merge->row;
                area->column = merge->column;
                // Two rows by three columns become 2003, which Rows and Columns split again as
                // 2003 / 1000 = 2 and 2003 % 1000 = 3. This holds only while columnCount stays
                // below 1000.
                area->count = merge->rowCount * 1000 + merge->columnCount;
                return area;
            }
            break;
        case Kind::Area:
            if (name == QLatin1String("Rows") || name == QLatin1String("Columns")) {
                FakeObject *counted = make(Kind::Count);
                counted->count = name == QLatin1String("Rows") ? count / 1000 : count % 1000;
                return counted;
            }
            break;
        default:
            break;
        }
        return nullptr;
    }

    QVariant property(const char *nameText) override
    {
        const QString name = QString::fromLatin1(nameText);
        m_host->calls.append(QStringLiteral("get ") + name);
        if (!m_valid || name == m_host->failAt)
            return {};
        // Answered for every kind: any sheet is "Sheet1" whatever its index, and all else is
        // "Book1".
        if (name == QLatin1String("Name"))
            return m_kind == Kind::Sheet ? QStringLiteral("Sheet1") : QStringLiteral("Book1");
        if (m_kind == Kind::Cell && name == QLatin1String("MergeCells"))
            return m_host->mergeAt(row, column) != nullptr;
        if (m_kind == Kind::Area && name == QLatin1String("Row"))
            return row;
        if (m_kind == Kind::Area && name == QLatin1String("Column"))
            return column;
        if (m_kind == Kind::Count && name == QLatin1String("Count"))
            return count;
        return {};
    }

    bool setProperty(const char *nameText, const QVariant &value) override
    {
        const QString name = QString::fromLatin1(nameText);
        m_host->calls.append(QStringLiteral("set ") + name);
        if (!m_valid || name == m_host->failAt)
            return false;
        if (m_kind == Kind::Range && name == QLatin1String("Value")) {
            m_host->writtenAddress = address;
            m_host->writtenValue = value;
        }
        // Other properties are accepted but not stored.
        return true;
    }

private:
    void record(const QString &name, const QVariantList &args)
    {
        m_host->calls.append(args.isEmpty() ? name : name + QLatin1Char(' ') + argumentText(args));
    }

    FakeObject *make(Kind kind) { return new FakeObject(m_host, kind); }

    FakeExcelAutomation *m_host;
    Kind m_kind;
    bool m_valid;
};

} // namespace

FakeExcelAutomation::FakeExcelAutomation()
{
    ExcelAutomation::setFactory([this](const QString &programId) -> ExcelAutomationObject * {
        calls.append(QStringLiteral("start ") + programId);
        // A program that does not answer still yields an object, an invalid one, so the caller has
        // to ask isValid() rather than test for null. Naming one program in failAt leaves the
        // others listed able to start.
        const bool answers = programs.contains(programId) && failAt != programId;
        return new FakeObject(this, Kind::Application, answers);
    });
}

FakeExcelAutomation::~FakeExcelAutomation()
{
    // The installed factory captures this object, so it must be replaced before the object is
    // gone.
    ExcelAutomation::setFactory({});
}

QStringList FakeExcelAutomation::callsStartingWith(const QString &prefix) const
{
    QStringList found;
    for (const QString &call : calls) {
        if (call.startsWith(prefix))
            found.append(call);
    }
    return found;
}

// A merge at row 2, column 3 of 2 by 2 cells covers rows 2 to 3 and columns 3 to 4. Where merges
// overlap, the first in the list wins. The pointer leads into merges, so changing that list can
// invalidate it.
const FakeExcelAutomation::Merge *FakeExcelAutomation::mergeAt(int row, int column) const
{
    for (const Merge &merge : merges) {
        if (row >= merge.row && row < merge.row + merge.rowCount && column >= merge.column
            && column < merge.column + merge.columnCount)
            return &merge;
    }
    return nullptr;
}
