// The batch import dialog refused by a full disk, end to end: the clerk is
// told the disk is full and nothing is stored; the file counts as not
// imported, so that once there is room the same file imports without the
// question about a file imported within a day, every order once.

#include <QTest>

#include <QDir>
#include <QPushButton>
#include <QSqlQuery>

#include "DiskBudget.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "print/BatchImportRun.h"
#include "print/OrderBatchImportDialog.h"
#include "settings/importtemplate/ImportTemplateRecords.h"
#include "settings/importtemplate/template_import.h"
#include "settings/importtemplate/template_import_model.h"
#include "support/BatchImportFixture.h"
#include "support/DeliveryFixture.h"

using namespace BatchImportFixture;
using Row = QMap<QString, QVariant>;

// Drives the real import dialog against a database whose writes can be refused, then again once
// writing works. Each run starts from a fresh fixture with one stored template, a page published
// through GlobalData and scripted answers for the file picker and message boxes. The test imports
// the same workbook twice through one dialog and reads the outcome from the boxes shown and from
// the order and import-record tables.
class TestBatchImportDiskFull : public QObject
{
    Q_OBJECT

    std::unique_ptr<DeliveryFixture> m_f;
    std::unique_ptr<template_import> m_page;

    DatabaseOperator *db() { return m_f->db(); }

    void storeTemplate()
    {
        // All 56 fields are matched by column title with no default, so what an order holds comes
        // from the workbook and not from the template. A failing QVERIFY leaves only this helper,
        // not init().
        std::unique_ptr<sImportTemplateInfo> info(ImportTemplateRecords::newTemplate(false));
        info->svrKey = QStringLiteral("tpl-domestic");
        info->templateName = QStringLiteral("测试模板");
        info->isDefault = true;
        info->mapping.startRow = 1;
        for (int a = 0; a < 56; ++a) {
            sColumnMapping *entry = ImportTemplateRecords::entryForField(info->mapping, a, false);
            QVERIFY(entry);
            entry->columnTitle = domesticTitles().at(a);
            entry->defaultField.clear();
        }
        ImportTemplateRecords::entryForField(info->mapping, 9, false)->columnIndex = 9;
        QVERIFY(db()->insertImportTemplate(*info));
    }

    void importFile(OrderBatchImportDialog &dialog, const QString &path)
    {
        // The file name is queued before the click because the dialog asks for it while handling
        // the click. The wait keeps the event loop running until the import ends, at most 30
        // seconds.
        DialogAnswers::queueFileName(path);
        QTest::mouseClick(dialog.uploadButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isImporting(), 30000);
    }

private slots:
    void initTestCase() { DiskBudget::install(); }

    void init()
    {
        m_f.reset(new DeliveryFixture(false));
        QVERIFY(m_f->isValid());
        QVERIFY(seedReference(db()));
        GlobalData::instance()->setMonthlyCards({"7550000001"});
        // The template must be in the database before loadTemplates() reads it, and the page must
        // be in GlobalData before a test opens the dialog.
        storeTemplate();
        registerImportTemplatePage();
        m_page.reset(new template_import(db()));
        m_page->setupUi();
        m_page->loadTemplates();
        GlobalData::instance()->importTemplatePage = m_page.get();
        QVERIFY(m_f->installCityData());
    }

    void cleanup()
    {
        DiskBudget::lift();
        // Teardown runs against the order of setup: the global pointer goes before the page it
        // points to, and the page before the fixture that owns its database.
        GlobalData::instance()->importTemplatePage = nullptr;
        m_page.reset();
        m_f.reset();
    }

    void refusedImportLeavesTheFileUnimported()
    {
        constexpr int kOrders = 600;
        QList<Row> rows;
        for (int i = 0; i < kOrders; ++i) {
            Row row = validRow();
            // Distinct receiver names, 0 to 599, let the last check tell 600 different orders from
            // repeated ones.
            row["收方姓名"] = QStringLiteral("李收件%1").arg(i);
            rows << row;
        }
        const QString path = m_f->appDir().file(QStringLiteral("满盘发货单.xlsx"));
        QVERIFY(writeWorkbookWithOpenpyxl(path, sheet(domesticTitles(), rows)));
        {
            // The checkpoint empties the write-ahead log, so pages left from setup are not still
            // waiting in it when the budget starts. The braces end the query before the import.
            QSqlQuery checkpoint(db()->userDatabase());
            QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        }
        OrderBatchImportDialog dialog(db());
        DialogAnswers::queueMessageBox(0);
        {
            // Room for a few pages, not for the orders.
            DiskBudget::Guard full(64 * 1024);
            // The guard lives only in this block, so the limit covers this import and is gone
            // before the second one.
            importFile(dialog, path);
        }
        // Without a refused write the checks below would prove nothing about a full disk.
        QVERIFY(DiskBudget::refusedWrites() > 0);
        QCOMPARE(boxes(), QStringList{"提示|" + BatchImportRun::diskFullText()});
        QCOMPARE(m_f->orderCount(), 0);
        // A record left here would make the second import ask about a repeated file.
        QCOMPARE(m_f->column("select count(*) from tb_import_records"), QStringList{"0"});

        // Room again: the same file is not one imported within a day.
        DialogAnswers::clear();
        DialogAnswers::queueMessageBox(0); // 取消, were the question asked
        importFile(dialog, path);
        QCOMPARE(boxes(), QStringList());
        QCOMPARE(m_f->orderCount(), kOrders);
        QCOMPARE(m_f->column("select count(distinct re_contact) from order_waybill"),
                 QStringList{QString::number(kOrders)});
        QCOMPARE(m_f->column("select count(*) from tb_import_records"), QStringList{"1"});
    }
};

NQP_TEST_MAIN(TestBatchImportDiskFull)
#include "tst_batchimportdiskfull.moc"
