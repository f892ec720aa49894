// The export of the weighing data review: the marked records (all records
// when none is marked) after the identity check, into a copy of the
// weighing template.
#include "WeighingReview.h"

#include <QCoreApplication>
#include <QPushButton>

#include "WeighingReviewRules.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "login/security/ExportAuthorization.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/ModalHooks.h"

namespace {

// exportRow() reads these columns by position, so adding, removing or moving one here means
// changing its indexes as well; submit_status is 0 and express_type is 17.
const QString kColumns = QStringLiteral(
    "select submit_status,operation_msg,submit_time,weight_time,waybill_no,waybill_sub_no,"
    "parcel_quantity,actual_weight,employeeCode,orignDeptCode,is_light_weight,light_weight,"
    "cargo_length,cargo_width,cargo_height,cargo_volume,weight_type,express_type from "
    "tb_weight_data_review");

} // namespace

// The rows are read before the identity check, so what is exported is the selection as it stood at
// the click, and with nothing to export the user is told without being asked to identify
// themselves.
void QKXDataReview::slotExport()
{
    DatabaseOperator::Rows rows =
        m_db->query(kColumns + QStringLiteral(" where select_status = 1;"), false);
    if (rows.isEmpty())
        rows = m_db->query(kColumns + QStringLiteral(";"), false);
    if (rows.isEmpty()) {
        showButtonTip(this, m_exportButton, tr("没有数据可以导出！"));
        return;
    }
    if (!authorizeExport(GlobalData::instance()->dialogParent(), m_db,
                         ExportAuthSettings::forOrders()))
        return;
    // The rows become display texts here, with the page's business names, so the writing step
    // needs neither the database nor the codes.
    QList<QVariantList> table;
    for (const QList<QVariant> &row : qAsConst(rows))
        table << WeighingReview::exportRow(row, m_names);
    writeExportFile(table);
}

void QKXDataReview::writeExportFile(const QList<QVariantList> &rows)
{
    GlobalData *data = GlobalData::instance();
    const QString proposed = data->lastDirectory() + QStringLiteral("/") + tr("称重数据-")
                             + Clock::now().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString path = ModalHooks::getSaveWorkbookName(
        ModalHooks::Parent::MainWindow, QString(), proposed, QStringLiteral("excel(*.xls *.xlsx)"));
    // An empty path means no file was chosen: nothing is written and the remembered directory
    // stays.
    if (path.isEmpty())
        return;
    // "D:/out/a.xls" leaves "D:/out" for the next proposal. It is stored before the write, so a
    // failed export keeps it too.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    data->setLastDirectory(slash >= 0 ? path.left(slash) : QString());
    bool diskFull = false;
    const bool ok = WeighingReview::writeWorkbook(
        path, AppPaths::appDir() + QStringLiteral("/excel/weight.xls"), rows, &diskFull);
    // The disk-full flag is set by the write and only matters on failure, where it lets the
    // message take the lack of room into account.
    const QString text = ok ? tr("称重信息导出成功!")
                            : DatabaseOperator::refusalText(tr("称重信息导出失败！"), diskFull);
    CLIENT_LOG(QStringLiteral("运行"), QStringLiteral("工具箱"),
               ok ? QStringLiteral("称重信息导出成功!") : QStringLiteral("称重信息导出失败！"));
    ModalHooks::information(ModalHooks::Parent::MainWindow, tr("称重导出"), text, tr("确定"));
}
