// 立即升级 (and the forced update) on a full disk: the application folder is a
// small tmpfs that cannot take the downloaded installer. The clerk is told the
// disk is full in the interface's language, nothing is started, no piece of
// the installer is left, the program goes on, and the same button works once
// there is room.
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "CatalogueScope.h"
#include "SmallDisk.h"
#include "support/LoginFixture.h"

#include "communication/NetworkSecurity.h"
#include "database/DatabaseOperator.h"
#include "login/downloadUpdateDialog.h"
#include "platform/DialogAnswers.h"

namespace {

constexpr qint64 kDiskBytes = 8 * 1024 * 1024;
const QByteArray kPackage = QByteArray("installer 3.0.0 ") + QByteArray(600000, 'i');

} // namespace

class UpdateDiskFullTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginFixture> m_fixture;

    QStringList installers() const
    {
        return QDir(m_fixture->appDir().path()).entryList({"tmp_*.exe"}, QDir::Files);
    }

private slots:
    void init()
    {
        if (!SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
        m_fixture.reset(new LoginFixture);
        QVERIFY(m_fixture->isValid());
        m_fixture->gateway().addFile("setup.exe", kPackage);
        // The certificates the configuration names are read before the
        // application folder becomes the small disk (which hides them).
        NetworkSecurity::sslConfiguration();
    }

    void cleanup() { m_fixture.reset(); }

    void toldAndGoesOn_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("button");
        QTest::newRow("中文简体") << 0 << QStringLiteral("安装文件无法保存。\n磁盘空间已满，请清理磁盘后重试。")
                              << QStringLiteral("马上升级");
        QTest::newRow("中文繁体") << 1 << QStringLiteral("安裝檔案無法儲存。\n磁碟空間已滿，請清理磁碟後重試。")
                              << QStringLiteral("立即更新");
        QTest::newRow("English")
            << 2
            << QStringLiteral("Could not save the installer.\nThe disk is full. Free some disk space "
                              "and try again.")
            << QStringLiteral("Update Now");
    }

    void toldAndGoesOn()
    {
        QFETCH(int, language);
        QFETCH(QString, told);
        QFETCH(QString, button);
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        SmallDisk disk(m_fixture->appDir().path(), kDiskBytes);
        QVERIFY(disk.isMounted());
        QVERIFY(disk.fill());

        // As the account page's 立即升级 does: shown, then started at once.
        auto *dialog = new downloadUpdateDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<downloadUpdateDialog> alive = dialog;
        dialog->show();
        dialog->url = m_fixture->url("/files/setup.exe");
        dialog->md5 = SandboxGateway::md5Hex(kPackage);
        DialogAnswers::queueMessageBox(0);
        dialog->slot_clicked();
        QCOMPARE(DialogAnswers::shownBoxes().size(), 1);
        QCOMPARE(DialogAnswers::shownBoxes().first().text, told);
        QVERIFY(m_fixture->launched.isEmpty());
        QVERIFY(m_fixture->exitCodes.isEmpty()); // the program goes on
        QVERIFY(installers().isEmpty());
        QVERIFY(alive);
        QCOMPARE(dialog->button()->text(), button);
        QVERIFY(dialog->messageLabel()->isVisible());

        // Room again: the same button installs.
        disk.unfill();
        DialogAnswers::clear();
        QTest::mouseClick(dialog->button(), Qt::LeftButton);
        QVERIFY(DialogAnswers::shownBoxes().isEmpty());
        QCOMPARE(m_fixture->launched.size(), 1);
        QCOMPARE(readAll(m_fixture->launched.first().first()), kPackage);
        QCOMPARE(m_fixture->exitCodes, QList<int>{0});
        delete dialog;
    }
};

NQP_SMALL_DISK_TEST_MAIN(UpdateDiskFullTest)
#include "tst_updatediskfull.moc"
