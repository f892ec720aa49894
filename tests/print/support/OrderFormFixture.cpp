/*
 * Builds a logged-in user with open databases on top of a test gateway, and clears the shared
 * state again at the end. The constructor works in stages, each needing the one before: global
 * state, gateway, session, databases, user. The helpers then write rows through the open
 * DatabaseOperator. Session token, pay methods, business types and dialog answers are globals, so
 * two of these fixtures must not be alive at once.
 */
#include "OrderFormFixture.h"
#include "GatewayTestSupport.h"

#include <QNetworkProxy>
#include <QWidget>

#include "common/GlobalData.h"
#include "common/PayMethods.h"
#include "communication/SessionEvents.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"

OrderFormFixture::OrderFormFixture()
{
    GlobalData::instance()->resetForTest();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    SessionEvents::instance()->setSessionActive(true);
    DialogAnswers::clear();
    payMethodNames = {{1, QStringLiteral("寄付月结")},
                      {2, QStringLiteral("寄付现结")},
                      {3, QStringLiteral("到付现结")},
                      {4, QStringLiteral("第三方月结")}};
    // An early return leaves m_valid false, so a test checks isValid() before it uses database(),
    // which is still null here.
    if (!startTestGateway(m_gateway, m_appDir.path()))
        return;
    startTestSession(m_gateway, QStringLiteral("orderform-token"), QStringLiteral("formtester"));
    m_database.reset(new DatabaseOperator);
    if (!m_database->openUserConfigDatabase() || !m_database->openSystemDatabase())
        return;
    sUserInfo user;
    user.name = QStringLiteral("formtester");
    user.curr_user = 1;
    // The && keeps the user's database from being opened when the user row could not be saved.
    m_valid = m_database->saveUser(user) && m_database->openUserDatabase(user.name);
}

OrderFormFixture::~OrderFormFixture()
{
    // The operator goes before the connections it works on are dropped.
    m_database.reset();
    dropDatabaseConnections();
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    payMethodNames.clear();
    {
        // The block ends the lock before the remaining cleanup runs.
        QMutexLocker lock(&businessTypesMutex);
        orderBusinessTypes.clear();
        businessUnsupportedPayTypes.clear();
    }
    DialogAnswers::clear();
    forgetTestGateway(m_appDir);
}

bool OrderFormFixture::addBusinessType(int id, const QString &name, int displayId,
                                       const QString &refused, bool ordering, bool abroad,
                                       bool specialZone)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // The values are matched by position, so their order matters; flags and displayId travel as
    // text, for example true as "1".
    return m_database->insertBusinessType(
        {id, name, name + QStringLiteral(" en"), QString(), QString(), QString(), flag(ordering),
         QStringLiteral("1"), flag(abroad), name, QString::number(displayId), refused,
         flag(specialZone), QStringLiteral("0")});
}

bool OrderFormFixture::addCard(const QString &card, bool active, bool isDefault)
{
    // The card number also serves as monthly_seq_id, so both columns hold the same value.
    return m_database->exec(
        QStringLiteral("insert into cards_settings (monthly_seq_id, monthly_card_no, "
                       "monthly_card_status, card_company_name, is_default) "
                       "values (?, ?, ?, ?, ?)"),
        {card, card, active ? 1 : 0, QStringLiteral("测试公司"), isDefault ? 1 : 0});
}

bool OrderFormFixture::setWarmZones(const QStringList &entries)
{
    return m_database->replaceWarmZones(entries);
}

QStringList OrderFormFixture::shownBoxes()
{
    QStringList out;
    const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
    for (const DialogAnswers::ShownBox &box : boxes)
        out << box.title + QLatin1Char('|') + box.text;
    return out;
}

bool OrderFormFixture::screenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    // Without a folder the result is still true, so a test can assert on it; a folder that is set
    // must already exist, as save() does not create it.
    if (dir.isEmpty())
        return true;
    return widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
