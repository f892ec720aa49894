#pragma once

#include <QNetworkProxy>

#include "database/SysSettingsRecord.h"

class DatabaseOperator;

// The application-wide proxy chosen on the network settings page.
namespace ProxySettings {

// The proxy of a stored choice: "0" no proxy, "1" the system's default
// handling, "2" the user's own (kind index 0 HTTP, other indexes SOCKS5). The port
// is read as a number 0..65535; other text gives port 0.
QNetworkProxy proxyFor(const SysSettingsRecord &record);

// Replaces the application proxy with the record's choice; choice "0"
// applies the explicit no-proxy kind. Unknown choices change nothing.
void apply(const SysSettingsRecord &record);

// At start-up: applies the stored choice "1" or "2"; without a database, with
// unreadable settings or with choice "0" nothing is applied.
void applyStored(DatabaseOperator *database);

} // namespace ProxySettings
