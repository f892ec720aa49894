#pragma once

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

#include "database/ImportTemplateInfo.h"

class DatabaseOperator;
class OrderRecord;
struct OrderAddressRecord;

using ImportRows = QList<QVariantList>;
using ImportOrders = std::vector<std::unique_ptr<OrderRecord>>;

// Turns the rows from index first on into orders: convert gives the order of
// one row, or none for a row that holds no order. Large workbooks are
// converted in slices on the thread pool, so convert must only read what it
// shares; the orders keep the order of their rows.
void convertImportRows(const ImportRows &rows, int first, ImportOrders &orders,
                       const std::function<std::unique_ptr<OrderRecord>(const QVariantList &)> &convert);

// removeControlChars() of a field read by an import parser; when the text
// held characters outside the basic plane (which the cleaning removes), the
// field's title is noted on the order so the import can say what it changed.
QString cleanImportField(OrderRecord &order, const QString &title, const QString &text);

// What a batch import uses of one import template, copied on the GUI thread
// from the template page's record so the worker never reads the page.
struct ImportTemplateCopy
{
    QString svrKey;
    int sysTemplate = 0;
    int startRow = 2;
    bool isDefaultShipper = false;
    bool overseas = false;
    QVector<sColumnMapping> mustMatch;
    QVector<sColumnMapping> mustNotMatch;
    QVector<sColumnMapping> customDefine;
    QVector<sColumnMapping> overseasMatch;

    static ImportTemplateCopy from(const sImportTemplateInfo &info);
};

// The reference data one import reads: the session's switches and card lists
// (copied on the GUI thread by takeSession()) and the tables of the user's
// file (read once on the worker's connection by loadTables()).
struct ImportLookups
{
    // Session (GlobalData)
    QVector<bool> features;
    QStringList printTemplateKeys;
    QStringList monthlyCards;
    QStringList extraCardNumbers;
    QMap<int, QString> payMethodNames;
    QMap<QString, QString> countries;  // name -> short code
    QMap<QString, QString> currencies; // name -> code
    int language = 0;                  // of the interface (2 English)
    // File names of sign-back pictures -> their keys, and back.
    std::function<QString(const QString &)> signbackKeys;
    std::function<QString(const QString &)> signbackFiles;

    // Tables
    QMap<int, QString> businessTypes;         // domestic: prd_id -> name
    QMap<int, QString> overseasBusinessTypes; // abroad: prd_id -> name
    QVariantList defaultSender;               // addresser_name, phone, street_info, compant,
                                              // country_name, email, post_code; empty when none
    QString defaultCard;
    QStringList activeCards;
    QMap<QString, QMap<int, QString>> warmZones; // express_type -> (warm_id -> warm_name)

    bool hasFeature(int index) const
    {
        return index >= 0 && index < features.size() && features.at(index);
    }
    // Zones of one business type (empty when it has none).
    QMap<int, QString> zonesOf(const QString &expressType) const;
    // The warm-zone id an order of the business type stores for the zone
    // name read: "" when the type has no zones, "0" for a name it does not
    // have. An empty name is "冷冻" for 冷冻到家 and "冷藏" for 冷仓速配 and
    // 冷运到家 (businessName: the type's name as read).
    QString warmZoneId(const QString &expressType, const QString &zoneName,
                       const QString &businessName) const;

    // The default sender in place of a row's sender when the template asks
    // for it: always with system template 0, with a user's template (above
    // 0) when the row names no sender, never with the other system templates.
    // True when it was taken (contact, phone, address, company, country
    // text, e-mail and post code).
    bool takeDefaultSender(const ImportTemplateCopy &tpl, OrderAddressRecord &sender) const;

    void takeSession();
    void loadTables(DatabaseOperator *db);
};

// The pay-method codes by name used when reading and writing workbooks.
QMap<int, QString> importPayMethodNames();
