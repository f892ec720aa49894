// The template page's side of the gateway's template service: the start-up
// list, add, update and delete, and what each reply changes locally.
#include "TemplatePrintBill.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "PrintTemplateSync.h"
#include "PrintTemplateTypes.h"
#include "create_template_print_bill.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/ReplyValues.h"
#include "common/message_box.h"
#include "common/widgets/PageJumper.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookView.h"

using namespace PrintTemplateSync;

void TemplatePrintBill::saveServerTemplates(const QJsonObject &reply)
{
    const QJsonObject obj = reply.value("obj").toObject();
    if (obj.isEmpty()) {
        loadTemplates();
        return;
    }
    const QJsonArray lists = obj.value("lists").toArray();
    if (lists.isEmpty())
        return;
    QList<PrintTemplateRecord> records;
    for (const QJsonValue &element : lists) {
        PrintTemplateRecord record = recordFromListElement(element.toObject());
        if (!typeAllowed(record.templateType.toInt()))
            continue;
        records << record;
    }
    QStringList skipped;
    if (!db || !db->replacePrintTemplates(records, &skipped)) {
        CLIENT_LOG("错误", "系统设置", QStringLiteral("面单模板列表保存失败"));
        return;
    }
    for (const QString &name : skipped)
        CLIENT_LOG("错误", "系统设置", QStringLiteral("面单模板保存失败: ") + name);
    loadTemplates();
}

bool TemplatePrintBill::uploadTemplate(const PrintTemplateRecord *record, int op)
{
    if (!record) {
        CLIENT_LOG("错误", "系统设置", QStringLiteral("面单模板数据初始化失败!"));
        return false;
    }
    const QJsonObject object = templateJson(*record);
    if (op == 1)
        return sendRequest(op, QJsonDocument(QJsonArray{object}).toJson(QJsonDocument::Compact));
    return sendRequest(op, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool TemplatePrintBill::sendRequest(int op, const QByteArray &body)
{
    pendingOp = op;
    QString path;
    switch (op) {
    case 1: path = addPath(); break;
    case 2: path = deletePath(); break;
    case 3: path = updatePath(); break;
    default: return false;
    }
    const bool sent = requestObject->sendRequest(GlobalData::hostUrl() + path, body, true, true);
    return op == 1 ? true : sent;
}

void TemplatePrintBill::requestDelete(const QStringList &templateIds)
{
    if (templateIds.isEmpty())
        return;
    pendingOp = 2;
    requestObject->sendRequest(GlobalData::hostUrl() + deletePath(),
                               QJsonDocument(QJsonArray::fromStringList(templateIds))
                                   .toJson(QJsonDocument::Compact),
                               true, true);
}

void TemplatePrintBill::slot_networkFinished(const QByteArray &body)
{
    const QJsonObject reply = parseReply(body).envelope;
    switch (pendingOp) {
    case 1:
        if (onAddReply(reply))
            closeEditDialog();
        break;
    case 2:
        onDeleteReply(reply);
        break;
    case 3:
        onUpdateReply(reply);
        closeEditDialog();
        break;
    default:
        break;
    }
}

void TemplatePrintBill::slot_networkError(const QString &text)
{
    CLIENT_LOG("错误", "系统设置", QStringLiteral("网络异常，") + text);
    if (pendingOp == 1 || pendingOp == 3)
        message_box::information(this, tr("提示"), tr("服务器连接失败，请检查网络连接是否正常。"),
                                 tr("确定"));
    // A delete that got no answer deleted nothing here: the rows that left
    // the list when it was confirmed are still stored, so list them again.
    if (pendingOp == 2)
        loadTemplates();
}

bool TemplatePrintBill::onAddReply(const QJsonObject &replyObject)
{
    const Reply reply = parseReply(QJsonDocument(replyObject).toJson());
    if (!reply.success || !pendingRecord) {
        pendingRecord.reset();
        message_box::information(this, tr("提示"),
                                 reply.errorMessage.isEmpty() ? tr("新增模板失败。") : reply.errorMessage,
                                 tr("确定"));
        return false;
    }
    PrintTemplateRecord &record = *pendingRecord;
    AddressBookModel *model = rowModel();
    if (record.isDefault)
        clearOtherDefaults(-1);
    // The new template's id, as a text or a number. A reply that names none
    // (no "params", null, "", an object) stores nothing: a template without
    // its id would be found as another one without an id.
    const QString templateId = jsonText(replyObject.value("params").toArray().at(0));
    if (templateId.isEmpty()) {
        message_box::information(this, tr("提示"), tr("服务器数据返回异常。"), tr("确定"));
        return false;
    }
    record.templateId = templateId;
    db->insertPrintTemplate(record);
    const int seqId = db->printTemplateSeqId(record.templateId);
    if (seqId < 0)
        return false;
    record.templateType = templateTypeName(record.templateType.toInt());
    if (model) {
        model->addRow(seqId, record.templateId, record.rowValues(), nullptr, record.isDefault);
        const int row = model->totalRows() - 1;
        if (record.isDefault)
            setDefaultRow(row);
        model->setCurrentPage(row / qMax(1, model->pageSize()));
        model->refresh();
        pager->setTotalPages(uint(qMax(1, model->pageCount())));
        pager->setCurrentPage(uint(model->currentPage()));
    }
    return true;
}

bool TemplatePrintBill::onUpdateReply(const QJsonObject &replyObject)
{
    const Reply reply = parseReply(QJsonDocument(replyObject).toJson());
    if (!reply.success) {
        pendingRecord.reset();
        message_box::information(this, tr("提示"),
                                 reply.errorMessage.isEmpty() ? tr("本地数据库更新失败!") : reply.errorMessage,
                                 tr("确定"));
        return false;
    }
    AddressBookModel *model = rowModel();
    AddressBookRow *row = model ? model->rowItem(currentRow) : nullptr;
    if (pendingRecord && pendingRecord->isDefault)
        clearOtherDefaults(currentRow);
    if (!row || !pendingRecord)
        return false;
    PrintTemplateRecord &record = *pendingRecord;
    if (!db->updatePrintTemplate(row->id, &record)) {
        message_box::information(this, tr("提示"), tr("本地数据库更新失败!"), tr("确定"));
        CLIENT_LOG("错误", "系统设置", QStringLiteral("本地数据库更新失败!"));
        return false;
    }
    record.templateId = row->cells.value(3).toString();
    record.templateType = templateTypeName(record.templateType.toInt());
    row->cells = record.rowValues();
    row->isDefault = row->cells.value(4).toBool();
    model->refresh();
    return true;
}

void TemplatePrintBill::onDeleteReply(const QJsonObject &replyObject)
{
    const Reply reply = parseReply(QJsonDocument(replyObject).toJson());
    if (reply.success) {
        for (int seqId : qAsConst(deletingIds))
            db->deletePrintTemplate(seqId);
        deletingIds.clear();
        if (AddressBookModel *model = rowModel())
            model->refresh();
        return;
    }
    message_box::information(this, tr("提示"),
                             reply.errorMessage.isEmpty() ? tr("服务器连接失败，请检查网络连接是否正常!")
                                                          : reply.errorMessage,
                             tr("确定"));
    // The rows stay stored: list them again.
    loadTemplates();
}
