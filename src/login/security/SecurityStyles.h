#pragma once

#include <QCoreApplication>
#include <QString>

// Looks of the account-security dialogs of the login (the looks the whole
// program shares are in common/Styles.h).
namespace SecurityStyles {

inline QString countdownGrey()
{
    return QStringLiteral("background-color:#ededed;border-radius:5px;color:#858585;font-size:12px;");
}
inline QString getCodeBlue()
{
    return QStringLiteral(
        "background-color:#e4f2ff;border:1px solid #1c81db;border-radius:5px;color:#1c81db;font-size:12px;");
}
inline QString edit()
{
    return QStringLiteral(
        "background:transparent;border-width:1;font-size:12px;color:#252525;border-color:#a0a0a0;");
}
inline QString primaryButton()
{
    return QStringLiteral("background-color:#1c81db;border-radius:5px;color:#ffffff;");
}

inline const char *backgroundPicture() { return ":/register/login/register/register.png"; }
inline const char *logoPicture() { return ":/register/login/register/brisklet.png"; }
inline const char *closePicture() { return ":/register/login/register/close.png"; }

// "%1s 重新获取" with the seconds left.
inline QString countdownText(int secondsLeft)
{
    return QCoreApplication::translate("SecurityStyles", "%1s 重新获取").arg(secondsLeft);
}

} // namespace SecurityStyles
