/*
 * Decides whether the orders of one save may go by the next-morning rail service, stopping at the
 * first that may not. The first record's sender address gives the province and city for all
 * records; each receiver is then looked up among the flows of that city, and the flow's cut-off is
 * compared with the given time.
 */
#include "RailCheck.h"

#include "database/OrderRecord.h"
#include "widgets/address/AddressParser.h"

#include <QCoreApplication>

namespace RailCheckTexts {
const char *const notEligible =
    QT_TRANSLATE_NOOP("RailCheck", "您好，您的该条订单不符合dozev次晨条件，请您重新选择业务类型！");
const char *const pastCutOff = QT_TRANSLATE_NOOP(
    "RailCheck", "您好，你的订单超过今日dozev次晨的截单时间，请您重新选择业务类型！");
const char *const noCard = QT_TRANSLATE_NOOP("RailCheck", "请选择一张月结卡用于支付！");
} // namespace RailCheckTexts

bool checkHsrNextMorning(const QList<OrderRecord *> &records, QString &error,
                         const QVector<HsrAuthorizationRecord> &authorizations,
                         const QMap<QString, QVector<HsrDeadlineRecord>> &deadlines,
                         const QTime &now)
{
    // The texts are only marked for extraction where they are defined, so the lookup here must use
    // the same "RailCheck" context.
    auto fail = [&error](const char *text) {
        error = QCoreApplication::translate("RailCheck", text);
        return false;
    };
    if (authorizations.isEmpty() || records.isEmpty())
        return fail(RailCheckTexts::notEligible);
    OrderRecord *first = records.first();
    if (!first->service || first->service->payCard.isEmpty())
        return fail(RailCheckTexts::noCard);
    QStringList regions;
    splitAddressRegions(first->sender ? first->sender->address : QString(), regions);
    if (regions.size() < 2)
        return fail(RailCheckTexts::notEligible);
    const int nowHhmm = now.toString(QStringLiteral("hhmm")).toInt();
    for (OrderRecord *record : records) {
        record->sender->province = regions.at(0);
        record->sender->city = regions.at(1);
        const QVector<HsrDeadlineRecord> flows = deadlines.value(regions.at(1));
        const HsrDeadlineRecord *match = nullptr;
        for (const HsrDeadlineRecord &flow : flows) {
            // The receiver's regions are compared as they stand in the record: they must be filled
            // before the call.
            if (flow.receiveProvince == record->receiver->province
                && flow.receiveCity == record->receiver->city
                && flow.receiveDistrict == record->receiver->district) {
                match = &flow;
                break;
            }
        }
        if (!match)
            return fail(RailCheckTexts::notEligible);
        // Compared as whole numbers: at 18:30 a cut-off of "1830" still passes (1830 > 1830 is
        // false), at 18:31 it fails.
        if (nowHhmm > match->deadline.toInt())
            return fail(RailCheckTexts::pastCutOff);
        record->hsrDeadline = match->deadline;
    }
    return true;
}
