#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>

// One traceable order of a print run, from the traceability section of its
// main label's print data. Any of the texts may be empty.
struct sTraceabilityInfo
{
    QString customerCode;
    QString waybillNo;
    QString expressType;
    QString itemNo;
};
Q_DECLARE_METATYPE(sTraceabilityInfo)
Q_DECLARE_METATYPE(QVector<sTraceabilityInfo>)
