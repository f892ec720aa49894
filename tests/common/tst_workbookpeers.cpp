/*
 * Has LibreOffice build two workbooks and checks the rows importRows reads from them against one
 * fixed table. Qt Test calls initTestCase first; it writes the source sheet, runs convert twice
 * and leaves the paths in m_xlsx and m_xls, which the later test rows depend on. Each data row
 * then copies one of those files under a chosen name, so extension and content can be varied
 * separately. If the setup skips or fails, the data rows do not run.
 */
#include "GroupProcess.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "common/libxl_controller.h"

using Table = QList<QVariantList>;
Q_DECLARE_METATYPE(Table)

// Workbooks written by LibreOffice, an independent program, at test time and
// read by libxl_controller::importRows: texts, whole and fractional numbers,
// a date, an empty cell, and formulas whose cached results are what a reader
// must take (numbers, a text, an empty text, a truth value), with a second
// sheet that is not read.
class TestWorkbookPeers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsWhatLibreOfficeWrote_data();
    void readsWhatLibreOfficeWrote();

private:
    // format does double duty: it is the target type given to soffice and the name of the output
    // folder inside m_dir. With empty settings no settings file is written and the profile starts
    // with defaults.
    bool convert(const QString &source, const QString &format, const QString &profile,
                 const QByteArray &settings = QByteArray());

    // Holds the source, both profiles, the converted files and the renamed copies; all of it is
    // deleted with the test object.
    QTemporaryDir m_dir;
    QString m_soffice;
    QString m_xlsx;
    QString m_xls;
};

namespace {

// The source: a flat OpenDocument spreadsheet, first sheet "订单" and a
// second sheet "其他". The formula cells carry their results, as a saved
// file does.
const char kSource[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="订单">
<table:table-row>
<table:table-cell office:value-type="string"><text:p>名称</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>数量</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>单价</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>合计</text:p></table:table-cell>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="string"><text:p>苹果</text:p></table:table-cell>
<table:table-cell office:value-type="float" office:value="3"/>
<table:table-cell office:value-type="float" office:value="2.5"/>
<table:table-cell table:formula="of:=[.B2]*[.C2]" office:value-type="float" office:value="7.5"/>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="string"><text:p>香蕉</text:p></table:table-cell>
<table:table-cell office:value-type="float" office:value="-4"/>
<table:table-cell/>
<table:table-cell table:formula="of:=[.B3]*1.25" office:value-type="float" office:value="-5"/>
</table:table-row>
<table:table-row>
<table:table-cell table:formula="of:=[.A2]&amp;&quot;-&quot;&amp;[.A3]" office:value-type="string" office:string-value="苹果-香蕉"><text:p>苹果-香蕉</text:p></table:table-cell>
<table:table-cell table:formula="of:=SUM([.B2:.B3])" office:value-type="float" office:value="-1"/>
<table:table-cell office:value-type="date" office:date-value="2024-05-06"/>
<table:table-cell table:formula="of:=SUM([.D2:.D3])/4" office:value-type="float" office:value="0.625"/>
</table:table-row>
<table:table-row>
<table:table-cell office:value-type="string"><text:p>1234567890123</text:p></table:table-cell>
<table:table-cell office:value-type="float" office:value="1234567.125"/>
<table:table-cell table:formula="of:=[.B2]&gt;1" office:value-type="boolean" office:boolean-value="true"/>
<table:table-cell table:formula="of:=&quot;&quot;" office:value-type="string" office:string-value=""/>
</table:table-row>
</table:table>
<table:table table:name="其他">
<table:table-row><table:table-cell office:value-type="string"><text:p>第二页</text:p></table:table-cell></table:table-row>
</table:table>
</office:spreadsheet></office:body></office:document>
)xml";

// Settings of the profile that writes the .xls: formulas of a loaded .xlsx
// are recalculated, so every cached result (a text too) is LibreOffice's own.
const char kRecalculateOnLoad[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)xml";

// One table serves both files because the results stored in the source equal what a recalculation
// gives: 3 * 2.5 = 7.5, -4 * 1.25 = -5, 3 - 4 = -1 and (7.5 - 5) / 4 = 0.625. The fractions are
// exact in binary, so they can be compared without a tolerance. The header row counts as data, and
// a cell without a value is expected as an empty QString, not as an invalid QVariant.
Table expectedTable()
{
    return {
        {QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("单价"),
         QStringLiteral("合计")},
        {QStringLiteral("苹果"), 3.0, 2.5, 7.5},
        {QStringLiteral("香蕉"), -4.0, QString(), -5.0},
        {QStringLiteral("苹果-香蕉"), -1.0, 45418.0 /* 2024-05-06 */, 0.625},
        // A text of digits stays a text; a truth value is neither number nor text.
        {QStringLiteral("1234567890123"), 1234567.125, QString(), QString()},
    };
}

// Puts the type name before each value, so a number read as text shows up in a failure message:
// "double:3" against "QString:3".
QString describe(const Table &table)
{
    QStringList rows;
    for (const QVariantList &row : table) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells << QStringLiteral("%1:%2").arg(QString::fromLatin1(cell.typeName()),
                                                 cell.toString());
        rows << QLatin1Char('[') + cells.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return rows.join(QLatin1Char('\n'));
}

// Same cells with the same types: a number is a double, everything else a text.
bool sameTable(const Table &actual, const Table &expected)
{
    // Row and cell counts are compared before any indexing, which keeps at() in range and makes an
    // extra or missing row a mismatch.
    if (actual.size() != expected.size())
        return false;
    for (int r = 0; r < actual.size(); ++r) {
        if (actual.at(r).size() != expected.at(r).size())
            return false;
        for (int c = 0; c < actual.at(r).size(); ++c) {
            const QVariant &a = actual.at(r).at(c);
            const QVariant &e = expected.at(r).at(c);
            // The types are compared first because QVariant can call values of different types
            // equal, such as an int 3 and a double 3.0. A null and an empty QString count as the
            // same text.
            if (a.userType() != e.userType() || a != e)
                return false;
        }
    }
    return true;
}

} // namespace

bool TestWorkbookPeers::convert(const QString &source, const QString &format,
                                const QString &profile, const QByteArray &settings)
{
    const QString profileDir = m_dir.filePath(profile);
    if (!settings.isEmpty()) {
        QDir().mkpath(profileDir + QStringLiteral("/user"));
        // LibreOffice reads this file from the profile when it starts, so it must be complete
        // before the process is launched. Leaving the block closes it.
        QFile file(profileDir + QStringLiteral("/user/registrymodifications.xcu"));
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            return false;
    }
    GroupProcess process;
    // Error output joins standard output, so the single readAll below picks up both for the
    // warning.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_soffice, {officeProfileOption(profileDir),
                              QStringLiteral("--headless"), QStringLiteral("--norestore"),
                              QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"),
                              m_dir.filePath(format), source});
    // The limit is 100 seconds. The result is also false when the program could not be started.
    const bool finished = process.waitForFinished(100000);
    if (!finished)
        process.killGroup();
    const QByteArray output = process.readAll();
    // Exit status and code mean something only after the process has ended, so finished is tested
    // first. Success here does not prove that a file was written; the caller checks that.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << "soffice" << format << "failed:" << output;
        return false;
    }
    return true;
}

void TestWorkbookPeers::initTestCase()
{
    // Searches PATH; an empty result skips the whole test instead of failing it.
    m_soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (m_soffice.isEmpty())
        QSKIP("soffice (LibreOffice Calc, package libreoffice-calc-nogui) is not installed: "
              "no peer to write the workbooks");
    QVERIFY(m_dir.isValid());
    // The outputs keep this base name, so the paths built below must match it.
    const QString source = m_dir.filePath(QStringLiteral("订单表.fods"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(kSource) > 0);
    // Closing flushes the text to disk before another process opens it.
    file.close();

    // .xlsx from the source; .xls from that .xlsx, recalculated on load. Each
    // run has its own profile folder.
    QVERIFY(convert(source, QStringLiteral("xlsx"), QStringLiteral("profile-xlsx")));
    m_xlsx = m_dir.filePath(QStringLiteral("xlsx/订单表.xlsx"));
    QVERIFY(QFile::exists(m_xlsx));
    QVERIFY(convert(m_xlsx, QStringLiteral("xls"), QStringLiteral("profile-xls"),
                    QByteArray(kRecalculateOnLoad)));
    m_xls = m_dir.filePath(QStringLiteral("xls/订单表.xls"));
    // The leading bytes show that the two conversions really gave different containers, which the
    // renamed copies below rely on.
    QVERIFY(QFile::exists(m_xls));
    // A compound file and a zip package.
    QVERIFY(readAll(m_xls).startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)));
    QVERIFY(readAll(m_xlsx).startsWith("PK"));
}

void TestWorkbookPeers::readsWhatLibreOfficeWrote_data()
{
    QTest::addColumn<QString>("kind");     // which file
    QTest::addColumn<QString>("fileName"); // the name it is read under
    QTest::addColumn<bool>("readable");

    QTest::newRow("xlsx") << "xlsx"
                          << "book.xlsx" << true;
    QTest::newRow("xls") << "xls"
                         << "book.xls" << true;
    // Same bytes as the row before; only the name differs.
    QTest::newRow("et is an xls renamed") << "xls"
                                          << "book.et" << true;
    QTest::newRow("upper-case extension is no workbook") << "xls"
                                                         << "BOOK.XLS" << false;
    // Here the extension is an accepted one but the content is of the other kind, so the name
    // alone must not be enough.
    QTest::newRow("xls bytes under .xlsx") << "xls"
                                           << "wrong.xlsx" << false;
}

void TestWorkbookPeers::readsWhatLibreOfficeWrote()
{
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(bool, readable);

    const QString path = m_dir.filePath(QStringLiteral("read/") + fileName);
    QDir().mkpath(m_dir.filePath(QStringLiteral("read")));
    // QFile::copy neither creates folders nor overwrites a file, so the folder is made and an
    // earlier copy removed first. Where file names ignore case, "BOOK.XLS" would otherwise collide
    // with "book.xls".
    QFile::remove(path);
    QVERIFY(QFile::copy(kind == QLatin1String("xlsx") ? m_xlsx : m_xls, path));

    Table rows;
    QCOMPARE(libxl_controller::importRows(path, rows), readable);
    if (!readable) {
        // A refused file must leave no partial rows behind.
        QVERIFY(rows.isEmpty());
        return;
    }
    // The whole table is compared, so a row from the second sheet would fail as well. Both texts
    // go into one arg call, so a "%2" inside the first would not be replaced.
    QVERIFY2(sameTable(rows, expectedTable()),
             qPrintable(QStringLiteral("read:\n%1\nexpected:\n%2")
                            .arg(describe(rows), describe(expectedTable()))));
}

NQP_TEST_MAIN(TestWorkbookPeers)
#include "tst_workbookpeers.moc"
