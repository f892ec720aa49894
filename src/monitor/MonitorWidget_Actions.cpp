// The monitoring page's actions on the checked rows and on the whole result:
// forwarding and return checks, change records, route photos, export.
#include "MonitorWidget.h"

#include "MonitorActions.h"
#include "MonitorResultViewer.h"
#include "QKXChangeLogWidget.h"
#include "QKXInfoWrite.h"
#include "RoutePhotos.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/OrderExportInfo.h"
#include "common/kx_excel_fast.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "database/DatabaseOperator.h"
#include "common/ChinaDays.h"
#include "platform/Clock.h"
#include "platform/ModalHooks.h"

#include <QPushButton>

namespace {

// Marked with QT_TRANSLATE_NOOP, the titles stay untranslated here and take the current language
// each time exportTitles() passes them through tr(). Their order has to follow the column order of
// the rows from monitorExportRows(): writeMonitorWorkbook() puts the title row on top without
// matching names to columns, so a title moved here would stand over the wrong data.
const char *const kExportTitles[] = {QT_TRANSLATE_NOOP("MonitorWidget", "运单号"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "运单类型"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "寄件人"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "寄方电话"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "寄方地址"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "收件人"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "收方电话"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "收方公司"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "收方地址"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "提交时间"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "寄送状态"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "当前地点"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "路由更新时间"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "当前路由"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "商品名称"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "业务类型"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "付款方式"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "实际重量"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "包裹数"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "计费重量"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "运费"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否保价"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "保价金额"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否代收货款"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "代收货款金额"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "代收卡号"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "(标准)包装服务"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "(个性)包装服务"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "易碎宝"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "其他费用"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否自取"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否签回单"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "签回单号"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否保单配送"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "电子验收拍照类型"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否拍照验证"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否易碎件"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否票据专送"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否超长超重服务"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否合单"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "超长超重服务费"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否定时派送"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "派送日期"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "派送时间"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否签收短信通知"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否派件出仓短信"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否签收确认"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "是否上门安装"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "安装类型"),
                                     QT_TRANSLATE_NOOP("MonitorWidget", "税金付款方式")};

} // namespace

// Call this once, after the six action buttons have been created: connect() on a null sender only
// prints a warning and would leave that button without effect. A second call would add another
// request object and double the connections, so one click would run its slot twice.
void MonitorWidget::connectActions()
{
    m_actionComm = new HttpCommObject(this);
    // Bodies that are no JSON are judged here ("网络异常！"), not as failures.
    m_actionComm->setDeliverMalformedBodies(true);
    // The signals bring back the tag given to sendRequest(). The two receivers use it to tell the
    // reply of the newest action from a late one.
    connect(m_actionComm, &HttpCommObject::replyReceived, this, &MonitorWidget::onActionReply);
    connect(m_actionComm, &HttpCommObject::requestFailed, this, &MonitorWidget::onActionFailed);
    connect(m_forwardButton, &QPushButton::clicked, this, &MonitorWidget::slotforward);
    connect(m_returnButton, &QPushButton::clicked, this, &MonitorWidget::slotsendback);
    connect(m_changeLogButton, &QPushButton::clicked, this, &MonitorWidget::slotshowchangelog);
    connect(m_exportButton, &QPushButton::clicked, this, &MonitorWidget::slot_export_excel);
    connect(m_viewPhotosButton, &QPushButton::clicked, this, &MonitorWidget::slot_viewPhotos);
    connect(m_downloadPhotosButton, &QPushButton::clicked, this, &MonitorWidget::slot_downPhotos);
}

// Sends one step of an action under the current m_actionNumber, which it leaves alone. Whoever
// starts a new action raises the number first (startCheck(), slotshowchangelog()); the later pages
// of a change record load keep it, so their replies still count as the same action.
void MonitorWidget::sendAction(int kind, const QString &path, const QByteArray &body)
{
    m_actionKind = kind;
    m_actionComm->sendRequest(MonitorActions::transportationUrl(path), body, true, true,
                              MonitorRequests::requestTag(m_actionNumber, kind));
}

// ---- forwarding and return ----

void MonitorWidget::slotforward()
{
    startCheck(MonitorActions::Forwarding);
}

void MonitorWidget::slotsendback()
{
    startCheck(MonitorActions::Return);
}

// Shared first step of forwarding and return: the checked rows are judged locally, then the
// service is asked about the waybill. The window for the entry opens only once that request is
// accepted, through slotthreadfinish().
void MonitorWidget::startCheck(int mode)
{
    const DatabaseOperator::Rows rows = m_db->query(
        QStringLiteral(
            "select pay_method,waybill_no,waybill_status,reContact,reTel,reAddress,"
            "express_type_code,item_name from logistics_monitor where select_status = 1"),
        false);
    // rows.first() further down relies on Passed being returned only when there is at least one
    // row.
    const MonitorActions::PreCheck result = MonitorActions::preCheck(rows);
    if (result != MonitorActions::PreCheck::Passed) {
        message_box::information(
            this, tr("提示"),
            MonitorActions::shownText(MonitorActions::preCheckMessage(result, mode)), tr("确定"));
        return;
    }
    // Raised only after the local check has passed, so a click refused above does not make a
    // running action's reply count as outdated.
    ++m_actionNumber;
    // The kind chosen here decides in slotthreadfinish() which window opens. value(1) is
    // waybill_no, the second column of the select above; reordering that select would send another
    // field as the number.
    sendAction(
        mode == MonitorActions::Return ? MonitorActions::ReturnCheck : MonitorActions::ForwardCheck,
        QStringLiteral("/f221"), MonitorActions::checkBody(rows.first().value(1).toString(), mode));
}

// Drops the reply of an action that has been replaced. If action 4 is waiting and a click starts
// action 5, the reply tagged 4 no longer matches m_actionNumber and ends here, so it cannot open a
// window or store a page for the newer action.
void MonitorWidget::onActionReply(int tagged, const QByteArray &body)
{
    if (MonitorRequests::tagNumber(tagged) != m_actionNumber) {
        CLIENT_LOG(QStringLiteral("运行"), LogModule::kMonitor, QStringLiteral("丢弃过期的应答"));
        return;
    }
    // The kind is taken from the tag, so slotthreadfinish() switches on the step this reply
    // answers, not on whatever was sent last.
    m_actionKind = MonitorRequests::tagKind(tagged);
    slotthreadfinish(body);
}

// A failure of a replaced action is dropped without a message, since the user is already waiting
// for the newer one.
void MonitorWidget::onActionFailed(int tagged, const QString &text)
{
    if (MonitorRequests::tagNumber(tagged) != m_actionNumber)
        return;
    slotthreadfailed(text);
}

// Routes an accepted reply to the next step by m_actionKind. A refusal ends the action at whatever
// step it is: no entry window opens, and a change record load asks for no further page and does
// not open its window.
void MonitorWidget::slotthreadfinish(const QByteArray &body)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (!reply.accepted()) {
        showMonitorRefusal(this, reply);
        return;
    }
    switch (m_actionKind) {
    case MonitorActions::ForwardCheck:
        // The checks answer with a plain string, which goes to the entry window as the customer
        // id. A value of another type is passed on as an empty string, and the window still opens.
        slotstartforward(reply.obj.isString() ? reply.obj.toString() : QString());
        break;
    case MonitorActions::ReturnCheck:
        slotstartsendback(reply.obj.isString() ? reply.obj.toString() : QString());
        break;
    case MonitorActions::ChangeFirstPage:
        slotreadlogs(reply.objObject());
        break;
    case MonitorActions::ChangeLaterPage:
        slotreadrestlogdatas(reply.objObject());
        break;
    default:
        break;
    }
}

void MonitorWidget::slotthreadfailed(const QString &text)
{
    CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("打印发货"),
               QStringLiteral("网络异常,") + text);
    message_box::information(this, tr("错误"), tr("连接失败或者网络异常，请检查网络后重试！"),
                             tr("确定"));
}

void MonitorWidget::slotstartforward(const QString &cusId)
{
    openInfoWrite(MonitorActions::Forwarding, cusId);
}

void MonitorWidget::slotstartsendback(const QString &cusId)
{
    openInfoWrite(MonitorActions::Return, cusId);
}

// Common end of both checks; mode tells the window whether it enters a forwarding or a return.
// show() does not wait for the window to close, so control comes straight back and the signal goes
// out while it is open. With WA_DeleteOnClose the pointer in that signal is valid only until the
// window closes, so a receiver must not keep it longer.
void MonitorWidget::openInfoWrite(int mode, const QString &cusId)
{
    // A window of its own over the main window, going with it.
    auto *dialog = new QKXInfoWrite(mode, m_db, window());
    placeOverWindow(dialog, this);
    dialog->setCustomerId(cusId);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    emit infoWriteOpened(dialog);
}

// ---- change records ----

void MonitorWidget::slotshowchangelog()
{
    // A new number cuts off a load still under way: its outstanding page is dropped in
    // onActionReply() and cannot add records to the table this load is about to refill.
    ++m_actionNumber;
    // The gateway's days: China's today and the three before it.
    MonitorActions::recentChangeWindow(ChinaDays::today(), &m_changeStart, &m_changeEnd);
    // The page count is unknown until the first reply delivers "pages"; slotreadlogs() fills it
    // in.
    m_changePage = 1;
    m_changePages = 0;
    // The range stays in m_changeStart and m_changeEnd, and requestChangeRecordPage() sends the
    // same two values again. Computing them anew for each page could shift the range at midnight
    // and mix pages of two different lists.
    sendAction(MonitorActions::ChangeFirstPage, MonitorActions::changePagePath(1),
               MonitorActions::changeRangeBody(m_changeStart, m_changeEnd));
}

// Stores one page, then asks for the next or opens the window. With "pages" = 3, page 1 leads to a
// request for page 2 (1 < 3), page 2 to page 3, and after page 3 the test 3 < 3 fails and the
// window opens. With "pages" missing or 0 it opens right after the first page.
void MonitorWidget::storeChangePage(const QJsonObject &obj, bool first)
{
    QList<ChangeLogRecord> records;
    const QJsonValue lists = obj.value(QLatin1String("lists"));
    // If "lists" is no array, records stays empty; on the first page the old records are still
    // cleared, so the window then shows an empty list.
    if (lists.isArray())
        MonitorActions::parseChangeRecords(lists.toArray(), records);
    // An error noted by an earlier write is cleared first, so that refusalText() below speaks
    // about the statements of this page.
    m_db->clearUserFileWriteError();
    // The table is emptied only on the first page; later pages add to it. If emptying fails, the
    // insert is skipped and the new records are not mixed with those of the previous load. Either
    // failure is reported, but the chain goes on with the next page.
    if ((first && !m_db->clearChangeRecords()) || !m_db->insertChangeRecords(records))
        message_box::information(this, tr("提示"),
                                 m_db->refusalText(tr("查询结果未能保存到本机，列表不完整。")),
                                 tr("确定"));
    if (m_changePage < m_changePages) {
        requestChangeRecordPage(m_changePage + 1);
        return;
    }
    openChangeLogWindow();
}

// Only the first reply sets the page count. The later pages go through slotreadrestlogdatas(),
// which leaves it as it is, so the length of the chain is fixed from the start.
void MonitorWidget::slotreadlogs(const QJsonObject &obj)
{
    m_changePage = 1;
    m_changePages = replyNumber(obj, QStringLiteral("pages"), 0);
    storeChangePage(obj, true);
}

void MonitorWidget::slotreadrestlogdatas(const QJsonObject &obj)
{
    storeChangePage(obj, false);
}

// Sets m_changePage before sending, because storeChangePage() compares it with m_changePages when
// the reply arrives.
void MonitorWidget::requestChangeRecordPage(int page)
{
    m_changePage = page;
    sendAction(MonitorActions::ChangeLaterPage, MonitorActions::changePagePath(page),
               MonitorActions::changeRangeBody(m_changeStart, m_changeEnd));
}

// Runs after the last page has been stored, as the window reads its rows from the local table and
// not from the replies. It is window modal, so it blocks the page it belongs to but not unrelated
// windows.
void MonitorWidget::openChangeLogWindow()
{
    auto *window = new QKXChangeLogWidget(m_db, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::WindowModal);
    window->showPage(0);
    // Over the main window, as the other windows of the page.
    window->adjustSize();
    // Placed after adjustSize(), so that the position is worked out from the final size.
    placeOverWindow(window, this);
    window->show();
    emit changeLogOpened(window);
}

// ---- route photos ----

QList<QList<QVariant>> MonitorWidget::checkedNumbers() const
{
    // The ticks are kept in the select_status column and not in the view, so this also finds
    // checked rows that are not on the result page in view. Each returned row holds one value, the
    // waybill number.
    return m_db->query(
        QStringLiteral("select waybill_no from logistics_monitor where select_status = 1"), false);
}

void MonitorWidget::slot_viewPhotos()
{
    const QList<QList<QVariant>> rows = checkedNumbers();
    if (rows.isEmpty()) {
        message_box::information(this, tr("提示"), tr("未选择任何一条订单！"), tr("确定"));
        return;
    }
    // The window gets the numbers as they were at the click; it is not modal, so ticks changed
    // while it is open do not alter this list.
    auto *viewer = new QKXviewPhotosWidget(rows, this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
}

void MonitorWidget::slot_downPhotos()
{
    const QList<QList<QVariant>> rows = checkedNumbers();
    if (rows.isEmpty()) {
        message_box::information(this, tr("提示"), tr("未选择任何一条订单！"), tr("确定"));
        return;
    }
    auto *download = new QKXroutePicDownload(rows, this);
    download->setAttribute(Qt::WA_DeleteOnClose);
    download->show();
}

// ---- export ----

QList<QVariant> MonitorWidget::exportTitles()
{
    // Built anew on each call, so the titles follow the language in use at that moment.
    QList<QVariant> titles;
    for (const char *title : kExportTitles)
        titles << tr(title);
    return titles;
}

void MonitorWidget::slot_export_excel()
{
    GlobalData *global = GlobalData::instance();
    const QString name = tr("路由导出") + Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString suggested = global->lastDirectory().isEmpty()
                                  ? name
                                  : global->lastDirectory() + QLatin1Char('/') + name;
    const QString path =
        ModalHooks::getSaveWorkbookName(ModalHooks::Parent::MainWindow, QString(), suggested,
                                        QStringLiteral("excel(*.xls *.xlsx)"));
    // An empty path means the save dialog was cancelled; the remembered directory stays as it was.
    if (path.isEmpty())
        return;
    // Keeps the part before the last slash: "C:/out/a.xlsx" gives "C:/out", which the next export
    // puts in front of its suggested name.
    global->setLastDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));
    // The export follows the selected status tile. The page in view is not passed on, so paging
    // through the table makes no difference to the file.
    const QString status = MonitorResultViewer::statusName(m_statusFilter);
    const QList<QList<QVariant>> rows = m_db->monitorExportRows(status);
    bool diskFull = false;
    if (writeMonitorWorkbook(path, rows, &diskFull)) {
        // Counts the title row too: 120 exported rows are recorded as 121. rows itself still has
        // 120 entries here, because writeMonitorWorkbook() puts the titles into its own copy.
        recordExportStatistic(rows.size() + 1);
        message_box::information(this, tr("提示"), tr("导出成功！"), tr("确定"));
    } else {
        message_box::information(this, tr("提示"),
                                 DatabaseOperator::refusalText(tr("导出失败！"), diskFull),
                                 tr("确定"));
    }
}

// Takes the rows by value, so the title row added here does not reach the caller's list. It only
// logs a failure; telling the user is left to the caller, which can learn through diskFull whether
// a full disk was the cause. diskFull may be null, its default.
bool MonitorWidget::writeMonitorWorkbook(const QString &path, QList<QList<QVariant>> rows,
                                         bool *diskFull)
{
    rows.prepend(exportTitles());
    if (writeNewWorkbook(path, rows, diskFull))
        return true;
    CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
               QStringLiteral("导出物流监控信息失败(libxl)."));
    return false;
}

// Called only after the workbook has been written, so failed exports leave no record. The status
// name stored as the condition comes from the same filter that chose the rows.
void MonitorWidget::recordExportStatistic(int count)
{
    OrderExportInfo info;
    info.exportTime = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    info.exportConditions = MonitorResultViewer::statusName(m_statusFilter);
    info.orderRecords = count;
    info.exportType = 1;
    statistical_recorder::instance()->addExportRecord(info);
}
