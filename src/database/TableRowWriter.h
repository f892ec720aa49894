#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Writes many rows with one prepared statement. Used by the table operations
// that write lists of records inside one transaction.
class TableRowWriter
{
public:
    enum Result { Written, Refused, Failed };

    TableRowWriter(const QSqlDatabase &db, const QString &sql) : m_query(db)
    {
        m_prepared = m_query.prepare(sql);
    }

    bool isPrepared() const { return m_prepared; }

    // Binds the values by position and runs the statement. Refused: a
    // constraint of the table turned the row down (unique key, NOT NULL);
    // Failed: anything else.
    [[nodiscard]] Result write(const QVariantList &values)
    {
        if (!m_prepared)
            return Failed;
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (m_query.exec())
            return Written;
        return isConstraintError(m_query.lastError()) ? Refused : Failed;
    }

    int rowsAffected() const { return m_query.numRowsAffected(); }
    QSqlQuery &query() { return m_query; }

    static bool isConstraintError(const QSqlError &error)
    {
        bool ok = false;
        const int code = error.nativeErrorCode().toInt(&ok);
        return ok && (code & 0xff) == 19; // SQLITE_CONSTRAINT and its extended codes
    }

private:
    QSqlQuery m_query;
    bool m_prepared = false;
};
