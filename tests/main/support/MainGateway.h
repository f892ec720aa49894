#pragma once

#include "MainFixtures.h"
#include "CManager.h"
#include "common/GlobalData.h"
#include "settings/addressbook/Controller.h"
#include "GatewayTestSupport.h"
#include "common/widgets/InputWidgets.h"
#include "login/LoginWidget.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// A TLS sandbox gateway on a free port; config.json of the application folder
// names it as the gateway and trusts its certificate.
inline bool startGateway(SandboxGateway &gateway, TestAppDir &app, bool trust = true)
{
    return startTestGateway(gateway, app.path(), true, trust);
}

// The login dialog as the manager runs it, answered with the sandbox's demo
// account; a login that has not ended after 20 s is given up.
inline int loginAsDemo(LoginWidget *dialog)
{
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->userCombo->setEditText(QStringLiteral("demo"));
        dialog->passwordEdit->setText(QStringLiteral("demo123"));
        QTest::mouseClick(dialog->loginButton, Qt::LeftButton);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, dialog, &QDialog::reject);
    watchdog.start(20000);
    return dialog->exec();
}

// The session's first address-book synchronisation has run to its end and
// none runs now.
inline bool firstSyncEnded(const CManager &manager)
{
    bool complete = false;
    int withoutId = 0;
    return manager.addressSyncController()
           && manager.addressSyncController()->lastSyncRun(complete, withoutId)
           && !GlobalData::instance()->isBackgroundSyncRunning();
}
