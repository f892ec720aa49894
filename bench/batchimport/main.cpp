// The batch order import of a 10,000-row domestic workbook (.xlsx made by
// openpyxl, .xls made by xlwt) into a real encrypted user file, against a
// peer importer measured in the same run (best of several rounds each): a
// Python program that reads the same workbook (openpyxl read-only, xlrd) and
// stores the same rows with sqlite3's executemany into a file with the same
// table and indexes, in one transaction (its file is not encrypted); the
// peer's clock starts once its reader's module is loaded.
//   the whole import through the dialog (file picked, read, parsed, checked,
//   stored in one transaction), with the longest pause of the GUI thread in
//   the worst round;
//   its steps timed on their own: read, parse, check, store; the store
//   against a bare C insert of the same rows (sqlite3 API, values prepared)
//   into the same encrypted file with the same indexes;
//   a 200,000-row workbook (written into the run's temporary folder): the
//   peak memory of the import and the time to its first progress.
#include "../support/BareInsert.h"
#include "../support/BenchMemory.h"
#include "../support/BenchDatabase.h"
#include "../support/BenchMeasured.h"
#include "../support/BenchTiming.h"
#include "common/ImportRowStream.h"
#include "database/OrderWaybillOperator.h"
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
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTimer>

#include <sqlcipher/sqlite3.h>

#include <algorithm>

#include <malloc.h>

namespace {

constexpr int kRows = 10000;
constexpr int kBigRows = 200000;
constexpr int kRounds = 3;

const QStringList kTitles = {
    "寄方姓名",    "寄方联系方式", "寄方地址",    "收方姓名", "收方联系方式", "收方地址",
    "商品名称",    "包裹件数",     "业务类型",    "支付方式", "月结卡号",     "订单号",
    "包裹重量/kg", "代收金额/元",  "保价金额/元", "寄方公司", "收方公司",     "是否签回单",
    "派送日期",    "派送时段",     "长(cm)",      "宽(cm)",   "高(cm)"};
// Layout-A field of each title above.
const QList<int> kFields = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                            17, 18, 20, 21, 22, 27, 28, 29, 41, 42, 43};
// The order_waybill column the peer stores each title in.
const QStringList kColumns = {
    "de_contact",    "de_tel",     "de_address",   "re_contact",    "re_tel",
    "re_address",    "item_name",  "parcel_quantity", "express_type", "pay_method",
    "customer_code", "order_id",   "actual_weight", "cod_fee",      "insure_fee",
    "de_company",    "re_company", "is_return_receipt", "delivery_date", "delivery_time",
    "cargo_length",  "cargo_width", "cargo_height"};

double seconds(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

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

// The rows of the workbook, title row first: every row of the kind a clerk
// types, numbers as numbers.
QJsonArray workbookRows(int count)
{
    QJsonArray rows;
    rows.append(QJsonArray::fromStringList(kTitles));
    for (int i = 0; i < count; ++i) {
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
    return rows;
}

// The workbook as .xlsx (openpyxl, write-only for the large one) or .xls (xlwt).
bool makeWorkbook(const QString &path, int count, QTextStream &out)
{
    const QString script =
        QStringLiteral("import json, sys\n"
                       "rows = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
                       "if sys.argv[1].endswith('.xls'):\n"
                       "    import xlwt\n"
                       "    book = xlwt.Workbook(encoding='utf-8')\n"
                       "    sheet = book.add_sheet('Sheet1')\n"
                       "    for r, row in enumerate(rows):\n"
                       "        for c, v in enumerate(row):\n"
                       "            if v != '':\n"
                       "                sheet.write(r, c, v)\n"
                       "else:\n"
                       "    import openpyxl\n"
                       "    book = openpyxl.Workbook(write_only=True)\n"
                       "    sheet = book.create_sheet()\n"
                       "    for row in rows:\n"
                       "        sheet.append([None if v == '' else v for v in row])\n"
                       "book.save(sys.argv[1])\n"
                       "print('ok')\n");
    return python(script, {path}, QJsonDocument(workbookRows(count)).toJson(QJsonDocument::Compact),
                  out)
           == QLatin1String("ok");
}

// The peer importer: seconds to read the workbook (openpyxl read-only for
// .xlsx, xlrd for .xls) and store its rows with executemany, in one
// transaction, into a new file with the order table and its indexes; -1,
// said on out, when it failed or did not store every row.
double peerImport(const QString &path, const QString &store, const QStringList &schema,
                  QTextStream &out)
{
    const QString script = QStringLiteral(R"PY(
import json, os, sqlite3, sys, time
path, store = sys.argv[1], sys.argv[2]
schema = json.loads(sys.argv[3])
columns = sys.argv[4].split(',')
if os.path.exists(store):
    os.remove(store)
db = sqlite3.connect(store)
for statement in schema:
    db.execute(statement)
db.commit()
insert = 'INSERT INTO order_waybill (%s) VALUES (%s)' % (','.join(columns), ','.join('?' * len(columns)))
# The reader's module is loaded before the clock starts, as this program's
# own code is loaded before its clock.
if path.endswith('.xls'):
    import xlrd
else:
    import openpyxl
start = time.perf_counter()
if path.endswith('.xls'):
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_index(0)
    rows = (sheet.row_values(r) for r in range(1, sheet.nrows))
else:
    book = openpyxl.load_workbook(path, read_only=True)
    rows = book.worksheets[0].iter_rows(min_row=2, values_only=True)
with db:
    db.executemany(insert, ([None if v == '' else v for v in row] for row in rows))
print(time.perf_counter() - start, db.execute('SELECT count(*) FROM order_waybill').fetchone()[0])
)PY");
    const QStringList words =
        python(script,
               {path, store,
                QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(schema)).toJson(
                    QJsonDocument::Compact)),
                kColumns.join(QLatin1Char(','))},
               QByteArray(), out)
            .split(QLatin1Char(' '));
    bool timed = false;
    const double taken = words.value(0).toDouble(&timed);
    if (!timed || words.value(1).toInt() != kRows) {
        out << "the peer importer of " << path << " stored " << words.value(1).toInt() << " of "
            << kRows << " rows\n";
        return -1;
    }
    return taken;
}



struct DialogRun
{
    double whole = 0;         // seconds, file picked to result shown
    double firstProgress = 0; // seconds to the first progress value
    double stall = 0;         // longest pause of the GUI thread, ms
    int imported = 0;
    QString refusal;
};

// One import through the dialog, the GUI thread waiting in its event loop.
DialogRun importThroughDialog(DatabaseOperator &db, const QString &path)
{
    DialogRun result;
    // The copy of the last import's log into the file is done first: each
    // import is measured on its own.
    db.waitForCheckpoint();
    if (!db.exec(QStringLiteral("delete from order_waybill"))
        || !db.exec(QStringLiteral("delete from tb_import_records"))) {
        // The import would be told the file was imported already, or count
        // the rows of the last one.
        result.refusal = QStringLiteral("the last import's orders could not be deleted");
        return result;
    }
    OrderBatchImportDialog dialog(&db);
    dialog.show();
    DialogAnswers::queueFileName(path);
    QElapsedTimer timer;
    qint64 firstProgress = -1;
    QObject::connect(&dialog, &OrderBatchImportDialog::importChanged, [&](int) {
        if (firstProgress < 0)
            firstProgress = timer.nsecsElapsed();
    });
    timer.start();
    GuiStallWatch stalls;
    dialog.onupfile();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (dialog.isFinished())
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    result.whole = seconds(timer);
    result.firstProgress = firstProgress / 1e9;
    result.stall = stalls.longestMs();
    result.imported = dialog.importedCount();
    if (dialog.failedCount())
        result.refusal = dialog.failedOrders().first()->importErrorText;
    return result;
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

    const QString xlsx = bench.path() + QStringLiteral("/发货单.xlsx");
    const QString xls = bench.path() + QStringLiteral("/发货单.xls");
    if (!makeWorkbook(xlsx, kRows, out) || !makeWorkbook(xls, kRows, out))
        return 1;
    QStringList schema;
    for (const QVariantList &row :
         db.query(QStringLiteral("select sql from sqlite_master where tbl_name = 'order_waybill' "
                                 "and sql is not null order by type = 'table' desc, "
                                 "type = 'index' desc"),
                  false))
        schema << row.value(0).toString();
    const QString peerStore = bench.path() + QStringLiteral("/peer.db");

    // The large file, in the run's own folder under TMPDIR: runs side by
    // side read their own.
    const QString big = bench.filePath(QStringLiteral("发货单_%1.xlsx").arg(kBigRows));
    out << "writing the " << kBigRows << "-row workbook (" << big << ") ...\n";
    out.flush();
    if (!makeWorkbook(big, kBigRows, out))
        return 1;
    // Measured first, before the rounds below leave freed room behind.
    malloc_trim(0);
    const qint64 before = peakMemory();
    resetPeakMemory();
    const qint64 resident = peakMemory();
    const DialogRun large = importThroughDialog(db, big);
    const qint64 peak = peakMemory();
    if (large.imported != kBigRows) {
        out << "the large import stored " << large.imported << " orders; " << large.refusal
            << "\n";
        return 1;
    }

    double peerXlsx = 1e9, peerXls = 1e9;
    // Times: the fastest round; stalls: the longest of the worst round.
    DialogRun bestXlsx{1e9, 0, 0, 0, {}}, bestXls{1e9, 0, 0, 0, {}};
    double read = 1e9, parse = 1e9, check = 1e9, store = 1e9, bare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const double peerXlsxRun = peerImport(xlsx, peerStore, schema, out);
        const double peerXlsRun = peerImport(xls, peerStore, schema, out);
        if (peerXlsxRun < 0 || peerXlsRun < 0)
            return 1;
        peerXlsx = std::min(peerXlsx, peerXlsxRun);
        peerXls = std::min(peerXls, peerXlsRun);
        for (const QString &path : {xlsx, xls}) {
            const DialogRun run = importThroughDialog(db, path);
            if (run.imported != kRows) {
                out << "the import of " << path << " stored " << run.imported << " orders; "
                    << run.refusal << "\n";
                return 1;
            }
            DialogRun &best = path == xlsx ? bestXlsx : bestXls;
            if (run.whole < best.whole) {
                best.whole = run.whole;
                best.firstProgress = run.firstProgress;
            }
            best.stall = std::max(best.stall, run.stall);
        }

        // The steps alone.
        db.waitForCheckpoint();
        if (!db.exec(QStringLiteral("delete from order_waybill"))) {
            out << "cannot delete the imported orders before the steps alone\n";
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        ImportRows rows;
        ImportRowStream stream;
        if (!stream.read(xlsx, [&](QVariantList &row, double) {
                rows.append(std::move(row));
                return true;
            }))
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
        const bool stored = DatabaseOperator::inTransaction(db.userDatabase(), [&] {
            for (auto &order : orders)
                if (!db.saveOrder(order.get(), false, false))
                    return false;
            return true;
        });
        if (!stored) {
            out << "the store of the parsed orders failed\n";
            return 1;
        }
        store = std::min(store, seconds(timer));
        std::vector<QVariantList> values;
        values.reserve(orders.size());
        for (auto &order : orders)
            values.push_back(OrderWaybillOperator::rowValues(order.get(), false));
        if (!db.exec(QStringLiteral("delete from order_waybill"))) {
            out << "cannot delete the stored orders before the bare insert\n";
            return 1;
        }
        const double bareRun = bareCInsert(db, values, bareTexts(values));
        if (bareRun < 0) {
            out << "the bare insert failed\n";
            return 1;
        }
        bare = std::min(bare, bareRun);
    }

    if (!allMeasured(out, {{"the import of the .xlsx workbook", bestXlsx.whole},
                           {"the import of the .xls workbook", bestXls.whole},
                           {"the peer's import of the .xlsx workbook", peerXlsx},
                           {"the peer's import of the .xls workbook", peerXls},
                           {"the store alone", store},
                           {"the bare C insert", bare}}))
        return 1;
    out << QStringLiteral(
               "batch import of %1 rows (.xlsx): %2 ms (read %3, parse %4, check %5, store %6 ms)\n")
               .arg(kRows)
               .arg(bestXlsx.whole * 1000, 0, 'f', 1)
               .arg(read * 1000, 0, 'f', 1)
               .arg(parse * 1000, 0, 'f', 1)
               .arg(check * 1000, 0, 'f', 1)
               .arg(store * 1000, 0, 'f', 1);
    out << QStringLiteral("  first progress after %1 ms\n").arg(bestXlsx.firstProgress * 1000, 0, 'f', 1);
    out << QStringLiteral("peer (openpyxl read-only + sqlite3 executemany, not encrypted): %1 ms\n")
               .arg(peerXlsx * 1000, 0, 'f', 1);
    out << QStringLiteral("ratio import/peer .xlsx %1 (target <= 0.5)\n")
               .arg(bestXlsx.whole / peerXlsx, 0, 'f', 2);
    out << QStringLiteral("batch import of %1 rows (.xls): %2 ms; peer (xlrd + executemany): %3 ms\n")
               .arg(kRows)
               .arg(bestXls.whole * 1000, 0, 'f', 1)
               .arg(peerXls * 1000, 0, 'f', 1);
    out << QStringLiteral("ratio import/peer .xls %1 (target <= 1.0)\n")
               .arg(bestXls.whole / peerXls, 0, 'f', 2);
    out << QStringLiteral("store %1 ms, bare C insert of the same rows %2 ms: ratio store/bare %3 "
                          "(target <= 1.1)\n")
               .arg(store * 1000, 0, 'f', 1)
               .arg(bare * 1000, 0, 'f', 1)
               .arg(store / bare, 0, 'f', 2);
    out << QStringLiteral("longest GUI-thread stall during the import: %1 ms .xlsx, %2 ms .xls "
                          "(target <= 50)\n")
               .arg(bestXlsx.stall, 0, 'f', 1)
               .arg(bestXls.stall, 0, 'f', 1);
    out << QStringLiteral("%1 rows (.xlsx): %2 ms, first progress after %3 ms (target <= 1000), "
                          "peak memory %4 MB (target <= 200; %5 MB resident before, %6 MB peak "
                          "before, %8 MB taken by the import), stall %7 ms\n")
               .arg(kBigRows)
               .arg(large.whole * 1000, 0, 'f', 0)
               .arg(large.firstProgress * 1000, 0, 'f', 1)
               .arg(peak / 1048576.0, 0, 'f', 1)
               .arg(resident / 1048576.0, 0, 'f', 1)
               .arg(before / 1048576.0, 0, 'f', 1)
               .arg(large.stall, 0, 'f', 1)
               .arg((peak - resident) / 1048576.0, 0, 'f', 1);
    GlobalData::instance()->importTemplatePage = nullptr;
    return 0;
}
