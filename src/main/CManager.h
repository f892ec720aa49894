#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class DatabaseOperator;
class QWidget;

// Province → city → districts, read from "pcd.csv" after the first login.
using RegionTable = QMap<QString, QMap<QString, QStringList>>;
extern RegionTable g_regionTable;

// The one application manager: runs the start-up that follows the creation of
// the application object and owns what lives for a login session.
class CManager : public QObject
{
    Q_OBJECT

public:
    // The process's manager. Tests may build managers of their own.
    static CManager *instance();
    CManager() = default;

    // The start-up sequence; on false errorText() says why (empty when the user
    // closed the login dialog).
    bool init();
    QString errorText() const { return m_errorText; }

    // The one database object, created by init() and kept for the process.
    DatabaseOperator *database() const { return m_database; }

    // Whether appDir/data/<md5Hex>.db is a regular file. An empty name is
    // logged and counts as existing.
    static bool userDatabaseExists(const QString &md5Hex);
    // Hides every child of the widget, depth first, then the widget itself.
    static void hideWidgetTree(QWidget *widget);
    // Reads appDir/pcd.csv into g_regionTable.
    static void loadRegionTable();

private:
    QString m_errorText;
    DatabaseOperator *m_database = nullptr;
};
