// The long writes alone (argument "longwrites", then words choosing some of
// them: alone, checkall, printed, delete, purge), each quiet and then with
// the bench's cores loaded: check-all and un-check-all on the 全部 tile and
// on the 已打印 tile (a copy whose orders are all printed), 删除 of every
// order, and the hourly purge after a search, each with a log line written
// on the GUI thread every 50 ms throughout. The bench keeps to cores of its
// own (BusyCores::pin() at its start); for the loaded rounds one busy process
// per core spins beside it on the same cores. Printed side by side: the
// fastest round's time, the worst round's longest GUI-thread stall and
// longest GUI write, against the bare statement measured once, quiet, in the
// same run.
#include "BusyCores.h"
#include "DeliveryBench.h"
#include "../support/BenchTiming.h"

#include "platform/DialogAnswers.h"
#include "print/DeliveryTabs.h"
#include "print/PrintTheDelivery.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <QWidget>

namespace deliverybench {

namespace {

struct Figures
{
    QString name;
    double bare = 0; // s
    Timed quiet, loaded;
};

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

// round() the rounds quiet, then as many with the cores loaded.
bool quietAndLoaded(Figures &f, const std::function<bool(Timed &)> &round, QTextStream &out)
{
    const int rounds = checkAllRounds(2);
    for (int i = 0; i < rounds; ++i) {
        if (!round(f.quiet))
            return false;
    }
    const BusyCores busy(BusyCores::cores().size());
    if (busy.running() != BusyCores::cores().size()) {
        out << "cannot start the busy processes\n";
        return false;
    }
    for (int i = 0; i < rounds; ++i) {
        if (!round(f.loaded))
            return false;
    }
    return true;
}

// The bare event loop with the log lines alone (no long write) for a while:
// the stalls the machine makes by itself.
bool aloneRound(DatabaseOperator &db, Timed &timed)
{
    constexpr int kAloneMs = 20000;
    QEventLoop loop;
    QTimer::singleShot(kAloneMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    GuiStallWatch stalls;
    GuiWriter writer(db, timed);
    loop.exec();
    timed.round(timer.nsecsElapsed() / 1e9, stalls.longestMs());
    return true;
}

// Check-all and un-check-all through the page on its tile: one round.
bool checkAllRound(PrintTheDelivery &page, DatabaseOperator &db, Timed &timed, QTextStream &out)
{
    double stallOn = 0, stallOff = 0;
    const double on = checkAllThroughPage(page, db, true, stallOn, timed);
    const bool allChecked =
        page.m_countLabel->text().startsWith(QStringLiteral("已选:%1  ").arg(kOrders));
    const double off = checkAllThroughPage(page, db, false, stallOff, timed);
    if (!allChecked || !page.m_countLabel->text().startsWith(QStringLiteral("已选:0  "))) {
        out << "check-all did not mark every order, or un-check-all left some\n";
        return false;
    }
    timed.round(on + off, std::max(stallOn, stallOff));
    return true;
}

void print(const Figures &f, QTextStream &out)
{
    const auto side = [&f](const Timed &t) {
        return QStringLiteral("%1 s (%2), stall %3 ms, GUI write %4 ms")
            .arg(t.best, 0, 'f', 2)
            .arg(t.best / f.bare, 0, 'f', 2)
            .arg(t.stall, 0, 'f', 1)
            .arg(t.longestWrite, 0, 'f', 1);
    };
    out << QStringLiteral("%1: bare %2 s | quiet %3 | loaded %4\n")
               .arg(f.name)
               .arg(f.bare, 0, 'f', 2)
               .arg(side(f.quiet), side(f.loaded));
    out.flush();
}

} // namespace

bool measureLongWrites(DatabaseOperator &db, const QString &folder, QTextStream &out)
{
    QStringList cores;
    for (const int core : BusyCores::cores())
        cores << QString::number(core);
    out << QStringLiteral("long writes on cores %1 (loaded: %2 busy processes on them); "
                          "load average %3 at the start; %4 rounds each\n")
               .arg(cores.join(QLatin1Char(',')))
               .arg(BusyCores::cores().size())
               .arg(loadAverage())
               .arg(checkAllRounds(2));
    out << "write: bare statement | quiet: fastest round (its ratio to bare), longest GUI-thread "
           "stall and GUI write of the worst round | loaded: the same\n";
    out.flush();
    // Words after "longwrites" choose some of the writes (alone, checkall,
    // printed, delete, purge); none: every one.
    const QStringList words = QCoreApplication::arguments().mid(2);
    const auto wanted = [&words](const char *word) {
        return words.isEmpty() || words.contains(QLatin1String(word));
    };
    QList<Figures> figures;
    bool ok = true;
    // A refused write shows its box: answered at once, as the round then
    // fails.
    DialogAnswers::setScripted(true);

    // The machine's own stalls, set against those below.
    if (wanted("alone")) {
        Figures f;
        f.name = QStringLiteral("log lines alone, no long write");
        ok = quietAndLoaded(f, [&](Timed &t) { return aloneRound(db, t); }, out);
        const auto side = [](const Timed &t) {
            return QStringLiteral("stall %1 ms, GUI write %2 ms")
                .arg(t.stall, 0, 'f', 1)
                .arg(t.longestWrite, 0, 'f', 1);
        };
        out << QStringLiteral("%1 (20 s): quiet %2 | loaded %3\n")
                   .arg(f.name, side(f.quiet), side(f.loaded));
        out.flush();
    }

    // Check-all and un-check-all on 全部, on the file itself.
    if (ok && wanted("checkall")) {
        Figures f;
        f.name = QStringLiteral("check-all and un-check-all, 全部");
        f.bare = checkAllBare(db, true, ok) + checkAllBare(db, false, ok);
        QWidget mainWindow;
        PrintTheDelivery page(&db, &mainWindow);
        ok = ok && quietAndLoaded(f, [&](Timed &t) { return checkAllRound(page, db, t, out); }, out);
        figures << f;
        print(f, out);
    }

    // The same on 已打印, on a copy whose orders are all printed.
    const TileCase &printed = kTileCases[2];
    const QString printedCopy =
        ok && wanted("printed") ? tileTemplate(db, folder, printed) : QString();
    if (ok && wanted("printed")) {
        Figures f;
        f.name = QStringLiteral("check-all and un-check-all, 已打印");
        ok = !printedCopy.isEmpty() && onTilePage(db, printedCopy, printed, [&](PrintTheDelivery &page) {
                 const QString tileSql = DeliveryTabs::tileCondition(printed.tile).sql;
                 f.bare = checkAllBare(db, true, ok, tileSql) + checkAllBare(db, false, ok, tileSql);
                 return ok && quietAndLoaded(
                                  f, [&](Timed &t) { return checkAllRound(page, db, t, out); }, out);
             });
        figures << f;
        print(f, out);
    }

    // 删除 of every order and the purge, each round on a fresh copy.
    const QString deleteCopy = ok && wanted("delete") ? deleteTemplate(db, folder) : QString();
    const QString purgeCopy = ok && wanted("purge") ? purgeTemplate(db, folder) : QString();
    ok = ok && (!wanted("delete") || !deleteCopy.isEmpty())
         && (!wanted("purge") || !purgeCopy.isEmpty());
    BenchClock clock;
    Clock::install(&clock);
    if (ok && wanted("delete")) {
        Figures f;
        f.name = QStringLiteral("删除 of every order");
        ok = openCopy(db, deleteCopy) && deleteBare(db, f.bare)
             && quietAndLoaded(
                 f, [&](Timed &t) { return openCopy(db, deleteCopy) && deleteThroughPage(db, t); },
                 out);
        figures << f;
        print(f, out);
    }
    if (ok && wanted("purge")) {
        Figures f;
        f.name = QStringLiteral("hourly purge after a search");
        int left = -1;
        ok = openCopy(db, purgeCopy) && purgeBare(db, f.bare, left)
             && quietAndLoaded(
                 f,
                 [&](Timed &t) {
                     return openCopy(db, purgeCopy) && purgeThroughRunner(db, t, left);
                 },
                 out);
        figures << f;
        print(f, out);
    }
    closeCopies(db);
    Clock::install(nullptr);
    // The file the check-alls on 全部 wrote is whole.
    QSqlQuery check(db.userDatabase());
    const bool whole = check.exec(QStringLiteral("PRAGMA quick_check")) && check.next()
                       && check.value(0).toString() == QLatin1String("ok");
    if (!whole) {
        out << "the file is damaged: " << check.value(0).toString() << "\n";
        ok = false;
    }
    if (!ok) {
        out << "a long write did not give its result\n";
        return false;
    }
    double quiet = 0, loaded = 0;
    int refused = 0;
    for (const Figures &f : qAsConst(figures)) {
        quiet = std::max(quiet, f.quiet.stall);
        loaded = std::max(loaded, f.loaded.stall);
        refused += f.quiet.failedWrites + f.loaded.failedWrites;
    }
    out << QStringLiteral("longest GUI-thread stall of the long writes: quiet %1 ms, loaded %2 ms "
                          "(target <= 100); GUI writes refused %3 (target 0); load average %4 "
                          "at the end\n")
               .arg(quiet, 0, 'f', 1)
               .arg(loaded, 0, 'f', 1)
               .arg(refused)
               .arg(loadAverage());
    out.flush();
    return refused == 0;
}

} // namespace deliverybench
