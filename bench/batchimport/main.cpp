// The batch order import of a 10,000-row domestic workbook (made by
// openpyxl) into a real encrypted user file, against openpyxl's read-only
// pass over every cell of the same file measured in the same run (best of
// several rounds each):
//   the whole import through the dialog (file picked, read, parsed, checked,
//   stored in one transaction), with the longest pause of the GUI thread;
//   its steps timed on their own: read, parse, check, store.
#include "../support/BenchDatabase.h"
#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "database/OrderRecord.h"
#include "platform/DialogAnswers.h"
#include "print/BatchImportParser.h"
#include "print/BatchImportRules.h"
#include "print/OrderBatchImportDialog.h"
#include "settings/importtemplate/ImportTemplateRecords.h"
#include "settings/importtemplate/template_import.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kRows = 10000;
constexpr int kRounds = 3;

const QStringList kTitles = {
    "寄方姓名",    "寄方联系方式", "寄方地址",    "收方姓名", "收方联系方式", "收方地址",
    "商品名称",    "包裹件数",     "业务类型",    "支付方式", "月结卡号",     "订单号",
    "包裹重量/kg", "代收金额/元",  "保价金额/元", "寄方公司", "收方公司",     "是否签回单",
    "派送日期",    "派送时段",     "长(cm)",      "宽(cm)",   "高(cm)"};
// Layout-A field of each title above.
const QList<int> kFields = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                            17, 18, 20, 21, 22, 27, 28, 29, 41, 42, 43};

QString python(const QString &script, const QStringList &args, const QByteArray &input,
               QTextStream &out)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{"-c", script} + args);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        out << "python failed: " << process.readAllStandardError() << "\n";
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool makeWorkbook(const QString &path, QTextStream &out)
{
    QJsonArray rows;
    rows.append(QJsonArray::fromStringList(kTitles));
    for (int i = 0; i < kRows; ++i) {
        rows.append(QJsonArray{QStringLiteral("寄件人%1").arg(i % 97),
                               13800000000.0 + i,
                               QStringLiteral("广东省深圳市南山区科技园一路%1号").arg(i),
                               QStringLiteral("收件人%1").arg(i),
                               13900000000.0 + i,
                               QStringLiteral("北京市北京市朝阳区建国路%1号").arg(i),
                               QStringLiteral("手机"),
                               1,
                               QStringLiteral("标准快递"),
                               i % 2 ? QStringLiteral("寄付月结") : QStringLiteral("寄付现结"),
                               QString(),
                               QStringLiteral("KX-ORDER-%1").arg(i),
                               1.5 + (i % 10),
                               i % 3 ? QString() : QStringLiteral("100"),
                               i % 5 ? QString() : QStringLiteral("2000"),
                               QStringLiteral("凌途测试公司"),
                               QString(),
                               QStringLiteral("N"),
                               QString(),
                               QString(),
                               10,
                               20,
                               30});
    }
    const QString script =
        QStringLiteral("import json, sys, openpyxl\n"
                       "rows = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                       "book = openpyxl.Workbook()\n"
                       "sheet = book.active\n"
                       "for row in rows:\n"
                       "    sheet.append(row)\n"
                       "book.save(sys.argv[1])\n"
                       "print('ok')\n");
    return python(script, {path}, QJsonDocument(rows).toJson(QJsonDocument::Compact), out)
           == QLatin1String("ok");
}

// Seconds openpyxl takes to open the file read-only and visit every cell.
double openpyxlPass(const QString &path, QTextStream &out)
{
    const QString script =
        QStringLiteral("import sys, time, openpyxl\n"
                       "start = time.perf_counter()\n"
                       "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                       "n = 0\n"
                       "for row in book.worksheets[0].iter_rows(values_only=True):\n"
                       "    for cell in row:\n"
                       "        n += 1\n"
                       "print(time.perf_counter() - start)\n");
    return python(script, {path}, QByteArray(), out).toDouble();
}

bool seed(DatabaseOperator &db)
{
    if (!db.insertBusinessType(
            {"1", "标准快递", "en", "C1", "T1", "E1", "1", "1", "0", "印", "1", "", "0", "0"}))
        return false;
    if (!db.exec(QStringLiteral(
            "insert into cards_settings (monthly_card_no, monthly_card_status, is_default) "
            "values ('7550000001', '1', 1)")))
        return false;
    std::unique_ptr<sImportTemplateInfo> info(ImportTemplateRecords::newTemplate(false));
    info->svrKey = QStringLiteral("bench-template");
    info->templateName = QStringLiteral("基准模板");
    info->isDefault = true;
    info->mapping.startRow = 1;
    for (int i = 0; i < kTitles.size(); ++i) {
        sColumnMapping *entry =
            ImportTemplateRecords::entryForField(info->mapping, kFields.at(i), false);
        entry->columnTitle = kTitles.at(i);
        entry->columnIndex = i;
    }
    return db.insertImportTemplate(*info);
}

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    DatabaseOperator &db = bench.db();
    if (!seed(db)) {
        out << "cannot prepare the user file\n";
        return 1;
    }
    GlobalData::instance()->setMonthlyCards({QStringLiteral("7550000001")});
    DialogAnswers::setScripted(true);
    registerImportTemplatePage();
    template_import page(&db);
    page.setupUi();
    page.loadTemplates();
    GlobalData::instance()->importTemplatePage = &page;

    const QString path = bench.path() + QStringLiteral("/发货单.xlsx");
    if (!makeWorkbook(path, out))
        return 1;

    double baseline = 1e9, whole = 1e9, stall = 1e9;
    double read = 1e9, parse = 1e9, check = 1e9, store = 1e9;
    double toFirstOrder = 0;
    for (int round = 0; round < kRounds; ++round) {
        baseline = std::min(baseline, openpyxlPass(path, out));

        db.exec(QStringLiteral("delete from order_waybill"));
        db.exec(QStringLiteral("delete from tb_import_records"));
        {
            OrderBatchImportDialog dialog(&db);
            dialog.show();
            QElapsedTimer gap;
            qint64 longest = 0;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                longest = std::max(longest, gap.nsecsElapsed());
                gap.restart();
            });
            ticker.start(1);
            DialogAnswers::queueFileName(path);
            QElapsedTimer timer;
            qint64 firstProgress = -1;
            QObject::connect(&dialog, &OrderBatchImportDialog::importChanged, [&](int) {
                if (firstProgress < 0)
                    firstProgress = timer.nsecsElapsed();
            });
            timer.start();
            gap.start();
            dialog.onupfile();
            // The GUI thread waits in its event loop, as the program's does.
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (dialog.isFinished())
                    loop.quit();
            });
            poll.start(5);
            loop.exec();
            if (seconds(timer) < whole)
                toFirstOrder = firstProgress / 1e9;
            whole = std::min(whole, seconds(timer));
            stall = std::min(stall, longest / 1e6);
            if (dialog.importedCount() != kRows) {
                out << "the import stored " << dialog.importedCount() << " orders, refused "
                    << dialog.failedCount() << "\n";
                if (dialog.failedCount())
                    out << dialog.failedOrders().first()->importErrorText << "\n";
                return 1;
            }
        }

        // The steps alone.
        db.exec(QStringLiteral("delete from order_waybill"));
        QElapsedTimer timer;
        timer.start();
        ImportRows rows;
        if (!libxl_controller::importRows(path, rows))
            return 1;
        read = std::min(read, seconds(timer));
        ImportLookups lookups;
        lookups.takeSession();
        lookups.loadTables(&db);
        std::unique_ptr<sImportTemplateInfo> info(ImportTemplateRecords::templateFromRow(
            db.query(QStringLiteral("select * from order_import_template"), false).first()));
        const ImportTemplateCopy tpl = ImportTemplateCopy::from(*info);
        timer.restart();
        ImportOrders orders;
        QString error;
        if (!parseDomesticRows(rows, &tpl, lookups, orders, error)) {
            out << "parse failed: " << error << "\n";
            return 1;
        }
        parse = std::min(parse, seconds(timer));
        timer.restart();
        for (auto &order : orders) {
            if (!checkDomesticOrder(*order, lookups) || !prepareDomesticOrder(*order, lookups)) {
                out << "refused: " << order->importErrorText << "\n";
                return 1;
            }
        }
        check = std::min(check, seconds(timer));
        timer.restart();
        DatabaseOperator::inLargeTransaction(db.userDatabase(), [&] {
            for (auto &order : orders)
                db.saveOrder(order.get(), false, false);
            return true;
        });
        store = std::min(store, seconds(timer));
    }

    out << QStringLiteral(
               "batch import of %1 rows: %2 ms (read %3, parse %4, check %5, store %6 ms)\n")
               .arg(kRows)
               .arg(whole * 1000, 0, 'f', 1)
               .arg(read * 1000, 0, 'f', 1)
               .arg(parse * 1000, 0, 'f', 1)
               .arg(check * 1000, 0, 'f', 1)
               .arg(store * 1000, 0, 'f', 1);
    out << QStringLiteral(
               "  of which until the first order is checked (digest, archive copy, read, lookups, "
               "parse): %1 ms\n")
               .arg(toFirstOrder * 1000, 0, 'f', 1);
    out << QStringLiteral("openpyxl read-only pass over every cell: %1 ms\n")
               .arg(baseline * 1000, 0, 'f', 1);
    out << QStringLiteral("ratio %1 (target <= 0.5)\n").arg(whole / baseline, 0, 'f', 2);
    // What no import can go below: the file read and the rows written, one
    // after the other.
    out << QStringLiteral("  the read and the store alone: %1 of the openpyxl pass\n")
               .arg((read + store) / baseline, 0, 'f', 2);
    out << QStringLiteral("longest GUI-thread stall during the import: %1 ms (target <= 50)\n")
               .arg(stall, 0, 'f', 1);
    GlobalData::instance()->importTemplatePage = nullptr;
    return 0;
}
