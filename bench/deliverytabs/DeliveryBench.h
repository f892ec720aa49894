#pragma once

// What the parts of bench_delivery_tabs share: the file of 200,000 orders
// and its copies, check-all through the page, 删除 and the hourly purge, the
// status tiles' copies, and the GUI thread's writes while a long write runs.

#include "database/DatabaseOperator.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>

class PrintTheDelivery;

namespace deliverybench {

constexpr int kOrders = 200000;
constexpr int kFillVersion = 1; // raise when the rows change
// Rounds of 删除 and of the purge, each on a fresh copy of the file.
constexpr int kDeleteRounds = 2;
inline const QDateTime kNewest(QDate(2026, 12, 10), QTime(18, 0));
inline const QString kBaseUser = QStringLiteral("bench");

// Rounds of check-all, page build and close, each rewriting every row twice
// (NQP_BENCH_ROUNDS=n for another number).
int checkAllRounds(int usual = 3);

int firstInt(DatabaseOperator &db, const QString &sql);
int orderCount(DatabaseOperator &db);
bool execBare(DatabaseOperator &db, const QString &sql, int *changed = nullptr);

// The hour after the newest order: the purge's cut-off is seven days before.
class BenchClock : public Clock
{
protected:
    QDateTime currentDateTime() const override { return kNewest.addSecs(3600); }
};

// A copy of source opened as the user file of a user of its own (the copy
// before it removed).
bool openCopy(DatabaseOperator &db, const QString &source);
// Back to the base file; the last copy removed.
void closeCopies(DatabaseOperator &db);
// A copy of the base file, changed by prepare, kept at path (made once).
bool makeTemplate(DatabaseOperator &db, const QString &path, const std::function<bool()> &prepare);
// The copies 删除 and the purge start from: every order unsubmitted and
// checked; a routing-label row beside each submitted order (as a search
// leaves them). Empty when it cannot be made.
QString deleteTemplate(DatabaseOperator &db, const QString &folder);
QString purgeTemplate(DatabaseOperator &db, const QString &folder);

struct Timed
{
    double best = 1e9; // s, fastest round
    double stall = 0;  // ms, longest GUI-thread stall of the worst round
    int writes = 0, failedWrites = 0;
    double longestWrite = 0; // ms, of one GUI write
    void round(double seconds, double stallMs)
    {
        best = std::min(best, seconds);
        stall = std::max(stall, stallMs);
    }
};

// A small write of the GUI thread (a log line) every 50 ms while it lives,
// as a clerk's clicks and a sync's writes come while a long write runs; each
// one's time is part of the GUI thread's stall.
class GuiWriter
{
public:
    GuiWriter(DatabaseOperator &db, Timed &timed)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [&db, &timed] {
            ++timed.writes;
            QElapsedTimer write;
            write.start();
            if (!db.appendDbLog(QStringLiteral("bench write")))
                ++timed.failedWrites;
            timed.longestWrite = std::max(timed.longestWrite, write.nsecsElapsed() / 1e6);
        });
        m_timer.start(50);
    }

private:
    QTimer m_timer;
};

// Check-all (checked) on the page's current tile as the header's box starts
// it, until the page and the counters follow: its time; the longest gap
// between two turns of the GUI thread's event loop meanwhile goes to
// stallMs, the writes of a GuiWriter meanwhile to writes.
double checkAllThroughPage(PrintTheDelivery &page, DatabaseOperator &db, bool checked,
                           double &stallMs, Timed &writes);
// The same update, bare, in one transaction on the GUI thread's
// connection; with a tile's condition (tileSql) added for a status tile.
double checkAllBare(DatabaseOperator &db, bool checked, bool &ok,
                    const QString &tileSql = QString());

// 删除 on every order through the page on a copy of deleteTemplate(), and
// one bare delete of the same rows.
bool deleteThroughPage(DatabaseOperator &db, Timed &timed);
bool deleteBare(DatabaseOperator &db, double &seconds);
// The purge as the main window runs it (on the runner, its progress on a
// bar) on a copy of purgeTemplate(), and its four statements run bare
// (left: the orders they leave).
bool purgeThroughRunner(DatabaseOperator &db, Timed &timed, int expectedLeft);
bool purgeBare(DatabaseOperator &db, double &seconds, int &left);

struct TileCase
{
    int tile;
    const char *name;
    const char *everyOrder; // the update that puts every order in the tile
};
extern const TileCase kTileCases[4];
// The copy of the file whose orders are all of the tile's; empty when it
// cannot be made.
QString tileTemplate(DatabaseOperator &db, const QString &folder, const TileCase &tile);
// Opens the copy (every order of the tile), a page on it on that tile, and
// runs run on the page; false when the copy is not that or run says so.
bool onTilePage(DatabaseOperator &db, const QString &copy, const TileCase &tile,
                const std::function<bool(PrintTheDelivery &)> &run);

bool measureTiles(DatabaseOperator &db, const QString &folder, double allTile, QTextStream &out);
bool measureDeletes(DatabaseOperator &db, const QString &folder, QTextStream &out);
bool measureSearches(DatabaseOperator &db, const QString &folder, QTextStream &out);
// The long writes alone (check-all on 全部 and on 已打印, 删除, the purge),
// quiet and with the bench's cores loaded, side by side.
bool measureLongWrites(DatabaseOperator &db, const QString &folder, QTextStream &out);

} // namespace deliverybench
