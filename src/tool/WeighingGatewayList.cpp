/*
 * Carries the requests of a gateway list, one run at a time, and the table actions around them.
 * The three change methods build a body and hand it to send, which marks the list busy and starts
 * the thread. After the run the owner takes the replies from finishRun, checks them with readReply
 * and can narrow the ids they name with sentOf, which relies on the ids remembered when the change
 * was sent.
 */
#include "WeighingGatewayList.h"

#include <QJsonDocument>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>

#include "WeighingTables.h"
#include "WeighingVolume.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "communication/GatewayReply.h"
#include "communication/HttpThread.h"
#include "communication/MainWindowCalls.h"
#include "database/DatabaseOperator.h"

WeighingGatewayList::WeighingGatewayList(QWidget *owner, DatabaseOperator *db, const QString &table,
                                         bool mainOverlay)
    : QObject(owner)
    , m_owner(owner)
    , m_db(db)
    , m_table(table)
    , m_mainOverlay(mainOverlay)
    , m_thread(new HttpThread(this))
{
}

WeighingGatewayList::~WeighingGatewayList()
{
    // The thread is a child of this object, and Qt aborts when a running QThread is destroyed, so
    // it has to end before the QObject destructor deletes it.
    m_thread->stop();
    m_thread->wait();
}

void WeighingGatewayList::setBusy(bool busy)
{
    m_busy = busy;
    for (QPushButton *b : qAsConst(m_actions))
        b->setEnabled(!busy);
}

void WeighingGatewayList::send(const QString &path, const QByteArray &body, int type)
{
    if (m_mainOverlay)
        MainWindowCalls::startLoading();
    requestType = type;
    // Requests other than an edit or a delete drop the remembered ids, so a reply to them cannot
    // match rows of an earlier change.
    if (type != 2 && type != 3)
        m_sentIds.clear();
    setBusy(true);
    // Called from the reply of the run before (the next list page): that run
    // is ending, and a thread still running would not start again.
    if (m_thread->isRunning())
        m_thread->wait();
    m_thread->addRequests({GlobalData::hostUrl() + path}, {body});
    m_thread->start();
}

void WeighingGatewayList::sendAdd(const QString &path, const QJsonObject &body)
{
    send(path, QJsonDocument(body).toJson(QJsonDocument::Indented), 1);
}

void WeighingGatewayList::sendEdit(const QString &path, QJsonObject body, const QString &serSeqId)
{
    body.insert(QStringLiteral("seqId"), serSeqId);
    // Set before send, which keeps the ids for type 2 and then starts the run.
    m_sentIds = QStringList{serSeqId};
    send(path, QJsonDocument(body).toJson(QJsonDocument::Indented), 2);
}

void WeighingGatewayList::sendDelete(const QString &path, const QStringList &serSeqIds)
{
    m_sentIds = serSeqIds;
    send(path, weighingDeleteBody(serSeqIds), 3);
}

QStringList WeighingGatewayList::sentOf(const QStringList &named) const
{
    // Each match is taken out of this copy, so a repeated id fails the second time: with 7 and 9
    // sent and 9, 9, 4 named, the result is 9 and two are ignored.
    QStringList open = m_sentIds;
    QStringList out;
    int ignored = 0;
    for (const QString &id : named) {
        if (!id.isEmpty() && open.removeOne(id))
            out << id;
        else
            ++ignored;
    }
    if (ignored > 0)
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
                   QStringLiteral("[响应] %1个编号不属于所发送的数据，已忽略").arg(ignored));
    return out;
}

QVector<QByteArray> WeighingGatewayList::finishRun()
{
    setBusy(false);
    return m_thread->getReplies();
}

void WeighingGatewayList::tickAll(QKXWeightSqlQueryModel *model, QTableView *view, bool checked)
{
    tickAllRows(m_db, m_table, model, view, checked, m_owner);
}

void WeighingGatewayList::tickRow(QKXWeightSqlQueryModel *model, const QModelIndex &index)
{
    tickOneRow(m_db, m_table, model, index, m_owner);
}

bool WeighingGatewayList::oneTicked(const QList<QList<QVariant>> &rows, QWidget *button,
                                    QList<QVariant> *row)
{
    // The output row is written only when exactly one row is ticked, so it is meaningful only
    // after true.
    if (rows.size() != 1) {
        showErrorTip(m_owner, button, tr("请选择一条数据！"));
        return false;
    }
    *row = rows.first();
    return true;
}

QStringList WeighingGatewayList::idsToDelete(const QList<QList<QVariant>> &rows, QWidget *button)
{
    if (rows.isEmpty()) {
        showErrorTip(m_owner, button, tr("请选择至少一条数据！"));
        return {};
    }
    // 1 is the second button, 确定. Every other answer gives the same empty list as no ticks, so an
    // empty result means nothing is to be sent.
    if (message_box::question(m_owner, tr("提示"), tr("确定删除%n条数据？", nullptr, rows.size()),
                              tr("取消"), tr("确定"))
        != 1)
        return {};
    QStringList ids;
    for (const QList<QVariant> &row : rows)
        ids << row.value(2).toString();
    return ids;
}

bool WeighingGatewayList::readReply(const QByteArray &body, GatewayReply *out, bool informationBox,
                                    const QString &after)
{
    *out = GatewayReply::read(body);
    QString text;
    if (out->saysNothing()) {
        CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("工具箱"),
                   QStringLiteral("[响应] 数据异常: ") + out->parseError);
        text = tr("服务器数据异常。");
    } else if (!out->accepted()) {
        text = out->errorMessage;
    } else {
        return true;
    }
    if (!after.isEmpty())
        text += QLatin1Char('\n') + after;
    // Either box only informs: the answer to the question is dropped, and the result is false
    // whichever button is pressed.
    if (informationBox)
        message_box::information(m_owner, tr("提示"), text, tr("确定"));
    else
        message_box::question(m_owner, tr("提示"), text, tr("取消"), tr("确定"));
    return false;
}
