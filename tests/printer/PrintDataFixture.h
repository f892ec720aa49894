/*
 * Gives a test case opened databases and short ways to fill and read the tables that label data
 * comes from. open() must succeed first, since the other methods work on the operator it creates.
 * An order starts as the map of baseOrder(), takes a case's changes through withValues(), becomes
 * a table row through insertOrder() and comes back as a PrintOrderRow through row(). Business rows
 * are kept in the system database, orders and routes in the user's own. Cases that share one
 * fixture share its rows too, until clearTables() empties the tables.
 */
#pragma once

// Order rows, business rows and route rows in real encrypted files of a
// temporary application folder, for the label-data tests.

#include "TestSupport.h"

#include "database/DatabaseOperator.h"
#include "database/PrintOrderRow.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantMap>

#include <memory>

// An order as the order list keeps it after submission: one main number, no
// children, sender pays monthly, no services.
inline QVariantMap baseOrder()
{
    // The keys are the column names of the order table: insertOrder() puts them into its statement
    // as they stand, so a key that is no column there makes the insert fail.
    return QVariantMap{{"ser_seq_id", "9001"},
                       {"order_id", "ORD-20261212-0001"},
                       {"p_waybill_no", "KX1234567890123"},
                       {"waybill_no", "KX1234567890123"},
                       {"waybill_sub_no", ""},
                       {"commit_time", "2026-12-12 10:00:00"},
                       {"print_status", 0},
                       {"waybill_order_flow", 0},
                       {"de_country", "CN"},
                       {"de_company", "深圳测试贸易有限公司"},
                       {"de_contact", "张三丰"},
                       {"de_tel", "13812345678"},
                       {"de_address", "广东省深圳市南山区科技园路1号"},
                       {"de_postcode", "518000"},
                       {"re_country", "CN"},
                       {"re_company", "北京收件科技有限公司"},
                       {"re_contact", "李四"},
                       {"re_tel", "13987654321"},
                       {"re_address", "北京市朝阳区建国路88号"},
                       {"re_postcode", "100020"},
                       {"item_id", "SKU-01"},
                       {"item_name", "文件"},
                       {"item_count", "2"},
                       {"item_price", "10"},
                       {"item_unit", "件"},
                       {"item_origin", "中国"},
                       {"employee", "000123"},
                       {"send_time", "12月12日"},
                       {"sender_remark", ""},
                       {"parcel_quantity", 1},
                       {"pay_method", "1"},
                       {"customer_code", "7551234567"},
                       {"third_pay_cust_code", ""},
                       {"actual_weight", "1.5"},
                       {"chargeable_weight", "2"},
                       {"express_type", 1},
                       {"is_insure", 0},
                       {"insure_fee", 0},
                       {"is_cod", "0"},
                       {"cod_fee", 0},
                       {"cod_card_no", ""},
                       {"is_std_fee", 0},
                       {"standard_pack", 0},
                       {"is_ind_fee", 0},
                       {"individuality_pack", 0},
                       {"is_fragile", 0},
                       {"fragile_fee", 0},
                       {"is_self_pickup", 0},
                       {"is_return_receipt", 0},
                       {"return_tracking_no", ""},
                       {"is_policy", 0},
                       {"is_bill", 0},
                       {"is_overweight", 0},
                       {"overweight_fee", 0},
                       {"is_double_delivery", 0},
                       {"is_installation", 0},
                       {"is_timing_delivery", 0},
                       {"delivery_date", ""},
                       {"delivery_time", ""},
                       {"is_msg", 0},
                       {"is_pwd_sign", 0},
                       {"freight_fee", "freightFee-12.5"},
                       {"warm_zone", ""},
                       {"nqpRemark", ""},
                       {"dest_Code", "010"},
                       {"origin_Code", "755"},
                       {"reserved_field1", ""},
                       {"reserved_field2", "CNY"},
                       {"reserved_field8", ""},
                       {"reserved_field9", ""},
                       {"is_kej_server", 0},
                       {"is_kej_plus_server", 0},
                       {"is_freshService", 0},
                       {"isTopayPreferential", 0}};
}

// The order is taken by value, so the caller's map keeps its values. Where both maps have a key
// the change wins, and a key only the changes have is added and so becomes one more column in
// insertOrder(). Nested calls rely on this: PrintRunFixture::addOrders() lays a case's changes
// over its numbered waybills, so a case that gives waybill_no overrides the numbering.
inline QVariantMap withValues(QVariantMap order, const QVariantMap &changes)
{
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        order.insert(it.key(), it.value());
    return order;
}

class PrintDataFixture
{
public:
    bool open()
    {
        // The configuration is written before the operator is made and any database is opened; an
        // empty result counts as failure and leaves db null.
        if (writeTestConfig(app.path()).isEmpty())
            return false;
        db = std::make_unique<DatabaseOperator>();
        sUserInfo user;
        user.name = QStringLiteral("tester");
        user.curr_user = 1;
        // The steps run from left to right and end at the first that fails: the user is saved only
        // once the first two databases are open, and the user's own database is opened last, by
        // the name just saved.
        return db->openUserConfigDatabase() && db->openSystemDatabase() && db->saveUser(user)
               && db->openUserDatabase(user.name);
    }

    // Empties the tables the label data reads (the business table may have
    // been dropped by a case).
    bool clearTables()
    {
        QSqlQuery user(db->userDatabase());
        QSqlQuery system(db->systemDatabase());
        // Created with the three columns addBusiness() fills. The result is not looked at here,
        // because without the table the last delete below fails and the method returns false.
        system.exec(QStringLiteral("create table if not exists express_business_table (prd_id INT, "
                                   "business_name VARCHAR, print_txt VARCHAR)"));
        return user.exec(QStringLiteral("delete from order_waybill"))
               && user.exec(QStringLiteral("delete from grab_order_waybill"))
               && user.exec(QStringLiteral("delete from order_waybill_route"))
               && user.exec(QStringLiteral("delete from tb_warm_zone"))
               && system.exec(QStringLiteral("delete from express_business_table"));
    }

    // Inserts the order into the table with bound values; its seq_id, or -1.
    int insertOrder(const QVariantMap &order,
                    const QString &table = QStringLiteral("order_waybill"))
    {
        // One mark for each column: a map of the keys a and b gives "insert into order_waybill
        // (a,b) values (?,?)". Only the values are bound; the table and column names are part of
        // the statement's text.
        QStringList marks;
        for (int i = 0; i < order.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery query(db->userDatabase());
        if (!query.prepare(
                QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(table, order.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
            return -1;
        // A QVariantMap is walked in key order, the same order keys() gave the columns in, so each
        // value meets its own column.
        for (const QVariant &value : order)
            query.addBindValue(value);
        if (!query.exec()) {
            qWarning() << query.lastError().text();
            return -1;
        }
        return query.lastInsertId().toInt();
    }

    PrintOrderRow row(int seqId, const QString &table = QStringLiteral("order_waybill"))
    {
        PrintOrderRow row;
        db->loadPrintOrder(table, seqId, row);
        return row;
    }

    // Relies on insertOrder() and row() having the same default table; change both defaults
    // together.
    PrintOrderRow addOrder(const QVariantMap &order) { return row(insertOrder(order)); }

    // Adds a row and replaces none: a second call with the same expressType leaves two rows in the
    // table as clearTables() creates it. A case that dropped the table needs clearTables() before
    // this.
    bool addBusiness(int expressType, const QString &name, const QString &printText)
    {
        QSqlQuery query(db->systemDatabase());
        query.prepare(
            QStringLiteral("insert into express_business_table (prd_id, business_name, print_txt) "
                           "values (?, ?, ?)"));
        query.addBindValue(expressType);
        query.addBindValue(name);
        query.addBindValue(printText);
        return query.exec();
    }

    // A route row: every column "<column>-<number>" unless given.
    bool addRoute(const QString &number, const QMap<QString, QString> &values = {})
    {
        // The values stand in the order of routeLabelColumns(), with no names beside them. A
        // column called abc gets "abc-KX1" for the number KX1, so a test can tell from a text
        // which column and which number it came from. The waybillNo column takes the number even
        // if the given values name it, and given keys that are no label column are ignored.
        QStringList row;
        for (const QString &column : DatabaseOperator::routeLabelColumns())
            row << (column == QLatin1String("waybillNo")
                        ? number
                        : values.value(column, column + QLatin1Char('-') + number));
        return db->replaceRouteLabels({row});
    }

    // column -> value of a number's route row (empty when none).
    QMap<QString, QString> route(const QString &number)
    {
        QMap<QString, QString> values;
        QSqlQuery query(db->userDatabase());
        query.prepare(QStringLiteral("select * from order_waybill_route where waybillNo = ?"));
        query.addBindValue(number);
        // Only the first matching row is read. A query that fails gives an empty map, just as a
        // number without a row does.
        if (query.exec() && query.next()) {
            for (int i = 0; i < query.record().count(); ++i)
                values.insert(query.record().fieldName(i), query.value(i).toString());
        }
        return values;
    }

    int routeCount()
    {
        // An empty table gives 0 and a failed query -1, so a test for no routes cannot pass on a
        // broken query.
        QSqlQuery query(db->userDatabase());
        return query.exec(QStringLiteral("select count(*) from order_waybill_route"))
                       && query.next()
                   ? query.value(0).toInt()
                   : -1;
    }

    // Declared before db and so destroyed after it: the operator goes while the application folder
    // object still exists.
    TestAppDir app;
    std::unique_ptr<DatabaseOperator> db;
};
