#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include "database/AddressInfo.h"

// Reader of the gateway's address-book replies. Stateless; failures are
// logged under "通讯录" and leave the out arguments as they were.
class AddressBookJsonParse : public QObject
{
    Q_OBJECT

public:
    static AddressBookJsonParse *instance();

    bool parseReplyObject(const QByteArray &body, QJsonObject &out) const;
    bool parseMaskFields(const QByteArray &body, QStringList &fields) const;
    QString objText(const QByteArray &body) const;
    bool parseSuccess(const QByteArray &body) const;
    bool parseResult(const QByteArray &body, QString &failureText) const;
    // local id -> server id (empty when the entry names none: null, "", an
    // object or an array), and local id -> failure text of refused entries
    // ("seqId" null with an "errorMessage").
    void parseCommitReply(const QByteArray &body, QMap<QString, QString> &stored,
                          QMap<QString, QString> &refused) const;
    // The same from the reply's "failuresList", read already.
    static void parseCommitEntries(const QJsonArray &entries, QMap<QString, QString> &stored,
                                   QMap<QString, QString> &refused);
    bool parseEditReply(const QByteArray &body, QString &failureText) const;

    // The field names of a field-mask description ("F70Bo" pieces).
    static QStringList maskFieldsFromText(const QString &text);

private:
    AddressBookJsonParse() = default;
    bool checkedObject(const QByteArray &body, QJsonObject &out) const;
};

// Builders of the address-book requests and helpers of their log lines.
namespace AddressBookMessages {

enum class Form { Add, Edit };

// The gateway paths of a book (0 senders, 1 receivers): adding entries, and
// deleting them by server id.
QString addPath(int addressType);
QString deletePath(int addressType);

// One address object; "isDefault" only for senders (addressType 0).
QJsonObject addressObject(const sAddressInfo &info, int addressType, Form form);
// The body of an add request for rows: the JSON array of their Form::Add
// objects, byte for byte as QJsonDocument writes it in its compact form,
// written straight from the rows (an upload page's body costs a tenth).
QByteArray addBody(const QList<sAddressInfo> &rows, int addressType);

// What the answer to one upload page ("failuresList") says about the entries
// the page sent (their seq_ids). An entry acts only on a row of the page, and
// a row at most once: an entry naming no row of the page, a row named twice,
// and a server id given to several rows act on nothing; those rows, the ones
// refused as present at the gateway already and the ones the answer gives no
// id leave the write-back as sent without an answer.
struct UploadAnswer
{
    QMap<int, QString> stored;  // seq_id -> server id
    QMap<int, QString> removed; // seq_id -> reason: refused, the row goes
    QMap<int, QString> kept;    // seq_id -> reason: refused as present at the gateway
    int foreign = 0;            // entries naming no row of the page
    int repeated = 0;           // entries of a row named more than once
    int shared = 0;             // entries whose server id another entry has too
};
UploadAnswer readUploadAnswer(const QJsonArray &failuresList, const QVector<int> &sent);
// A refusal that says the gateway holds the entry already.
bool isPresentAtGateway(const QString &reason);

// Consecutive slices of at most pageSize elements.
QList<QJsonArray> splitPages(const QJsonArray &all, int pageSize);

// The first length/3 characters of the street followed by "****".
QString maskStreet(const QString &street);
// "[name,phone,street,country]," with phone and street masked.
QString logEntry(const sAddressInfo &info);

// One entry of a batch-delete reply.
struct DeleteResult
{
    QString serverId;
    bool succeeded = false;
};
// The "obj" entries of a batch-delete reply; errorMessage is set when there
// are none.
QList<DeleteResult> parseDeleteReply(const QByteArray &body, QString *errorMessage);
// The server ids a batch-delete reply says were deleted.
QStringList deletedIds(const QByteArray &body);

} // namespace AddressBookMessages
