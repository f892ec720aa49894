// The address book's workbooks: the record check and the title detection,
// export and import of real files through the scripted file dialogs, the
// import dialog, the error workbook of refused rows and the downloads of the
// blank templates and of the error template from the sandbox gateway.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCodec>
#include <QTimer>

#include "GatewayTestSupport.h"
#include "MadeUpAddresses.h"
#include "TestSupport.h"
#include "WaitBounds.h"
#include "common/CsvText.h"
#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "common/widgets/Labels.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/AppPaths.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/im_emport_excel.h"
#include "support/AddressBookSeed.h"
#include "support/SettingsFixture.h"
#include "support/UploadWorker.h"

using Table = QList<QVariantList>;

namespace {
const QStringList kTitles{"联系人",   "公司名称", "手机号码", "国家/地区", "地址",     "备注",
                          "联系电话", "邮箱",     "邮政编码", "统编号",    "证件类型", "证件号码"};
const QString kStreet = QStringLiteral("广东省深圳市南山区科技园一路8号");

sAddressInfo address(const QString &name, const QString &mobile, const QString &idType = "ID")
{
    sAddressInfo a;
    a.addresser_name = name;
    a.compant = QStringLiteral("凌途测试公司");
    a.mobile = mobile;
    a.phone = QStringLiteral("0755-8888");
    a.country_name = QStringLiteral("中国内地");
    a.address = kStreet + name;
    a.remark = QStringLiteral("备注") + name;
    a.email = QStringLiteral("kx@example.cn");
    a.post_code = QStringLiteral("518000");
    a.serial_code = QStringLiteral("TAX1");
    a.id_type = idType;
    a.id_number = QStringLiteral("110101199001011234");
    a.operate_type = 1;
    return a;
}

Table readBack(const QString &path)
{
    Table rows;
    libxl_controller::importRows(path, rows);
    return rows;
}

// The first sheet as openpyxl reads it: one line per row, cells joined by tabs.
QStringList openpyxlRows(const QString &path)
{
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, openpyxl\n"
                        "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                        "for row in ws.iter_rows(values_only=True):\n"
                        "    print('\\t'.join('' if c is None else str(c) for c in row))\n"),
         path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {QStringLiteral("openpyxl failed: ")
                + QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Waits for the modal import dialog, lets it finish and clicks "完成";
// whatever it showed lands in *status (the line of removed characters and
// the reason nothing was imported, empty when hidden, in *cleaned and
// *refused).
void finishImportDialog(QString *status, bool exportRefused = false, const QString &errorPath = {},
                        QString *cleaned = nullptr, QString *refused = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<im_export_excel_widget *>(QApplication::activeModalWidget());
        if (!dialog) {
            finishImportDialog(status, exportRefused, errorPath, cleaned, refused);
            return;
        }
        // Polls until the import has finished; the timer goes with the dialog.
        auto *poll = new QTimer(dialog);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, dialog, [=] {
            if (!dialog->doneButton->isEnabled())
                return;
            poll->stop();
            *status = dialog->statusLabel->text();
            if (cleaned)
                *cleaned = dialog->cleanedLabel->isVisible() ? dialog->cleanedLabel->text()
                                                             : QString();
            if (refused) {
                *refused = dialog->refusalLabel->isVisible() ? dialog->refusalLabel->text()
                                                             : QString();
                // The whole reason shows inside the dialog.
                dialog->layout()->activate();
                const QRect shown(dialog->refusalLabel->mapTo(dialog, QPoint(0, 0)),
                                  dialog->refusalLabel->size());
                if (!refused->isEmpty()
                    && (!dialog->rect().contains(shown)
                        || shown.height() < dialog->refusalLabel->heightForWidth(shown.width())))
                    *refused = QStringLiteral("cut off: ") + *refused;
            }
            if (exportRefused) {
                if (errorPath.isEmpty())
                    DialogAnswers::queueAcceptProposed();
                else
                    DialogAnswers::queueFileName(errorPath);
                QTest::mouseClick(dialog->exportLink, Qt::LeftButton);
            }
            QTest::mouseClick(dialog->doneButton, Qt::LeftButton);
        });
        poll->start();
    });
}
} // namespace

class TestAddressBookExcel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }
    QString dir() { return fx->appDir().path(); }
    QString shippedTemplate()
    {
        return QStringLiteral(NQP_SOURCE_DIR "/resources/excel/address_book.xls");
    }
    QString servedErrorTemplate()
    {
        return QStringLiteral(NQP_SOURCE_DIR "/resources/excel/gateway/addressbooks_error.xls");
    }
    void installTemplate(const QString &source, const QString &name)
    {
        QDir().mkpath(dir() + "/excel");
        QFile::remove(dir() + "/excel/" + name);
        QVERIFY(QFile::copy(source, dir() + "/excel/" + name));
    }
    template <class Page>
    std::unique_ptr<Page> makePage()
    {
        auto page = std::make_unique<Page>(db());
        page->setupUi();
        page->identityCheck = [](bool) { return 1; };
        return page;
    }

private slots:
    void init()
    {
        startAsDemo(fx);
        GlobalData::instance()->countries = {
            {"中国内地", "CN"}, {"中国香港", "HK"}, {"中国台湾", "TW"}, {"美国", "US"}};
        GlobalData::instance()->setLastDirectory(dir());
    }
    void cleanup() { fx.reset(); }

    // ---- export ----

    // Checked rows, or the whole book when none is checked; with the shipped
    // template (title row kept) or without it (no title row).
    void exportFiles_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("withTemplate");
        QTest::addColumn<bool>("checkOne");
        QTest::newRow("xls template all") << ".xls" << true << false;
        QTest::newRow("xls template checked") << ".xls" << true << true;
        QTest::newRow("xls plain") << ".xls" << false << false;
        QTest::newRow("xlsx plain checked") << ".xlsx" << false << true;
        QTest::newRow("xlsx over xls template") << ".xlsx" << true << false;
    }
    void exportFiles()
    {
        QFETCH(QString, extension);
        QFETCH(bool, withTemplate);
        QFETCH(bool, checkOne);
        if (withTemplate)
            installTemplate(shippedTemplate(), "address_book.xls");
        QVERIFY(db()->insertAddress(address("甲", "13800000001", "ID"), false));
        QVERIFY(db()->insertAddress(address("乙", "13800000002", "PASSPORT"), false));
        QVERIFY(db()->insertAddress(address("丙", "13800000003", "OTHER"), false));
        QVERIFY(db()->insertAddress(address("收", "13800000009"), true));
        auto page = makePage<AddressBookSender>();
        if (checkOne)
            QVERIFY(
                db()->exec("update user_address set is_select = 1 where addresser_name = '乙'"));
        int asked = 0;
        page->identityCheck = [&asked](bool) { return ++asked < 3 ? -2 : 1; };
        const QString path = dir() + "/out" + extension;
        QFile::remove(path);
        DialogAnswers::queueFileName(path);
        DialogAnswers::queueMessageBox(0);
        page->slotExportExcel();
        // The rows are read and written off the GUI thread; the box follows.
        QVERIFY(QTest::qWaitFor([&] { return !page->refreshPending(); }, 20000));
        QCOMPARE(asked, 3);
        const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("导出成功"));
        QCOMPARE(boxes.first().text, QStringLiteral("成功导出%1条数据").arg(checkOne ? 1 : 3));
        QCOMPARE(GlobalData::instance()->lastDirectory(), dir());

        Table rows = readBack(path);
        // An .xlsx cannot be a copy of the binary template: it gets its title row.
        const bool titled = withTemplate;
        QCOMPARE(rows.size(), (checkOne ? 1 : 3) + (titled ? 1 : 0));
        if (titled)
            QCOMPARE(rows.takeFirst().first().toString(), QStringLiteral("联系人"));
        const QVariantList yi = rows.at(checkOne ? 0 : 1);
        QCOMPARE(yi.size(), 12);
        QCOMPARE(yi.at(0).toString(), QStringLiteral("乙"));
        QCOMPARE(yi.at(3).toString(), QStringLiteral("中国内地"));
        QCOMPARE(yi.at(4).toString(), kStreet + "乙");
        QCOMPARE(yi.at(10).toString(), QStringLiteral("护照"));
        QCOMPARE(yi.at(11).toString(), QStringLiteral("110101199001011234"));
        if (!checkOne) {
            QCOMPARE(rows.at(0).at(10).toString(), QStringLiteral("身份证"));
            QCOMPARE(rows.at(2).at(10).toString(), QString());
        }
        if (extension == ".xlsx") {
            const QStringList peer = openpyxlRows(path);
            QCOMPARE(peer.size(), (checkOne ? 1 : 3) + (titled ? 1 : 0));
            QVERIFY2(peer.at((checkOne ? 0 : 1) + (titled ? 1 : 0))
                         .startsWith(QStringLiteral("乙\t凌途测试公司\t13800000002")),
                     qPrintable(peer.join('\n')));
        }
        if (withTemplate) // the template itself stays as shipped
            QCOMPARE(readBack(dir() + "/excel/address_book.xls").size(), 1);
    }

    // Enter in the save dialog: the proposed name, dotted time and all, is
    // written as a workbook and reads back.
    void exportAcceptingTheProposedName()
    {
        installTemplate(shippedTemplate(), "address_book.xls");
        QVERIFY(db()->insertAddress(address("甲", "13800000001"), true));
        QVERIFY(db()->insertAddress(address("乙", "13800000002"), true));
        auto page = makePage<AddressBookReceiver>();
        QDir().mkpath(dir() + "/exports");
        GlobalData::instance()->setLastDirectory(dir() + "/exports");
        DialogAnswers::queueAcceptProposed();
        DialogAnswers::queueMessageBox(0);
        page->slotExportExcel();
        // The rows are read and written off the GUI thread; the box follows.
        QVERIFY(QTest::qWaitFor([&] { return !page->refreshPending(); }, 20000));
        QCOMPARE(DialogAnswers::shownBoxes().value(0).title, QStringLiteral("导出成功"));
        const QString proposed = DialogAnswers::proposedPaths().value(0);
        QVERIFY2(QFileInfo(proposed).fileName().startsWith("通讯录收件人_")
                     && QFileInfo(proposed).fileName().count('.') == 4,
                 qPrintable(proposed));
        QCOMPARE(QDir(dir() + "/exports").entryList(QDir::Files),
                 QStringList{QFileInfo(proposed).fileName() + ".xls"});
        Table rows = readBack(proposed + ".xls");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).value(0).toString(), QStringLiteral("联系人"));
        QCOMPARE(rows.at(2).value(0).toString(), QStringLiteral("乙"));
        QCOMPARE(rows.at(2).value(4).toString(), kStreet + "乙");
    }

    // A CSV as a spreadsheet program saves it: quoted fields with commas,
    // doubled quotes and line breaks are cells of their own.
    void importQuotedCsv_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("GBK") << "gbk";
        QTest::newRow("UTF-8") << "utf8";
    }
    void importQuotedCsv()
    {
        QFETCH(QString, format);
        auto page = makePage<AddressBookReceiver>();
        const QString text =
            kTitles.join(',') + "\r\n"
            + "王小明,\"凌途测试部, 二组\",13800000001,中国内地,"
              "\"广东省深圳市南山区科技园一路8号, 3栋\"\"A\"\"座\",\"下午送,\r\n勿早\",0755-8888,"
              "kx@example.cn,518000,TAX1,身份证,110101199001011234\r\n"
            + "李小红,,13800000002,中国内地,\"广东省深圳市福田区华强北路1号,2楼\",,,,518031,,,\r\n";
        const QByteArray bytes = format == "gbk" ? QTextCodec::codecForName("GBK")->fromUnicode(text)
                                                 : text.toUtf8();
        const QString path = fx->appDir().write("quoted.csv", bytes);
        QString status;
        finishImportDialog(&status);
        DialogAnswers::queueFileName(path);
        page->slotImportExcel();
        QVERIFY2(status.contains("导入成功 2") && status.contains("导入失败 0"),
                 qPrintable(status));
        QCOMPARE(addressColumn(db(), "ifnull(addresser_name,'')||'|'||ifnull(compant,'')||'|'||"
                                     "ifnull(mobile,'')||'|'||ifnull(street_info,'')||'|'||"
                                     "ifnull(remark,'')||'|'||ifnull(phone,'')||'|'||"
                                     "ifnull(post_code,'')"),
                 (QStringList{"王小明|凌途测试部, 二组|13800000001|广东省深圳市南山区科技园一路8号, "
                              "3栋\"A\"座|下午送,\r\n勿早|0755-8888|518000",
                              // without a phone the mobile stands in, as for any import
                              "李小红||13800000002|广东省深圳市福田区华强北路1号,2楼||13800000002|"
                              "518031"}));
    }

    // Characters outside the basic plane go from names, companies and
    // addresses alike, and the result lists each row and field that lost
    // some (row numbers as in the file, past a blank row).
    void importListsRemovedCharacters_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << "csv";
        QTest::newRow("xlsx") << "xlsx";
    }
    void importListsRemovedCharacters()
    {
        QFETCH(QString, format);
        auto page = makePage<AddressBookReceiver>();
        Table rows{QVariantList(kTitles.begin(), kTitles.end())};
        rows << QVariantList{"王小明", "凌途测试公司", "13800000001", "中国内地",
                             QStringLiteral("广东省深圳市南山区\U0002A6A5路8号")}
             << QVariantList{"", "", "", "", "", "只有备注"}
             << QVariantList{QStringLiteral("李\U0001F600红"), QStringLiteral("凌途\U0001F4E6公司"),
                             "13800000002", "中国内地", kStreet};
        const QString path = dir() + "/plane." + format;
        if (format == "csv") {
            QString text;
            for (const QVariantList &row : rows) {
                QStringList cells;
                for (const QVariant &cell : row)
                    cells << cell.toString();
                text += cells.join(',') + "\r\n";
            }
            fx->appDir().write("plane.csv", text.toUtf8());
        } else {
            QVERIFY(libxl_controller::exportRows(path, 0, 0, rows, true));
        }
        QString status;
        QString cleaned;
        finishImportDialog(&status, false, {}, &cleaned);
        DialogAnswers::queueFileName(path);
        page->slotImportExcel();
        QVERIFY2(status.contains("导入成功 2") && status.contains("导入失败 0"),
                 qPrintable(status));
        QCOMPARE(cleaned, QStringLiteral("已去除生僻字或表情等无法保存的字符：第2行 地址、"
                                         "第4行 联系人、第4行 公司"));
        QCOMPARE(addressColumn(db(), "addresser_name||'|'||compant||'|'||street_info"),
                 (QStringList{"王小明|凌途测试公司|广东省深圳市南山区路8号",
                              "李红|凌途公司|" + kStreet}));

        // A file without such characters shows no such line.
        QVERIFY(db()->exec("delete from user_address"));
        rows.removeAt(3);
        rows[1][4] = kStreet;
        QFile::remove(path);
        QVERIFY(libxl_controller::exportRows(dir() + "/plain.xlsx", 0, 0, rows, true));
        finishImportDialog(&status, false, {}, &cleaned);
        DialogAnswers::queueFileName(dir() + "/plain.xlsx");
        page->slotImportExcel();
        QVERIFY2(status.contains("导入成功 1"), qPrintable(status));
        QCOMPARE(cleaned, QString());
    }

    // A quote left open in a CSV file would take the rows after it into one
    // cell: nothing is imported and the row where it opened is named, before
    // the dialog when it is the first data row, else in the dialog's result.
    void importOpenQuote_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("reason");
        const QString rest = "李小红,,13800000002,中国内地," + kStreet + "\n" + "赵小刚,,13800000003,中国内地,"
                             + kStreet + "\n";
        QTest::newRow("first data row")
            << "王小明,,13800000001,中国内地,\"" + kStreet + "\n" + rest
            << "第2行的引号没有闭合，其后的行无法读取，文件未导入" << QString();
        QTest::newRow("a later row, closed by a stray quote")
            << "王小明,,13800000001,中国内地," + kStreet + "\n" + "钱小丽,,13800000004,中国内地,\""
                   + kStreet + "\n" + rest + "孙小强,,13800000005,中国内地,\"" + kStreet + "\"\n"
            << QString() << "第3行的引号没有闭合，其后的行无法读取，文件未导入";
    }
    void importOpenQuote()
    {
        QFETCH(QString, lines);
        QFETCH(QString, box);
        QFETCH(QString, reason);
        auto page = makePage<AddressBookSender>();
        const QString path = fx->appDir().write(
            "quote.csv", ("联系人,公司名称,手机号码,国家/地区,地址\n" + lines).toUtf8());
        QString status;
        QString refused;
        if (box.isEmpty())
            finishImportDialog(&status, false, {}, nullptr, &refused);
        else
            DialogAnswers::queueMessageBox(0);
        DialogAnswers::queueFileName(path);
        page->slotImportFromExcel();
        QCOMPARE(DialogAnswers::shownBoxes().size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty()) {
            QCOMPARE(DialogAnswers::shownBoxes().first().title, QStringLiteral("导入失败"));
            QCOMPARE(DialogAnswers::shownBoxes().first().text, box);
        }
        QCOMPARE(status, reason.isEmpty() ? QString() : "<font color='red'>导入失败</font>");
        QCOMPARE(refused, reason);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"0"});
    }

    // A CSV file beyond the 64 MiB the whole-table reader takes is read to
    // its end a slice at a time: the rows after the bulk of the file arrive.
    void importLargeCsv()
    {
        const QString path = dir() + "/large.csv";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QString row = "%1,,138%2,中国内地," + kStreet + "\n";
        QByteArray head = (kTitles.mid(0, 5).join(',') + "\n").toUtf8();
        for (int i = 0; i < 1000; ++i)
            head += row.arg(QStringLiteral("客户%1").arg(i)).arg(i, 8, 10, QChar('0')).toUtf8();
        file.write(head);
        // A row without contact, number or address (dropped), its sixth cell
        // filling the file past 65 MiB.
        file.write(",,,,,");
        const QByteArray bulk(1 << 20, 'x');
        for (int i = 0; i < 65; ++i)
            file.write(bulk);
        file.write("\n" + row.arg("末行客户").arg(99999999).toUtf8());
        file.close();
        QVERIFY(QFileInfo(path).size() > (qint64(65) << 20));

        auto page = makePage<AddressBookSender>();
        QString status;
        finishImportDialog(&status);
        DialogAnswers::queueFileName(path);
        page->slotImportFromExcel();
        QVERIFY2(status.contains("导入成功 1001") && status.contains("导入失败 0"),
                 qPrintable(status));
        QCOMPARE(addressColumn(db(), "addresser_name", "mobile = '13899999999'"),
                 QStringList{"末行客户"});
        QFile::remove(path);
    }

    // A refused or cancelled identity check asks for no file and writes none.
    void refusedIdentityWritesNothing()
    {
        QVERIFY(db()->insertAddress(address("甲", "13800000001"), false));
        auto page = makePage<AddressBookSender>();
        page->identityCheck = [](bool) { return 0; };
        page->slotExportExcel(); // a file dialog would end the test: none is queued
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        QCOMPARE(QDir(dir()).entryList({"*.xls", "*.xlsx"}), QStringList());
    }

    // ---- import ----

    // What the export writes imports again as the same entries, in every
    // format a clerk brings; the rows then upload in the background, and the
    // missing error template is fetched from the gateway.
    void importFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("exported xls") << "xls";
        QTest::newRow("exported xlsx") << "xlsx";
        QTest::newRow("GBK csv") << "gbk";
        QTest::newRow("UTF-8 csv") << "utf8";
    }
    void importFormats()
    {
        QFETCH(QString, format);
        installTemplate(shippedTemplate(), "address_book.xls");
        QVERIFY(db()->insertAddress(address("甲", "13800000001", "ID"), true));
        QVERIFY(db()->insertAddress(address("乙", "13800000002", "PASSPORT"), true));
        auto page = makePage<AddressBookReceiver>();
        const QString columns =
            "addresser_name,compant,mobile,phone,country_name,street_info,remark,"
            "email,post_code,serial_code,id_type,id_number";
        const QStringList before = addressColumn(db(), columns.split(',').join("||'|'||"));

        QString path = dir() + "/book." + (format.startsWith("xls") ? format : "csv");
        if (format.startsWith("xls")) {
            DialogAnswers::queueFileName(path);
            DialogAnswers::queueMessageBox(0);
            page->slotExportExcel();
            // The rows are read and written off the GUI thread; the box follows.
            QVERIFY(QTest::qWaitFor([&] { return !page->refreshPending(); }, 20000));
        } else {
            QString text = kTitles.join(',') + "\r\n";
            for (const QString &n : QStringList{"甲", "乙"}) {
                const sAddressInfo a =
                    address(n, n == QString("甲") ? "13800000001" : "13800000002");
                text += QStringList{a.addresser_name,
                                    a.compant,
                                    a.mobile,
                                    a.country_name,
                                    a.address,
                                    a.remark,
                                    a.phone,
                                    a.email,
                                    a.post_code,
                                    a.serial_code,
                                    n == QString("甲") ? "身份证" : "护照",
                                    a.id_number}
                            .join(',')
                        + "\r\n";
            }
            const QByteArray bytes = format == "gbk"
                                         ? QTextCodec::codecForName("GBK")->fromUnicode(text)
                                         : QByteArray("\xEF\xBB\xBF") + text.toUtf8();
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        QVERIFY(db()->exec("delete from user_address"));
        UploadWorker upload(db());
        upload.start();
        QTRY_VERIFY(!upload.uploader->isCycleRunning());

        QString status;
        finishImportDialog(&status);
        DialogAnswers::queueFileName(path);
        page->slotImportExcel();
        QVERIFY2(status.contains("导入成功 2") && status.contains("导入失败 0"),
                 qPrintable(status));
        QCOMPARE(addressColumn(db(), columns.split(',').join("||'|'||")), before);
        QCOMPARE(addressColumn(db(), "operate_type || address_type"), (QStringList{"11", "11"}));
        // The upload starts at once and gives the rows their server ids.
        QTRY_COMPARE_WITH_TIMEOUT(addressColumn(db(), "count(*)", "user_id <> ''"),
                                  QStringList{"2"}, 20000);
        // The error template was missing: it came from the gateway's link.
        QTRY_VERIFY(QFile::exists(dir() + "/excel/addressbooks_error.xls"));
        QFile fetched(dir() + "/excel/addressbooks_error.xls");
        QVERIFY(fetched.open(QIODevice::ReadOnly));
        QCOMPARE(fetched.readAll(), fx->gateway().file("addressbooks_error.xls"));
        QCOMPARE(fx->gateway().requestCount("/kx_nqp_sysbar/tiUserAddres/f45"), 1);
        QVERIFY(!fx->gateway().lastRequest("/files/addressbooks_error.xls").hasHeader("token"));
    }

    // Messages that end an import before the dialog.
    void importRefusals_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("three columns")
            << QByteArray("联系人,地址,国家\n甲,乙,丙\n") << "数据行为空或者列数少于4！";
        QTest::newRow("手机 only")
            << QByteArray("联系人,地址,国家,手机\n甲,乙,丙,1\n")
            << "上传的Excel文件与系统模板文件不匹配，请使用系统模板文件上传。";
        QTest::newRow("blank rows") << QByteArray("联系人,地址,国家,手机号码\n,,中国,\n") << "";
        // UTF-8, then past the judged stretch a row of the code page.
        QByteArray twoEncodings("联系人,地址,国家/地区,手机号码\n丙,深圳丙,中国内地,13800000009\n");
        while (twoEncodings.size() < CsvText::kJudgedBytes + 100)
            twoEncodings += "KX,,,13800000009\n";
        twoEncodings += QTextCodec::codecForName("GBK")->fromUnicode(
            QStringLiteral("丁,深圳丁,中国内地,13800000010\n"));
        QTest::newRow("two encodings") << twoEncodings << CsvText::encodingText();
    }
    void importRefusals()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        auto page = makePage<AddressBookSender>();
        const QString path = fx->appDir().write("in.csv", content);
        DialogAnswers::queueFileName(path);
        if (!message.isEmpty())
            DialogAnswers::queueMessageBox(0);
        page->slotImportFromExcel();
        const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
        QCOMPARE(boxes.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(boxes.first().text, message);
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"0"});
    }

    // A file whose rows past the first slice prove it neither UTF-8 nor the
    // code page passes the head read, and the import says why it stores
    // nothing rather than storing rows with replacement characters.
    void importRefusesAFileOfTwoEncodings()
    {
        auto page = makePage<AddressBookSender>();
        const QByteArray row =
            QStringLiteral("戊,%1戊,中国内地,13800000011\n").arg(kStreet).toUtf8();
        QByteArray bytes = QStringLiteral("联系人,地址,国家/地区,手机号码\n").toUtf8();
        while (bytes.size() < (3 << 19))
            bytes += row;
        bytes += QTextCodec::codecForName("GBK")->fromUnicode(
            QStringLiteral("丁,%1丁,中国内地,13800000010\n").arg(kStreet));
        const QString path = fx->appDir().write("two.csv", bytes);
        QString status;
        QString refused;
        finishImportDialog(&status, false, {}, nullptr, &refused);
        DialogAnswers::queueFileName(path);
        page->slotImportFromExcel();
        QCOMPARE(refused, CsvText::encodingText());
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"0"});
    }

    // A file of UTF-8 rows and rows of the code page is refused with the
    // encoding's reason, also where the UTF-8 Chinese runs have an even
    // number of characters, which the code page reads without a fault (张三
    // as 寮犱笁: the title row then matched no template, or the rows were
    // stored garbled): the head read refuses it when its first slice shows
    // it, else the import's read of the whole file before the first row.
    void importRefusesTwoEncodingsAtOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        const QString title = QStringLiteral("联系人名,详细地址,国家/地区,手机号码\n");
        const QByteArray even =
            (title + QStringLiteral("张三,北京朝阳,中国内地,13800000001\n"
                                    "王五,深圳南山科技园区,中国内地,13800000003\n"))
                .toUtf8();
        const QByteArray codePage = gbk->fromUnicode(
            title + QStringLiteral("李四,上海浦东新区世纪大道,中国内地,13800000002\n"));
        const QByteArray evenRows =
            QStringLiteral("赵六,广州天河体育西路,中国内地,13800000004\n").toUtf8();
        const QByteArray codePageRows =
            gbk->fromUnicode(QStringLiteral("钱七,杭州西湖区文三路,中国内地,13800000005\n"));
        QByteArray filler;
        while (filler.size() < CsvText::kJudgedBytes + 100)
            filler += "KX,,,13800000009\n";
        QByteArray far;
        while (far.size() < (3 << 19))
            far += "KX,,,13800000009\n";
        QTest::newRow("UTF-8 first") << even + codePageRows;
        QTest::newRow("the code page first") << codePage + evenRows;
        QTest::newRow("UTF-8 first, the code page past the judged stretch")
            << even + filler + codePageRows;
        QTest::newRow("the code page first, UTF-8 past the judged stretch")
            << codePage + filler + evenRows;
        QTest::newRow("the code page first, UTF-8 past the first slice")
            << codePage + far + evenRows;
    }
    void importRefusesTwoEncodingsAtOnce()
    {
        QFETCH(QByteArray, content);
        auto page = makePage<AddressBookSender>();
        const QString path = fx->appDir().write("mixed.csv", content);
        // Told in a message before the import's dialog, or in that dialog.
        QString refused;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *dialog =
                qobject_cast<im_export_excel_widget *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->doneButton->isEnabled())
                return;
            refused = dialog->refusalLabel->isVisible() ? dialog->refusalLabel->text()
                                                        : dialog->statusLabel->text();
            QTest::mouseClick(dialog->doneButton, Qt::LeftButton);
        });
        watch.start(10);
        DialogAnswers::queueFileName(path);
        DialogAnswers::queueMessageBox(0);
        page->slotImportFromExcel();
        watch.stop();
        const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
        if (!boxes.isEmpty())
            refused = boxes.first().text;
        QCOMPARE(refused, CsvText::encodingText());
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"0"});
    }

    // Address books of the code page as clerks keep them (many of their
    // lines hold bytes UTF-8 would read as a Chinese character here and
    // there), written by three encoders, and the same book in UTF-8: every
    // row is imported as written.
    void importsAddressBooks_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u}) {
            for (const char *encoder : {"qt", "iconv", "python", "utf8"})
                QTest::addRow("%s %u", encoder, seed) << QString::fromLatin1(encoder) << seed;
        }
    }
    void importsAddressBooks()
    {
        QFETCH(QString, encoder);
        QFETCH(quint32, seed);
        const QList<MadeUpAddress> entries = madeUpAddresses(300, seed);
        QString text = QStringLiteral("联系人,公司名称,手机号码,国家/地区,地址,备注\r\n");
        QStringList expected;
        for (const MadeUpAddress &entry : entries) {
            text += QStringList{entry.name,   entry.company, entry.mobile, QStringLiteral("中国内地"),
                                entry.street, entry.remark}
                        .join(',')
                    + QStringLiteral("\r\n");
            expected << QStringList{entry.name, entry.company, entry.mobile, entry.street,
                                    entry.remark}
                            .join('|');
        }
        const QByteArray bytes = encoder == "utf8" ? text.toUtf8()
                                 : encoder == "qt" ? QTextCodec::codecForName("GBK")->fromUnicode(text)
                                                   : encodeGbkWith(encoder, text);
        QVERIFY(!bytes.isEmpty());
        auto page = makePage<AddressBookReceiver>();
        const QString path = fx->appDir().write("book.csv", bytes);
        QString status;
        finishImportDialog(&status);
        DialogAnswers::queueFileName(path);
        page->slotImportExcel();
        QVERIFY2(status.contains("导入成功 300") && status.contains("导入失败 0"),
                 qPrintable(status));
        QStringList stored = addressColumn(
            db(), "addresser_name||'|'||ifnull(compant,'')||'|'||mobile||'|'||street_info||'|'||"
                  "ifnull(remark,'')");
        stored.sort();
        expected.sort();
        QCOMPARE(stored, expected);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    // While the book uploads, the import waits for the pages out,
    // runs between two pages, and the upload then sends what is unsent,
    // the imported rows included.
    void importBetweenPages()
    {
        auto page = makePage<AddressBookSender>();
        QVERIFY(seedAddresses(db(), numberedAddresses("p", 3, false)));
        AddressBookUploader::setPageSize(1);
        fx->gateway().setFault("/kx_nqp_sysbar/tiUserAddress/f22",
                               SandboxFault::delay(300).times(2));
        UploadWorker upload(db());
        upload.start();
        QTRY_COMPARE(fx->gateway().requestCount("/kx_nqp_sysbar/tiUserAddress/f22"), 2);
        const QString path = fx->appDir().write(
            "in.csv", QStringLiteral("联系人,地址,国家/地区,手机号码\n丙,%1丙,中国内地,13800000009\n")
                          .arg(kStreet)
                          .toUtf8());
        // What happens, in order: pages answered and the import's dialog.
        QStringList events;
        connect(upload.uploader, &AddressBookUploader::pageAnswered, this,
                [&events] { events << "page"; }, Qt::QueuedConnection);
        QTimer watch;
        bool heldDuringImport = false;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (qobject_cast<im_export_excel_widget *>(QApplication::activeModalWidget())
                && !events.contains("import")) {
                events << "import";
                heldDuringImport = upload.uploader->isHeldIdle();
            }
        });
        watch.start(5);
        QString status;
        finishImportDialog(&status);
        DialogAnswers::queueFileName(path);
        page->slotImportFromExcel();
        // The import waits for the page in flight, never refused.
        QTRY_VERIFY_WITH_TIMEOUT(status.contains("导入成功 1"), 10000);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(addressColumn(db(), "count(*)", "user_id = ''"),
                                  QStringList{"0"}, 10000);
        // The two pages out are answered first.
        QTRY_COMPARE(events, (QStringList{"page", "page", "import", "page", "page"}));
        QVERIFY(heldDuringImport);
        QList<QString> sent;
        for (const SandboxRequest &request :
             fx->gateway().requests("/kx_nqp_sysbar/tiUserAddress/f22"))
            sent << QJsonDocument::fromJson(request.body)
                        .array()
                        .first()
                        .toObject()
                        .value("addresserName")
                        .toString();
        // The two pages out before the import, then the two after it, each
        // two going out together and arriving in either order.
        QCOMPARE(sent.size(), 4);
        std::sort(sent.begin(), sent.begin() + 2);
        std::sort(sent.begin() + 2, sent.end());
        QCOMPARE(sent, (QList<QString>{"p0", "p1", "p2", "丙"}));
        AddressBookUploader::setPageSize(0);
    }

    // Refused rows (check or table) land in the error workbook, reason first,
    // below the template's title row, or from row 1 without a template.
    void errorWorkbook_data()
    {
        QTest::addColumn<bool>("withTemplate");
        QTest::addColumn<QString>("extension");
        QTest::newRow("template") << true << ".xls";
        QTest::newRow("template, xlsx") << true << ".xlsx";
        QTest::newRow("no template, xls") << false << ".xls";
        QTest::newRow("no template, xlsx") << false << ".xlsx";
    }
    void errorWorkbook()
    {
        QFETCH(bool, withTemplate);
        QFETCH(QString, extension);
        if (withTemplate)
            installTemplate(servedErrorTemplate(), "addressbooks_error.xls");
        QVERIFY(db()->insertAddress(address("已有", "13800000001"), false));
        auto page = makePage<AddressBookSender>();
        Table rows{QVariantList(kTitles.begin(), kTitles.end())};
        rows << QVariantList{"已有",           "凌途测试公司", "13800000001", "中国内地",
                             kStreet + "已有", "备注已有",     "0755-8888",   "kx@example.cn",
                             "518000",         "TAX1",         "身份证",      "110101199001011234"}
             << QVariantList{"新人", "", "13800000002", "中国内地", kStreet, "", "", "",
                             "",     "", "护照",        "P1"}
             << QVariantList{"坏电话", "", "(0755)1", "中国内地", kStreet, "",
                             "",       "", "",        "",         "驾照",  ""};
        const QString in = dir() + "/in.xlsx";
        QVERIFY(libxl_controller::exportRows(in, 0, 0, rows, true));
        const QString out = dir() + "/refused" + extension;
        fx->appDir().write("refused" + extension, "old content");

        QString status;
        finishImportDialog(&status, true, out);
        DialogAnswers::queueFileName(in);
        page->slotImportFromExcel();
        QVERIFY2(status.contains("导入成功 1") && status.contains("导入失败 2"),
                 qPrintable(status));
        Table back = readBack(out);
        if (withTemplate)
            QCOMPARE(back.takeFirst().first().toString(), QStringLiteral("失败原因"));
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(0).value(0).toString(), QStringLiteral("导入的联系人已存在!"));
        QCOMPARE(back.at(0).value(1).toString(), QStringLiteral("已有"));
        QCOMPARE(back.at(0).value(11).toString(), QStringLiteral("身份证"));
        QCOMPARE(back.at(1).value(0).toString(), QStringLiteral("请填写正确有效的联系方式。"));
        QCOMPARE(back.at(1).value(3).toString(), QStringLiteral("(0755)1"));
        QCOMPARE(back.at(1).value(11).toString(), QString());
        QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"已有", "新人"}));
    }

    // The refused rows saved under the proposed name (Enter in the dialog).
    void errorRowsAcceptingTheProposedName()
    {
        installTemplate(servedErrorTemplate(), "addressbooks_error.xls");
        auto page = makePage<AddressBookSender>();
        Table rows{QVariantList(kTitles.begin(), kTitles.end())};
        rows << QVariantList{"坏电话", "", "(0755)1", "中国内地", kStreet, "", "", "", "", "", "", ""};
        const QString in = dir() + "/in.xlsx";
        QVERIFY(libxl_controller::exportRows(in, 0, 0, rows, true));
        QString status;
        finishImportDialog(&status, true);
        DialogAnswers::queueFileName(in);
        page->slotImportFromExcel();
        QVERIFY2(status.contains("导入失败 1"), qPrintable(status));
        QCOMPARE(GlobalData::instance()->lastDirectory(), dir());
        const QString proposed = DialogAnswers::proposedPaths().value(1);
        QVERIFY2(QFileInfo(proposed).fileName().startsWith("导入寄件人错误_"), qPrintable(proposed));
        Table back = readBack(proposed + ".xls");
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(0).value(0).toString(), QStringLiteral("失败原因"));
        QCOMPARE(back.at(1).value(0).toString(), QStringLiteral("请填写正确有效的联系方式。"));
        QCOMPARE(back.at(1).value(3).toString(), QStringLiteral("(0755)1"));
    }

    // The dialog on its own: progress k*100/n, no close while importing, a
    // sub-account's rows carry its user, department and name.
    void dialogProgress()
    {
        GlobalData::instance()->accountType = 2;
        sUserInfo user;
        QVERIFY(db()->loadCurrentUser(user));
        auto page = makePage<AddressBookReceiver>();
        const QList<int> positions{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        Table rows;
        for (int i = 0; i < 5; ++i)
            rows << QVariantList{QStringLiteral("客户%1").arg(i),
                                 "",
                                 QStringLiteral("1380000000%1").arg(i),
                                 kStreet,
                                 "",
                                 "",
                                 "中国内地"};
        im_export_excel_widget dialog(1, page.get());
        QSignalSpy progress(&dialog, &im_export_excel_widget::importChanged);
        dialog.show();
        dialog.startImport(rows, positions, page.get());
        QTRY_VERIFY(dialog.doneButton->isEnabled());
        QCOMPARE(progress.size(), 5);
        QList<int> values;
        for (const QList<QVariant> &args : progress)
            values << args.first().toInt();
        QCOMPARE(values, (QList<int>{20, 40, 60, 80, 100}));
        QCOMPARE(dialog.progressBar->value(), 100);
        QCOMPARE(dialog.doneButton->text(), QStringLiteral("完成"));
        QVERIFY(dialog.exportLink->isVisible());
        QCOMPARE(addressColumn(db(), "order_user_id||'|'||dept_relate_code||'|'||user_name",
                               "address_type = 1")
                     .value(0),
                 user.userId + "|" + user.dept_relate_code + "|" + user.name);
        // No refused rows: the link does nothing (a file dialog would end the test).
        QTest::mouseClick(dialog.exportLink, Qt::LeftButton);
        dialog.close();
        QVERIFY(!dialog.isVisible());
    }

    // The refused rows in the file's order, whichever refused them: the
    // record check, an entry of the book, a row earlier in the same file.
    void refusedRowsKeepTheFileOrder()
    {
        QVERIFY(db()->insertAddress(address("已有", "13800000001"), true));
        auto page = makePage<AddressBookReceiver>();
        const QList<int> positions{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        auto row = [](const QString &name, const QString &mobile, const QString &street,
                      const QString &phone = QString()) {
            return QVariantList{name, "", mobile, street, "", phone, "中国内地"};
        };
        const Table rows{row("坏电话", "(0755)1", kStreet),
                         row("已有", "13800000001", kStreet + "已有", "0755-8888"),
                         row("新人", "13800000002", kStreet),
                         row("新人", "13800000002", kStreet),
                         row("12345", "13800000003", kStreet),
                         row("后来", "13800000004", kStreet)};
        im_export_excel_widget dialog(1, page.get());
        dialog.startImport(rows, positions, page.get());
        QTRY_VERIFY(!dialog.isImporting());
        QCOMPARE(dialog.readCount(), 6);
        QCOMPARE(dialog.storedCount(), 2);
        QStringList refused;
        for (const ImportFailedRow &failed : dialog.refusedRows())
            refused << failed.record.addresser_name + ":" + failed.reason;
        QCOMPARE(refused, (QStringList{"坏电话:请填写正确有效的联系方式。",
                                       "已有:导入的联系人已存在!", "新人:导入的联系人已存在!",
                                       "12345:姓名不能全是数字。"}));
        QCOMPARE(addressColumn(db(), "addresser_name"), (QStringList{"已有", "新人", "后来"}));
    }

    // Closing is refused while rows are still being imported.
    void dialogRefusesCloseWhileImporting()
    {
        auto page = makePage<AddressBookReceiver>();
        Table rows;
        for (int i = 0; i < 3000; ++i)
            rows << QVariantList{QStringLiteral("客户%1").arg(i),
                                 "",
                                 QStringLiteral("138%1").arg(i, 8, 10, QChar('0')),
                                 kStreet,
                                 "",
                                 "",
                                 "中国内地"};
        im_export_excel_widget dialog(1, page.get());
        dialog.show();
        dialog.startImport(rows, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, page.get());
        QVERIFY(dialog.isImporting());
        dialog.close();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isImporting(), 30000);
        dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(addressColumn(db(), "count(*)"), QStringList{"3000"});
    }

    // The dialog with its result, rendered; with NQP_SCREENSHOT_DIR set the
    // picture is written there for a look by eye.
    void dialogScreenshot()
    {
        auto page = makePage<AddressBookSender>();
        Table rows{{"王小明", "", "13800138000", kStreet, "", "", "中国内地"},
                   {"坏电话", "", "(0755)1", kStreet, "", "", "中国内地"},
                   {QStringLiteral("李\U0001F600红"), "", "13800138001",
                    QStringLiteral("广东省深圳市南山区\U0002A6A5路8号"), "", "", "中国内地"}};
        im_export_excel_widget dialog(0, page.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.startImport(rows, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, page.get());
        QTRY_VERIFY(dialog.doneButton->isEnabled());
        QImage image(dialog.size(), QImage::Format_ARGB32);
        dialog.render(&image);
        const QString shots = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            image.save(shots + "/address-import-dialog.png");
        QVERIFY(dialog.width() > 300 && dialog.height() > 200);
        // The title bar's blue along the top, the status text beside its title.
        QCOMPARE(QColor(image.pixel(dialog.width() / 2, 15)), QColor(28, 129, 219));
        QVERIFY(dialog.statusLabel->isVisible() && dialog.exportLink->isVisible());
        QVERIFY(dialog.statusLabel->geometry().bottom() < dialog.doneButton->geometry().top());
        QCOMPARE(
            dialog.statusLabel->text(),
            QStringLiteral("<font color='#2583d8'>导入成功 2 </font><font color='red'>导入失败 1"));
        // The line of removed characters, whole, between the counts and the button.
        QVERIFY(dialog.cleanedLabel->isVisible());
        QCOMPARE(dialog.cleanedLabel->text(),
                 QStringLiteral("已去除生僻字或表情等无法保存的字符：第4行 联系人、第4行 地址"));
        const QRect cleaned(dialog.cleanedLabel->mapTo(&dialog, QPoint(0, 0)),
                            dialog.cleanedLabel->size());
        const QRect status(dialog.statusLabel->mapTo(&dialog, QPoint(0, 0)),
                           dialog.statusLabel->size());
        const QRect button(dialog.doneButton->mapTo(&dialog, QPoint(0, 0)),
                           dialog.doneButton->size());
        QVERIFY(status.bottom() < cleaned.top() && cleaned.bottom() < button.top());
        QVERIFY(dialog.rect().contains(cleaned));
        QVERIFY(cleaned.height()
                >= dialog.cleanedLabel->heightForWidth(dialog.cleanedLabel->width()));
    }

    // ---- downloads ----

    // "下载寄件人模板": the gateway's link, a save dialog, the file.
    void templateDownload()
    {
        auto page = makePage<AddressBookSender>();
        QSignalSpy done(page.get(), &AddressBookBase::fileDownloaded);
        const QString path = dir() + "/寄件人模板.xls";
        DialogAnswers::queueFileName(path);
        page->slotDownTemplate();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(done.first().value(1).toBool(), true);
        QCOMPARE(fx->gateway().lastRequest("/kx_nqp_sysbar/tiUserAddress/f32").method,
                 QByteArray("GET"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fx->gateway().file("address_sender_template.xls"));
        QCOMPARE(readBack(path).value(0).value(0).toString(), QStringLiteral("联系人"));
    }

    // A failed download leaves an existing file as it was.
    void failedDownloadKeepsFile_data()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500);
        QTest::newRow("truncated") << SandboxFault::truncated();
        QTest::newRow("past the time-out") << SandboxFault::delay(WaitBounds::kHeldBackMs);
        QTest::newRow("connection dropped") << SandboxFault::dropConnection();
    }
    void failedDownloadKeepsFile()
    {
        QFETCH(SandboxFault, fault);
        auto page = makePage<AddressBookReceiver>();
        // The link asked for first shares the time-out: long enough for its
        // reply on a loaded machine, far short of a download held back.
        page->requestObject->setTimeout(3000);
        fx->gateway().setFault("/files/address_receiver_template.xls", fault);
        const QString path = fx->appDir().write("收件人模板.xls", "kept");
        QSignalSpy done(page.get(), &AddressBookBase::fileDownloaded);
        DialogAnswers::queueFileName(path);
        page->slotDownTemplate();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        QCOMPARE(done.first().value(1).toBool(), false);
        // The link came, and the download failed at the gateway's fault (a
        // dropped connection is tried once more).
        QVERIFY(fx->gateway().requestCount("/files/address_receiver_template.xls") >= 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
    }

    // A link that is not http(s) is never fetched.
    void nonHttpLinkIgnored()
    {
        auto page = makePage<AddressBookSender>();
        const QString secret = fx->appDir().write("secret.txt", "secret");
        fx->gateway().setFault(
            "/kx_nqp_sysbar/tiUserAddress/f32",
            SandboxFault::rawBody(
                QStringLiteral(
                    "{\"success\":true,\"errorCode\":\"\",\"errorMessage\":\"\",\"obj\":\"file:/"
                    "/%1\"}")
                    .arg(secret)
                    .toUtf8()));
        QSignalSpy done(page.get(), &AddressBookBase::fileDownloaded);
        const QString path = dir() + "/寄件人模板.xls";
        DialogAnswers::queueFileName(path);
        page->slotDownTemplate();
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(done.first().value(1).toBool(), false);
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestAddressBookExcel)
#include "tst_addressbookexcel.moc"
