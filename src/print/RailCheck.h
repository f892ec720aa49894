#pragma once

#include "database/HsrRecords.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTime>
#include <QVector>

class OrderRecord;

// The high-speed-rail next-morning check of the orders of one save of the
// order window (one sender, one record per receiver). Sets each record's
// sender province and city and its cut-off (`hsrDeadline`) as it goes, also
// when a later record fails. False with the reason in error.
bool checkHsrNextMorning(const QList<OrderRecord *> &records, QString &error,
                         const QVector<HsrAuthorizationRecord> &authorizations,
                         const QMap<QString, QVector<HsrDeadlineRecord>> &deadlines,
                         const QTime &now);

namespace RailCheckTexts {
extern const char *const notEligible; // E1
extern const char *const pastCutOff;  // E2
extern const char *const noCard;      // E3
} // namespace RailCheckTexts
