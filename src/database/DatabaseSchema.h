#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// One table, index or trigger of a database file, with the statement that
// creates it and the statements that fill a newly created table.
struct SchemaObject
{
    QString type; // "table", "index" or "trigger", as sqlite_master names them
    QString name;
    QString statement;
    QStringList fill;
    // An index no statement names (INDEXED BY) and no rule rests on (not
    // UNIQUE): a speed-up, without which the file works. An older file that
    // lacks it opens without it and gains it off the window's thread
    // (DatabaseOperator::completeIndexesLater).
    bool speedUp = false;
};

// The objects of the three files, each list in creation order. A file is
// brought up to date by creating, in this order, every object whose name it
// lacks.
namespace DatabaseSchema {

// SysConfig.db
QVector<SchemaObject> systemObjects();
// UserConfig.db
QVector<SchemaObject> userConfigObjects();
// A user's file as a new file is created.
QVector<SchemaObject> userCreationObjects();
// What an older user file gains when it lacks it (grab orders, weighing,
// cloud templates, identity pictures, the indexes of the list pages, the
// gateway's time of the orders).
QVector<SchemaObject> userUpgradeObjects();
// The unsettled adds of the child waybills page (every user file gains it).
QVector<SchemaObject> childAddObjects();
// The weighings and business-configuration changes sent and not answered
// (every user file gains them).
QVector<SchemaObject> weighingOutObjects();
// The orders whose print jobs are followed (every user file gains it; a file
// that gains it has its print counts' times turned into China time).
QVector<SchemaObject> printJobObjects();
// The lists above, creation first.
QVector<SchemaObject> userObjects();

} // namespace DatabaseSchema
