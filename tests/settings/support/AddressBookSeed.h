#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class DatabaseOperator;
class SandboxGateway;

// Rows of user_address and entries of the sandbox's address books for the
// address-book tests.
struct SeedAddress
{
    QString name{};
    QString phone = QStringLiteral("13800000000");
    QString street = QStringLiteral("广东省深圳市南山区科技园一路");
    QString serverId{}; // empty: never uploaded
    int addressType = 0;
    int operateType = 0;
    bool isDefault = false;
    bool selected = false;
    QString orderUserId{};
    QString deptCode{};
};

// The number of rows the table of the user's file holds.
int tableRows(DatabaseOperator *db, const QString &table);
// Inserts the rows in one transaction; false on any failure.
bool seedAddresses(DatabaseOperator *db, const QList<SeedAddress> &rows);
// n rows named prefix + number, synced with ids prefix-id + number when synced.
QList<SeedAddress> numberedAddresses(const QString &prefix, int n, bool synced,
                                     int addressType = 0);
// Makes the gateway's book of user hold these server ids.
void seedGatewayBook(SandboxGateway &gateway, const QString &user, int addressType,
                     const QList<SeedAddress> &rows);
// The gateway's book of user (server id -> entry), and its size.
QJsonObject gatewayEntries(SandboxGateway &gateway, int addressType,
                           const QString &user = QStringLiteral("demo"));
int gatewayBookSize(SandboxGateway &gateway, const QString &user, int addressType);
// The names of each page the gateway took on path, comma-joined, in arrival order.
QStringList sentNames(SandboxGateway &gateway, const QString &path);
// Values of one column of user_address, ordered by seq_id.
QStringList addressColumn(DatabaseOperator *db, const QString &column,
                          const QString &where = QString());
