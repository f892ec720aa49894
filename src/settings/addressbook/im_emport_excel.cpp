#include "im_emport_excel.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrentRun>

#include "AddressBookBase.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/TitleBar.h"
#include "common/kx_excel_fast.h"
#include "common/libxl_controller.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/UserInfo.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DialogAnswers.h"

namespace {

QString cell(const QVariantList &row, int position)
{
    return position >= 0 && position < row.size() ? row.at(position).toString().trimmed()
                                                  : QString();
}
} // namespace

im_export_excel_widget::im_export_excel_widget(int type, QWidget *parent)
    : QDialog(parent), addressType(type)
{
    setObjectName(QStringLiteral("im_export_excel_widget"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    const QPixmap background(QStringLiteral(":/im_export/im_export/import_bk.png"));
    pal.setBrush(QPalette::Window, QBrush(background));
    setPalette(pal);
    setAutoFillBackground(true);
    resize(background.size());
    setStyleSheet(QStringLiteral("#im_export_excel_widget{ border:1px blue }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    titleBar = new TitleBar(QStringLiteral(":/show_setting/show_setting/setting.png"), title, this);
    titleBar->setFixedHeight(30);
    titleBar->setBackgroundColor(QColor(28, 129, 219));
    titleBar->hideMinMaxButtons();
    titleBar->setCloseButtonStyle(QStringLiteral(":/show_setting/show_setting/close.png"),
                                  QStringLiteral(":/show_setting/show_setting/close_hover.png"));
    layout->addWidget(titleBar);

    auto *header = new QWidget(this);
    header->setFixedHeight(90);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(60, 5, 60, 20);
    headerRow->setSpacing(15);
    auto *uploadIcon = new QLabel(header);
    const QPixmap upload(QStringLiteral(":/im_export/im_export/upload.png"));
    uploadIcon->setPixmap(upload);
    uploadIcon->setFixedSize(upload.size());
    auto *headerText = new QLabel(tr("导入文件"), header);
    headerText->setStyleSheet(QStringLiteral("color:white;"));
    headerRow->addWidget(uploadIcon);
    headerRow->addWidget(headerText);
    headerRow->addStretch();
    layout->addWidget(header);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("importProgress"));
    progressBar->setValue(0);
    progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar{ border: 0px solid grey; text-align: center; background-color: #bbbbbb; "
        "}QProgressBar::chunk{background-color: #3ca0fa; }"));
    auto *progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(progressBar);
    layout->addLayout(progressRow);

    auto *result = new QWidget(this);
    result->setFixedHeight(150);
    auto *resultColumn = new QVBoxLayout(result);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    auto *resultRow = new QHBoxLayout;
    resultRow->setContentsMargins(60, 20, 60, 20);
    resultRow->setSpacing(15);
    auto *searchIcon = new QLabel(result);
    const QPixmap search(QStringLiteral(":/im_export/im_export/search.png"));
    searchIcon->setPixmap(search);
    searchIcon->setFixedSize(search.size());
    auto *resultTitle = new QLabel(tr("导入结果"), result);
    resultTitle->setStyleSheet(QStringLiteral("color:rgb(37, 131, 216);"));
    statusLabel = new QLabel(tr("正在导入，请稍等"), result);
    statusLabel->setObjectName(QStringLiteral("importStatus"));
    exportLink = new hyper_label(result);
    exportLink->setObjectName(QStringLiteral("exportFailed"));
    exportLink->setText(QStringLiteral("<a style='color:green;' href = com>") + tr("导出失败数据")
                        + QStringLiteral("</a>"));
    exportLink->hide();
    resultRow->addWidget(searchIcon);
    resultRow->addWidget(resultTitle);
    resultRow->addWidget(statusLabel);
    resultRow->addWidget(exportLink);
    resultRow->addStretch();
    resultColumn->addLayout(resultRow);
    doneButton = new QPushButton(tr("导入中..."), result);
    doneButton->setObjectName(QStringLiteral("importDone"));
    doneButton->setFixedSize(140, 35);
    doneButton->setEnabled(false);
    doneButton->setStyleSheet(QStringLiteral(
        "QPushButton{ border-image: url(:/im_export/im_export/save.png);color:white;}"));
    resultColumn->addWidget(doneButton, 0, Qt::AlignHCenter);
    resultColumn->addStretch();
    layout->addWidget(result);
    layout->addStretch();

    connect(exportLink, &hyper_label::clicked, this, &im_export_excel_widget::view_fail_data);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::close);
    connect(titleBar, &TitleBar::titleClose, this, &QDialog::close);
    connect(&watcher, &QFutureWatcher<void>::finished, this,
            &im_export_excel_widget::slot_importFinished);
    connect(this, &im_export_excel_widget::importChanged, progressBar, &QProgressBar::setValue);
}

im_export_excel_widget::~im_export_excel_widget()
{
    // The task reads this dialog's members until it ends.
    watcher.waitForFinished();
}

void im_export_excel_widget::startImport(const QList<QVariantList> &dataRows,
                                         const QList<int> &positions, AddressBookBase *owner)
{
    if (importing)
        return;
    rows.clear();
    records.clear();
    failedRows.clear();
    columnPositions.clear();
    rows = dataRows;
    columnPositions = positions;
    page = owner;
    importing = true;
    watcher.setFuture(QtConcurrent::run([this] { importRows(); }));
}

sAddressInfo im_export_excel_widget::convertRow(const QVariantList &row,
                                                const QList<int> &positions, int addressType)
{
    using B = AddressBookBase;
    sAddressInfo info;
    auto take = [&](int column, QString &field) {
        if (positions.value(column, -1) >= 0)
            field = cell(row, positions.at(column));
    };
    take(B::ImportContact, info.addresser_name);
    take(B::ImportCompany, info.compant);
    take(B::ImportAddress, info.address);
    take(B::ImportRemark, info.remark);
    take(B::ImportCountry, info.country_name);
    if (positions.value(B::ImportCountry, -1) >= 0 && info.country_name.isEmpty())
        info.country_name = QStringLiteral("中国内地");
    take(B::ImportEmail, info.email);
    take(B::ImportPostCode, info.post_code);
    take(B::ImportSerialCode, info.serial_code);
    if (positions.value(B::ImportIdType, -1) >= 0) {
        const QString type = cell(row, positions.at(B::ImportIdType));
        info.id_type = type == QStringLiteral("身份证") ? QStringLiteral("ID")
                       : type == QStringLiteral("护照") ? QStringLiteral("PASSPORT")
                                                        : QString();
    }
    take(B::ImportIdNumber, info.id_number);
    const bool hasMobile = positions.value(B::ImportMobile, -1) >= 0;
    const bool hasPhone = positions.value(B::ImportPhone, -1) >= 0;
    const QString mobile = hasMobile ? cell(row, positions.at(B::ImportMobile)) : QString();
    const QString phone = hasPhone ? cell(row, positions.at(B::ImportPhone)) : QString();
    if (hasMobile && hasPhone) {
        info.phone = phone.isEmpty() ? mobile : phone;
        info.mobile = mobile.isEmpty() ? info.phone : mobile;
    } else if (hasMobile) {
        info.mobile = mobile;
        info.phone = mobile;
    } else if (hasPhone) {
        info.phone = phone;
        info.mobile = phone;
    }
    info.operate_type = 1;
    info.address_type = addressType;
    return info;
}

void im_export_excel_widget::importRows()
{
    if (!page || columnPositions.isEmpty())
        return;
    failedRows.clear();
    records.reserve(rows.size());
    for (const QVariantList &row : qAsConst(rows))
        records.append(convertRow(row, columnPositions, addressType));

    DatabaseOperator *db = page->db;
    if (!db)
        return;
    // A sub-account's rows carry its department and name, as the page's own
    // new entries do, so that the account selector finds them.
    sUserInfo user;
    if (GlobalData::instance()->accountType == 2)
        db->loadCurrentUser(user);
    int stored = 0;
    const int n = records.size();
    // Checked and written in slices with one prepared statement; progress
    // k*100/n follows each record, so 100 comes only after the last one.
    constexpr int kSlice = 200;
    DatabaseOperator::inTransaction(db->userDatabase(), [&] {
        for (int first = 0; first < n; first += kSlice) {
            const int end = std::min(n, first + kSlice);
            QVector<sAddressInfo> copies;
            QVector<QString> reasons;
            QVector<sAddressInfo> good;
            QVector<int> goodAt;
            for (int i = first; i < end; ++i) {
                sAddressInfo copy = records.at(i);
                const QString reason = AddressBookBase::checkAddressRecord(copy, addressType);
                if (reason.isEmpty()) {
                    copy.order_user_id = user.userId;
                    if (!user.userId.isEmpty()) {
                        copy.dept_relate_code = user.dept_relate_code;
                        copy.user_name = user.name;
                    }
                    good << copy;
                    goodAt << copies.size();
                }
                copies << copy;
                reasons << reason;
            }
            QVector<bool> written;
            db->insertAddresses(good, written);
            for (int g = 0; g < good.size(); ++g) {
                if (written.value(g))
                    ++stored;
                else
                    reasons[goodAt.at(g)] = tr("导入的联系人已存在!");
            }
            for (int k = 0; k < copies.size(); ++k) {
                if (!reasons.at(k).isEmpty())
                    failedRows.append({copies.at(k), reasons.at(k)});
                emit importChanged((first + k + 1) * 100 / n);
            }
        }
        return true;
    });
    CLIENT_LOG(
        "运行", LogModule::kSettings,
        QStringLiteral("导入结果，成功条数：%1，失败条数：%2").arg(stored).arg(failedRows.size()));
}

void im_export_excel_widget::slot_importFinished()
{
    importing = false;
    if (!failedRows.isEmpty()) {
        failedRef = &failedRows;
        exportState = 0;
    }
    progressBar->setValue(100);
    doneButton->setText(tr("完成"));
    doneButton->setEnabled(true);
    statusLabel->setText(QStringLiteral("<font color='#2583d8'>")
                         + tr("导入成功 %1").arg(records.size() - failedRows.size())
                         + QStringLiteral(" </font><font color='red'>")
                         + tr("导入失败 %1").arg(failedRows.size()));
    exportLink->show();
}

QList<QVariantList> im_export_excel_widget::failedExportRows(const QVector<ImportFailedRow> &failed)
{
    QList<QVariantList> out;
    for (const ImportFailedRow &row : failed) {
        const sAddressInfo &r = row.record;
        const QString idType = r.id_type == QLatin1String("ID") ? QStringLiteral("身份证")
                               : r.id_type == QLatin1String("PASSPORT") ? QStringLiteral("护照")
                                                                        : QString();
        out << QVariantList{row.reason,    r.addresser_name, r.compant,  r.mobile, r.country_name,
                            r.address,     r.remark,         r.phone,    r.email,  r.post_code,
                            r.serial_code, idType,           r.id_number};
    }
    return out;
}

bool im_export_excel_widget::writeErrorWorkbook(const QString &path, const QList<QVariantList> &out)
{
    const QString templatePath =
        AppPaths::appDir() + QStringLiteral("/excel/addressbooks_error.xls");
    if (QFile::exists(templatePath) && !path.endsWith(QLatin1String(".xls"))
        && !path.endsWith(QLatin1String(".et")))
        return AddressBookBase::writeBelowTemplate(templatePath, path, out);
    if (QFile::exists(templatePath)) {
        QFile::remove(path);
        if (!QFile::copy(templatePath, path))
            return false;
        kx_excel_fast automation;
        if (automation.open(path) && (automation.setCurrentSheet(1), true)
            && automation.writeRange(QStringLiteral("A2:"), out, 1)) {
            automation.save();
            automation.close();
            return true;
        }
        automation.close();
        return libxl_controller::exportRows(path, 1, 0, out, false);
    }
    kx_excel_fast automation;
    if (automation.newWorkbook(path) && (automation.setCurrentSheet(1), true)
        && automation.writeRows(out)) {
        automation.saveAs(path);
        automation.close();
        return true;
    }
    automation.close();
    return libxl_controller::exportRows(path, 0, 0, out, true);
}

void im_export_excel_widget::view_fail_data()
{
    if (!failedRef || exportState != 0 || failedRows.isEmpty())
        return;
    const QList<QVariantList> out = failedExportRows(failedRows);
    GlobalData *data = GlobalData::instance();
    const QString name =
        (addressType != 0 ? QStringLiteral("导入收件人错误") : QStringLiteral("导入寄件人错误"))
        + QStringLiteral("_") + Clock::now().toString(QStringLiteral("yyyy.MM.dd-hh.mm.ss"));
    const QString path =
        FileDialogs::getSaveWorkbookName(this, tr("Excel导入失败"), data->lastDirectory() + "/" + name,
                                         QStringLiteral("excel(*.xls *.xlsx)"));
    if (path.isEmpty())
        return;
    data->setLastDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));
    if (writeErrorWorkbook(path, out))
        CLIENT_LOG("运行", LogModule::kSettings,
                   QStringLiteral("导出通讯录导入失败数据，总共导出%1条，文件名：%2")
                       .arg(out.size())
                       .arg(path));
    else
        CLIENT_LOG("错误", LogModule::kSettings, QStringLiteral("导出通讯录导入失败数据失败。"));
}

void im_export_excel_widget::closeEvent(QCloseEvent *event)
{
    if (importing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void im_export_excel_widget::reject()
{
    if (!importing)
        QDialog::reject();
}

void im_export_excel_widget::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(240, 220, 230));
    const int top = progressBar->geometry().bottom();
    painter.drawLine(0, top, 0, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, top, width() - 1, height() - 1);
}

void im_export_excel_widget::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}
