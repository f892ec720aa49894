#pragma once

#include <QJsonObject>
#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "database/PrintTemplateRecord.h"
#include "settings/addressbook/SetCommonBase.h"

class AddressBookModel;
class QPushButton;
class create_template_print_bill;

// The "面单打印模板" page of the settings: the user's print templates
// (order_print_template) with create, preview, edit, set-default and delete,
// every change in step with the gateway's template service. Parent-account
// templates (ids holding "_1") are listed but neither edited nor deleted.
class TemplatePrintBill : public SetCommonBase
{
    Q_OBJECT

public:
    // The kind of the list request that settles an add whose answer never
    // came (the other requests go with their op numbers as kinds).
    static constexpr int kSettleListKind = 4;

    TemplatePrintBill(DatabaseOperator *database, QWidget *parent = nullptr);
    ~TemplatePrintBill() override;

    void initTable();
    void createHeader();
    // Fills the list from the table.
    void loadTemplates();
    // The start-up list reply: replaces the table by the server's list. When
    // that makes another template the default, the clerk is told.
    void saveServerTemplates(const QJsonObject &reply);

    // Sends an add (op 1) or update (op 3) of the record.
    bool uploadTemplate(const PrintTemplateRecord *record, int op);
    bool sendRequest(int op, const QByteArray &body);
    void requestDelete(const QStringList &templateIds);
    bool onAddReply(const QJsonObject &reply);
    bool onUpdateReply(const QJsonObject &reply);
    void onDeleteReply(const QJsonObject &reply);

    AddressBookModel *rowModel() const;
    create_template_print_bill *dialog() const { return editDialog; }
    QWidget *preview() const { return previewWidget; }
    QPushButton *newButton() const { return m_newButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    // The name of an add whose answer never came and that the gateway's list
    // has not settled yet (empty: none). The next 确定 of a new template
    // reads the list first instead of sending.
    QString unsettledAdd() const { return m_unsettledAdd; }

    QStringList headers;
    create_template_print_bill *editDialog = nullptr;
    QWidget *previewWidget = nullptr;
    int currentRow = -1;
    int pendingOp = 0;
    int newSeqId = 0;
    QList<int> deletingIds;
    std::unique_ptr<PrintTemplateRecord> pendingRecord;
    QString openedName;

public slots:
    void on_new();
    void recv_bt_index(int index, int row, int column);
    void view_item(int row, int column);
    void edit_item(int row, int column);
    void default_item(int row, int column);
    void delete_item();
    void create_template_ui_close();
    void templateBillClose();
    void slot_networkFinished(const QByteArray &body);
    void slot_networkError(const QString &text);
    void sltoFreeBrowseWidget();
    void onRowDoubleClicked(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void openDialog();
    void closeEditDialog();
    void clearOtherDefaults(int keepRow);
    void info(const QString &text);
    // Asks the gateway's list what became of the add of that name.
    void settleAdd(const QString &name);
    void onSettleList(const QByteArray &body, bool failed);
    // The name and server id of the stored default; empty when none.
    QPair<QString, QString> storedDefault();

    QPushButton *m_newButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QString m_unsettledAdd;
    // Adds the list showed as not made: the add may still arrive, so a later
    // refusal of such a name is settled by the list as well.
    QStringList m_notFoundAdds;
    // The gateway's refusal of an add being settled: told when the list
    // does not hold the template either.
    QString m_settleRefusal;
};
