// An address-book import on a full disk: SQLite rolls the import's
// transaction back once its pages spill into the log, no receiver after that
// is written on its own, the dialog says the disk is full and that nothing
// was imported, and the same file imported again once there is room stores
// every receiver once. A file another connection holds refuses the import
// the same way, told in the clerk's words.
#include <QApplication>
#include <QAtomicInt>
#include <QThread>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "DiskBudget.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/im_emport_excel.h"
#include "support/AddressBookSeed.h"
#include "support/SettingsFixture.h"

namespace {

const QString kStreet = QStringLiteral("广东省深圳市南山区科技园一路8号");

// Waits for the modal import dialog, lets it finish, notes its status and
// refusal lines and clicks "完成".
void finishImportDialog(QString *status, QString *refused)
{
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<im_export_excel_widget *>(QApplication::activeModalWidget());
        if (!dialog) {
            finishImportDialog(status, refused);
            return;
        }
        auto *poll = new QTimer(dialog);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, dialog, [=] {
            if (!dialog->doneButton->isEnabled())
                return;
            poll->stop();
            *status = dialog->statusLabel->text();
            *refused = dialog->refusalLabel->isVisible() ? dialog->refusalLabel->text() : QString();
            // The whole reason shows inside the dialog, both of its lines.
            dialog->layout()->activate();
            const QRect shown(dialog->refusalLabel->mapTo(dialog, QPoint(0, 0)),
                              dialog->refusalLabel->size());
            if (!refused->isEmpty()
                && (!dialog->rect().contains(shown)
                    || shown.height() < dialog->refusalLabel->heightForWidth(shown.width())))
                *refused = QStringLiteral("cut off: ") + *refused;
            QTest::mouseClick(dialog->doneButton, Qt::LeftButton);
        });
        poll->start();
    });
}

// Holds the user file's write lock on a connection of its own thread until
// released: the import's writes wait for it and are refused once their busy
// time-out passes.
class FileHolder : public QThread
{
public:
    explicit FileHolder(DatabaseOperator *db) : m_db(db) {}
    ~FileHolder() override
    {
        m_release.storeRelease(1);
        wait();
    }
    bool holding() const { return m_holding.loadAcquire(); }

protected:
    void run() override
    {
        QSqlQuery query(m_db->userDatabase());
        if (!query.exec(QStringLiteral("begin immediate")))
            return;
        m_holding.storeRelease(1);
        while (!m_release.loadAcquire())
            msleep(5);
        query.exec(QStringLiteral("commit"));
    }

private:
    DatabaseOperator *m_db;
    QAtomicInt m_holding;
    QAtomicInt m_release;
};

} // namespace

class TestAddressImportDiskFull : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsFixture> fx;
    DatabaseOperator *db() { return fx->database(); }

private slots:
    void initTestCase() { DiskBudget::install(); }

    void init()
    {
        startAsDemo(fx);
        GlobalData::instance()->countries = {{"中国内地", "CN"}, {"中国香港", "HK"}};
        GlobalData::instance()->setLastDirectory(fx->appDir().path());
    }

    void cleanup()
    {
        DiskBudget::lift();
        sqlite3_soft_heap_limit64(0);
        fx.reset();
    }

    void fullDiskImportsNothingAndSaysSo()
    {
        constexpr int kRows = 6000;
        QByteArray csv = QStringLiteral("联系人,公司名称,手机号码,国家/地区,地址\n").toUtf8();
        for (int i = 0; i < kRows; ++i)
            csv += QStringLiteral("收件人%1,凌途测试公司%1,139%2,中国内地,%3%1号楼\n")
                       .arg(i)
                       .arg(i, 8, 10, QChar('0'))
                       .arg(kStreet)
                       .toUtf8();
        const QString path = fx->appDir().write("receivers.csv", csv);
        AddressBookReceiver page(db());
        page.setupUi();
        page.identityCheck = [](bool) { return 1; };
        const QStringList before = addressColumn(db(), "count(*)");
        {
            QSqlQuery checkpoint(db()->userDatabase());
            QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        }

        QString status, refused;
        QStringList rowFailures;
        {
            // SQLite short of memory for pages writes them to the log before
            // the commit: the disk refuses them half-way through the file.
            DiskBudget::Guard full(256 * 1024);
            sqlite3_soft_heap_limit64(4 << 20);
            ClientLogCapture log;
            finishImportDialog(&status, &refused);
            DialogAnswers::queueFileName(path);
            page.slotImportExcel();
            sqlite3_soft_heap_limit64(0);
            for (const QString &line : log.lines()) {
                if (line.contains(QStringLiteral("数据库操作失败")))
                    rowFailures << line;
            }
        }
        QVERIFY(DiskBudget::refusedWrites() > 0);
        // The import stops at the row that met the full disk, and its line
        // names the disk.
        QVERIFY2(rowFailures.size() <= 1, qPrintable(rowFailures.join(QLatin1Char('\n'))));
        for (const QString &line : qAsConst(rowFailures))
            QVERIFY2(line.contains(QStringLiteral("full")), qPrintable(line));
        QCOMPARE(addressColumn(db(), "count(*)"), before);
        QCOMPARE(refused, QStringLiteral("联系人保存失败，未导入任何联系人！\n")
                              + DatabaseOperator::diskFullText());
        QVERIFY2(status.contains(QStringLiteral("导入失败")), qPrintable(status));

        // Room again: every receiver of the file once, none "already there".
        finishImportDialog(&status, &refused);
        DialogAnswers::queueFileName(path);
        page.slotImportExcel();
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QVERIFY2(status.contains(QStringLiteral("导入成功 %1").arg(kRows))
                     && status.contains(QStringLiteral("导入失败 0")),
                 qPrintable(status));
        QCOMPARE(addressColumn(db(), "count(*)"),
                 QStringList{QString::number(before.value(0).toInt() + kRows)});
    }

    void busyFileImportsNothingAndSaysSo()
    {
        QByteArray csv = QStringLiteral("联系人,公司名称,手机号码,国家/地区,地址\n").toUtf8();
        for (int i = 0; i < 3; ++i)
            csv += QStringLiteral("收件人%1,凌途测试公司%1,139%2,中国内地,%3%1号楼\n")
                       .arg(i)
                       .arg(i, 8, 10, QChar('0'))
                       .arg(kStreet)
                       .toUtf8();
        const QString path = fx->appDir().write("receivers.csv", csv);
        AddressBookReceiver page(db());
        page.setupUi();
        page.identityCheck = [](bool) { return 1; };
        const QStringList before = addressColumn(db(), "count(*)");

        QString status, refused;
        {
            FileHolder holder(db());
            holder.start();
            QVERIFY(QTest::qWaitFor([&] { return holder.holding(); }, 30000));
            ClientLogCapture log;
            finishImportDialog(&status, &refused);
            DialogAnswers::queueFileName(path);
            page.slotImportExcel();
        }
        QCOMPARE(addressColumn(db(), "count(*)"), before);
        QCOMPARE(refused, QStringLiteral("联系人保存失败，未导入任何联系人！\n")
                              + DatabaseOperator::busyText());
        QVERIFY2(!refused.contains(QStringLiteral("locked")), qPrintable(refused));
    }
};

NQP_TEST_MAIN(TestAddressImportDiskFull)
#include "tst_addressimportdiskfull.moc"
