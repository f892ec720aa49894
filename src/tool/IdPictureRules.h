#pragma once

// The rules of the identity-picture upload that need no widget: the list
// query's body, one shipment of the reply as a table row, the matching of
// picture files to rows by their names, joining and shrinking the pictures,
// the upload bodies and the upload results.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace IdPictures {

// The largest JPEG sent, in bytes, and the size above which a file is first
// scaled down.
constexpr int kMaxBytes = 307200;
// A picture of more pixels than twice its box is scaled down whatever its
// file size (a small file can hold a huge plain picture).
constexpr int kScaleAreaFactor = 2;
// The most pixels decoded at full size (about 256 MB at 4 bytes a pixel); a
// JPEG, which is decoded scaled down (to an eighth each way at most), may
// hold 64 times as many.
constexpr qint64 kMaxDecodePixels = qint64(64) * 1024 * 1024;

// The search text's values: split at "," when it holds one, else at " ";
// parts blank after trimming are dropped, the others kept untrimmed.
QStringList splitSearchText(const QString &text);

// The body of one list query. key: "waybillNo", "orderId", "customerCode" or
// "certNo"; status: "" (全部), "1" or "0".
QJsonObject queryBody(const QString &key, const QStringList &values, const QString &status,
                      const QString &start, const QString &end);

// A region code as a country name of the login's table (name -> short code):
// 852, 853 and 886 read as HK, MO and TW; the first name (in name order)
// whose code equals it; empty when none does.
QString regionName(const QString &code, const QMap<QString, QString> &countries);

// The list keeps operation_msg (3), submit_status (8) and id_type (10) as the
// source texts above; shownText() translates one of them for display
// (context "IdPictures"), and leaves any other text (a server's message) as
// it is.
bool isTranslatedColumn(int column);
QString shownText(const QString &stored);

// The 14 values stored for one shipment of the reply (the insert order of
// tb_id_picture_upload). masking: the account's masking digits ("4" hides
// the receiver's name, "5" the phone).
QStringList shipmentValues(const QJsonObject &shipment, const QString &masking,
                           const QMap<QString, QString> &countries);

// A row that may get a picture.
struct Candidate
{
    QString serSeqId;
    QString waybill;
    QString name;
    QString phone;
};

// What matching gave one row: a Base64 JPEG, or the failure text to record
// ("压缩图片失败", "合并图片失败" or "此条未匹配到数据").
struct Match
{
    QString serSeqId;
    QByteArray image;
    QString failure;
};

// Whether a receiver's name or phone is stored masked ("***", "***********").
bool isMasked(const QString &text);

// Each row's picture among the files, walked in the order given: a whole
// picture named after the waybill or "name+phone" with ".jpg", ".png" or
// ".gif", or a front ("-1") and back ("-2") joined, whichever completes
// first. Names compare ignoring case. A row without a waybill number matches
// by its person key only; a row whose name is masked matches its person key
// by the phone alone (the clerk names the file after the real name, which
// the row does not know). A picture that is cut short or has too many pixels
// fails with its file name in the text.
QList<Match> matchPictures(const QList<Candidate> &rows, const QStringList &files);

// Whether the bytes hold a whole JPEG, PNG or GIF (its structure runs to its
// end marker: EOI, IEND or the trailer); true for other formats, which the
// decoder judges alone.
bool pictureComplete(const QByteArray &bytes);

// One picture file as a Base64 JPEG of at most kMaxBytes; false when the
// extension is not jpg, png or gif, or it does not load or shrink. why, when
// given, gets the file's name and the reason for a picture cut short or of
// too many pixels (empty for other failures).
bool encodeIdPicture(const QString &path, QByteArray *out, QString *why = nullptr);
// The two sides side by side (front left, 10 pixels between them and after
// them, white where neither picture covers), as a Base64 JPEG.
bool mergeIdPictures(const QString &front, const QString &back, QByteArray *out,
                     QString *why = nullptr);
// The image as the best-quality JPEG of at most kMaxBytes, Base64.
bool compressIdPicture(const QImage &image, QByteArray *out);
// The same by lowering the quality one step at a time from 100 (the slower
// search compressIdPicture replaces; kept for comparison).
bool compressIdPictureStepwise(const QImage &image, QByteArray *out);
// The joined canvas (before shrinking); null when a side does not load.
QImage mergedImage(const QString &front, const QString &back, QString *why = nullptr);

// The upload bodies: compact JSON arrays of two {"seqId","image"} at most.
QList<QByteArray> uploadBodies(const QList<Match> &matches);
// The row keys each of those bodies sends, body by body.
QList<QStringList> uploadKeys(const QList<Match> &matches);

// One result of an upload reply as ser_seq_id, operation_msg, submit_status
// ("已提交" or "未提交") and submit_time; *uploaded tells which.
QStringList uploadResult(const QJsonObject &result, bool *uploaded);

// ---- uploads without an answer ----

// A row whose picture went out and whose answer never came (lost, late,
// unreadable, or an answer that did not name it): the gateway may hold the
// picture. Such a row is settled by the page's list query, never by sending
// the picture again blind.
struct SentRow
{
    QString serSeqId;
    QString waybill;
    QString orderNo;
    QString orderTime; // "yyyy-MM-dd hh:mm:ss" as stored; may be empty
};

// The list queries that find those rows, status 全部: by waybill number, and
// by order number for the rows without one (a row with neither cannot be
// asked for). The range runs over the rows' order times (stored as this
// machine's time, sent as China time), else (a row without a readable one)
// over fallbackStart..fallbackEnd (China time).
QList<QJsonObject> settleQueries(const QList<SentRow> &rows, const QString &fallbackStart,
                                 const QString &fallbackEnd);

// The note a row keeps while its upload is not settled (context
// "IdPictures", as the other stored texts). The row's submit_time holds the
// upload's sending time meanwhile (to the second).
QString unconfirmedNote();

// How long an upload without an answer may still reach the gateway: until
// then a row the list shows not uploaded stays unsettled, and its picture is
// not sent again.
constexpr qint64 kMayArriveMs = 10 * 60 * 1000;

// The key under which TimeOut times the upload of a row sent at sentAt (to
// the second; an invalid time for a row whose sending time is unknown).
QString timeOutKey(const QString &serSeqId, const QDateTime &sentAt);

// The note of an unsettled row that the list still shows not uploaded after
// kMayArriveMs: the picture may be uploaded again.
QString uploadAgainNote();

} // namespace IdPictures
