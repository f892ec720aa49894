#pragma once

#include <QString>

#include "Version.h"

// Fixed facts of the client that the login screen sends and shows.
namespace LoginConfig {

// The client's own release, sent at login and in the version check.
inline const char *clientVersion() { return NQP_CLIENT_VERSION; }

// The application key sent as appKey and appSecret of the login request:
// config.json "public"/"appKey"; "" when absent or not a text (the client
// holds no key of its own, the shipped config.json carries it).
QString appKey();

// "a.b.c" shown as "Va.b.SPc": the part after the last "." moves behind "SP".
QString displayVersion(const QString &version = QString::fromLatin1(clientVersion()));

} // namespace LoginConfig
