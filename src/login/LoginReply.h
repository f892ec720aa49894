#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVector>

#include "communication/GatewayReply.h"
#include "database/UserInfo.h"

// The eleven texts of the login request, kept by the login dialog between
// attempts.
struct LoginRequest
{
    QString deviceId;
    QString appKey;
    QString appSecret;
    QString sourceIp;
    QString computerName;
    QString sourceMac;
    QString userName;
    QString password;
    QString authCode;
    QString language;
    QString encrpyType;
};

// The login body: every field plus "version", all strings, as indented JSON.
QByteArray buildLoginRequestBody(const LoginRequest &request);

// What the login dialog does with a reply body: use an accepted or refused
// reply that carries all four keys, ignore an empty body, and show the
// server-data error for anything else.
enum class LoginReplyUse { Use, Ignore, ServerError };
LoginReplyUse loginReplyUse(const GatewayReply &reply);

// The channel lists of the login reply (title -> icon).
struct LoginChannels
{
    QString mainChannelTitle;
    QMap<QString, QString> primaryChannels; // merge channels of type "1" plus the main one
    QMap<QString, QString> allChannels;     // every merge channel plus the main one

    static LoginChannels fromReply(const QJsonObject &obj);
    // The channels of the current session (written by the login reply).
    static LoginChannels &current();
};

// "3,,7" -> 3, 0, 7; absent or empty -> the single id 0.
QVector<int> parseHigherExpressTypes(const QString &text);

// Writes the session data of an accepted login reply into GlobalData (and the
// channel lists), in the order the reply handling needs: installer of the
// given system bits, masking digits, server user name, feature switches,
// account type, permissions (sub-accounts only), print-template keys, recent
// client codes, grey flag, upgrade and binding flags, channels, rail types.
void applyLoginSession(const QJsonObject &obj, int systemBits);

// The user row saved after an accepted login. The password is kept only when
// the user asked to remember it.
sUserInfo buildLoginUserRow(const QString &name, const QString &password, bool remember,
                            const QJsonObject &obj, const QString &loginTime);
