/*
 * Prepares a gateway with a running session for the security dialogs and offers helpers that
 * operate those dialogs. ModalScript polls for an open modal widget and hands it to the next
 * queued step, while typeText() enters text and shownBoxLines() reports the message boxes.
 */
#include "SecurityFixture.h"
#include "GatewayTestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>

#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "communication/HttpCommObject.h"
#include "communication/SessionEvents.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/DialogAnswers.h"

SecurityFixture::SecurityFixture(bool trustCertificate, bool tls)
{
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    SessionEvents::instance()->setSessionActive(true);
    DialogAnswers::clear();
    m_valid = startTestGateway(m_gateway, m_appDir.path(), tls, trustCertificate);
    // The security steps run with the session of a login that just succeeded.
    if (m_valid)
        startTestSession(m_gateway, QStringLiteral("security-session"));
}

SecurityFixture::~SecurityFixture()
{
    m_db.reset();
    GlobalData::instance()->resetForTest();
    g_sessionToken.clear();
    forgetTestGateway(m_appDir);
}

DatabaseOperator *SecurityFixture::openUserDatabase(const QString &name)
{
    m_db = std::make_unique<DatabaseOperator>();
    if (!m_db->openUserConfigDatabase() || !m_db->openSystemDatabase())
        return nullptr;
    sUserInfo user;
    user.name = name;
    user.curr_user = 1;
    // saveUser() adds the user as the current one before that user's file is opened. On failure
    // the caller gets null, although m_db still owns the half-opened operator.
    if (!m_db->saveUser(user) || !m_db->openUserDatabase(name))
        return nullptr;
    return m_db.get();
}

QList<HttpCommObject *> requestObjectsOf(QObject *dialog)
{
    return dialog->findChildren<HttpCommObject *>(QString(), Qt::FindDirectChildrenOnly);
}

ModalScript::ModalScript()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
    m_timer.start();
}

void ModalScript::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // The property marks a widget as handled, so one that stays open over several polls uses up
    // only one step.
    if (!modal || m_steps.isEmpty() || modal->property("scriptHandled").toBool())
        return;
    modal->setProperty("scriptHandled", true);
    m_seen << QString::fromLatin1(modal->metaObject()->className());
    // Taken off the list before it runs: a step may open another modal widget, whose event loop
    // calls poll() again.
    const Step step = m_steps.takeFirst();
    step(modal);
}


QStringList shownBoxLines()
{
    QStringList lines;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        lines << box.title + QLatin1Char('|') + box.text;
    return lines;
}

void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // keyClick() takes a Latin-1 character, so others are sent as a key event that carries the
        // text.
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}
