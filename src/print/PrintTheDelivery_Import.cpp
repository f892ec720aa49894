// The delivery page's import: the import menu, the batch import dialog and
// the standard import workbooks.
#include "PrintTheDelivery.h"

#include "OrderBatchImportDialog.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "communication/HttpCommObject.h"
#include "communication/LinkDownload.h"
#include "communication/NetworkSecurity.h"
#include "platform/DialogAnswers.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QToolTip>
#include <QUrl>

// ---- batch import ----

void PrintTheDelivery::slot_importSettingsClicked()
{
    emit showImportTemplate();
}

void PrintTheDelivery::slot_BatchImportClicked()
{
    // Returns only after the dialog has closed, so the use is counted afterwards and whatever the
    // outcome was.
    openBatchImport();
    statistical_recorder::instance()->addCount(2); // batch_import_order
}

void PrintTheDelivery::openBatchImport()
{
    bool railOrders = false;
    // When runBatchImportDialog is set, it takes the place of the real dialog, and its return
    // value says whether rail orders were stored.
    if (runBatchImportDialog) {
        railOrders = runBatchImportDialog(m_mainWindow);
    } else {
        OrderBatchImportDialog dialog(m_db, m_mainWindow);
        dialog.exec();
        // Has to be read before the dialog goes out of scope at the end of this branch.
        railOrders = dialog.storedRailOrders();
    }
    // Tile 1, the unsubmitted orders, is selected whatever the dialog's outcome, and before the
    // commit that may follow. The commit starts by itself only when the account has the rail
    // feature and rail orders were stored.
    selectTile(1);
    if (GlobalData::instance()->hasFeature(GlobalData::Feature_HighSpeedRail) && railOrders)
        slot_orderCommitClicked();
}

// ---- standard import workbooks ----

void PrintTheDelivery::slot_importStandardDownload()
{
    m_requestType = Request_MainlandWorkbook;
    // The kind travels with the request and comes back with its reply, where slot_networkFinished
    // uses it to call downloadImportWorkbook. This kind gives international as false, the overseas
    // one as true, and that decides the proposed file name.
    m_requester->sendRequest(GlobalData::hostUrl()
                                 + QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f50/TY"),
                             QByteArray(), false, true, Request_MainlandWorkbook);
    statistical_recorder::instance()->addCount(3); // model download
}

void PrintTheDelivery::slot_importSeasStandardDownload()
{
    m_requestType = Request_OverseasWorkbook;
    m_requester->sendRequest(GlobalData::hostUrl()
                                 + QStringLiteral("/kx_nqp_deliver/sendOrderWaybill/f50/OUT"),
                             QByteArray(), false, true, Request_OverseasWorkbook);
    statistical_recorder::instance()->addCount(3); // model download
}

void PrintTheDelivery::showTipAt(QWidget *widget, const QString &text)
{
    // The tool tip takes screen coordinates, so the widget's top left corner is mapped first. The
    // text is placed inside rich text, so markup characters in it would be read as markup.
    QToolTip::showText(widget->mapToGlobal(QPoint(0, 0)),
                       QStringLiteral("<font color='red'>%1</font>").arg(text), widget);
}

void PrintTheDelivery::downloadImportWorkbook(const QJsonObject &reply, bool international)
{
    // A missing "obj" or one that is not a string gives an empty string too, so those replies also
    // end in the tip about the empty link.
    const QString link = reply.value(QStringLiteral("obj")).toString();
    if (link.isEmpty()) {
        showTipAt(m_newOrderButton, tr("下载链接为空！"));
        return;
    }
    const QUrl url(link, QUrl::TolerantMode);
    // A link of another scheme, such as ftp, or with none at all is turned down before the clerk
    // is asked for a place to save.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                   QStringLiteral("[响应] 下载链接不是http(s)链接，未下载。"));
        message_box::information(m_mainWindow, tr("错误"), tr("下载失败！"), tr("确定"));
        return;
    }
    // The proposed name in the clerk's language; the workbook is the server's.
    const QString name = (international ? tr("捷寄标准批量导入模板(境外件)")
                                        : tr("捷寄标准批量导入模板(内地件)"))
                         + QStringLiteral(".xls");
    GlobalData *data = GlobalData::instance();
    const QString path = FileDialogs::getSaveWorkbookName(
        m_mainWindow, tr("保存文件"), data->lastDirectory() + QLatin1Char('/') + name,
        QStringLiteral("excel(*.xls *.xlsx)"));
    // An empty path means no file was chosen. Returning before startLoading leaves no overlay to
    // take down, and the remembered directory stays as it was.
    if (path.isEmpty())
        return;
    // Keeps the part before the last slash: "/home/a/x.xls" is remembered as "/home/a".
    data->setLastDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));

    startLoading();
    // The manager is created at the first download and reused; as a child of the page it is
    // destroyed with it.
    if (!m_downloads)
        m_downloads = new QNetworkAccessManager(this);
    LinkDownload::fetch(
        m_downloads, url.toString(), path, this,
        [this](LinkDownload::Result result, const QString &error) {
            // Comes first so that every result takes the overlay down, and does so before a
            // message box waits for the clerk.
            stopLoading();
            if (result == LinkDownload::Result::Saved)
                return;
            // These two results concern the local file and not the download, so the clerk gets the
            // advice on saving, with the full disk told apart by the flag. All other failures fall
            // through to the general download message.
            if (result == LinkDownload::Result::NotWritten
                || result == LinkDownload::Result::DiskFull) {
                CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                           QStringLiteral("[响应] 保存模板失败：") + error);
                message_box::information(
                    m_mainWindow, tr("错误"),
                    DatabaseOperator::refusalText(tr("保存文件失败，请选择其他位置！"),
                                                  result == LinkDownload::Result::DiskFull),
                    tr("确定"));
                return;
            }
            message_box::information(m_mainWindow, tr("错误"), tr("下载失败！"), tr("确定"));
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kPrint,
                       QStringLiteral("[响应] 下载失败：") + error);
        });
}
