// One refresh of the sender book (the page of 20 rows, the page count and the
// status counts, until the page has them all: a count too long for the GUI
// thread comes from the page's reader) on a 50,000-row book in a real
// encrypted user file, after a page jump, a check click and a search, against
// the bare page SELECT plus COUNT of the same rows measured in the same run.
// Best of several rounds. Then the receivers page over a book of 633,154
// (LargeBook.cpp), and the page's waits for an upload page the gateway does
// not answer (UploadWait.cpp). "pages", "large" or "waits" as the argument
// runs one of them; "import [rows]" the large import and its bare anchor
// alone (on as many rows, for a profile); "cycle [rows]" the page while the
// session's upload sends the large book and its cycle ends (UploadCycle.cpp),
// alone.
#include "LargeBook.h"
#include "../support/BenchDatabase.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/SearchLine.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace {

constexpr int kRows = 50000;
constexpr int kRounds = 7;

bool fillBook(DatabaseOperator &db)
{
    const QSqlDatabase conn = db.userDatabase();
    return DatabaseOperator::inTransaction(conn, [&] {
        QSqlQuery query(conn);
        if (!query.prepare(QStringLiteral(
                "insert into user_address (user_id, addresser_name, phone, mobile, street_info, address_type, "
                "is_enable, operate_type, compant, remark, country_name, email) values (?, ?, ?, ?, ?, ?, 1, 0, "
                "'凌途科技', '前台', '中国', 'a@b.cn')")))
            return false;
        for (int i = 0; i < kRows; ++i) {
            query.addBindValue(QStringLiteral("SRV%1").arg(i));
            query.addBindValue(QStringLiteral("张三%1").arg(i));
            query.addBindValue(QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')));
            query.addBindValue(QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')));
            query.addBindValue(QStringLiteral("广东省深圳市南山区科技园%1号").arg(i));
            query.addBindValue(i % 5 == 0 ? 1 : 0);
            if (!query.exec())
                return false;
        }
        return true;
    });
}

// The bare statements of one shown page: the rows and the count.
bool barePage(DatabaseOperator &db, int page, const QString &keyword)
{
    const QString where = keyword.isEmpty()
                              ? QStringLiteral(" where address_type = 0")
                              : QStringLiteral(" where address_type = 0 and addresser_name like ?");
    QSqlQuery rows(db.userDatabase());
    rows.prepare(
        QStringLiteral(
            "select is_select,addresser_name,compant,mobile,street_info,country_name, email, "
            "post_code, serial_code, id_type, id_number, remark,seq_id,is_default from "
            "user_address")
        + where + QStringLiteral(" limit 20 offset ?"));
    if (!keyword.isEmpty())
        rows.addBindValue(QLatin1Char('%') + keyword + QLatin1Char('%'));
    rows.addBindValue(page * 20);
    if (!rows.exec())
        return false;
    int n = 0;
    while (rows.next())
        n += rows.value(1).toString().size() > 0;
    QSqlQuery count(db.userDatabase());
    count.prepare(QStringLiteral("select count(*) from user_address") + where);
    if (!keyword.isEmpty())
        count.addBindValue(QLatin1Char('%') + keyword + QLatin1Char('%'));
    return count.exec() && count.next() && n > 0;
}

double best(const std::function<void()> &work)
{
    double fastest = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

} // namespace

// Page jump, check and search on the 50,000-row sender book.
int runPageSteps(QTextStream &out)
{
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    DatabaseOperator &db = bench.db();
    if (!fillBook(db)) {
        out << "cannot fill the book\n";
        return 1;
    }
    AddressBookSender page(&db);
    page.setupUi();
    settlePage(page);
    AddressModel *model = page.view->addressModel();
    const int pageCount = page.pager->totalPages();

    int jump = 0;
    const double jumpMs = best([&] {
        page.slotJump2Page((jump += 397) % pageCount);
        settlePage(page);
    });
    // A bare statement that fails would time nothing: the ratios need each.
    bool bareRan = true;
    const double bareJumpMs = best([&] {
        bareRan = barePage(db, (jump += 397) % pageCount, QString()) && bareRan;
    });
    const double checkMs = best([&] {
        page.slot_checkClicked(model->index(3, 0));
        settlePage(page);
    });
    const double bareCheckMs = best([&] {
        bareRan = db.exec(QStringLiteral(
                      "update user_address set is_select = 1 - is_select where seq_id = 4"))
                  && barePage(db, page.currentPage, QString()) && bareRan;
    });
    // A search on the name, as the bare statement does.
    page.searchFieldCombo->setCurrentIndex(1);
    int search = 0;
    const double searchMs = best([&] {
        page.searchLine->searchEdit()->setText(QString::number(100 + (search++ % 50) * 13));
        page.slotSearchUserInfo();
        settlePage(page);
    });
    const double bareSearchMs =
        best([&] {
            bareRan = barePage(db, 0, QString::number(100 + (search++ % 50) * 13)) && bareRan;
        });
    if (model->rowCount() == 0) {
        out << "the search found nothing\n";
        return 1;
    }
    if (!bareRan) {
        out << "a bare page statement failed or found no rows\n";
        return 1;
    }

    out << QStringLiteral("%1 rows, best of %2 rounds\n").arg(kRows).arg(kRounds);
    out << QStringLiteral("page jump: refreshList %1 ms, bare SELECT + COUNT %2 ms, ratio %3\n")
               .arg(jumpMs, 0, 'f', 2)
               .arg(bareJumpMs, 0, 'f', 2)
               .arg(jumpMs / bareJumpMs, 0, 'f', 2);
    out << QStringLiteral(
               "check:     refreshList %1 ms, bare UPDATE + SELECT + COUNT %2 ms, ratio %3\n")
               .arg(checkMs, 0, 'f', 2)
               .arg(bareCheckMs, 0, 'f', 2)
               .arg(checkMs / bareCheckMs, 0, 'f', 2);
    out << QStringLiteral("search:    refreshList %1 ms, bare SELECT + COUNT %2 ms, ratio %3\n")
               .arg(searchMs, 0, 'f', 2)
               .arg(bareSearchMs, 0, 'f', 2)
               .arg(searchMs / bareSearchMs, 0, 'f', 2);
    return 0;
}

int main(int argc, char *argv[])
{
    // Offscreen unless a display is there (pictures under Xvfb).
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only == QLatin1String("import")) {
        const int rows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 633154;
        BenchUserFile bench;
        if (rows <= 0 || !bench.open(out))
            return 1;
        return runLargeBook(bench.db(), bench.path(), out, true, rows);
    }
    if (only == QLatin1String("cycle")) {
        const int rows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 633154;
        return rows > 0 ? runUploadCycleEnd(out, rows) : 1;
    }
    if (only.isEmpty() || only == QLatin1String("waits")) {
        if (const int failed = runUploadWaits(out))
            return failed;
        if (!only.isEmpty())
            return 0;
    }
    if (only != QLatin1String("large")) {
        if (const int failed = runPageSteps(out))
            return failed;
    }
    if (only != QLatin1String("pages")) {
        BenchUserFile bench;
        if (!bench.open(out))
            return 1;
        return runLargeBook(bench.db(), bench.path(), out);
    }
    return 0;
}
