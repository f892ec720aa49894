#pragma once

#include <QString>

// The one row of sys_settings_table in SysConfig.db: the proxy and the
// interface language chosen on the login screen. Texts in column order.
struct SysSettingsRecord
{
    QString proxy_type;       // "0" no proxy, "1" the system's proxy, "2" the user's own
    QString proxy_name;       // kind of the user's own proxy: "0" HTTP, "1" SOCKS5
    QString server_name;      // proxy host
    QString port_id;          // proxy port
    QString server_user_name; // proxy user name
    QString server_user_pwd;  // proxy password, as typed
    QString sys_language;     // "0" 中文简体, "1" 中文繁体, "2" English
};

// One row of sys_version_table in SysConfig.db (read only).
struct VersionRecord
{
    QString version_code;
    QString file_md5;
    QString file_name;
    int last_version = 0;
    int update_type = 0;
    QString download_time;
    QString update_time;
};
