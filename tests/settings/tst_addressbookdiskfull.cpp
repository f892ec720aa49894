// The address book's workbooks onto a real small disk (a tmpfs of its own)
// that has no room: the page's "导出" over the book kept at the chosen path
// (.xls into a copy of the template, .xlsx after its title row) and the
// workbook of rows an import refused, from the import dialog's link. The kept book stays byte for
// byte, the clerk is told the export failed and that the disk is full; with room again the same
// export replaces it whole, read back by xlrd or openpyxl.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include "ModalSteps.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "WorkbookPeer.h"
#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/im_emport_excel.h"
#include "support/SettingsFixture.h"

namespace {

// Large enough for the kept book and a 300-row export; fill() takes the space away later, and each
// test mounts its own disk of this size.
constexpr qint64 kDiskBytes = 4 * 1024 * 1024;
// Title and text joined by "|", the form in which shownBoxes() lists a box, so one string checks
// both.
const QString kRefused = QStringLiteral("失败|导出失败\n磁盘空间已满，请清理磁盘后重试。");

// Each i gives a different name, mobile and street, so no two entries of a book are duplicates of
// each other.
sAddressInfo address(int i)
{
    sAddressInfo a;
    a.addresser_name = QStringLiteral("联系人%1").arg(i);
    a.compant = QStringLiteral("凌途测试公司");
    // Padded to four digits to make an 11-digit number: i = 7 gives 13800000007 and i = 300 gives
    // 13800000300.
    a.mobile = QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0'));
    a.country_name = QStringLiteral("中国内地");
    a.address = QStringLiteral("广东省深圳市南山区科技园一路%1号").arg(i);
    a.id_type = QStringLiteral("ID");
    a.operate_type = 1;
    return a;
}

// QFile buffers, so a write can be accepted and still fail on reaching the disk; the flush is part
// of the result for that reason.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Hidden and system files are listed too, so that a partial or temporary file left by a failed
// export shows up in the comparison. Sorted by name; folders are left out.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The first column of every row from `from` on, as the second reader reads it.
QStringList peerNames(const QString &path, int from)
{
    QStringList names;
    const QList<QStringList> rows = peerWorkbookRows(path);
    // A `from` past the last row gives an empty list, and a row without cells gives an empty name
    // instead of failing.
    for (int r = from; r < rows.size(); ++r)
        names << rows.at(r).value(0);
    return names;
}

// Once the modal import dialog has finished, saves its refused rows at path
// through its link (the box that follows answered) and closes it.
void saveRefusedRowsThenClose(const QString &path, bool *clicked)
{
    // Has to be called before the slot that opens the dialog: that slot blocks in the dialog's own
    // event loop, and this timer fires inside it. The lambda copies the pointer, so *clicked must
    // outlive the dialog.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<im_export_excel_widget *>(QApplication::activeModalWidget());
        if (!dialog) {
            // No import dialog is up yet, so the attempt is queued again for the next pass of the
            // event loop.
            saveRefusedRowsThenClose(path, clicked);
            return;
        }
        // A child of the dialog, so the polling cannot outlast it.
        auto *poll = new QTimer(dialog);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, dialog, [=] {
            if (!dialog->doneButton->isEnabled())
                return;
            // Stopped before the clicks, since another tick while they are being handled would
            // queue the answers and click a second time.
            poll->stop();
            // Both answers must be waiting before the click: the link asks for a file name and
            // then shows the box with the export's result.
            DialogAnswers::queueFileName(path);
            DialogAnswers::queueMessageBox(0);
            QTest::mouseClick(dialog->exportLink, Qt::LeftButton);
            *clicked = true;
            // Ends the modal dialog, which lets the blocked import slot return to the test.
            QTest::mouseClick(dialog->doneButton, Qt::LeftButton);
        });
        poll->start();
    });
}

} // namespace

// Each test puts the kept workbook in place and reads it back before filling the disk; filled
// earlier, the disk would have no room for the kept book itself.
class TestAddressBookDiskFull : public QObject
{
    Q_OBJECT

private:
    // Created anew by init() and dropped by cleanup() for every data row, so entries and files of
    // one row do not reach the next.
    std::unique_ptr<SettingsFixture> fx;
    QString dir() { return fx->appDir().path(); }

    // "导出" of the page into path; the boxes shown.
    template <class Page>
    static QStringList exportTo(Page &page, const QString &path)
    {
        // One test exports up to three times; starting from a clear state keeps the returned list
        // to the box of this export.
        DialogAnswers::clear();
        DialogAnswers::queueFileName(path);
        DialogAnswers::queueMessageBox(0);
        // If the export is still running after 20 seconds, the text returned below equals no
        // expected list, so the caller's comparison fails and names the cause.
        page.slotExportExcel();
        // The rows are read and written off the GUI thread; the box follows.
        if (!QTest::qWaitFor([&] { return !page.refreshPending(); }, 20000))
            return {QStringLiteral("still exporting")};
        return shownBoxes();
    }

    // The sender or the receiver page, its identity check passed.
    template <class Page>
    std::unique_ptr<Page> makePage()
    {
        auto page = std::make_unique<Page>(fx->database());
        page->setupUi();
        // 1 lets the export go on. The other results would interfere: 0 ends it without asking for
        // a file, and -2 makes the page ask again.
        page->identityCheck = [](bool) { return 1; };
        return page;
    }

private slots:
    void init()
    {
        if (!SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
        startAsDemo(fx);
        QDir().mkpath(dir() + "/excel");
        // Without this template an .xls export has no title row, and peerNames(path, 1) would then
        // skip a real entry.
        QVERIFY(QFile::copy(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/address_book.xls"),
                            dir() + "/excel/address_book.xls"));
    }
    void cleanup() { fx.reset(); }

    void exportKeepsTheKeptBook_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<qint64>("kept"); // 0: the book the page exported before
        // Bytes that fill() leaves free. 8 KiB is less than either kept book (14405 and 38912
        // bytes), so some writing can start but a whole workbook cannot fit.
        QTest::addColumn<qint64>("room");
        QTest::newRow("sender book, .xls over the last export, no room")
            << false << ".xls" << qint64(0) << qint64(0);
        QTest::newRow("receiver book, .xlsx over the last export, no room")
            << true << ".xlsx" << qint64(0) << qint64(0);
        QTest::newRow("sender book, .xlsx over a kept 14 KB book, 8 KiB of room")
            << false << ".xlsx" << qint64(14405) << qint64(8 * 1024);
        QTest::newRow("receiver book, .xls over a kept 38 KB book, 8 KiB of room")
            << true << ".xls" << qint64(38 * 1024) << qint64(8 * 1024);
    }
    void exportKeepsTheKeptBook()
    {
        QFETCH(bool, receiver);
        QFETCH(QString, extension);
        QFETCH(qint64, kept);
        QFETCH(qint64, room);
        for (int i = 1; i <= 300; ++i)
            QVERIFY(fx->database()->insertAddress(address(i), receiver));
        SmallDisk disk(dir() + "/disk", kDiskBytes);
        QVERIFY(disk.isMounted());
        // A folder below the mount point keeps the disk's ".filler" file out of filesIn(), so the
        // book must be the only name listed.
        const QString folder = disk.folder() + "/通讯录";
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/book" + extension;
        std::unique_ptr<AddressBookReceiver> receiverPage;
        std::unique_ptr<AddressBookSender> senderPage;
        if (receiver)
            receiverPage = makePage<AddressBookReceiver>();
        else
            senderPage = makePage<AddressBookSender>();
        // The pages are different types, so exportTo is instantiated for both; `receiver` picks
        // the one pointer that was set above.
        const auto exportBook = [&](const QString &target) {
            return receiver ? TestAddressBookDiskFull::exportTo(*receiverPage, target)
                            : TestAddressBookDiskFull::exportTo(*senderPage, target);
        };

        // With kept at 0 the page's own first export becomes the kept book, which also shows that
        // the export works while there is room.
        if (kept == 0)
            QCOMPARE(exportBook(path), QStringList{"导出成功|成功导出300条数据"});
        else
            QVERIFY(writeBytes(path, keptWorkbookBytes(QStringLiteral("留着的通讯录"), kept)));
        const QByteArray before = readAll(path);
        // An unreadable file could give empty bytes both times, and the later comparison would
        // then pass without proving anything.
        QVERIFY(!before.isEmpty());

        // Changes every name, so a book rewritten in spite of the full disk would differ from
        // `before`, and the final export can be told from the first.
        QVERIFY(fx->database()->exec(
            "update user_address set addresser_name = addresser_name || '新'"));
        QVERIFY(disk.fill(room));
        QCOMPARE(exportBook(path), QStringList{kRefused});
        QCOMPARE(readAll(path), before);
        QCOMPARE(filesIn(folder), QStringList{QFileInfo(path).fileName()});

        disk.unfill();
        QCOMPARE(exportBook(path), QStringList{"导出成功|成功导出300条数据"});
        // Row 0 is the title row, so 301 rows in the file give 300 names.
        const QStringList names = peerNames(path, 1);
        QCOMPARE(names.size(), 300);
        QVERIFY2(names.contains(QStringLiteral("联系人7新")),
                 qPrintable(names.mid(0, 3).join('|')));
        QCOMPARE(peerWorkbookRows(path).value(0).value(0), QStringLiteral("联系人"));
        QCOMPARE(filesIn(folder), QStringList{QFileInfo(path).fileName()});
    }

    // The workbook of the rows an import refused, over a kept one.
    void refusedRowsKeepTheKeptBook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withTemplate");
        QTest::newRow(".xls, into the error template") << "错误.xls" << true;
        QTest::newRow(".xlsx, after the template's title row") << "错误.xlsx" << true;
        QTest::newRow(".xls, no template") << "错误.xls" << false;
    }
    void refusedRowsKeepTheKeptBook()
    {
        QFETCH(QString, name);
        QFETCH(bool, withTemplate);
        if (withTemplate)
            QVERIFY(QFile::copy(
                QStringLiteral(NQP_SOURCE_DIR "/resources/excel/gateway/addressbooks_error.xls"),
                dir() + "/excel/addressbooks_error.xls"));
        SmallDisk disk(dir() + "/disk", kDiskBytes);
        QVERIFY(disk.isMounted());
        const QString path = disk.folder() + QLatin1Char('/') + name;
        const QByteArray before = keptWorkbookBytes(QStringLiteral("上次的错误"), 38 * 1024);
        QVERIFY(writeBytes(path, before));
        // The reason comes first and the name second, which is why the name is read back from
        // column 1 below.
        QList<QVariantList> rows;
        for (int i = 0; i < 300; ++i)
            rows << QVariantList{QStringLiteral("手机号码格式错误"),
                                 QStringLiteral("联系人%1").arg(i)};
        QVERIFY(disk.fill(8 * 1024));
        // Starts false, so a true afterwards can only have come from the failed call.
        bool diskFull = false;
        QVERIFY(!im_export_excel_widget::writeErrorWorkbook(path, rows, &diskFull));
        QVERIFY(diskFull);
        QCOMPARE(readAll(path), before);
        // The list needs its own parentheses, because the macro would otherwise split it at the
        // comma. Any further name would be a leftover of the failed write.
        QCOMPARE(filesIn(disk.folder()), (QStringList{".filler", name}));

        disk.unfill();
        QVERIFY(im_export_excel_widget::writeErrorWorkbook(path, rows, &diskFull));
        const QList<QStringList> back = peerWorkbookRows(path);
        // The template adds one title row: 301 rows are expected with it, 300 without.
        const int titles = withTemplate ? 1 : 0;
        QCOMPARE(back.size(), titles + 300);
        QCOMPARE(back.last().value(1), QStringLiteral("联系人299"));
        QCOMPARE(filesIn(disk.folder()), QStringList{name});
    }

    // 导入 ▸ the refused rows saved through the dialog's link over a kept
    // workbook: the clerk hears of the refusal and of the full disk.
    void refusedRowsFromTheDialogOnAFullDisk()
    {
        // Put in place beforehand because an import that finds this template missing fetches it
        // from the gateway.
        QVERIFY(QFile::copy(
            QStringLiteral(NQP_SOURCE_DIR "/resources/excel/gateway/addressbooks_error.xls"),
            dir() + "/excel/addressbooks_error.xls"));
        auto page = makePage<AddressBookSender>();
        QList<QVariantList> rows{{"联系人", "公司名称", "手机号码", "国家/地区", "地址", "备注",
                                  "联系电话", "邮箱", "邮政编码", "统编号", "证件类型",
                                  "证件号码"}};
        // "(0755)1" is no valid contact number, so all 50 rows are refused and the dialog has rows
        // to export.
        for (int i = 0; i < 50; ++i)
            rows << QVariantList{QStringLiteral("坏电话%1").arg(i),
                                 "",
                                 "(0755)1",
                                 "中国内地",
                                 "广东省深圳市南山区科技园一路8号",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 ""};
        // Lies outside the small disk, so the full disk affects only the saving of the refused
        // rows, not the reading of the import.
        const QString in = dir() + "/in.xlsx";
        QVERIFY(libxl_controller::exportRows(in, 0, 0, rows, true));
        SmallDisk disk(dir() + "/disk", kDiskBytes);
        QVERIFY(disk.isMounted());
        const QString out = disk.folder() + "/导入寄件人错误.xls";
        const QByteArray before = keptWorkbookBytes(QStringLiteral("上次的错误"), 9728);
        QVERIFY(writeBytes(out, before));
        QVERIFY(disk.fill());

        bool clicked = false;
        saveRefusedRowsThenClose(out, &clicked);
        // Answers the import's open dialog; the name for saving is queued only later, by the
        // helper, just before it clicks the link.
        DialogAnswers::queueFileName(in);
        page->slotImportFromExcel();
        // Shows that the helper reached the link; the box and file checks below depend on that
        // click.
        QVERIFY(clicked);
        QCOMPARE(shownBoxes(), QStringList{kRefused});
        QCOMPARE(readAll(out), before);
        QCOMPARE(filesIn(disk.folder()), (QStringList{".filler", "导入寄件人错误.xls"}));
    }
};

NQP_SMALL_DISK_TEST_MAIN(TestAddressBookDiskFull)
#include "tst_addressbookdiskfull.moc"
