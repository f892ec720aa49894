// 删除 of every order and the hourly purge, both on copies of the file, each
// round on a fresh copy: 删除 on every order (all made unsubmitted and
// checked) through the page, against one bare delete of the same rows in a
// transaction; the hourly purge as the main window runs it, after a search
// has left its routing-label rows, against its four statements run bare.
// Each reports the longest GUI-thread stall of its worst round (a write of
// the GUI thread every 50 ms, as a clerk's clicks store, runs meanwhile and
// counts in the stall) and the fastest round's time.
#include "DeliveryBench.h"

#include "common/widgets/OrderHeaderView.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "database/OrderJobRunner.h"
#include "main/HourlyPurge.h"
#include "platform/DialogAnswers.h"
#include "print/CheckAllRunner.h"
#include "print/PrintTheDelivery.h"
#include "../support/BenchTiming.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QSqlQuery>

namespace deliverybench {

// 删除 on every order through the page: the rows are read, the question
// answered 确定, the rows deleted, the page recounted.
bool deleteThroughPage(DatabaseOperator &db, Timed &timed)
{
    QWidget mainWindow;
    WaitLoadingWidget overlay(&mainWindow);
    PrintTheDelivery page(&db, &mainWindow);
    page.setBusyOverlay(&overlay);
    // The page unticks every row when it opens: tick them again.
    QEventLoop ticked;
    QObject::connect(page.checkAllRunner(), &CheckAllRunner::settled, &ticked, &QEventLoop::quit);
    emit page.m_headerView->checkStatus(true);
    if (!page.checkAllRunner()->isSettled())
        ticked.exec();
    DialogAnswers::clear();
    DialogAnswers::queueMessageBox(1);
    QEventLoop loop;
    QObject::connect(page.orderJobs(), &OrderJobRunner::settled, &loop, [&loop] {
        if (!DialogAnswers::shownBoxes().isEmpty())
            loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    GuiStallWatch stalls;
    GuiWriter writer(db, timed);
    page.slot_orderDeleteClicked();
    stalls.note();
    loop.exec();
    timed.round(timer.nsecsElapsed() / 1e9, stalls.longestMs());
    return DialogAnswers::shownBoxes().size() == 1 && orderCount(db) == 0
           && overlay.progressBar->value() == overlay.progressBar->maximum();
}

bool deleteBare(DatabaseOperator &db, double &seconds)
{
    const QSqlDatabase conn = db.userDatabase();
    int changed = 0;
    QElapsedTimer timer;
    timer.start();
    const bool ok = DatabaseOperator::inTransaction(conn, [&] {
        return execBare(db,
                        QStringLiteral("delete from order_waybill where order_status = 0 and "
                                       "select_status = 1"),
                        &changed);
    });
    seconds = timer.nsecsElapsed() / 1e9;
    return ok && changed == kOrders;
}

// The purge as the main window runs it: on the runner, its progress on a bar.
bool purgeThroughRunner(DatabaseOperator &db, Timed &timed, int expectedLeft)
{
    OrderJobRunner runner;
    QProgressBar bar;
    QObject::connect(&runner, &OrderJobRunner::progress, &bar, [&bar](int value, int maximum) {
        bar.setRange(0, maximum);
        bar.setValue(value);
    });
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    GuiStallWatch stalls;
    GuiWriter writer(db, timed);
    HourlyPurge::request(&db, &runner, [&loop] { loop.quit(); });
    stalls.note();
    loop.exec();
    timed.round(timer.nsecsElapsed() / 1e9, stalls.longestMs());
    return orderCount(db) == expectedLeft && bar.value() == bar.maximum()
           && firstInt(db, QStringLiteral("select count(*) from order_waybill_route")) == 0;
}

// The four statements of the purge, bare, one after another on the GUI
// thread's connection (each its own transaction).
bool purgeBare(DatabaseOperator &db, double &seconds, int &left)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(db.userDatabase());
    bool ok = query.exec(QStringLiteral(
        "delete  from order_waybill where waybill_no is not null and order_status >0;"));
    ok = query.exec(QStringLiteral("delete from order_waybill_route;")) && ok;
    ok = query.exec(QStringLiteral("delete from tb_child_print;")) && ok;
    ok = query.prepare(QStringLiteral("delete from order_waybill where create_time < ?;")) && ok;
    query.addBindValue(HourlyPurge::cutoffDate());
    ok = query.exec() && ok;
    seconds = timer.nsecsElapsed() / 1e9;
    left = orderCount(db);
    return ok;
}

// Runs both; false when a step did not give its result.
bool measureDeletes(DatabaseOperator &db, const QString &folder, QTextStream &out)
{
    const QString deleteCopy = deleteTemplate(db, folder);
    const QString purgeCopy = purgeTemplate(db, folder);
    bool ok = !deleteCopy.isEmpty() && !purgeCopy.isEmpty();
    if (!ok) {
        out << "cannot make the copies of the file\n";
        return false;
    }
    BenchClock clock;
    Clock::install(&clock);
    DialogAnswers::setScripted(true);

    Timed deletePage, purgePage;
    double deleteBareBest = 1e9, purgeBareBest = 1e9;
    int left = -1;
    for (int round = 0; round < kDeleteRounds && ok; ++round) {
        double seconds = 0;
        ok = openCopy(db, deleteCopy) && deleteBare(db, seconds);
        deleteBareBest = std::min(deleteBareBest, seconds);
        ok = ok && openCopy(db, deleteCopy) && deleteThroughPage(db, deletePage);
        if (!ok) {
            out << "the delete of every order did not delete every order\n";
            break;
        }
        ok = openCopy(db, purgeCopy) && purgeBare(db, seconds, left);
        purgeBareBest = std::min(purgeBareBest, seconds);
        ok = ok && openCopy(db, purgeCopy) && purgeThroughRunner(db, purgePage, left);
        if (!ok)
            out << "the purge left other rows than its statements run bare\n";
    }
    closeCopies(db);
    Clock::install(nullptr);
    if (!ok)
        return false;
    out << QStringLiteral("delete of every order (%1 unsubmitted, checked) through the page: "
                          "%2 s, bare delete %3 s; longest GUI-thread stall of the worst round "
                          "%4 ms (target <= 100), GUI writes meanwhile %5 (%6 failed, the "
                          "longest %7 ms)\n")
               .arg(kOrders)
               .arg(deletePage.best, 0, 'f', 2)
               .arg(deleteBareBest, 0, 'f', 2)
               .arg(deletePage.stall, 0, 'f', 1)
               .arg(deletePage.writes)
               .arg(deletePage.failedWrites)
               .arg(deletePage.longestWrite, 0, 'f', 1);
    out << QStringLiteral("hourly purge after a search (%1 orders, %2 left): runner %3 s, bare "
                          "statements %4 s; longest GUI-thread stall of the worst round %5 ms "
                          "(target <= 100), GUI writes meanwhile %6 (%7 failed, the longest %8 "
                          "ms)\n")
               .arg(kOrders)
               .arg(left)
               .arg(purgePage.best, 0, 'f', 2)
               .arg(purgeBareBest, 0, 'f', 2)
               .arg(purgePage.stall, 0, 'f', 1)
               .arg(purgePage.writes)
               .arg(purgePage.failedWrites)
               .arg(purgePage.longestWrite, 0, 'f', 1);
    out << QStringLiteral("ratio delete of every order/bare delete: %1\n")
               .arg(deletePage.best / deleteBareBest, 0, 'f', 2);
    out << QStringLiteral("ratio hourly purge/bare statements: %1\n")
               .arg(purgePage.best / purgeBareBest, 0, 'f', 2);
    return deletePage.failedWrites == 0 && purgePage.failedWrites == 0;
}

} // namespace deliverybench
