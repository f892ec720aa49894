/*
 * Builds and takes down what a monthly-card test needs, and turns stored cards and shown boxes
 * into strings that compare easily. The constructor first resets process-wide state, then starts
 * the gateway, the session and the databases, and sets m_valid last, so an early return leaves the
 * fixture invalid. The destructor releases the database before the connections and then resets the
 * shared state again, so nothing leaks into the next test.
 */
#include "CardFixture.h"
#include "GatewayTestSupport.h"

#include <QNetworkProxy>
#include <QSqlDatabase>

#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/PayMethods.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/HsrRecords.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"
#include "platform/SystemHooks.h"

namespace {

// Both lists are globals that a test may change, so they are refilled at set-up and at tear-down.
// Methods 1 and 4 have a name but are not offered.
void resetPayMethods()
{
    payMethodNames = {{1, QStringLiteral("寄付月结")}, {2, QStringLiteral("寄付现结")},
                      {3, QStringLiteral("到付现结")}, {4, QStringLiteral("第三方月结")}};
    offeredPayMethods = {{2, QStringLiteral("寄付现结")}, {3, QStringLiteral("到付现结")}};
}

} // namespace

CardFixture::CardFixture()
{
    GlobalData::instance()->resetForTest();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    SessionEvents::instance()->setSessionActive(true);
    DialogAnswers::clear();
    resetPayMethods();
    hsrAuthorizations.clear();
    // The hook captures this, so the destructor has to replace it before the fixture is gone.
    SystemHooks::setOpenUrl([this](const QUrl &url) {
        openedUrls.append(url);
        return true;
    });
    if (!startTestGateway(m_gateway, m_appDir.path()))
        return;
    startTestSession(m_gateway, QStringLiteral("card-test-token"), QStringLiteral("cardtester"));
    m_database.reset(new DatabaseOperator);
    if (!m_database->openUserConfigDatabase() || !m_database->openSystemDatabase())
        return;
    sUserInfo user;
    user.name = QStringLiteral("cardtester");
    user.curr_user = 1;
    m_valid = m_database->saveUser(user) && m_database->openUserDatabase(user.name);
}

CardFixture::~CardFixture()
{
    // The object goes first, so it no longer uses the connections when they are dropped.
    m_database.reset();
    dropDatabaseConnections();
    SystemHooks::setOpenUrl({});
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    hsrAuthorizations.clear();
    resetPayMethods();
    DialogAnswers::clear();
    forgetTestGateway(m_appDir);
}

QStringList CardFixture::storedCards()
{
    QStringList out;
    const DatabaseOperator::Rows rows = m_database->query(
        QStringLiteral("select monthly_seq_id, monthly_card_no, monthly_card_status, "
                       "card_company_name, is_default from cards_settings order by monthly_card_no"),
        false);
    // A null column becomes an empty string, so a line keeps its five fields and four separators.
    for (const QList<QVariant> &row : rows) {
        QStringList values;
        for (const QVariant &v : row)
            values << v.toString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

namespace CardTest {

QJsonObject card(const QString &seqId, const QString &code, int billingStatus,
                 const QString &remark)
{
    // The company fields are derived from seqId: "s1" gives 公司s1 and 地址s1, which lets a test tell
    // which card a stored row came from.
    return QJsonObject{{"seqId", seqId},
                       {"customerCode", code},
                       {"billingStatus", billingStatus},
                       {"remark", remark},
                       {"companyName", QStringLiteral("公司") + seqId},
                       {"companyAddress", QStringLiteral("地址") + seqId}};
}

QJsonObject listReply(const QJsonArray &cards, const QString &defaultCard, bool success)
{
    // A refused reply still carries the cards and the default card, so a reader has to look at
    // success and not at whether obj is filled.
    return QJsonObject{{"success", success},
                       {"errorCode", success ? "" : "0999"},
                       {"errorMessage", success ? "" : "系统繁忙"},
                       {"obj", QJsonObject{{"lists", cards}, {"pages", 1}, {"total", cards.size()}}},
                       {"params", QJsonArray{defaultCard}}};
}

QStringList shownBoxes()
{
    QStringList lines;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        lines << box.title + QLatin1Char('|') + box.text;
    return lines;
}

} // namespace CardTest
