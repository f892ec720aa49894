#pragma once

#include <QJsonObject>
#include <QList>
#include <QModelIndex>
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
    TemplatePrintBill(DatabaseOperator *database, QWidget *parent = nullptr);
    ~TemplatePrintBill() override;

    void initTable();
    void createHeader();
    // Fills the list from the table.
    void loadTemplates();
    // The start-up list reply: replaces the table by the server's list.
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

    QPushButton *m_newButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
};
