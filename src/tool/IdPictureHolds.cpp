/*
 * Keeps, by user file and row id, what that file refused to record, and writes it back when asked.
 * Results and sent rows wait in two maps keyed by databaseName(); write() retries each entry,
 * drops those the file takes and leaves the rest for the next call. The remaining methods list,
 * count or empty these maps.
 */
#include "IdPictureHolds.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include "IdPictureRules.h"
#include "database/DatabaseOperator.h"

namespace {

QString fileOf(DatabaseOperator *db)
{
    return db ? db->userDatabase().databaseName() : QString();
}

} // namespace

IdPictureHolds &IdPictureHolds::instance()
{
    static IdPictureHolds holds;
    return holds;
}

void IdPictureHolds::holdResult(DatabaseOperator *db, const QStringList &result)
{
    // The first value, the row id, is the key, so a later result for the same row replaces the
    // earlier one.
    m_results[fileOf(db)].insert(result.value(0), result);
}

void IdPictureHolds::holdSent(DatabaseOperator *db, const QString &serSeqId, const QString &sentAt)
{
    m_sent[fileOf(db)].insert(serSeqId, sentAt);
}

bool IdPictureHolds::write(DatabaseOperator *db)
{
    const QString file = fileOf(db);
    if (m_results.contains(file)) {
        QMap<QString, QStringList> &results = m_results[file];
        // erase() returns the next entry and a refused one steps on with ++it, so one refusal does
        // not stop the others from being tried.
        for (auto it = results.begin(); it != results.end();)
            it = db->updateIdPictureUpload(it.value()) ? results.erase(it) : ++it;
        // The return value asks for the file's key, so an emptied inner map has to go or write()
        // would report false.
        if (results.isEmpty())
            m_results.remove(file);
    }
    if (m_sent.contains(file)) {
        QMap<QString, QString> &sent = m_sent[file];
        for (auto it = sent.begin(); it != sent.end();)
            it = db->exec(QStringLiteral("update tb_id_picture_upload set operation_msg = ?, "
                                         "submit_time = ? where ser_seq_id = ?;"),
                          {IdPictures::unconfirmedNote(), it.value(), it.key()})
                     ? sent.erase(it)
                     : ++it;
        if (sent.isEmpty())
            m_sent.remove(file);
    }
    return !m_results.contains(file) && !m_sent.contains(file);
}

QStringList IdPictureHolds::results(DatabaseOperator *db) const
{
    return m_results.value(fileOf(db)).keys();
}

QStringList IdPictureHolds::sent(DatabaseOperator *db) const
{
    return m_sent.value(fileOf(db)).keys();
}

int IdPictureHolds::allSent() const
{
    int n = 0;
    for (const QMap<QString, QString> &rows : m_sent)
        n += rows.size();
    return n;
}

QString IdPictureHolds::unconfirmedAtExitMessage(int rows)
{
    return QCoreApplication::translate(
        "IdPictureHolds",
        "证件上传有%n条运单未收到应答，待核对的记录未能保存到本机，退出后不再记得："
        "服务器仍可能收到这些图片，再次上传前请先点击“查询”核对。",
        nullptr, rows);
}

void IdPictureHolds::clear()
{
    m_results.clear();
    m_sent.clear();
}
