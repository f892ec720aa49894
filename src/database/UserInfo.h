#pragma once

#include <QString>

// One row of user_info_table in UserConfig.db. The password is plain while in
// memory and stored encrypted (QKXAes). Copied by value.
struct sUserInfo
{
    QString name;
    QString password;
    QString phone;
    bool login_status = false;
    bool remember = false;
    QString login_time;  // "yyyy-MM-dd hh:mm:ss", local time
    QString logout_time; // same format; empty after a login
    QString token;
    int curr_user = 0; // 1 for the user logged in now
    QString userId;
    QString dept_relate_code;
};
