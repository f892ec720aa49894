// Check-all on the status tiles. Each tile on a copy of the file in which
// every order is one of that tile's (200,000 unsubmitted, unprinted, printed
// or cancelled orders): check-all and un-check-all through the page on that
// tile, against the same update with the tile's condition run bare in one
// transaction, and against the 全部 tile's time. A slice that leaves its
// rowid range for an index of the tile's condition passes over all of the
// tile's orders each time and shows as a ratio far above 1.
#include "DeliveryBench.h"

#include "common/widgets/Tiles.h"
#include "print/CheckAllRunner.h"
#include "print/DeliveryTabs.h"
#include "print/PrintTheDelivery.h"

#include <QEventLoop>
#include <QLabel>

namespace deliverybench {

bool onTilePage(DatabaseOperator &db, const QString &copy, const TileCase &tile,
                const std::function<bool(PrintTheDelivery &)> &run)
{
    if (!openCopy(db, copy)
        || firstInt(db, QStringLiteral("select count(*) from order_waybill where ")
                            + DeliveryTabs::tileCondition(tile.tile).sql)
               != kOrders)
        return false;
    QWidget mainWindow;
    PrintTheDelivery page(&db, &mainWindow);
    QEventLoop opened;
    QObject::connect(page.checkAllRunner(), &CheckAllRunner::settled, &opened, &QEventLoop::quit);
    if (!page.checkAllRunner()->isSettled())
        opened.exec();
    emit page.statusTiles().at(tile.tile)->clicked(Task_Status(tile.tile));
    return run(page);
}

bool measureTiles(DatabaseOperator &db, const QString &folder, double allTile, QTextStream &out)
{
    struct Figures
    {
        double page = 1e9, bare = 1e9, stall = 0;
    };
    QList<Figures> figures;
    bool ok = true;
    Timed writes;
    for (const TileCase &tile : kTileCases) {
        const QString name = QString::fromUtf8(tile.name);
        const QString tileSql = DeliveryTabs::tileCondition(tile.tile).sql;
        const QString copy = tileTemplate(db, folder, tile);
        Figures f;
        const bool opened = !copy.isEmpty() && onTilePage(db, copy, tile, [&](PrintTheDelivery &page) {
            for (int round = 0; round < checkAllRounds(); ++round) {
                const double bareOn = checkAllBare(db, true, ok, tileSql);
                const double bareOff = checkAllBare(db, false, ok, tileSql);
                double stallOn = 0, stallOff = 0;
                const double on = checkAllThroughPage(page, db, true, stallOn, writes);
                const bool allChecked =
                    page.m_countLabel->text().startsWith(QStringLiteral("已选:%1  ").arg(kOrders));
                const double off = checkAllThroughPage(page, db, false, stallOff, writes);
                if (!allChecked
                    || !page.m_countLabel->text().startsWith(QStringLiteral("已选:0  "))) {
                    out << "check-all on the " << name
                        << " tile did not mark every order, or un-check-all left some\n";
                    ok = false;
                }
                f.bare = std::min(f.bare, bareOn + bareOff);
                f.page = std::min(f.page, on + off);
                f.stall = std::max(f.stall, std::max(stallOn, stallOff));
            }
            return true;
        });
        if (!opened) {
            out << "cannot make the copy of the file for the " << name << " tile\n";
            ok = false;
            break;
        }
        figures << f;
        out << QStringLiteral("check-all and un-check-all on the %1 tile (%2 orders of it): page "
                              "%3 s, bare update %4 s; longest GUI-thread stall of the worst "
                              "round %5 ms\n")
                   .arg(name)
                   .arg(kOrders)
                   .arg(f.page, 0, 'f', 2)
                   .arg(f.bare, 0, 'f', 2)
                   .arg(f.stall, 0, 'f', 1);
        out.flush();
        if (!ok)
            break;
    }
    closeCopies(db);
    if (!ok)
        return false;
    out << QStringLiteral("log lines written on the GUI thread during the tiles' check-alls: "
                          "longest %1 ms, %2 refused (target 0)\n")
               .arg(writes.longestWrite, 0, 'f', 1)
               .arg(writes.failedWrites);
    for (int i = 0; i < figures.size(); ++i)
        out << QStringLiteral("ratio check-all on the %1 tile/bare update: %2; /全部 tile: %3 "
                              "(target <= 1.5)\n")
                   .arg(QString::fromUtf8(kTileCases[i].name))
                   .arg(figures.at(i).page / figures.at(i).bare, 0, 'f', 2)
                   .arg(figures.at(i).page / allTile, 0, 'f', 2);
    out.flush();
    return writes.failedWrites == 0;
}

} // namespace deliverybench
