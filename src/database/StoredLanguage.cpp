/*
 * Reads one setting from the encrypted system file over a short-lived connection of its own. The
 * result starts at -1 and changes only once the file opens, the key is set, a row is read and its
 * value passes the range check.
 */
#include "database/StoredLanguage.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include "platform/sqlcipher/SqlCipherDriver.h"

namespace StoredLanguage {

int read(const QString &systemFilePath, const QString &key)
{
    if (!QFileInfo(systemFilePath).isFile() || key.isEmpty())
        return -1;
    const QString name = QStringLiteral("nqp_stored_language");
    int language = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(systemFilePath);
        // Immutable tells SQLite the file cannot change, so it skips locking and change detection.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_IMMUTABLE"));
        if (db.open() && sqlCipherSetKey(db, key)) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("select sys_language from sys_settings_table"))
                && query.next()) {
                bool ok = false;
                // Text that is no number, or NULL, leaves ok false, so it isn't mistaken for
                // language 0.
                const int value = query.value(0).toString().toInt(&ok);
                if (ok && value >= 0 && value <= 2)
                    language = value;
            }
        }
        db.close();
    }
    // Comes after the block because db and query must be destroyed before their connection is
    // removed.
    QSqlDatabase::removeDatabase(name);
    return language;
}

} // namespace StoredLanguage
