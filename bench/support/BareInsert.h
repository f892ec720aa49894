#pragma once

// The bare insert the order-row benchmarks measure against: the row writer's
// statement prepared once through the sqlite3 API on the user file's own
// handle, each row's values (made beforehand) bound as texts, integers or
// nulls, stepped, in one transaction.

#include "database/DatabaseOperator.h"
#include "database/OrderWaybillOperator.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlcipher/sqlite3.h>

#include <vector>

using BareTexts = std::vector<std::vector<QByteArray>>;

// Each row's values as UTF-8, made before the clock starts.
inline BareTexts bareTexts(const std::vector<QVariantList> &rows)
{
    BareTexts texts;
    texts.reserve(rows.size());
    for (const QVariantList &row : rows) {
        std::vector<QByteArray> cells;
        cells.reserve(size_t(row.size()));
        for (const QVariant &value : row)
            cells.push_back(value.isNull() ? QByteArray() : value.toString().toUtf8());
        texts.push_back(std::move(cells));
    }
    return texts;
}

// Seconds for inserting rows into order_waybill, texts being bareTexts(rows);
// -1 when a step fails.
inline double bareCInsert(DatabaseOperator &db, const std::vector<QVariantList> &rows,
                          const BareTexts &texts)
{
    QSqlDatabase connection = db.userDatabase();
    auto *handle = static_cast<sqlite3 *>(connection.driver()->handle().value<void *>());
    if (!handle)
        return -1;
    const QByteArray sql =
        OrderWaybillOperator::insertStatement(QStringLiteral("order_waybill")).toUtf8();
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return -1;
    bool ok = sqlite3_prepare_v2(handle, sql.constData(), sql.size(), &statement, nullptr)
              == SQLITE_OK;
    for (size_t r = 0; r < rows.size() && ok; ++r) {
        const QVariantList &row = rows[r];
        for (int i = 0; i < row.size(); ++i) {
            const QVariant &value = row.at(i);
            const int type = value.userType();
            if (value.isNull())
                sqlite3_bind_null(statement, i + 1);
            else if (type == QMetaType::Int || type == QMetaType::Bool)
                sqlite3_bind_int(statement, i + 1, value.toInt());
            else
                sqlite3_bind_text(statement, i + 1, texts[r][size_t(i)].constData(),
                                  texts[r][size_t(i)].size(), SQLITE_STATIC);
        }
        ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    ok = sqlite3_exec(handle, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK
         && ok;
    return ok ? timer.nsecsElapsed() / 1e9 : -1;
}
