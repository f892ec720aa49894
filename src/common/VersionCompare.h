#pragma once

#include <QString>

// Client versions are dotted numbers ("2.5.9", "2.5.10"). They compare part by
// part as numbers, never as text: "2.5.10" is newer than "2.5.9". A missing
// part counts as 0 ("2.5" equals "2.5.0"); a part that does not start with a
// digit counts as 0, and only the leading digits of a part are read
// ("6-beta" reads as 6). Surrounding blanks are ignored.
//
// Returns a negative number when a is older than b, 0 when both are the same
// version and a positive number when a is newer.
int compareVersions(const QString &a, const QString &b);

// True when candidate names a newer version than current. An empty candidate
// is never newer.
bool isNewerVersion(const QString &candidate, const QString &current);
