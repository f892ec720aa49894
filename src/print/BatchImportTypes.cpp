#include "BatchImportTypes.h"

#include <QCoreApplication>

#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"

namespace {

QVector<sColumnMapping> copyList(const QList<sColumnMapping *> &list)
{
    QVector<sColumnMapping> out;
    out.reserve(list.size());
    for (const sColumnMapping *entry : list) {
        if (entry)
            out << *entry;
    }
    return out;
}

} // namespace

QString importTr(const char *text)
{
    return QCoreApplication::translate("OrderBatchImportDialog", text);
}

ImportTemplateCopy ImportTemplateCopy::from(const sImportTemplateInfo &info)
{
    ImportTemplateCopy copy;
    copy.svrKey = info.svrKey;
    copy.sysTemplate = info.sysTemplate;
    copy.startRow = info.mapping.startRow;
    copy.isDefaultShipper = info.mapping.isDefaultShipper;
    copy.overseas = info.isOverseasType;
    copy.mustMatch = copyList(info.mapping.mustMatch);
    copy.mustNotMatch = copyList(info.mapping.mustNotMatch);
    copy.customDefine = copyList(info.mapping.customDefine);
    copy.overseasMatch = copyList(info.mapping.overseasMatch);
    return copy;
}

QMap<int, QString> importPayMethodNames()
{
    return {{1, QStringLiteral("寄付月结")},
            {2, QStringLiteral("寄付现结")},
            {3, QStringLiteral("到付现结")},
            {4, QStringLiteral("第三方月结")}};
}

QMap<int, QString> ImportLookups::zonesOf(const QString &expressType) const
{
    return warmZones.value(expressType.trimmed());
}

QString ImportLookups::warmZoneId(const QString &expressType, const QString &zoneName,
                                  const QString &businessName) const
{
    QString zone = zoneName;
    if (zone.trimmed().isEmpty()) {
        if (businessName == QStringLiteral("冷冻到家"))
            zone = QStringLiteral("冷冻");
        else if (businessName == QStringLiteral("冷仓速配")
                 || businessName == QStringLiteral("冷运到家"))
            zone = QStringLiteral("冷藏");
    }
    const QMap<int, QString> zones = zonesOf(expressType);
    if (zones.isEmpty())
        return QString();
    for (auto it = zones.constBegin(); it != zones.constEnd(); ++it) {
        if (it.value() == zone)
            return QString::number(it.key());
    }
    return QStringLiteral("0");
}

void ImportLookups::takeSession()
{
    GlobalData *global = GlobalData::instance();
    features = global->features;
    printTemplateKeys = global->printTemplateKeys;
    monthlyCards = global->monthlyCards();
    extraCardNumbers = global->extraCardNumbers();
    payMethodNames = ::payMethodNames.isEmpty() ? importPayMethodNames() : ::payMethodNames;
    countries = global->countries;
    currencies = global->currencies;
    language = global->language;
    // Both read the picture map under its own lock: safe on the worker.
    signbackKeys = [](const QString &files) {
        return GlobalData::instance()->signbackKeysFromFiles(files);
    };
    signbackFiles = [](const QString &keys) {
        return GlobalData::instance()->signbackFilesFromKeys(keys);
    };
}

void ImportLookups::loadTables(DatabaseOperator *db)
{
    if (!db)
        return;
    db->loadBusinessTypes();
    {
        QMutexLocker lock(&businessTypesMutex);
        businessTypes = orderBusinessTypes;
    }
    overseasBusinessTypes.clear();
    db->overseasBusinessTypes(overseasBusinessTypes);

    const DatabaseOperator::Rows senders = db->query(
        QStringLiteral(
            "select addresser_name,phone,street_info,compant,country_name,email,post_code "
            "from user_address where is_default = 1 and address_type = 0;"),
        false);
    defaultSender = senders.isEmpty() ? QVariantList() : senders.first();
    defaultCard = db->defaultMonthlyCard();
    activeCards = db->activeMonthlyCards();

    warmZones.clear();
    const DatabaseOperator::Rows zones = db->query(
        QStringLiteral("select express_type, warm_id, warm_name from tb_warm_zone;"), false);
    for (const QVariantList &zone : zones)
        warmZones[zone.value(0).toString()][zone.value(1).toInt()] = zone.value(2).toString();
}
