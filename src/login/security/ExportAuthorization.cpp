/*
 * Asks the user to prove their identity before an export, by second-level password or by SMS code.
 * A round in runExportAuthorization goes from the choice dialog, through the code request if one
 * is needed, to the input box and the gateway check, and condenses the outcome into one number.
 * The settings supply paths, texts and failure numbers, while ExportAuthRequests can replace
 * either gateway call. authorizeExport repeats rounds as long as the user steps back from the
 * password page.
 */
#include "ExportAuthorization.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QUrl>

#include "VerifyTypeDialog.h"
#include "export_auth_box.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/message_box.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include <QCoreApplication>

ExportAuthSettings ExportAuthSettings::forOrders()
{
    ExportAuthSettings s;
    s.smsRequestPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f80");
    s.smsCheckPath = QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f81");
    s.passwordCheckPath = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f10");
    // deniedResult keeps its default of -1. Neither failure number may be 1 or -2: the first would
    // read as authorised, the second would make authorizeExport start another round.
    s.refusedResult = -1;
    s.refusedText =
        QCoreApplication::translate("ExportAuthorization", "网络异常，请检查网络连接！");
    s.codeRefusedText = QCoreApplication::translate("ExportAuthorization", "验证码错误!");
    s.networkFailureText =
        QCoreApplication::translate("ExportAuthorization", "网络异常，请检查网络连接！");
    return s;
}

ExportAuthSettings ExportAuthSettings::forAddressBook()
{
    ExportAuthSettings s;
    s.smsRequestPath = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f61");
    s.smsCheckPath = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f60");
    s.passwordCheckPath = QStringLiteral("/kx_nqp_sysbar/tiUserCore/f10");
    // Callers of the address book see 0 for both kinds of failure, where the orders see -1.
    s.refusedResult = 0;
    s.deniedResult = 0;
    s.refusedText = QCoreApplication::translate("ExportAuthorization", "网络异常，请检查网络连接");
    s.codeRefusedText = QCoreApplication::translate("ExportAuthorization", "验证码错误!");
    s.networkFailureText =
        QCoreApplication::translate("ExportAuthorization", "网络异常，请检查网络连接");
    return s;
}

namespace {

// One blocking GET; true when the gateway answered "success": true. A
// refusal or a missing answer is shown over parent; a lost session is not
// (the session-loss handling speaks for itself), nor, when silentWhenEmpty,
// an empty reply object.
bool askGateway(QWidget *parent, HttpCommObject &request, const QString &url,
                const QString &refusedText, const QString &networkFailureText,
                bool silentWhenEmpty)
{
    const int result = request.sendRequestSync(url, QByteArray(), false);
    // Has to come before the general test, or a lost session would also bring up the network
    // failure text.
    if (result == HttpCommObject::SessionInvalid)
        return false;
    if (result != HttpCommObject::Done) {
        message_box::information(parent, QCoreApplication::translate("ExportAuthorization", "错误"),
                                 networkFailureText,
                                 QCoreApplication::translate("ExportAuthorization", "确定"));
        return false;
    }
    const GatewayReply reply = GatewayReply::read(request.replyData());
    if (reply.accepted())
        return true;
    // Tested after accepted() and before the message is chosen; otherwise an empty reply would be
    // shown with the fallback refusedText.
    if (silentWhenEmpty && reply.saysNothing())
        return false;
    QString message = reply.errorMessage;
    if (message.isEmpty())
        message = refusedText;
    message_box::information(parent, QCoreApplication::translate("ExportAuthorization", "错误"),
                             message, QCoreApplication::translate("ExportAuthorization", "确定"));
    return false;
}

} // namespace

bool askExportGateway(QWidget *parent, HttpCommObject &request, const QString &url,
                      const QString &refusedText, const QString &networkFailureText)
{
    return askGateway(parent, request, url, refusedText, networkFailureText, true);
}

int runExportAuthorization(QWidget *parent, DatabaseOperator *database,
                           const ExportAuthSettings &settings, const ExportAuthRequests &requests)
{
    int verifyType = 0;
    {
        VerifyTypeDialog choice(parent, database);
        if (settings.hidePasswordChoice)
            choice.passwordButton->hide();
        choice.show();
        // Accepting without a choice leaves verifyType at 0 and counts as not authorised. 1 stands
        // for the password, and any other value takes the SMS path.
        if (choice.exec() != QDialog::Accepted || choice.verifyType == 0)
            return settings.refusedResult;
        verifyType = choice.verifyType;
    }
    const bool password = verifyType == 1;
    const QString host = GlobalData::hostUrl();
    // Serves both gateway calls of the round, first the code request and then the check.
    HttpCommObject request;
    // An empty reply object shows nothing: the export just does not go on.
    const auto ask = [&](const QString &url, const QString &refusedText) {
        return askGateway(parent, request, url, refusedText, settings.networkFailureText, true);
    };

    // The password path skips the request altogether. A sendSmsCode function replaces the built-in
    // call completely, so it also has to tell the user about a failure.
    const bool sent =
        password || (requests.sendSmsCode ? requests.sendSmsCode()
                                          : ask(host + settings.smsRequestPath, settings.refusedText));
    if (!sent)
        return settings.refusedResult;

    QString input;
    {
        export_auth_box box(parent);
        box.setupUi(password);
        // Leaving the password page returns Back, which leads to a new choice. Leaving the code
        // page ends the authorisation, though a code has already been requested by then.
        if (box.exec() != QDialog::Accepted)
            return password ? ExportAuthorization::Back : settings.refusedResult;
        input = box.getInputText();
    }

    QString path;
    QString suffix;
    // Applies to a supplied checkIdentity as well, since the test comes before either way of
    // checking.
    if (password) {
        // The password's digest goes only to a gateway whose certificate was verified.
        if (QUrl(host).scheme() != QLatin1String("https")) {
            CLIENT_LOG("错误", "用户登录", QStringLiteral("网关地址不是https，二级密码未发送。"));
            message_box::information(parent,
                                     QCoreApplication::translate("ExportAuthorization", "错误"),
                                     settings.networkFailureText,
                                     QCoreApplication::translate("ExportAuthorization", "确定"));
            return settings.deniedResult;
        }
        path = settings.passwordCheckPath;
        // The slash is part of the suffix here but part of the path in the SMS branch. Either way
        // path + suffix is the complete address below the host, so a checkIdentity function must
        // join them as they are.
        suffix = QLatin1Char('/') + stringMd5Hex(input);
    } else {
        path = settings.smsCheckPath + QLatin1Char('/');
        // The code stays one path segment, whatever was typed.
        suffix = QString::fromLatin1(QUrl::toPercentEncoding(input));
    }
    // When checkIdentity is supplied, its false is turned into deniedResult without a message from
    // here.
    const bool passed =
        requests.checkIdentity ? requests.checkIdentity(path, suffix)
                               : ask(host + path + suffix, settings.codeRefusedText);
    return passed ? ExportAuthorization::Authorized : settings.deniedResult;
}

bool authorizeExport(QWidget *parent, DatabaseOperator *database, const ExportAuthSettings &settings)
{
    // Starting with Back makes the loop run at least once. Cancelling the choice dialog ends it
    // through refusedResult. No requests are passed, so both calls use the paths of the settings.
    int result = ExportAuthorization::Back;
    while (result == ExportAuthorization::Back)
        result = runExportAuthorization(parent, database, settings);
    // The different failure numbers all become false.
    return result == ExportAuthorization::Authorized;
}
