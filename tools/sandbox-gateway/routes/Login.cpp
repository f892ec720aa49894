// The login screen: login, captcha, forgot-password and registration links,
// the first password of a sub-account and the version check.
//
// Accounts (user name / password), kept in state("login")["accounts"] keyed
// by user name:
//   demo    / demo123     plain main account; carries an announcement
//   subnew  / sub123      sub-account without its own password yet (activate 0):
//                         "/kx_nqp_authority/login/f80" sets it and activates it
//   subok   / subok123    activated sub-account with button and data permissions
//   bindme  / bind123     must bind a phone number (isBindPhone 1)
//   upgrade / upgrade123  account upgrade offered (isResetPwd 1)
//   notice  / notice123   account-system notice after login (isResetPwd 2)
//   profile / profile123  refused with "A0009" (profile incomplete)
//   disabled/ disabled123 refused with "A0015"
//   silent  / silent123   version check offers a silent update (2.5.10)
//   forced  / forced123   version check demands a forced update (3.0.0)
// Wrong passwords, for every account: the first two are refused with "A0002"
// (errorMessage "1") and a captcha picture whose text is state "captchaText"
// ("a1b2"); while a captcha is pending a wrong code is refused with "A0001".
// The third wrong password locks the account: "A0014" with its phone number
// until a login carries the SMS code as authCode: the code of the security
// steps (state("security")["smsCode"], routes/Security.cpp), or this area's
// "smsCode" ("123456") when that is empty.
//
// Other state of the area: "tokens" (token -> user name). The security
// steps may clear an account's "isBindPhone" or "isResetPwd" after a binding
// or an upgrade.
#include "SandboxGateway.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

namespace {

const char *const kArea = "login";

QString md5Text(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QJsonObject account(const QString &password, const QString &phone, const QString &userId,
                    int accountType = 1)
{
    return QJsonObject{{"passwordMd5", md5Text(password)},
                       {"phoneNumber", phone},
                       {"userId", userId},
                       {"deptRelateCode", "D001"},
                       {"accountType", accountType},
                       {"activate", 1},
                       {"isBindPhone", 0},
                       {"isResetPwd", 0},
                       {"update", "none"},
                       {"failures", 0},
                       {"captcha", ""}};
}

QJsonObject initialAccounts()
{
    QJsonObject accounts;
    QJsonObject demo = account("demo123", "13800000001", "u0001");
    demo["announcement"] = QJsonObject{{"seqId", "notice-2026-01"},
                                       {"title", "系统维护通知"},
                                       {"detail", "<p>本周六 02:00-04:00 系统维护，期间暂停下单。</p>"},
                                       {"link", ""},
                                       {"jumpd", 0}};
    accounts["demo"] = demo;
    QJsonObject subnew = account("sub123", "13800000002", "u0002", 2);
    subnew["activate"] = 0;
    subnew["userButtonPermIds"] = "1010";
    subnew["userDataPermIds"] = "110011001100";
    accounts["subnew"] = subnew;
    QJsonObject subok = account("subok123", "13800000003", "u0003", 2);
    subok["userButtonPermIds"] = "0101";
    subok["userDataPermIds"] = "101010101010";
    accounts["subok"] = subok;
    QJsonObject bindme = account("bind123", "", "u0004");
    bindme["isBindPhone"] = 1;
    accounts["bindme"] = bindme;
    QJsonObject upgrade = account("upgrade123", "13800000005", "u0005");
    upgrade["isResetPwd"] = 1;
    accounts["upgrade"] = upgrade;
    QJsonObject notice = account("notice123", "13800000006", "u0006");
    notice["isResetPwd"] = 2;
    accounts["notice"] = notice;
    QJsonObject profile = account("profile123", "13800000007", "u0007");
    profile["refusal"] = "A0009";
    accounts["profile"] = profile;
    QJsonObject disabled = account("disabled123", "13800000008", "u0008");
    disabled["refusal"] = "A0015";
    accounts["disabled"] = disabled;
    QJsonObject silent = account("silent123", "13800000009", "u0009");
    silent["update"] = "silent";
    accounts["silent"] = silent;
    QJsonObject forced = account("forced123", "13800000010", "u0010");
    forced["update"] = "forced";
    accounts["forced"] = forced;
    return accounts;
}

// A small JPG standing in for a captcha picture.
QString captchaPicture()
{
    QImage image(80, 30, QImage::Format_RGB32);
    image.fill(QColor(240, 246, 252));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(28, 129, 219), 2));
    for (int i = 0; i < 4; ++i)
        painter.drawRect(8 + i * 18, 8 + (i % 2) * 4, 10, 12);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return QString::fromLatin1(bytes.toBase64());
}

// The update package of the version check, served under /files/.
const char *const kPackageName = "NQPClient_setup_3.0.0.exe";
QByteArray packageContent()
{
    return QByteArray("NQPClient setup 3.0.0\n") + QByteArray(4096, 'p');
}

QJsonObject successObj(const QString &name, const QJsonObject &acc, const QString &token,
                       SandboxGateway &gw)
{
    const QString packageUrl = gw.url(QStringLiteral("/files/") + QLatin1String(kPackageName));
    const QString packageMd5 = SandboxGateway::md5Hex(packageContent());
    QJsonObject obj{
        {"accountType", acc.value("accountType").toInt()},
        {"activate", acc.value("activate").toInt()},
        {"token", token},
        {"phoneNumber", acc.value("phoneNumber").toString()},
        {"userId", acc.value("userId").toString()},
        {"deptRelateCode", acc.value("deptRelateCode").toString()},
        {"f3001Bo", QJsonObject{{"nowVersion", "3.0.0"},
                                {"url32", packageUrl},
                                {"md5Code32", packageMd5},
                                {"url64", packageUrl},
                                {"md5Code64", packageMd5}}},
        {"childEncrypt", "4"},
        {"userName", name},
        {"isCoupleSend", 1},
        {"isSignBack", 1},
        {"isWeighing", 1},
        {"isCatchOrder", 1},
        {"isHighSpeedRail", 1},
        {"isWaybillNo", 1},
        {"isReprintChild", 1},
        {"isMerge", 1},
        {"isQuorvia", 0},
        {"isTraceableQrcode", 1},
        {"consumerFaceSheet", "TPL150,TPL180,TPL210"},
        {"lastClientCode", "7551234567,7557654321"},
        {"xGrayFlag", "0"},
        {"isResetPwd", acc.value("isResetPwd").toInt()},
        {"isBindPhone", acc.value("isBindPhone").toInt()},
        {"mergeChannels",
         QJsonArray{QJsonObject{{"title", "云渡"}, {"icon", "YD"}, {"type", "1"}},
                    QJsonObject{{"title", "账期通"}, {"icon", "ZQ"}, {"type", "2"}}}},
        {"mainChannels", QJsonObject{{"title", "捷寄"}, {"icon", "JJ"}}},
        {"higherExpressType", "3,7"}};
    if (acc.value("accountType").toInt() == 2) {
        obj["userButtonPermIds"] = acc.value("userButtonPermIds").toString();
        obj["userDataPermIds"] = acc.value("userDataPermIds").toString();
    }
    if (acc.contains("announcement"))
        obj["tcAdminAnnounce"] = acc.value("announcement");
    return obj;
}

SandboxResponse login(const SandboxRequest &request, SandboxGateway &gw)
{
    // Read before taking a reference into the state table.
    QString sms = gw.state(QStringLiteral("security")).value("smsCode").toString();
    QJsonObject &state = gw.state(kArea);
    if (sms.isEmpty())
        sms = state.value("smsCode").toString();
    const QJsonObject body = request.jsonBody();
    const QString name = body.value("userName").toString();
    const QString password = body.value("password").toString();
    const QString authCode = body.value("authCode").toString();
    QJsonObject accounts = state.value("accounts").toObject();
    if (!accounts.contains(name))
        return SandboxResponse::fail("A0002", "1");
    QJsonObject acc = accounts.value(name).toObject();
    auto store = [&] {
        accounts[name] = acc;
        state["accounts"] = accounts;
    };

    const QString refusal = acc.value("refusal").toString();
    if (refusal == QLatin1String("A0009"))
        return SandboxResponse::fail("A0009", "请完善账号资料");
    if (refusal == QLatin1String("A0015"))
        return SandboxResponse::fail("A0015", "账号已停用，请联系管理员");

    const int failures = acc.value("failures").toInt();
    const QJsonObject lockedObj{{"phoneNumber", acc.value("phoneNumber").toString()}};
    if (failures >= 3) {
        if (authCode.isEmpty() || authCode != sms)
            return SandboxResponse::envelope(false, lockedObj, "A0014", "1");
    } else if (!acc.value("captcha").toString().isEmpty()) {
        if (authCode.compare(acc.value("captcha").toString(), Qt::CaseInsensitive) != 0)
            return SandboxResponse::envelope(false, QJsonObject{{"authCode", captchaPicture()}},
                                             "A0001", "验证码错误");
    }
    if (md5Text(password) != acc.value("passwordMd5").toString()) {
        acc["failures"] = failures + 1;
        if (failures + 1 >= 3) {
            acc["captcha"] = "";
            store();
            return SandboxResponse::envelope(false, lockedObj, "A0014", "1");
        }
        acc["captcha"] = state.value("captchaText").toString();
        store();
        return SandboxResponse::envelope(false, QJsonObject{{"authCode", captchaPicture()}}, "A0002",
                                         "1");
    }
    acc["failures"] = 0;
    acc["captcha"] = "";
    store();

    const int serial = state.value("serial").toInt() + 1;
    state["serial"] = serial;
    const QString token = QStringLiteral("tk-%1-%2").arg(name).arg(serial);
    gw.registerToken(token, name);
    return SandboxResponse::ok(successObj(name, acc, token, gw));
}

SandboxResponse firstPassword(const SandboxRequest &request, SandboxGateway &gw)
{
    QJsonObject &state = gw.state(kArea);
    const QJsonObject body = request.jsonBody();
    const QString name = body.value("userName").toString();
    if (gw.userOfToken(QString::fromUtf8(request.header("token"))) != name || name.isEmpty())
        return SandboxResponse::fail("A0401", "登录已失效，请重新登录");
    QJsonObject accounts = state.value("accounts").toObject();
    QJsonObject acc = accounts.value(name).toObject();
    if (body.value("password").toString() != acc.value("passwordMd5").toString())
        return SandboxResponse::fail("A0402", "原密码错误");
    const QString next = body.value("newPassword").toString();
    if (next.size() != 32)
        return SandboxResponse::fail("A0403", "新密码不合法");
    acc["passwordMd5"] = next;
    acc["activate"] = 1;
    accounts[name] = acc;
    state["accounts"] = accounts;
    return SandboxResponse::ok(QJsonValue());
}

SandboxResponse versionCheck(const SandboxRequest &request, SandboxGateway &gw)
{
    const QString name = gw.userOfToken(QString::fromUtf8(request.header("token")));
    const QString update =
        gw.state(kArea).value("accounts").toObject().value(name).toObject().value("update").toString();
    const QString packageUrl = gw.url(QStringLiteral("/files/") + QLatin1String(kPackageName));
    const QString packageMd5 = SandboxGateway::md5Hex(packageContent());
    if (update == QLatin1String("silent"))
        return SandboxResponse::ok(QJsonObject{
            {"updateType", 1}, {"versionNo", "2.5.10"}, {"md5Code", packageMd5}, {"url", packageUrl}});
    if (update == QLatin1String("forced"))
        return SandboxResponse::ok(QJsonObject{
            {"updateType", 2}, {"versionNo", "3.0.0"}, {"md5Code", packageMd5}, {"url", packageUrl}});
    return SandboxResponse::ok(
        QJsonObject{{"updateType", 0}, {"versionNo", request.pathParams.value("version")},
                    {"md5Code", ""}, {"url", ""}});
}

} // namespace

void sandboxRoutes_Login(SandboxGateway &gateway)
{
    QJsonObject &state = gateway.state(QLatin1String(kArea));
    state["accounts"] = initialAccounts();
    state["tokens"] = QJsonObject{};
    state["captchaText"] = "a1b2";
    state["smsCode"] = "123456";
    gateway.addFile(QLatin1String(kPackageName), packageContent());

    // Everything before the login needs no session; the first password and
    // the version check carry the token the login handed out.
    gateway.addRoute("POST", QStringLiteral("/user/auth/login"), login, SandboxGateway::Access::Public);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_authority/login/f60"),
                     [](const SandboxRequest &request, SandboxGateway &gw) {
                         const QString name = request.jsonBody().value("userName").toString();
                         QJsonObject &s = gw.state(kArea);
                         QJsonObject accounts = s.value("accounts").toObject();
                         if (accounts.contains(name)) {
                             QJsonObject acc = accounts.value(name).toObject();
                             acc["captcha"] = s.value("captchaText").toString();
                             accounts[name] = acc;
                             s["accounts"] = accounts;
                         }
                         return SandboxResponse::ok(captchaPicture());
                     },
                     SandboxGateway::Access::Public);
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_sysbar/tiUserCore/f12"),
                     [](const SandboxRequest &, SandboxGateway &) {
                         return SandboxResponse::ok(
                             QStringLiteral("https://www.lingtu.example.com/account/forgot-password"));
                     },
                     SandboxGateway::Access::Public);
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_sysbar/tiUserCore/f13"),
                     [](const SandboxRequest &, SandboxGateway &) {
                         return SandboxResponse::ok(
                             QStringLiteral("https://www.lingtu.example.com/account/register"));
                     },
                     SandboxGateway::Access::Public);
    gateway.addRoute("POST", QStringLiteral("/kx_nqp_authority/login/f80"), firstPassword);
    gateway.addRoute("GET", QStringLiteral("/kx_nqp_sysbar/tcUpgradeVersion/f10/{version}/{bits}"),
                     versionCheck);
}
