/*
 * Gathers the reference data of an import into plain copies and turns worksheet rows into orders
 * on several threads. The session's part is copied from the shared GlobalData, the tables' part is
 * read through the database operator, and the zone and sender lookups then answer from those
 * copies without touching either source. The row conversion knows nothing of the templates: the
 * caller passes a function for one row, and the slices' results are joined in row order.
 */
#include "BatchImportTypes.h"

#include <QCoreApplication>

#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/PayMethods.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "database/OrderRecord.h"

#include <QtConcurrentMap>

#include <numeric>

namespace {

// Rows per slice of a conversion: enough to outweigh handing a slice to a
// thread, few enough that a 10,000-row workbook keeps every core busy.
constexpr int kRowsPerSlice = 512;

// Copies the entries by value, so the result no longer depends on the pointers in the list; null
// entries are dropped and the rest keep their order.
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

QString cleanImportField(OrderRecord &order, const QString &title, const QString &text)
{
    // Looks at the text before the cleaning, which removes the very characters sought. The first
    // surrogate settles it, and a title already on the order is not added again, so a field with
    // three such characters is noted once.
    for (const QChar c : text) {
        if (c.isSurrogate()) {
            if (!order.importCleanedFields.contains(title))
                order.importCleanedFields << title;
            break;
        }
    }
    return removeControlChars(text);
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
    // From here the name must match exactly: blanks were trimmed only to test for emptiness. The
    // map is walked by ascending id, so the lowest id wins when two zones share a name. An empty
    // name of any other business stays empty and normally ends as "0".
    const QMap<int, QString> zones = zonesOf(expressType);
    if (zones.isEmpty())
        return QString();
    for (auto it = zones.constBegin(); it != zones.constEnd(); ++it) {
        if (it.value() == zone)
            return QString::number(it.key());
    }
    return QStringLiteral("0");
}

bool ImportLookups::takeDefaultSender(const ImportTemplateCopy &tpl,
                                      OrderAddressRecord &sender) const
{
    if (!tpl.isDefaultShipper || defaultSender.isEmpty())
        return false;
    // Template 0 passes whatever the row holds and -1 is turned away. Template 7 passes only when
    // the contact is empty: the contact alone decides whether the row names a sender.
    if (tpl.sysTemplate <= 0 ? tpl.sysTemplate != 0 : !sender.contact.isEmpty())
        return false;
    // The positions follow the list built in loadTables(); change both together. Sender fields not
    // set here keep what the row gave.
    sender.contact = defaultSender.value(0).toString();
    sender.tel = defaultSender.value(1).toString();
    sender.address = defaultSender.value(2).toString();
    sender.fullAddress = sender.address;
    sender.company = defaultSender.value(3).toString();
    sender.countryText = defaultSender.value(4).toString();
    sender.mail = defaultSender.value(5).toString();
    sender.postCode = defaultSender.value(6).toString();
    return true;
}

void ImportLookups::takeSession()
{
    GlobalData *global = GlobalData::instance();
    features = global->features;
    printTemplateKeys = global->printTemplateKeys;
    monthlyCards = global->monthlyCards();
    extraCardNumbers = global->extraCardNumbers();
    // The built-in names stand in when the global map is empty, so pay methods can still be
    // matched by name.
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

// Must finish before the first slice is parsed: after that, parsing and storing threads read these
// members at the same time without a lock. Without a database the members stay as they are.
void ImportLookups::loadTables(DatabaseOperator *db)
{
    if (!db)
        return;
    db->loadBusinessTypes();
    {
        // The shared map is copied under its mutex, which is released before the queries that
        // follow.
        QMutexLocker lock(&businessTypesMutex);
        businessTypes = orderBusinessTypes;
    }
    overseasBusinessTypes.clear();
    db->overseasBusinessTypes(overseasBusinessTypes);

    sAddressInfo sender;
    // Cleared first, so a failed load leaves the list empty, which takeDefaultSender() takes as no
    // default sender.
    defaultSender.clear();
    if (db->loadDefaultSender(sender))
        defaultSender = {sender.addresser_name, sender.phone, sender.street_info, sender.compant,
                         sender.country_name,   sender.email, sender.post_code};
    defaultCard = db->defaultMonthlyCard();
    activeCards = db->activeMonthlyCards();

    warmZones.clear();
    const DatabaseOperator::Rows zones = db->query(
        QStringLiteral("select express_type, warm_id, warm_name from tb_warm_zone;"), false);
    for (const QVariantList &zone : zones)
        warmZones[zone.value(0).toString()][zone.value(1).toInt()] = zone.value(2).toString();
}

void convertImportRows(const ImportRows &rows, int first, ImportOrders &orders,
                       const std::function<std::unique_ptr<OrderRecord>(const QVariantList &)> &convert)
{
    orders.clear();
    first = std::max(first, 0);
    const int count = std::max(0, rows.size() - first);
    // Rounded up: 1000 rows with first 2 leave 998, giving (998 + 511) / 512 = 2 slices, rows 2 to
    // 513 and 514 to 999. No rows give 0 slices and no orders.
    const int slices = (count + kRowsPerSlice - 1) / kRowsPerSlice;
    // Each slice fills a vector of its own, so the threads need no lock.
    std::vector<ImportOrders> parts(static_cast<size_t>(slices));
    auto convertSlice = [&](int slice) {
        const int begin = first + slice * kRowsPerSlice;
        const int end = std::min(rows.size(), begin + kRowsPerSlice);
        ImportOrders &part = parts[static_cast<size_t>(slice)];
        for (int r = begin; r < end; ++r) {
            if (std::unique_ptr<OrderRecord> order = convert(rows.at(r))) {
                // The index counts from the start of rows, header included; the run adds its
                // offsets to it to name the row in the file.
                order->importRow = r;
                part.push_back(std::move(order));
            }
        }
    };
    if (slices == 1) {
        convertSlice(0);
    } else if (slices > 1) {
        std::vector<int> indexes(static_cast<size_t>(slices));
        std::iota(indexes.begin(), indexes.end(), 0);
        // Blocks until every slice is done, which the lambdas need since they refer to locals of
        // this function.
        QtConcurrent::blockingMap(indexes, [&](int slice) { convertSlice(slice); });
    }
    size_t total = 0;
    for (const ImportOrders &part : parts)
        total += part.size();
    orders.reserve(total);
    for (ImportOrders &part : parts) {
        for (auto &order : part)
            orders.push_back(std::move(order));
    }
}
