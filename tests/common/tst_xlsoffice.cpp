#include "XlsPeers.h"

#include <QFile>
#include <QTemporaryDir>

#include "common/CfbFile.h"
#include "common/libxl_controller.h"

using namespace XlsPeers;

namespace {

// The rows written into the template that LibreOffice wrote, from its third row.
Table officeTemplateRows()
{
    return Table{{"KX001", "李雷", "13800138000", "地址不全"}, {"KX002", "韩梅梅"}};
}

} // namespace

// What LibreOffice, a third reader, sees in the binary workbooks we write: new
// books, an empty one, a filled template; and a template that LibreOffice
// itself wrote (laid out in its own way), filled by us. LibreOffice takes long
// to start, so every book is written first and all are converted to .xlsx in
// one run (then read by openpyxl); the test functions compare.
class TestXlsOffice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void newBooks_data();
    void newBooks();
    void emptyBooks_data();
    void emptyBooks();
    void filledTemplate();
    void templateFromSpreadsheetProgram();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Writes rows into a new book (newBook) or into the file at name, under
    // name, and keeps a copy under the extension LibreOffice expects.
    bool write(const QString &name, const Table &rows, int startRow, bool newBook,
               const QString &copy);

    QTemporaryDir m_dir;
    QStringList m_toConvert;
    QMap<QString, QJsonArray> m_seen; // by the name of the converted copy
};

bool TestXlsOffice::write(const QString &name, const Table &rows, int startRow, bool newBook,
                          const QString &copy)
{
    if (!libxl_controller::exportRows(path(name), startRow, 0, rows, newBook)
        || !QFile::copy(path(name), path(copy)))
        return false;
    m_toConvert << path(copy);
    return true;
}

void TestXlsOffice::initTestCase()
{
    if (soffice().isEmpty())
        QSKIP("soffice (LibreOffice) is not installed: the third reader is missing");
    QVERIFY(m_dir.isValid());
    runPeer({QStringLiteral("template"), path(QStringLiteral("template.xls"))});
    QVERIFY2(QFile::exists(path(QStringLiteral("template.xls"))), "xlwt made no template");

    // The template as LibreOffice writes it.
    const QString work = path(QStringLiteral("office"));
    QVERIFY(QDir().mkpath(work));
    GroupProcess p;
    p.start(soffice(),
            {officeProfileOption(path(QStringLiteral("profile"))),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
             QStringLiteral("--outdir"), work, path(QStringLiteral("template.xls"))});
    QVERIFY(p.waitForFinished(300000));
    QVERIFY(QFile::copy(work + QStringLiteral("/template.xls"),
                        path(QStringLiteral("office_template.xls"))));
    QVERIFY(QFile::copy(work + QStringLiteral("/template.xls"),
                        path(QStringLiteral("office_filled.xls"))));

    const QVector<NewBook> books = XlsPeers::newBooks();
    for (int i = 0; i < books.size(); ++i) {
        if (books.at(i).office)
            QVERIFY(write(books.at(i).name, books.at(i).rows, 0, true,
                          QStringLiteral("book%1.xls").arg(i)));
    }
    QVERIFY(write(QStringLiteral("empty.xls"), {}, 0, true, QStringLiteral("empty0.xls")));
    QVERIFY(write(QStringLiteral("empty.et"), {}, 0, true, QStringLiteral("empty1.xls")));
    QVERIFY(QFile::copy(path(QStringLiteral("template.xls")),
                        path(QStringLiteral("commit_error.xls"))));
    QVERIFY(write(QStringLiteral("commit_error.xls"), filledTemplateRows(), 2, false,
                  QStringLiteral("filled.xls")));
    QVERIFY(write(QStringLiteral("office_filled.xls"), officeTemplateRows(), 2, false,
                  QStringLiteral("office_filled_copy.xls")));

    m_seen = officeSheets(m_toConvert, path(QStringLiteral("converting")));
}

void TestXlsOffice::newBooks_data()
{
    QTest::addColumn<QString>("copy");
    QTest::addColumn<Table>("rows");
    const QVector<NewBook> books = XlsPeers::newBooks();
    for (int i = 0; i < books.size(); ++i) {
        if (books.at(i).office)
            QTest::newRow(books.at(i).row)
                << QStringLiteral("book%1.xls").arg(i) << books.at(i).rows;
    }
}

void TestXlsOffice::newBooks()
{
    QFETCH(QString, copy);
    QFETCH(Table, rows);
    const QJsonArray seen = m_seen.value(copy);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0)["name"].toString(), QStringLiteral("Sheet1"));
    compareCells(seen.at(0)["cells"], expectedCells(rows));
}

void TestXlsOffice::emptyBooks_data()
{
    QTest::addColumn<QString>("copy");
    QTest::newRow(".xls") << "empty0.xls";
    QTest::newRow(".et") << "empty1.xls";
}

void TestXlsOffice::emptyBooks()
{
    QFETCH(QString, copy);
    const QJsonArray seen = m_seen.value(copy);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0)["name"].toString(), QStringLiteral("Sheet1"));
    QVERIFY(seen.at(0)["cells"].toObject().isEmpty());
}

void TestXlsOffice::filledTemplate()
{
    const QJsonArray seen = m_seen.value(QStringLiteral("filled.xls"));
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0)["name"].toString(), QStringLiteral("模板"));
    QCOMPARE(seen.at(1)["name"].toString(), QStringLiteral("说明"));
    compareCells(seen.at(0)["cells"], filledTemplateCells());
    QCOMPARE(compact(seen.at(0)["merged"]), QStringLiteral("[\"A1:D1\"]"));
    const QJsonArray bold = seen.at(0)["bold"].toArray();
    QVERIFY2(bold.contains("A1") && bold.contains("D2") && !bold.contains("A3"),
             qPrintable(compact(bold)));
    const QJsonObject widths = seen.at(0)["widths"].toObject();
    QVERIFY2(widths["A"].toDouble() > 15 && widths["D"].toDouble() > 30,
             qPrintable(compact(widths)));
    compareCells(seen.at(1)["cells"], QJsonObject{{"A1", "第二张表"}, {"B4", 7.0}});
}

void TestXlsOffice::templateFromSpreadsheetProgram()
{
    // LibreOffice lays a file out in its own way: a workbook stream small
    // enough for the compound file's mini stream, formats of its own, empty
    // title cells as MULBLANK records.
    const QString original = path(QStringLiteral("office_template.xls"));
    const QString filled = path(QStringLiteral("office_filled.xls"));
    CfbFile cfb;
    QByteArray stream;
    QVERIFY(cfb.open(readAll(original)));
    QVERIFY(cfb.readStream(QStringLiteral("Workbook"), &stream));
    QVERIFY(stream.size() < 4096);

    const QJsonArray before = peerSheets(QStringLiteral("xlrd"), original);
    const Table rows = officeTemplateRows();
    const QJsonArray after = peerSheets(QStringLiteral("xlrd"), filled);
    QCOMPARE(after.size(), 2);
    QCOMPARE(compact(after.at(1)), compact(before.at(1)));
    for (const char *key : {"widths", "merged", "bold"})
        QCOMPARE(compact(after.at(0)[key]), compact(before.at(0)[key]));
    QJsonObject expected = before.at(0)["cells"].toObject();
    const QJsonObject added = expectedCells(rows, 2, 0);
    for (auto it = added.begin(); it != added.end(); ++it)
        expected.insert(it.key(), it.value());
    compareCells(after.at(0)["cells"], expected);
    Table back;
    QVERIFY(libxl_controller::importRows(filled, back));
    QCOMPARE(back.at(3).at(1).toString(), QStringLiteral("韩梅梅"));

    const QJsonArray seen = m_seen.value(QStringLiteral("office_filled_copy.xls"));
    QCOMPARE(seen.size(), 2);
    compareCells(seen.at(0)["cells"], expected);
    QCOMPARE(compact(seen.at(0)["merged"]), QStringLiteral("[\"A1:D1\"]"));
}

NQP_TEST_MAIN(TestXlsOffice)
#include "tst_xlsoffice.moc"
