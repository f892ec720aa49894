/*
 * Carries out a forced update from one button press. slot_clicked switches the dialog to its
 * progress view, download fetches the package into memory while a nested event loop keeps the
 * progress bar moving, and install writes it to disk, checks it and launches it. url and md5 must
 * be set before the button is pressed. m_clickCount marks a run in progress; restoreButton clears
 * it when the download fails or the file cannot be written, and the other outcomes of install end
 * the program.
 */
#include "downloadUpdateDialog.h"

#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "UpdateCheck.h"
#include "common/ClientLog.h"
#include "common/HelperFunctions.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "communication/NetworkSecurity.h"
#include "database/DatabaseOperator.h"
#include "platform/Clock.h"
#include "platform/DiskSpace.h"
#include "platform/SystemHooks.h"
#include "platform/WholeFile.h"

#include <cstring>

downloadUpdateDialog::downloadUpdateDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("downloadUpdateDialog"));
    // Without a frame there is no title bar, and so no close button from the window system.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(500, 180);
    setStyleSheet(QStringLiteral("downloadUpdateDialog{border-width: 1px;border-style: solid;"
                                 "border-color: rgb(245, 245, 245);background-color:#0066ff; }"));

    m_label = new QLabel(tr("为给您提供优质的服务，请升级至捷寄最新版本！"), this);
    m_label->setObjectName(QStringLiteral("messageLabel"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);

    m_button = new QPushButton(tr("马上升级"), this);
    m_button->setObjectName(QStringLiteral("upgradeButton"));
    m_button->setStyleSheet(Styles::outlineButton());
    m_button->setFixedHeight(30);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    // OnDownloadProgress delivers whole percentages, which this range has to match.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setOrientation(Qt::Horizontal);
    m_progress->setFixedHeight(20);
    m_progress->setStyleSheet(QStringLiteral(
        "QProgressBar{color : solid gray;     border: 1px solid rgb(102, 102, 102); border-radius: 8px;"
        "     background: transparent;padding: 0px;           text-align : center ;"
        "background-color: rgb(255, 255, 255);}  QProgressBar::chunk{border-radius: 6px; "
        "background: rgb(0, 153, 255);}"));
    // A layout gives hidden widgets no room, so the label and the bar take turns in nearly the
    // same place: one is shown whenever the other is hidden.
    m_progress->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addStretch();
    auto *labelRow = new QHBoxLayout;
    labelRow->addSpacing(10);
    labelRow->addWidget(m_label);
    labelRow->addSpacing(10);
    layout->addLayout(labelRow);
    auto *progressRow = new QHBoxLayout;
    progressRow->addSpacing(10);
    progressRow->addWidget(m_progress);
    progressRow->addSpacing(10);
    layout->addLayout(progressRow);
    layout->addSpacing(20);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_button);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);
    layout->addStretch();

    connect(m_button, &QPushButton::clicked, this, &downloadUpdateDialog::slot_clicked);
}

void downloadUpdateDialog::slot_clicked()
{
    // download runs a nested event loop and the message boxes run their own, so this slot can be
    // entered again before it has returned. The count turns such a call away.
    if (m_clickCount > 0)
        return;
    m_clickCount = 1;
    m_button->setText(tr("下载中"));
    m_button->setStyleSheet(
        QStringLiteral("background-color:#0066ff;color:#ffffff;border-radius:5px;font-size:15px;"));
    m_button->setFixedWidth(70);
    m_label->hide();
    m_progress->show();

    const QByteArray body = download();
    // Empty means failure, and download has already told the user, so only the button needs
    // restoring.
    if (body.isEmpty()) {
        restoreButton();
        return;
    }
    m_button->setText(tr("下载完成"));
    if (install(body) == Install::NotWritten) {
        // Told; the program goes on, and the button can be pressed again
        // once there is room.
        restoreButton();
        return;
    }
    // Reached for Started and for Refused alike: after a wrong MD5 or a failed launch the program
    // ends too, once the message box is closed.
    SystemHooks::terminate(0);
}

// Undoes each change slot_clicked made to the widgets and clears m_clickCount, without which every
// later press would be ignored.
void downloadUpdateDialog::restoreButton()
{
    m_clickCount = 0;
    m_button->setText(tr("马上升级"));
    m_button->setStyleSheet(Styles::outlineButton());
    // setFixedWidth(70) had set both the minimum and the maximum width, so both are released; the
    // fixed height of 30 stays.
    m_button->setMinimumWidth(0);
    m_button->setMaximumWidth(QWIDGETSIZE_MAX);
    m_progress->hide();
    m_progress->setValue(0);
    m_label->show();
}

void downloadUpdateDialog::OnDownloadProgress(qint64 received, qint64 total)
{
    // The total is -1 while the size is unknown; the bar then keeps its value, and a total of 0
    // never reaches the division. With 2500 of 10000 bytes received the bar shows 25.
    if (total > 0)
        m_progress->setValue(int(double(received) / double(total) * 100.0));
}

// Looks synchronous to slot_clicked but keeps handling events while it waits. Each failure path
// logs, shows a message box and returns an empty array, which is why an empty package has to count
// as a failure as well.
QByteArray downloadUpdateDialog::download()
{
    const QString loggable = ClientLog::loggableUrl(QUrl(url));
    // The MD5 is tested before anything is fetched because install builds the file name from it.
    if (url.isEmpty() || md5.isEmpty() || !isMd5Text(md5)) {
        CLIENT_LOG("错误", "用户登录",
                   QStringLiteral("[系统升级] 非法操作，安装包下载链接或MD5为空. URL: ") + loggable);
        message_box::information(this, tr("错误"), tr("下载参数不合法。"), tr("确定"));
        return QByteArray();
    }
    // fromUserInput usually fills in http when the scheme is missing, so a link without one fails
    // the https test below.
    const QUrl link = QUrl::fromUserInput(url);
    if (!link.isValid() || link.scheme() != QLatin1String("https")) {
        CLIENT_LOG("错误", "用户登录", QStringLiteral("[系统升级] 安装包下载链接无效, URL: ") + loggable);
        message_box::information(this, tr("错误"), tr("URL无效！"), tr("确定"));
        return QByteArray();
    }

    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request(link);
    // The request has to be complete before get is called, since the reply works from its own
    // copy.
    request.setSslConfiguration(NetworkSecurity::sslConfiguration());
    // A transfer that stalls this long is aborted. The reply then finishes with an error, which
    // also ends the loop below.
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply *reply = m_manager->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, &downloadUpdateDialog::OnDownloadProgress);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit the signal again, and the loop would never
    // quit. User input is held back while it runs; network events and timers still get through.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString reason;
    // The checks run from the general to the particular. A transport or HTTP error supplies its
    // own text; a status of 302 lies outside 200 to 299 and is reported by number; a 204 passes
    // that range but is caught by its empty body.
    if (reply->error() != QNetworkReply::NoError)
        reason = reply->errorString();
    else if (status < 200 || status > 299
             || reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        reason = QStringLiteral("状态码(%1)，不支持下载.").arg(status);
    else if (body.isEmpty())
        reason = QStringLiteral("安装包为空.");
    // Deferred deletion, because the reply may still have events pending. It is needed on each
    // run, as the manager that owns the replies is kept for the next attempt.
    reply->deleteLater();
    if (!reason.isEmpty()) {
        CLIENT_LOG("错误", "用户登录", QStringLiteral("[系统升级] 强制升级文件下载失败, ") + reason);
        message_box::information(this, tr("错误"), tr("网络错误，下载失败！"), tr("确定"));
        return QByteArray();
    }
    return body;
}

downloadUpdateDialog::Install downloadUpdateDialog::install(const QByteArray &body)
{
    const QString path = forcedInstallerPath(md5, Clock::currentSecsSinceEpoch());
    // A package the disk did not take whole is no package to check.
    const int error = WholeFile::write(path, body);
    // Any value but 0 is a system error number. What was written so far is removed, so that no
    // partial installer stays behind.
    if (error != 0) {
        QFile::remove(path);
        // A full disk gets the text from DatabaseOperator, any other error the system's own
        // description.
        const bool full = DiskSpace::isFullError(error, path);
        const QString why = QString::fromLocal8Bit(std::strerror(error));
        CLIENT_LOG("错误", "用户登录",
                   QStringLiteral("[系统升级] 安装文件写入失败：%1，文件：%2").arg(why, path));
        message_box::information(this, tr("错误"),
                                 full ? DatabaseOperator::refusalText(tr("安装文件无法保存。"), true)
                                      : tr("安装文件无法保存（%1）。").arg(why),
                                 tr("确定"));
        return Install::NotWritten;
    }
    // The digest is taken from the file on disk rather than from body, so it covers the very file
    // that is about to be launched.
    const QString actual = QString::fromLatin1(fileMd5Hex(path));
    if (actual == md5) {
        if (SystemHooks::launchDetached(path, {QStringLiteral("-v")}))
            return Install::Started;
        // A package that could not be started is of no further use: the next attempt downloads
        // afresh under a new name.
        QFile::remove(path);
        message_box::information(this, tr("错误"), tr("启动安装包失败。"), tr("确定"));
        return Install::Refused;
    }
    // Removed before the message box opens, so the rejected file does not lie there while the user
    // reads.
    QFile::remove(path);
    CLIENT_LOG("错误", "用户登录",
               QStringLiteral("[系统升级] 安装文件不合法，md5值错误.m_md5") + md5
                   + QStringLiteral(" md5:") + actual);
    message_box::information(this, tr("错误"), tr("安装文件不合法！"), tr("确定"));
    return Install::Refused;
}
