// The real dialogs behind the security steps of the login reply.
#include "LoginWidget.h"
#include "downloadUpdateDialog.h"
#include "login/security/ComplationWidget.h"
#include "login/security/QKXChangePwd.h"
#include "login/security/QKXbindPhone.h"
#include "login/security/QSChangePwdResult.h"
#include "login/security/QSubAccountsPassword.h"
#include "login/security/VerificationWidget.h"

// Fills each hook with a function that opens a real dialog over the login window. Apart from
// upgradeNotice, they block in exec() and hand back its result for the login steps to act on.
LoginDialogHooks LoginDialogHooks::defaults()
{
    LoginDialogHooks hooks;
    hooks.firstPassword = [](LoginWidget *login, const QString &account, const QString &password) {
        QSubAccountsPassword dialog(login);
        dialog.setAccount(account, password);
        dialog.resize(400, 250);
        // The new password reaches the login widget through this signal while exec() runs; the
        // connection ends with the dialog.
        QObject::connect(&dialog, &QSubAccountsPassword::submitNewPassword, login,
                         &LoginWidget::subChangePassword);
        return dialog.exec();
    };
    hooks.bindPhone = [](LoginWidget *login) {
        QKXbindPhone dialog(login);
        return dialog.exec();
    };
    hooks.accountUpgrade = [](LoginWidget *login) {
        QKXChangePwd dialog(login);
        return dialog.exec();
    };
    hooks.completeProfile = [](LoginWidget *login, const QString &userName) {
        ComplationWidget dialog(userName, login);
        return dialog.exec();
    };
    hooks.smsVerification = [](LoginWidget *login, const QString &phone, QString *code) {
        VerificationWidget dialog(phone, login);
        dialog.move(login->pos());
        const int result = dialog.exec();
        // The code is written only for result 1, so after any other result the caller's text is
        // unchanged. A null code pointer is allowed.
        if (result == 1 && code)
            *code = dialog.inputText();
        return result;
    };
    // The dialog is the caller's: it is shown and run here but not deleted.
    hooks.forcedUpdate = [](LoginWidget *, downloadUpdateDialog *dialog) {
        dialog->show();
        return dialog->exec();
    };
    hooks.upgradeNotice = [](LoginWidget *login, const QString &title, const QString &text) {
        // Created on the heap because show() returns at once; WA_DeleteOnClose frees it when it is
        // closed.
        auto *notice = new QSChangePwdResult(login);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->titleText = title;
        notice->messageText = text;
        notice->setupUi();
        notice->show();
    };
    return hooks;
}
