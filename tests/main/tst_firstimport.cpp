#include "TestSupport.h"
#include "support/MainGateway.h"

#include "CManager.h"
#include "MainWindow.h"
#include "common/widgets/InputWidgets.h"
#include "login/LoginWidget.h"
#include "platform/DialogAnswers.h"
#include "print/OrderBatchImportDialog.h"
#include "print/PrintTheDelivery.h"
#include "print/SqlTableModel.h"
#include "settings/importtemplate/template_import.h"
#include "settings/importtemplate/template_import_model.h"
#include "widgets/address/CityBaseData.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

// The batch import of the delivery page right after the start, as the clerk
// makes it: login, main window, then 批量导入 with a workbook.
class FirstImportTest : public QObject
{
    Q_OBJECT


    // A workbook for the account's default template 日常发货 (one title
    // row): rows orders to the receivers prefix0, prefix1, ...
    static bool writeWorkbook(const QString &path, int rows, const QString &prefix)
    {
        static const char *script = R"PY(
import sys, openpyxl
target, count, prefix = sys.argv[1], int(sys.argv[2]), sys.argv[3]
book = openpyxl.Workbook()
out = book.active
out.append(["寄件人", "寄件电话", "寄件地址", "收件人", "收件电话", "收件地址", "物品", "件数"])
for n in range(count):
    out.append(["王寄件", "13800000001", "广东省深圳市福田区华强北路1号", prefix + "%d" % n,
                "13800000002", "北京市北京市朝阳区建国路2号", "手机", 1])
book.save(target)
)PY";
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(script), path,
                      QString::number(rows), prefix});
        return python.waitForFinished(60000) && python.exitCode() == 0;
    }

    // 批量导入 from the page's menu: the file picked, the import run, the
    // dialog closed with 完成. False when the dialog did not come or the
    // import did not end.
    static bool importThroughThePage(PrintTheDelivery *page, const QString &path)
    {
        QAction *action = nullptr;
        for (QAction *candidate : page->findChildren<QAction *>()) {
            if (candidate->text() == QStringLiteral("批量导入"))
                action = candidate;
        }
        if (!action)
            return false;
        bool ended = false;
        QTimer::singleShot(0, page, [path, &ended] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *dialog = qobject_cast<OrderBatchImportDialog *>(modal);
            if (!dialog) {
                if (modal)
                    modal->close();
                return;
            }
            DialogAnswers::queueFileName(path);
            QTest::mouseClick(dialog->uploadButton, Qt::LeftButton);
            QElapsedTimer wait;
            wait.start();
            while (dialog->isImporting() && wait.elapsed() < 30000)
                QTest::qWait(1);
            ended = !dialog->isImporting();
            if (ended)
                QTest::mouseClick(dialog->startButton, Qt::LeftButton); // 完成
            else
                dialog->close();
        });
        action->trigger();
        return ended;
    }

private slots:
    // The first import of the process: the address data its checks parse
    // with was read beside the start (after the main window's first frame),
    // not by the import. The base data is read once per process, so this is
    // the only test of the program.
    void firstImportFindsTheAddressDataRead()
    {
        TestAppDir app;
        SandboxGateway gateway;
        QVERIFY(startGateway(gateway, app));
        QVERIFY(!app.write(QStringLiteral("citybasedata_v3.config"),
                           readAll(QStringLiteral(NQP_SOURCE_DIR
                                                  "/resources/citybasedata_v3.config")))
                     .isEmpty());
        const QStringList paths{app.file(QStringLiteral("first.xlsx")),
                                app.file(QStringLiteral("second.xlsx"))};
        QVERIFY(writeWorkbook(paths[0], 1, QStringLiteral("李收件")));
        QVERIFY(writeWorkbook(paths[1], 1, QStringLiteral("赵收件")));
        QVERIFY(!CityBaseData::isRead());

        CManager manager;
        manager.setLoginRunner(&loginAsDemo);
        QVERIFY2(manager.init(), qPrintable(manager.errorText()));
        // The rail check of the import parses the sender's address.
        QVERIFY(GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail));
        // The clerk's templates come with the settings page after the first frame.
        const auto templatesListed = [] {
            template_import *templates = GlobalData::instance()->importTemplatePage;
            return templates && templates->templateModel()
                   && templates->templateModel()->totalRows() > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(templatesListed(), 20000);
        // Read beside the start, with no address parsed yet.
        QTRY_VERIFY(CityBaseData::isRead());

        auto *page = qobject_cast<PrintTheDelivery *>(manager.mainWindow()->deliveryPage());
        QVERIFY(page);
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer clock;
            clock.start();
            QVERIFY(importThroughThePage(page, paths[round]));
            qInfo() << "import" << round + 1 << "to the rows shown:" << clock.elapsed() << "ms";
            QCOMPARE(page->model()->rowCount(), round + 1);
        }
        QSqlQuery stored(manager.database()->userDatabase());
        QVERIFY(stored.exec(QStringLiteral("select re_contact from order_waybill order by re_contact")));
        QStringList receivers;
        while (stored.next())
            receivers << stored.value(0).toString();
        QCOMPARE(receivers, (QStringList{QStringLiteral("李收件0"), QStringLiteral("赵收件0")}));
    }
};

QTEST_MAIN(FirstImportTest)
#include "tst_firstimport.moc"
