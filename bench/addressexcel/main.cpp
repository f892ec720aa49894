// The address book's workbooks on a real encrypted user file, each against a
// bare baseline measured in the same run (best of several rounds):
//   import of 10,000 rows through the import dialog (convert, check, insert
//   in one transaction) against a bare bound INSERT of the same rows in one
//   transaction;
//   export of 20,000 addresses through the page (identity answered, the
//   rows read and written below the shipped template on the page's job
//   thread, until it is done) against the workbook writer alone writing the
//   same rows into a new workbook.
#include "../support/BenchDatabase.h"
#include "common/GlobalData.h"
#include "common/libxl_controller.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/im_emport_excel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <algorithm>

namespace {

constexpr int kImportRows = 10000;
constexpr int kExportRows = 20000;
constexpr int kRounds = 3;

QVariantList workbookRow(int i)
{
    return {QStringLiteral("联系人%1").arg(i),
            QStringLiteral("凌途测试公司"),
            QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("中国内地"),
            QStringLiteral("广东省深圳市南山区科技园一路%1号").arg(i),
            QStringLiteral("备注"),
            QStringLiteral("0755-%1").arg(i),
            QStringLiteral("kx@example.cn"),
            QStringLiteral("518000"),
            QStringLiteral("TAX%1").arg(i),
            QStringLiteral("身份证"),
            QStringLiteral("110101199001011234")};
}

// The baseline: the same values the import stores, one prepared INSERT (or
// fail, as the import's: on a table with triggers a plain INSERT keeps a
// statement journal of every page it changes).
bool bareInsert(DatabaseOperator &db, const QList<QVariantList> &rows)
{
    const QSqlDatabase conn = db.userDatabase();
    return DatabaseOperator::inTransaction(conn, [&] {
        QSqlQuery query(conn);
        if (!query.prepare(QStringLiteral(
                "insert or fail into user_address(addresser_name, compant, mobile, country_name, "
                "street_info, remark, phone, email, post_code, serial_code, id_type, id_number, "
                "address_type, operate_type, is_enable) values(?,?,?,?,?,?,?,?,?,?,?,?,0,1,1)")))
            return false;
        for (const QVariantList &row : rows) {
            for (int i = 0; i < row.size(); ++i)
                query.bindValue(i, i == 10 ? QVariant(QStringLiteral("ID")) : row.at(i));
            if (!query.exec())
                return false;
        }
        return true;
    });
}

int countRows(DatabaseOperator &db)
{
    const auto rows = db.query(QStringLiteral("select count(*) from user_address"), false);
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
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
    GlobalData::instance()->countries = {{QStringLiteral("中国内地"), QStringLiteral("CN")}};
    QDir().mkpath(bench.path() + QStringLiteral("/excel"));
    QFile::copy(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/address_book.xls"),
                bench.path() + QStringLiteral("/excel/address_book.xls"));
    DialogAnswers::setScripted(true);

    AddressBookSender page(&db);
    page.identityCheck = [](bool) { return 1; };
    const QList<int> positions{0, 1, 2, 4, 5, 6, 3, 7, 8, 9, 10, 11};

    QList<QVariantList> importRows;
    for (int i = 0; i < kImportRows; ++i)
        importRows << workbookRow(i);
    double imported = 1e9;
    double bare = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        if (!db.exec(QStringLiteral("delete from user_address"))) {
            out << "cannot empty the book before the import\n";
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        {
            im_export_excel_widget dialog(0, &page);
            dialog.startImport(importRows, positions, &page);
            while (dialog.isImporting())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!dialog.refusedRows().isEmpty()) {
                out << "the import refused rows: " << dialog.refusedRows().first().reason << "\n";
                return 1;
            }
        }
        imported = std::min(imported, timer.nsecsElapsed() / 1e9);
        if (countRows(db) != kImportRows) {
            out << "the import stored " << countRows(db) << " rows\n";
            return 1;
        }
        if (!db.exec(QStringLiteral("delete from user_address"))) {
            out << "cannot empty the book before the baseline\n";
            return 1;
        }
        timer.restart();
        if (!bareInsert(db, importRows)) {
            out << "the baseline insert failed\n";
            return 1;
        }
        bare = std::min(bare, timer.nsecsElapsed() / 1e9);
    }

    QList<QVariantList> exportRows;
    for (int i = 0; i < kExportRows; ++i)
        exportRows << workbookRow(i);
    if (!db.exec(QStringLiteral("delete from user_address")) || !bareInsert(db, exportRows)) {
        out << "cannot fill the book\n";
        return 1;
    }
    double exported = 1e9;
    double writer = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const QString path = bench.path() + QStringLiteral("/book%1.xls").arg(round);
        DialogAnswers::queueFileName(path);
        DialogAnswers::queueMessageBox(0);
        QElapsedTimer timer;
        timer.start();
        page.slotExportExcel();
        // The rows are read and written on the page's job thread; the box
        // that says so comes when it is done.
        while (page.refreshPending() && timer.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (page.refreshPending()) {
            out << "the export did not end within 10 minutes\n";
            return 1;
        }
        exported = std::min(exported, timer.nsecsElapsed() / 1e9);
        QList<QVariantList> back;
        if (!libxl_controller::importRows(path, back) || back.size() != kExportRows + 1) {
            out << "the export wrote " << back.size() << " rows\n";
            return 1;
        }
        // The baseline writes the same cells into a new workbook.
        timer.restart();
        if (!libxl_controller::exportRows(bench.path() + QStringLiteral("/bare%1.xls").arg(round),
                                          0, 0, exportRows, true)) {
            out << "the baseline writer failed\n";
            return 1;
        }
        writer = std::min(writer, timer.nsecsElapsed() / 1e9);
    }

    out << QStringLiteral("import of %1 rows: %2 ms (bare bound insert %3 ms), ratio %4\n")
               .arg(kImportRows)
               .arg(imported * 1000, 0, 'f', 1)
               .arg(bare * 1000, 0, 'f', 1)
               .arg(imported / bare, 0, 'f', 2);
    out << QStringLiteral("export of %1 addresses: %2 ms (workbook writer alone %3 ms), ratio %4\n")
               .arg(kExportRows)
               .arg(exported * 1000, 0, 'f', 1)
               .arg(writer * 1000, 0, 'f', 1)
               .arg(exported / writer, 0, 'f', 2);
    return 0;
}
