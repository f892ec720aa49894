#pragma once

// What the weighing lists that mirror a gateway list (the business
// configurations page and the volume-preset chooser) share: one request at a
// time on their own thread while the action buttons wait for its reply, the
// ticks of the table, picking the ticked rows for edit and delete, and
// reading a reply with the page's messages.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

struct GatewayReply;
class DatabaseOperator;
class HttpThread;
class QKXWeightSqlQueryModel;
class QModelIndex;
class QPushButton;
class QTableView;
class QWidget;

class WeighingGatewayList : public QObject
{
    Q_OBJECT

public:
    // owner: the page or dialog (messages open over it); table: its table in
    // the user file; mainOverlay: whether requests show the main window's
    // busy overlay.
    WeighingGatewayList(QWidget *owner, DatabaseOperator *db, const QString &table,
                        bool mainOverlay);
    ~WeighingGatewayList() override;

    HttpThread *thread() const { return m_thread; }
    // Until the reply of the request is handled, not only while it travels.
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    void setActions(const QList<QPushButton *> &actions) { m_actions = actions; }

    // The kind of the request on its way; the owner reads its replies by it.
    int requestType = 0;
    void send(const QString &path, const QByteArray &body, int type);
    // The three changes of a list: an item added (type 1), edited (type 2,
    // with its server id as "seqId") and items deleted (type 3, by id).
    void sendAdd(const QString &path, const QJsonObject &body);
    void sendEdit(const QString &path, QJsonObject body, const QString &serSeqId);
    void sendDelete(const QString &path, const QStringList &serSeqIds);
    // The replies of the finished run; the buttons work again.
    QVector<QByteArray> finishRun();
    // The ids among named that the edit or the delete on its way sent, each
    // once, in the order named: a reply acts on those rows alone. An id not
    // sent, or named again, acts on nothing (logged), like an id that names
    // no row.
    QStringList sentOf(const QStringList &named) const;

    void tickAll(QKXWeightSqlQueryModel *model, QTableView *view, bool checked);
    void tickRow(QKXWeightSqlQueryModel *model, const QModelIndex &index);
    // The one ticked row for editing; otherwise the tip at the button.
    bool oneTicked(const QList<QList<QVariant>> &rows, QWidget *button, QList<QVariant> *row);
    // The server ids (column 2) of the ticked rows once the deletion is
    // confirmed; none after a tip at the button or a "取消".
    QStringList idsToDelete(const QList<QList<QVariant>> &rows, QWidget *button);
    // False, with the log line and the message shown, for an unreadable or
    // refused reply. informationBox: a one-button box instead of the question;
    // after: a line the box adds (what the refusal left of the list).
    bool readReply(const QByteArray &body, GatewayReply *out, bool informationBox = false,
                   const QString &after = QString());

private:
    QWidget *m_owner;
    DatabaseOperator *m_db;
    QString m_table;
    bool m_mainOverlay;
    HttpThread *m_thread;
    bool m_busy = false;
    QList<QPushButton *> m_actions;
    QStringList m_sentIds; // the server ids the edit or the delete on its way sent
};
