/*
 * Puts address rows into the user's database and into the sandbox gateway's state, and reads both
 * back as plain lists and counts. One list of SeedAddress values can feed either side, so a test
 * can make the two agree or differ on purpose. The gateway side is nested JSON in the
 * "addressBook" state: books, then user, then the address type written as a string. The writer and
 * the readers must walk that same path, or a reader finds an empty book.
 */
#include "AddressBookSeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include "SandboxGateway.h"
#include "database/DatabaseOperator.h"

bool seedAddresses(DatabaseOperator *db, const QList<SeedAddress> &rows)
{
    const QSqlDatabase connection = db->userDatabase();
    return DatabaseOperator::inTransaction(connection, [&] {
        QSqlQuery query(connection);
        // Prepared once and executed for each row. The eleven placeholders are filled by position,
        // so the bindings below must keep the column order; is_enable, compant, remark and
        // country_name are literals in the statement.
        if (!query.prepare(QStringLiteral(
                "insert into user_address (user_id, addresser_name, phone, mobile, street_info, address_type, "
                "is_enable, operate_type, is_default, is_select, order_user_id, dept_relate_code, compant, remark, "
                "country_name) values (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, '', '', '中国')")))
            return false;
        for (const SeedAddress &row : rows) {
            query.addBindValue(row.serverId);
            query.addBindValue(row.name);
            query.addBindValue(row.phone);
            // The same number is bound twice, for phone and then for mobile.
            query.addBindValue(row.phone);
            query.addBindValue(row.street);
            query.addBindValue(row.addressType);
            query.addBindValue(row.operateType);
            query.addBindValue(row.isDefault ? 1 : 0);
            query.addBindValue(row.selected ? 1 : 0);
            query.addBindValue(row.orderUserId);
            query.addBindValue(row.deptCode);
            if (!query.exec())
                return false;
        }
        return true;
    });
}

QList<SeedAddress> numberedAddresses(const QString &prefix, int n, bool synced, int addressType)
{
    QList<SeedAddress> rows;
    for (int i = 0; i < n; ++i) {
        SeedAddress row;
        row.name = prefix + QString::number(i);
        // Zero-padded to eight digits, so i = 7 gives 13900000007, an eleven-digit number that
        // differs from row to row.
        row.phone = QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
        row.addressType = addressType;
        // With prefix "A" and i = 2 a synced row is named A2 with id A-id2 and operateType 0; an
        // unsynced one keeps an empty id and gets operateType 1.
        if (synced)
            row.serverId = prefix + QStringLiteral("-id") + QString::number(i);
        else
            row.operateType = 1;
        rows << row;
    }
    return rows;
}

void seedGatewayBook(SandboxGateway &gateway, const QString &user, int addressType,
                     const QList<SeedAddress> &rows)
{
    QJsonObject &state = gateway.state(QStringLiteral("addressBook"));
    QJsonObject books = state.value("books").toObject();
    QJsonObject userBooks = books.value(user).toObject();
    QJsonObject entries = userBooks.value(QString::number(addressType)).toObject();
    // Entries are keyed by server id, so rows sharing an id, the empty one included, collapse into
    // the last. Entries already in the book under other ids stay.
    for (const SeedAddress &row : rows)
        entries.insert(row.serverId, QJsonObject{{"seqId", row.serverId},
                                                 {"addresserName", row.name},
                                                 {"phone", row.phone},
                                                 {"address", row.street}});
    // The objects read above are copies, so each level has to be put back, innermost first, for
    // the state to change.
    userBooks.insert(QString::number(addressType), entries);
    books.insert(user, userBooks);
    state.insert("books", books);
}

QJsonObject gatewayEntries(SandboxGateway &gateway, int addressType, const QString &user)
{
    // A missing level yields an empty object, so an unknown user or type reads as an empty book of
    // size 0.
    return gateway.state(QStringLiteral("addressBook"))
        .value("books")
        .toObject()
        .value(user)
        .toObject()
        .value(QString::number(addressType))
        .toObject();
}

int gatewayBookSize(SandboxGateway &gateway, const QString &user, int addressType)
{
    return gatewayEntries(gateway, addressType, user).size();
}

QStringList sentNames(SandboxGateway &gateway, const QString &path)
{
    QStringList names;
    for (const SandboxRequest &request : gateway.requests(path)) {
        QStringList page;
        // A body that is not a JSON array adds an empty string, which keeps one item per request.
        for (const QJsonValue &entry : QJsonDocument::fromJson(request.body).array())
            page << entry.toObject().value(QStringLiteral("addresserName")).toString();
        names << page.join(QLatin1Char(','));
    }
    return names;
}

QStringList addressColumn(DatabaseOperator *db, const QString &column, const QString &where)
{
    QStringList values;
    const QString sql = QStringLiteral("select ") + column + QStringLiteral(" from user_address")
                        + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where)
                        + QStringLiteral(" order by seq_id;");
    for (const QList<QVariant> &row : db->query(sql, false))
        values << row.value(0).toString();
    return values;
}

int tableRows(DatabaseOperator *db, const QString &table)
{
    // Relies on the query returning a row, since first() must not be called on an empty list.
    return db->query("select count(*) from " + table, false).first().first().toInt();
}
