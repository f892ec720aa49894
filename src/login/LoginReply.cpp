/*
 * Builds the login request, judges the gateway's reply and spreads an accepted session over the
 * program's shared state. loginReplyUse() sorts a reply first; applyLoginSession() then copies the
 * reply's fields into GlobalData and replaces the current LoginChannels. buildLoginUserRow() makes
 * the user record from the same reply without storing it.
 */
#include "LoginReply.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "LoginConfig.h"
#include "common/GlobalData.h"

// The version is the client's own and not part of the request struct; every other value is passed
// on as the caller set it.
QByteArray buildLoginRequestBody(const LoginRequest &request)
{
    QJsonObject body{{QStringLiteral("deviceId"), request.deviceId},
                     {QStringLiteral("appKey"), request.appKey},
                     {QStringLiteral("appSecret"), request.appSecret},
                     {QStringLiteral("sourceIp"), request.sourceIp},
                     {QStringLiteral("computerName"), request.computerName},
                     {QStringLiteral("sourceMac"), request.sourceMac},
                     {QStringLiteral("userName"), request.userName},
                     {QStringLiteral("password"), request.password},
                     {QStringLiteral("authCode"), request.authCode},
                     {QStringLiteral("language"), request.language},
                     {QStringLiteral("version"), QString::fromLatin1(LoginConfig::clientVersion())},
                     {QStringLiteral("encrpyType"), request.encrpyType}};
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

LoginReplyUse loginReplyUse(const GatewayReply &reply)
{
    switch (reply.kind) {
    case GatewayReply::Empty:
        return LoginReplyUse::Ignore;
    case GatewayReply::Malformed:
        return LoginReplyUse::ServerError;
    case GatewayReply::Accepted:
    case GatewayReply::Refused:
        // Accepted and refused replies are treated alike: both are used when complete, so the
        // caller still has to look at the kind to tell a refusal from a login.
        break;
    }
    return reply.complete ? LoginReplyUse::Use : LoginReplyUse::ServerError;
}

// Collects channel titles with their icons. Every merge channel goes into allChannels, and those
// of type "1" into primaryChannels as well.
LoginChannels LoginChannels::fromReply(const QJsonObject &obj)
{
    LoginChannels channels;
    const QJsonArray merge = obj.value(QStringLiteral("mergeChannels")).toArray();
    for (const QJsonValue &item : merge) {
        const QJsonObject channel = item.toObject();
        const QString title = replyText(channel, QStringLiteral("title"));
        const QString icon = replyText(channel, QStringLiteral("icon"));
        if (replyText(channel, QStringLiteral("type")) == QLatin1String("1"))
            channels.primaryChannels.insert(title, icon);
        channels.allChannels.insert(title, icon);
    }
    const QJsonObject main = obj.value(QStringLiteral("mainChannels")).toObject();
    const QString title = replyText(main, QStringLiteral("title"));
    const QString icon = replyText(main, QStringLiteral("icon"));
    // The main channel counts as primary without a look at its type, and its title is noted
    // separately.
    channels.primaryChannels.insert(title, icon);
    channels.allChannels.insert(title, icon);
    channels.mainChannelTitle = title;
    return channels;
}

// One instance for the whole program, handed out by reference so that applyLoginSession() can
// assign to it in place.
LoginChannels &LoginChannels::current()
{
    static LoginChannels channels;
    return channels;
}

// Empty parts are kept, so each id stays at its position: "4,,6" gives 4, 0, 6. An empty text
// gives a single 0, not an empty list.
QVector<int> parseHigherExpressTypes(const QString &text)
{
    QVector<int> ids;
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &part : parts)
        ids.append(part.toInt()); // 0 when it is no number
    return ids;
}

// Writes straight into the GlobalData singleton, field by field, so it is meant for a reply that
// loginReplyUse() has let through and that was accepted.
void applyLoginSession(const QJsonObject &obj, int systemBits)
{
    GlobalData *data = GlobalData::instance();

    const QJsonObject installer = obj.value(QStringLiteral("f3001Bo")).toObject();
    data->setLatestVersion(replyText(installer, QStringLiteral("nowVersion")));
    // Address and checksum are picked by the same flag, because a checksum of the other build
    // would not match the installer. Any value but 32 takes the 64-bit pair.
    const bool bits32 = systemBits == 32;
    data->setInstallerUrl(replyText(installer, bits32 ? QStringLiteral("url32") : QStringLiteral("url64")));
    data->setInstallerMd5(
        replyText(installer, bits32 ? QStringLiteral("md5Code32") : QStringLiteral("md5Code64")));

    data->setChildEncrypt(replyText(obj, QStringLiteral("childEncrypt")));
    data->setUserName(replyText(obj, QStringLiteral("userName")));

    // These switches keep their value when the reply does not name them.
    const QPair<GlobalData::Feature, const char *> kept[] = {{GlobalData::Feature_CoupleSend, "isCoupleSend"},
                                                             {GlobalData::Feature_SignBack, "isSignBack"},
                                                             {GlobalData::Feature_Weighing, "isWeighing"}};
    for (const auto &entry : kept) {
        const QString key = QLatin1String(entry.second);
        if (obj.contains(key))
            data->setFeature(entry.first, replyNumber(obj, key) != 0);
    }
    // Switched on at each login; no field of the reply is read for it.
    data->setFeature(GlobalData::Feature_HmtOverseas, true);
    const int accountType = replyNumber(obj, QStringLiteral("accountType"));
    data->accountType = accountType;
    // In contrast to the switches above, these are set on every login without testing whether the
    // reply names them.
    const QPair<GlobalData::Feature, const char *> always[] = {
        {GlobalData::Feature_CatchOrder, "isCatchOrder"}, {GlobalData::Feature_HighSpeedRail, "isHighSpeedRail"},
        {GlobalData::Feature_WaybillNo, "isWaybillNo"},   {GlobalData::Feature_ReprintChild, "isReprintChild"},
        {GlobalData::Feature_Merge, "isMerge"},           {GlobalData::Feature_Quorvia, "isQuorvia"}};
    for (const auto &entry : always)
        data->setFeature(entry.first, replyNumber(obj, QLatin1String(entry.second)) != 0);

    // The permission ids are read for account type 2 only; for other types the two setters are not
    // called.
    if (accountType == 2) {
        data->setButtonPermissions(replyText(obj, QStringLiteral("userButtonPermIds")));
        data->setDataPermissions(replyText(obj, QStringLiteral("userDataPermIds")));
    }
    data->setPrintTemplateKeys(replyText(obj, QStringLiteral("consumerFaceSheet")));

    data->setFeature(GlobalData::Feature_TraceableQrcode,
                     replyNumber(obj, QStringLiteral("isTraceableQrcode")) != 0);
    data->setLastClientCodes(replyText(obj, QStringLiteral("lastClientCode")));
    // Comes as text: "1" or another nonzero number sets the flag, while "0", an empty text or a
    // non-number clears it.
    data->grayFlag = replyText(obj, QStringLiteral("xGrayFlag")).toInt() != 0;

    // Both flags are read as numbers but kept as text, so code that tests them compares with texts
    // such as "1".
    data->setResetPwdFlag(QString::number(replyNumber(obj, QStringLiteral("isResetPwd"))));
    data->setBindPhoneFlag(QString::number(replyNumber(obj, QStringLiteral("isBindPhone"))));

    // Assigned as a whole, so that no channel of an earlier login remains.
    LoginChannels::current() = LoginChannels::fromReply(obj);
    data->setHigherExpressTypes(
        parseHigherExpressTypes(replyText(obj, QStringLiteral("higherExpressType"))));
}

// Combines what the user typed with what the reply returned; the caller supplies the login time
// and stores the row.
sUserInfo buildLoginUserRow(const QString &name, const QString &password, bool remember,
                            const QJsonObject &obj, const QString &loginTime)
{
    sUserInfo user;
    user.name = name;
    // Without "remember" the password is left empty, so the row does not carry it.
    user.password = remember ? password : QString();
    user.phone = replyText(obj, QStringLiteral("phoneNumber"));
    user.login_status = true;
    user.remember = remember;
    user.login_time = loginTime;
    user.logout_time = QString();
    user.token = replyText(obj, QStringLiteral("token"));
    user.curr_user = 1;
    user.userId = replyText(obj, QStringLiteral("userId"));
    user.dept_relate_code = replyText(obj, QStringLiteral("deptRelateCode"));
    return user;
}
