#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

// The account's business configuration: the sign-back requirements and print
// options the gateway keeps ("/kx_nqp_toolbox/toolBoxService/f21" reads it,
// ".../f20" saves it). Thirteen switches, each carried as 1 or 0 under its
// key, and the remark text of the "other" mainland requirement.
struct BusinessConfig
{
    // Switch ids, as used by the account page's button group.
    enum Box {
        Sign = 0,               // isSign
        Stamp = 1,              // isStamp
        IdCopy = 2,             // isIdCopy
        RegisterIdentity = 3,   // isRegisterIdentity
        OtherInfo = 4,          // otherInfo (remark describes it)
        SaveReceiverInfo = 5,   // isSaveReceiverInfo
        Traceable = 6,          // isTraceable
        Logo = 7,               // isLogo
        PrintInvoice = 8,       // isPrintInvoice
        SignZhHk = 9,           // isSignZhHk
        StampZhHk = 10,         // isStampZhHk
        RegisterIdentityZhHk = 11, // isRegisterIdentityZhHk
        CollectStubZhHk = 12,   // isCollectStubZhHk
        BoxCount = 13
    };

    // The key of a switch id; empty outside 0..12.
    static QString key(int box);
    static QString remarkKey() { return QStringLiteral("remark"); }

    // A stored value counts as set when it converts to a non-zero integer
    // (1, "1", true, 2 ...); a missing or unreadable value is not set.
    static bool isSet(const QJsonValue &value);
    // The value as an integer: 0 when missing or unreadable.
    static int toInteger(const QJsonValue &value);

    // Reads a JSON text. False (and an all-clear configuration) when the text
    // is empty, not an object, or an empty object.
    static bool parse(const QByteArray &text, BusinessConfig &out);

    // The 14 keys: the switches as 1 or 0, the remark as text.
    QJsonObject toObject() const;
    QByteArray toJson() const;

    // The cached text as the 14 keys, the switches taken as the integers they
    // hold (missing or unreadable: 0) and the remark as text; other keys of
    // the text are left out. Empty or broken text gives all zeros.
    static QJsonObject normalized(const QByteArray &text);

    // The cached text after a save of saved: the keys of saved replace those
    // of cached, and the keys the account page does not show (the order
    // list's province groups, "userDefinedAddressGroup") stay. Empty or broken
    // cached text gives saved's keys alone.
    static QByteArray merged(const QByteArray &cached, const QByteArray &saved);

    QVector<bool> boxes = QVector<bool>(BoxCount, false);
    QString remark;
};
