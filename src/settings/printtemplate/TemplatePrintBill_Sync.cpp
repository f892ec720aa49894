// The template page's side of the gateway's template service: the start-up
// list, add, update and delete, and what each reply changes locally.
#include "TemplatePrintBill.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <utility>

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

namespace {

// The name and server id of the default among stored templates (rows as
// enabledPrintTemplates gives them): the last one marked; empty when none.
QPair<QString, QString> defaultAmong(const DatabaseOperator::Rows &rows)
{
    QPair<QString, QString> found;
    for (const QList<QVariant> &row : rows)
        if (row.size() >= 6 && row.at(5).toInt() != 0)
            found = qMakePair(row.at(1).toString(), row.at(4).toString());
    return found;
}

// The same of the rows loadTemplates() put in the list (name in cell 0, the
// default mark in cell 4, the server id as the key), in the stored order.
QPair<QString, QString> defaultShown(const AddressBookModel *model)
{
    QPair<QString, QString> found;
    for (int row = 0; model && row < model->totalRows(); ++row) {
        const AddressBookRow *item = model->rowItem(row);
        if (item && item->cells.value(4).toBool())
            found = qMakePair(item->cells.value(0).toString(), item->keyText);
    }
    return found;
}

} // namespace

QPair<QString, QString> TemplatePrintBill::storedDefault()
{
    return db ? defaultAmong(db->enabledPrintTemplates()) : QPair<QString, QString>();
}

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
    // The stored templates are read once before and once after (by
    // loadTemplates, whose list tells the default now).
    const DatabaseOperator::Rows stored = db ? db->enabledPrintTemplates() : DatabaseOperator::Rows();
    const bool hadTemplates = !stored.isEmpty();
    const QPair<QString, QString> before = defaultAmong(stored);
    QStringList skipped;
    if (db)
        db->clearUserFileWriteError();
    if (!db || !db->replacePrintTemplates(records, &skipped)) {
        CLIENT_LOG("错误", "系统设置", QStringLiteral("面单模板列表保存失败"));
        // The labels print with the templates the file keeps, which the list
        // shows: the clerk hears that they are not the gateway's, and why.
        loadTemplates();
        if (db)
            info(db->refusalText(
                tr("服务器的面单模板未能保存到本机，列表仍是本机原有的模板，打印面单仍使用原有模板。")));
        return;
    }
    for (const QString &name : skipped)
        CLIENT_LOG("错误", "系统设置", QStringLiteral("面单模板保存失败: ") + name);
    loadTemplates();
    // Labels print with the default template: one the gateway made default
    // meanwhile (elsewhere, or by an add whose answer never came here) does
    // not take over without a word.
    const QPair<QString, QString> after = defaultShown(rowModel());
    if (hadTemplates && !after.second.isEmpty() && after.second != before.second) {
        CLIENT_LOG("运行", "系统设置",
                   QStringLiteral("默认面单模板随服务器更改: ") + after.first);
        info(tr("服务器上的默认面单打印模板为“%1”，本机已随之更改，打印面单将使用该模板。")
                 .arg(after.first));
    }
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
    const bool sent = requestObject->sendRequest(GlobalData::hostUrl() + path, body, true, true, op);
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
                               true, true, 2);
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
    // An add that got no answer may have made its template: the gateway's
    // list tells.
    if (pendingOp == 1 && pendingRecord) {
        m_unsettledAdd = pendingRecord->templateName;
        settleAdd(m_unsettledAdd);
        return;
    }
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
    QString templateId;
    QString errorMessage;
    const AddAnswer answer =
        readAddReply(QJsonDocument(replyObject).toJson(), &templateId, &errorMessage);
    if (answer == AddAnswer::Unanswered && pendingRecord) {
        // No answer that says what became of the add: the gateway's list does.
        m_unsettledAdd = pendingRecord->templateName;
        settleAdd(m_unsettledAdd);
        return false;
    }
    if (answer == AddAnswer::Refused && pendingRecord
        && m_notFoundAdds.contains(pendingRecord->templateName)) {
        // An earlier add of this name may have arrived since the list did
        // not show it; the refusal stands when the list still does not.
        m_settleRefusal = errorMessage.isEmpty() ? tr("新增模板失败。") : errorMessage;
        m_unsettledAdd = pendingRecord->templateName;
        settleAdd(m_unsettledAdd);
        return false;
    }
    if (answer != AddAnswer::Made || !pendingRecord) {
        pendingRecord.reset();
        message_box::information(this, tr("提示"),
                                 errorMessage.isEmpty() ? tr("新增模板失败。") : errorMessage,
                                 tr("确定"));
        return false;
    }
    PrintTemplateRecord &record = *pendingRecord;
    AddressBookModel *model = rowModel();
    if (record.isDefault)
        clearOtherDefaults(-1);
    record.templateId = templateId;
    db->clearUserFileWriteError();
    if (!db->insertPrintTemplate(record)) {
        // The gateway holds it; the next list of its templates brings it.
        message_box::information(this, tr("提示"),
                                 db->refusalText(tr("已保存到服务器，写入本地失败。")), tr("确定"));
        return false;
    }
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

void TemplatePrintBill::settleAdd(const QString &name)
{
    CLIENT_LOG("错误", "系统设置", QStringLiteral("新建面单模板未收到应答，向服务器核对: ") + name);
    if (!requestObject->sendRequest(GlobalData::hostUrl() + listPath(), QByteArray(), false, true,
                                    kSettleListKind))
        onSettleList(QByteArray(), true);
}

void TemplatePrintBill::onSettleList(const QByteArray &body, bool failed)
{
    const QString name = m_unsettledAdd;
    if (name.isEmpty())
        return;
    const AddSettlement settlement = failed ? AddSettlement() : PrintTemplateSync::settleAdd(body, name);
    const QString refusal = std::exchange(m_settleRefusal, QString());
    if (!settlement.readable) {
        // Still unknown: the next 确定 reads the list again.
        CLIENT_LOG("错误", "系统设置", QStringLiteral("面单模板列表核对失败: ") + name);
        info(tr("新建模板“%1”未收到服务器应答，向服务器核对也未成功，该模板可能已经新建。\n"
                "再次提交时将先向服务器核对，不会重复新建。")
                 .arg(name));
        return;
    }
    m_unsettledAdd.clear();
    pendingRecord.reset();
    QString text;
    if (settlement.made) {
        m_notFoundAdds.removeAll(name);
        PrintTemplateRecord record = settlement.record;
        const bool stored = storeSettled(db, record, settlement.defaultId);
        loadTemplates();
        closeEditDialog();
        if (!stored) {
            CLIENT_LOG("错误", "系统设置", QStringLiteral("本地数据库更新失败!"));
            text = tr("新建模板“%1”未收到服务器应答。\n经向服务器核对，该模板已经新建，"
                      "但保存到本机失败，请重新登录后查看。")
                       .arg(name);
        } else {
            text = tr("新建模板“%1”未收到服务器应答。\n经向服务器核对，该模板已经新建，已保存到本机。")
                       .arg(name);
        }
    } else if (!refusal.isEmpty()) {
        info(refusal);
        return;
    } else {
        if (!m_notFoundAdds.contains(name))
            m_notFoundAdds << name;
        text = tr("新建模板“%1”未收到服务器应答。\n经向服务器核对，服务器上暂无该模板，可以再次提交。")
                   .arg(name);
    }
    const QString defaultName = storedDefault().first;
    if (!defaultName.isEmpty())
        text += QLatin1Char('\n') + tr("当前默认模板：“%1”。").arg(defaultName);
    CLIENT_LOG("运行", "系统设置",
               QStringLiteral("新建面单模板核对结果: ") + name
                   + (settlement.made ? QStringLiteral(" 已新建") : QStringLiteral(" 未新建")));
    info(text);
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
    db->clearUserFileWriteError();
    if (!db->updatePrintTemplate(row->id, &record)) {
        message_box::information(this, tr("提示"), db->refusalText(tr("本地数据库更新失败!")),
                                 tr("确定"));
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
        db->clearUserFileWriteError();
        bool removed = true;
        for (int seqId : qAsConst(deletingIds))
            removed = db->deletePrintTemplate(seqId) && removed;
        deletingIds.clear();
        // Deleted at the gateway; the next list takes them off this computer.
        if (!removed)
            message_box::information(this, tr("提示"),
                                     db->refusalText(tr("已在服务器删除，本机删除失败。")),
                                     tr("确定"));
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
