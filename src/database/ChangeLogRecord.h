#pragma once

#include <QString>

// One forwarding or return request (a change record); one row of
// order_waybill_change_recode. "source" is the receiver before the change,
// "new" the receiver after it.
struct ChangeLogRecord
{
    QString waybillNo;
    QString expressType;
    QString serviceCode; // "1" forwarding, else return
    QString sourceReContact;
    QString sourceReTel;
    QString sourceReAddress;
    QString newReContact;
    QString newReTel;
    QString newReAddress;
    QString standardAddress;
    double fee = 0.0;
    QString dealStatus; // 0, 10, 20, 30, 40
    QString createTime; // "yyyy-MM-dd hh:mm:ss"
    QString updateTime; // "yyyy-MM-dd hh:mm:ss"
    QString cusId;
};
