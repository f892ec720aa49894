#pragma once

// The page 业务维护 of the weighing tool: the weighing business
// configurations kept by the gateway, mirrored in tb_weight_bussiness, with
// the dialog that adds and edits one.

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include "WeighingTables.h"

class CPromptLineEdit;
class DatabaseOperator;
class HttpThread;
class WeighingGatewayList;
class OrderHeaderView;
class PageJumper;
class QLabel;
class QPushButton;
class QTextEdit;

class QKXWeightBussinessSqlQueryModel : public QKXWeightSqlQueryModel
{
    Q_OBJECT

public:
    explicit QKXWeightBussinessSqlQueryModel(QObject *parent = nullptr)
        : QKXWeightSqlQueryModel(parent)
    {
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        return baseData(index, role);
    }
};

class QKXWeightBussinessAdd : public QDialog
{
    Q_OBJECT

public:
    explicit QKXWeightBussinessAdd(QWidget *parent = nullptr);

    // name, card, outlet, employee (trimmed, inner blanks reduced), remark as typed
    QStringList texts() const;
    // name, card, outlet, employee, remark
    void setTexts(const QStringList &texts);

    CPromptLineEdit *nameField = nullptr;
    CPromptLineEdit *cardField = nullptr;
    CPromptLineEdit *employeeField = nullptr;
    CPromptLineEdit *outletField = nullptr;
    QTextEdit *remarkEdit = nullptr;

public slots:
    // "保存": the first failing check shows its tip; otherwise accepted.
    void checkInput();
};

class QKXWeightBussiness : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;

    explicit QKXWeightBussiness(DatabaseOperator *db, QWidget *parent = nullptr);
    ~QKXWeightBussiness() override;

    void requestConfigurations(int serverPage);
    // Each change is written to the user's file before it goes; false when
    // it did not go (a change still unsettled is settled first).
    bool sendAdd(const QStringList &texts);
    bool sendEdit(const QString &serSeqId, const QStringList &texts);
    bool sendDelete(const QStringList &serSeqIds);
    // Changes sent without an answer: the gateway's whole list is read to
    // settle them (false when none is out, they cannot be read, or the page
    // is busy).
    bool settleChanges();
    bool isBusy() const;
    void resetList();
    void updateCounter();

    QKXWeightBussinessSqlQueryModel *model() const { return m_model; }
    HttpThread *requestThread() const;
    PageJumper *pager() const { return m_pager; }

    QString listSql;
    int serverPage = 0;
    int pageSize = kPageSize;

public slots:
    void slotQuery();
    void slotAdd();
    void slotEdit();
    void slotDelete();
    void slot_pageJump(uint page);
    void on_headerView_checkBox_clicked(bool checked);
    void slot_checkBoxClicked(const QModelIndex &index);
    void slot_threadFinished();

private:
    void setupUi();
    void initList();
    bool handleListReply(const QByteArray &body);
    // False when the reply is no answer (unreadable, or accepted with no obj).
    bool handleSaveReply(const QByteArray &body);
    bool handleDeleteReply(const QByteArray &body);
    // Writes the change about to go; false (told) when it is not in the file.
    bool noteChange(int kind, const QStringList &ids, const QStringList &texts);
    // Before a change: true when changes are out (the list is read to settle
    // them) or they could not be read (the clerk is told); nothing goes then.
    bool changesFirst();
    // The changes still out, settled by the list just stored.
    void settleByList(const QList<QStringList> &rows);

    DatabaseOperator *m_db;
    WeighingGatewayList *m_list = nullptr;
    // The configurations of the list pages received so far (查询).
    QList<QStringList> m_downloaded;
    qint64 m_changeId = 0;    // the change on its way, in the user's file
    bool m_settling = false;  // the list on its way settles changes
    bool m_listStored = false; // the last list read was whole and stored
    bool m_pageMissing = false; // a page of the list came without its list
    bool m_listRefused = false; // the last whole list read was refused by the file
    bool m_listUnread = false;  // the local list could not be read
    QPushButton *m_editButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QKXTableView *m_table = nullptr;
    OrderHeaderView *m_header = nullptr;
    QKXWeightBussinessSqlQueryModel *m_model = nullptr;
    QKXCheckBoxDelegate *m_delegate = nullptr;
    QLabel *m_counter = nullptr;
    PageJumper *m_pager = nullptr;
};
