// A server search of 20,000 orders through the delivery page: the first
// request, 200 pages of 100 fetched on the page's request thread from the
// sandbox gateway (in-process, TLS on a loopback port), converted and stored
// in place of the submitted rows with their routing labels on the page's job
// thread, until they are stored. Compared with a
// bare bound INSERT of the same order rows into a copy of order_waybill in one
// transaction, in the same run, on a real encrypted user file. Best of several
// rounds.
#include "../support/BenchDatabase.h"
#include "../support/BenchGateway.h"
#include "../support/BenchOrders.h"
#include "SandboxGateway.h"
#include "common/GlobalData.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "database/OrderRecord.h"
#include "database/OrderWaybillOperator.h"
#include "database/OrderJobRunner.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"
#include "print/ServerOrderImport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kOrders = 20000;
constexpr int kRounds = 3;

int storedOrders(DatabaseOperator &db)
{
    const auto rows = db.query(QStringLiteral("select count(*) from order_waybill"), false);
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    AppPaths::setAppDir(dir.path());
    // A message box the page opens (a failed store) ends the run, naming the
    // box, instead of waiting for a click no one makes.
    DialogAnswers::setScripted(true);

    SandboxGateway gateway;
    if (!startBenchGateway(gateway, dir.filePath(QStringLiteral("config.json")), out))
        return 1;

    QJsonArray orders;
    for (int i = 0; i < kOrders; ++i)
        orders.append(serverOrder(i));
    gateway.state(QStringLiteral("delivery"))[QStringLiteral("orders")] = orders;

    DatabaseOperator db;
    if (!openBenchUser(db, out))
        return 1;
    if (!createBareOrderTable(db, out))
        return 1;
    // The baseline's rows, converted once outside the measured time.
    QList<QVariantList> rows;
    {
        OrderMaskFlags mask;
        for (const QJsonValue &v : qAsConst(orders)) {
            auto record = OrderRecord::createComplete();
            orderFromServerJson(*record, v.toObject(), mask);
            rows << OrderWaybillOperator::rowValues(record.get(), false);
        }
    }

    QWidget mainWindow;
    PrintTheDelivery page(&db, &mainWindow);
    double search = 1e9;
    double bare = 1e9;
    double fetch = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int served = gateway.servedCount();
        QEventLoop loop;
        // The page stores the orders on its job thread once the request
        // thread has the last page: the search ends when they are stored
        // (storingSearch() no longer set, the job runner settled).
        bool fetchedAll = false;
        const QMetaObject::Connection done =
            QObject::connect(page.requestThread(), &QThread::finished, &loop, [&] {
                if (page.requestType() == PrintTheDelivery::Request_Pages)
                    fetchedAll = true;
            });
        const QMetaObject::Connection jobs =
            QObject::connect(page.orderJobs(), &OrderJobRunner::settled, &loop, [&] {
                if (fetchedAll && !page.storingSearch())
                    loop.quit();
            });
        bool timedOut = false;
        QTimer::singleShot(600000, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        QElapsedTimer timer;
        // When the last page has arrived (the thread's own finished signal,
        // before the page stores anything).
        std::atomic<qint64> fetched{0};
        const QMetaObject::Connection fetchDone = QObject::connect(
            page.requestThread(), &QThread::finished, page.requestThread(),
            [&] { fetched = timer.nsecsElapsed(); }, Qt::DirectConnection);
        timer.start();
        page.setRequestType(PrintTheDelivery::Request_None);
        QJsonObject query;
        page.slot_filterOrderClicked(query, {});
        loop.exec();
        QObject::disconnect(done);
        QObject::disconnect(jobs);
        QObject::disconnect(fetchDone);
        const double elapsed = timer.nsecsElapsed() / 1e9;
        if (timedOut) {
            out << "the search did not end within 10 minutes (pages fetched: "
                << (fetchedAll ? "yes" : "no") << ", stored: " << storedOrders(db) << ")\n";
            return 1;
        }
        if (gateway.servedCount() - served != 1 + kOrders / 100 || storedOrders(db) != kOrders) {
            out << "the search did not store every order (" << storedOrders(db) << " of "
                << kOrders << ", " << gateway.servedCount() - served << " requests)\n";
            return 1;
        }
        // The un-tick that follows a search runs on the check-all runner:
        // the next round starts when it has ended (not timed).
        while (!page.checkAllRunner()->isSettled() || !page.orderJobs()->isSettled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (elapsed < search) {
            search = elapsed;
            fetch = fetched / 1e9;
        }

        if (!db.exec(QStringLiteral("delete from bench_orders"))) {
            out << "cannot empty the baseline table\n";
            return 1;
        }
        timer.restart();
        if (!bareInsert(db, rows)) {
            out << "the baseline insert failed\n";
            return 1;
        }
        bare = std::min(bare, timer.nsecsElapsed() / 1e9);
    }
    out << QStringLiteral("search of 20,000 orders on 200 pages from the gateway: %1 ms "
                          "(bare bound insert %2 ms)\n")
               .arg(search * 1000, 0, 'f', 1)
               .arg(bare * 1000, 0, 'f', 1);
    out << QStringLiteral("  of which the first request and the 200 pages: %1 ms\n")
               .arg(fetch * 1000, 0, 'f', 1);
    out << QStringLiteral("ratio search/bare: %1\n").arg(search / bare, 0, 'f', 2);
    return 0;
}
