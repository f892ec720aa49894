/*
 * Fills the sandbox gateway with grabbed orders and counts rows the program stored.
 */
#include "GrabFixture.h"
#include "SandboxGrab.h"

#include <QDateTime>
#include <QJsonArray>

void GrabFixture::setOrders(int count, const QDateTime &orderTime, int first)
{
    QJsonArray orders;
    // Each order is a second older than the one before: first 5 and count 3 give 5, 6 and 7 at T,
    // T-1s and T-2s.
    for (int i = 0; i < count; ++i)
        orders.append(sandboxGrabbedOrder(first + i, QStringLiteral("KXSHOP01"),
                                          QStringLiteral("0210001234"), QString(),
                                          orderTime.toMSecsSinceEpoch() - i * 1000));
    state()[QStringLiteral("orders")] = orders;
    state()[QStringLiteral("repeatAcrossPages")] = false;
}

int GrabFixture::count(const QString &table, const QString &condition)
{
    return column(QStringLiteral("select count(*) from %1 where %2").arg(table, condition))
        .value(0)
        .toInt();
}
