/*
 * Fetches route pictures of waybills from the transportation service's /f23 request and writes
 * them to disk as JPG files, for two dialogs. Both pass a reply through acceptedPictures, which
 * tells the user of a refusal or fills a map from picture key to base64 text, and then through
 * RoutePictureFiles::saveAll. The downloader works through its rows one request at a time, the
 * reply to one starting the next, and saves below a folder the user picks. The viewer shows one
 * waybill per page and keeps the paths of written files in GlobalData, so a waybill already
 * fetched is shown without a new request.
 */
#include "RoutePhotos.h"

#include "MonitorActions.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/WholeFileWrite.h"
#include "common/message_box.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "common/widgets/Tiles.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "platform/AppPaths.h"
#include "platform/DialogAnswers.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Upper limit of tiles per waybill in the viewer; a picture keyed _11 is still written and cached,
// but gets no tile.
constexpr int kShownPictures = 10;

// Holds the replaceable way of opening a target file. It returns a reference to one static object,
// so what setOpenerForTest assigns is what save later calls; while it is empty, save writes
// through WholeFileWrite.
RoutePictureFiles::Opener &opener()
{
    static RoutePictureFiles::Opener fn;
    return fn;
}

// Reads an f23 reply for the waybill asked; false (after telling the user)
// when it is no acceptance.
bool acceptedPictures(QWidget *parent, const QByteArray &body, const QString &asked,
                      QMap<QString, QString> *pictures)
{
    const GatewayReply reply = GatewayReply::read(body);
    if (!reply.accepted()) {
        // A reply that is not accepted and carries no text of its own is told as a network
        // failure; otherwise the user sees the gateway's own words.
        if (reply.errorMessage.isEmpty()) {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor, QStringLiteral("网络异常."));
            message_box::information(parent, QCoreApplication::translate("RoutePhotos", "提示"),
                                     QCoreApplication::translate("RoutePhotos", "网络异常！"),
                                     QCoreApplication::translate("RoutePhotos", "确定"));
        } else {
            CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor, reply.errorMessage);
            message_box::information(parent, QCoreApplication::translate("RoutePhotos", "提示"),
                                     reply.errorMessage,
                                     QCoreApplication::translate("RoutePhotos", "确定"));
        }
        // *pictures has not been touched at this point, so after false the caller's map still
        // holds the previous reply's pictures and must not be saved.
        return false;
    }
    // Entries left out of the map are logged and do not make the reply fail, so the remaining
    // pictures are still used. Each logged number is cut to 40 characters, which bounds the log
    // line whatever the reply contains.
    QStringList skipped;
    QStringList unasked;
    *pictures = MonitorActions::pictureMap(reply.obj, asked, &skipped, &unasked);
    for (const QString &number : qAsConst(skipped))
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
                   QStringLiteral("路由图片的运单号不合规，已跳过: ") + number.left(40));
    for (const QString &number : qAsConst(unasked))
        CLIENT_LOG(QStringLiteral("错误"), LogModule::kMonitor,
                   QStringLiteral("路由图片不属于所查询的运单，已跳过: ") + number.left(40));
    return true;
}

// The detailed error text goes to the log, while the user gets a fixed sentence asking to check
// the network.
void tellNetworkFailure(QWidget *parent, const QString &text)
{
    CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("打印发货"),
               QStringLiteral("网络异常,") + text);
    message_box::information(
        parent, QCoreApplication::translate("RoutePhotos", "错误"),
        QCoreApplication::translate("RoutePhotos", "连接失败或者网络异常，请检查网络后重试！"),
        QCoreApplication::translate("RoutePhotos", "确定"));
}

} // namespace

// ---- files ----

void RoutePictureFiles::setOpenerForTest(Opener fn)
{
    // Passing an empty function brings back the normal writing through WholeFileWrite.
    opener() = std::move(fn);
}

// Decodes the base64 text to an image and encodes it again as JPG, so text that does not decode to
// a picture returns false before any file is opened. False also means the encoding or the writing
// failed.
bool RoutePictureFiles::save(const QString &base64, const QString &path)
{
    const QImage image = base64ToImage(base64.toLatin1(), "JPG");
    if (image.isNull())
        return false;
    // Encoded first: the picture writer does not report a device that stops
    // taking bytes at its end.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG"))
            return false;
    }
    const QString native = QDir::toNativeSeparators(path);
    if (opener()) {
        std::unique_ptr<QIODevice> device = opener()(native);
        // The opener may hand over a device that is already open; opening is attempted only when
        // it is not.
        if (!device || (!device->isOpen() && !device->open(QIODevice::WriteOnly)))
            return false;
        // A short write counts as a failure: 900 of 1000 bytes taken gives false.
        return device->write(bytes) == bytes.size();
    }
    // A picture the disk cannot take whole leaves the file there as it was.
    return WholeFileWrite(native).replace(bytes);
}

// Writes one file per map entry and returns how many failed; a failure does not stop the others.
// The folder must end in a slash because the key is appended directly: "D:/kximages/" and "123_1"
// give "D:/kximages/123_1.JPG". When saved is given, it receives the native path of the files that
// were written, and of no others.
int RoutePictureFiles::saveAll(const QMap<QString, QString> &pictures, const QString &folder,
                               QMap<QString, QString> *saved)
{
    int failed = 0;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        const QString path = folder + it.key() + QStringLiteral(".JPG");
        if (!save(it.value(), path)) {
            ++failed;
            continue;
        }
        if (saved)
            saved->insert(it.key(), QDir::toNativeSeparators(path));
    }
    return failed;
}

// ---- downloader ----

QKXroutePicDownload::QKXroutePicDownload(const QList<QList<QVariant>> &rows, QWidget *parent)
    : QDialog(parent), m_rows(rows)
{
    setObjectName(QStringLiteral("QKXroutePicDownload"));
    m_comm = new HttpCommObject(this);
    m_comm->setDeliverMalformedBodies(true);
    // This signal carries no request kind, which is enough here: the next request goes out only
    // after the reply to the current one has been handled, so a reply belongs to row m_next.
    connect(m_comm, &HttpCommObject::finishedNetWork, this, &QKXroutePicDownload::onReply);
    connect(m_comm, &HttpCommObject::netWorkError, this, &QKXroutePicDownload::onNetworkError);
    // The widgets must exist before downloadNext runs, since it writes to the label and the close
    // button when no row is left. With an empty row list that happens right here, so batchEnded is
    // emitted before a caller can connect to it.
    setupUi();
    downloadNext();
}

void QKXroutePicDownload::setupUi()
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setFixedSize(500, 180);
    setStyleSheet(QStringLiteral("QKXroutePicDownload{border-width: 1px;border-style: solid;"
                                 "border-color: rgb(245, 245, 245);background-color:#2f81ca; }"));
    m_progress = new QProgressBar(this);
    m_label = new QLabel(tr("下载中"), this);
    m_label->setObjectName(QStringLiteral("statusLabel"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_closeButton = new QPushButton(tr("关闭"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setStyleSheet(Styles::outlineButton());
    m_closeButton->setFixedSize(90, 30);
    // The frameless window has no system close button, so this one is revealed when the batch
    // ends, early or not, and also when the folder choice is cancelled.
    m_closeButton->hide();
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);
    // One step per waybill, not per picture: with 4 rows, the bar stands at 2 after two accepted
    // replies, however many pictures they held.
    m_progress->setRange(0, m_rows.size());
    m_progress->setValue(0);
    m_progress->setOrientation(Qt::Horizontal);
    m_progress->setFixedHeight(20);
    m_progress->setStyleSheet(QStringLiteral(
        "QProgressBar{color : solid gray;     border: 1px solid rgb(102, 102, 102); "
        "border-radius: 8px;     background: transparent;padding: 0px;           text-align : "
        "center ;background-color: rgb(255, 255, 255);}  QProgressBar::chunk{border-radius: "
        "6px; background: rgb(0, 153, 255);}"));
    auto *layout = new QVBoxLayout(this);
    layout->addSpacing(50);
    layout->addWidget(m_progress);
    layout->addSpacing(30);
    layout->addWidget(m_label);
    layout->addSpacing(10);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_closeButton);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
}

// One step of a loop driven by replies: it sends the request for row m_next and returns, and
// onReply advances m_next and calls it again. Past the last row it reports the result and ends the
// batch.
void QKXroutePicDownload::downloadNext()
{
    if (m_next < m_rows.size()) {
        requestPictures(m_rows.at(m_next).value(0).toString());
        return;
    }
    // m_unsaved adds up over all waybills, and %n is replaced by it: 3 gives "下载结束，3 张图片未能保存！".
    m_label->setText(m_unsaved == 0 ? tr("下载完成！")
                                    : tr("下载结束，%n 张图片未能保存！", nullptr, m_unsaved));
    m_closeButton->show();
    m_finished = true;
    emit batchEnded();
}

void QKXroutePicDownload::requestPictures(const QString &waybillNo)
{
    m_comm->sendRequest(MonitorActions::transportationUrl(QStringLiteral("/f23")),
                        MonitorActions::photosBody(waybillNo), true, true);
}

// Ends the batch early. m_next is not advanced and the remaining rows are not requested, while
// files already written stay. batchEnded is the same signal as after a full run, so it does not by
// itself tell a listener which of the two happened.
void QKXroutePicDownload::stop()
{
    m_closeButton->show();
    m_finished = true;
    emit batchEnded();
}

void QKXroutePicDownload::onReply(const QByteArray &body)
{
    // The number of the row in progress is handed over so that pictures of other waybills are
    // dropped; m_next must therefore not move before this check. A refusal ends the whole batch,
    // not just this waybill.
    if (!acceptedPictures(this, body, m_rows.value(m_next).value(0).toString(), &m_pictures)) {
        stop();
        return;
    }
    // Pictures that cannot be saved are counted in m_unsaved and do not hold up the batch; the bar
    // and the row advance regardless.
    savePictures();
    m_progress->setValue(m_progress->value() + 1);
    ++m_next;
    downloadNext();
}

void QKXroutePicDownload::savePictures()
{
    if (m_pictures.isEmpty())
        return;
    // The folder is asked for at the first reply that has pictures, so a batch without any does
    // not open the dialog. The choice is kept for later waybills: "D:/pics" becomes
    // "D:/pics/kximages/".
    if (m_folder.isEmpty()) {
        const QString chosen =
            FileDialogs::getExistingDirectory(this, tr("选择目录"), QDir::currentPath());
        if (chosen.isEmpty()) {
            m_label->setText(tr("未选择保存文件夹，无法下载！"));
            m_closeButton->show();
            // All pictures of this waybill count as unsaved. m_folder stays empty, so the next
            // waybill with pictures asks again.
            m_unsaved += m_pictures.size();
            return;
        }
        m_folder = chosen + QStringLiteral("/kximages/");
    }
    // mkpath also succeeds when the folder already exists, so repeating it for later waybills does
    // no harm and recreates a folder removed in between.
    if (!QDir().mkpath(m_folder)) {
        m_unsaved += m_pictures.size();
        return;
    }
    m_unsaved += RoutePictureFiles::saveAll(m_pictures, m_folder);
}

// A failed connection ends the batch instead of skipping one waybill; nothing is sent again.
void QKXroutePicDownload::onNetworkError(const QString &text)
{
    m_closeButton->show();
    tellNetworkFailure(this, text);
    stop();
}

// ---- viewer ----

QKXviewPhotosWidget::QKXviewPhotosWidget(const QList<QList<QVariant>> &rows, QWidget *parent)
    : QDialog(parent), m_rows(rows)
{
    setObjectName(QStringLiteral("QKXviewPhotosWidget"));
    setMinimumSize(960, 800);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setStyleSheet(QStringLiteral("QKXviewPhotosWidget{border-width: 1px;border-style: solid;"
                                 "border-color: rgb(245, 245, 245);}"));
    m_comm = new HttpCommObject(this);
    m_comm->setDeliverMalformedBodies(true);
    // Unlike the downloader, this dialog can have requests for several rows open when the user
    // pages on quickly, so it listens to the signal that returns the kind given with the request.
    connect(m_comm, &HttpCommObject::replyReceived, this, &QKXviewPhotosWidget::onReply);
    connect(m_comm, &HttpCommObject::netWorkError, this, &QKXviewPhotosWidget::onNetworkError);
    setupUi();
    // Shows the first row at once. It needs the list, label and pager built by setupUi, and the
    // connections above to receive the reply.
    showWaybill(0);
}

void QKXviewPhotosWidget::setupUi()
{
    auto *titleBar = new TitleBar(QStringLiteral(":/show_setting/show_setting/card_manager.png"),
                                  tr("图片查看"), this);
    titleBar->setBackgroundColor(QColor(28, 129, 219));
    titleBar->hideMinMaxButtons();
    titleBar->setCloseButtonStyle(QString(), QString());
    connect(titleBar, &TitleBar::titleClose, this, &QDialog::close);
    m_label = new QLabel(tr("运单号："), this);
    m_label->setObjectName(QStringLiteral("waybillLabel"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("pictureList"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setMovement(QListView::Static);
    m_list->setSpacing(10);
    m_list->setMinimumHeight(640);
    m_list->setStyleSheet(Styles::scrollBarHorizontal() + Styles::scrollBarVertical());
    m_pager = new PageJumper(this);
    // One page per waybill; the page number that the jumper reports is used unchanged as the row
    // index.
    m_pager->setTotalPages(uint(m_rows.size()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 8);
    layout->addWidget(titleBar);
    layout->addWidget(m_label);
    layout->addWidget(m_list);
    layout->addStretch();
    auto *pagerRow = new PagerRow(nullptr, m_pager, this);
    pagerRow->setObjectName(QStringLiteral("pagerRow"));
    layout->addWidget(pagerRow);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            &QKXviewPhotosWidget::onItemDoubleClicked);
    connect(m_pager, &PageJumper::signalJump2Page, this,
            [this](uint page) { showWaybill(int(page)); });
}

// The waybill number is the first column of a row. value() gives an empty string for a missing row
// or column, where at() would assert.
QString QKXviewPhotosWidget::numberAt(int index) const
{
    return m_rows.value(index).value(0).toString();
}

void QKXviewPhotosWidget::showWaybill(int index)
{
    // Set before anything else: requestPictures sends it as the request's kind, and showPictures
    // reads it to find the number.
    m_shown = index;
    const QString number = numberAt(index);
    m_label->setText(tr(" 运单号：") + number);
    // The entry for the first picture stands for the whole waybill. The map belongs to GlobalData,
    // not to this dialog, so pictures fetched by an earlier viewer are found too.
    if (GlobalData::instance()->routePhotoFiles().contains(number + QStringLiteral("_1")))
        showPictures();
    else
        requestPictures(number);
}

void QKXviewPhotosWidget::requestPictures(const QString &waybillNo)
{
    // The kind is the row asked for: a late reply for another row is cached
    // but not shown.
    m_comm->sendRequest(MonitorActions::transportationUrl(QStringLiteral("/f23")),
                        MonitorActions::photosBody(waybillNo), true, true, m_shown);
}

void QKXviewPhotosWidget::onReply(int kind, const QByteArray &body)
{
    // The reply is checked against the row it was requested for, not the one on screen. If row 2
    // was asked for and the user has moved to row 3, row 2's pictures are still accepted and
    // cached, and paging back finds them.
    if (!acceptedPictures(this, body, numberAt(kind), &m_pictures))
        return;
    cachePictures();
    if (kind == m_shown)
        showPictures();
}

// Writes the pictures below the application folder and records their paths. A reply without
// pictures, or a folder that cannot be created, leaves the cache unchanged, so the waybill is
// requested again the next time it is shown.
void QKXviewPhotosWidget::cachePictures()
{
    if (m_pictures.isEmpty())
        return;
    const QString folder = AppPaths::appDir() + QStringLiteral("/routePics/");
    if (!QDir().mkpath(folder))
        return;
    QMap<QString, QString> saved;
    // The count of failures is not needed: a picture that could not be written is missing from
    // saved and so gets no new cache entry.
    RoutePictureFiles::saveAll(m_pictures, folder, &saved);
    GlobalData *global = GlobalData::instance();
    // The map is fetched, extended and set back as a whole, which keeps the entries of other
    // waybills; a key already present takes the new path.
    QMap<QString, QString> cache = global->routePhotoFiles();
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        cache.insert(it.key(), it.value());
    global->setRoutePhotoFiles(cache);
}

// Rebuilds the list from the cache alone, so cachePictures has to run first for a fresh reply.
// With nothing cached the list ends up empty, and picturesShown is emitted all the same.
void QKXviewPhotosWidget::showPictures()
{
    const QString number = numberAt(m_shown);
    const QMap<QString, QString> cache = GlobalData::instance()->routePhotoFiles();
    m_list->clear();
    for (int n = 1; n <= kShownPictures; ++n) {
        const QString key = number + QLatin1Char('_') + QString::number(n);
        // Pictures must be numbered from 1 without a gap: with _1, _2 and _4 cached, two tiles are
        // shown.
        if (!cache.contains(key))
            break;
        // Created without a parent because setItemWidget gives it to the list, whose clear() then
        // deletes it along with its item.
        auto *tile = new check_picture_box_t;
        tile->setCheckBoxHidden(true);
        tile->setImagePath(cache.value(key));
        auto *item = new QListWidgetItem(m_list);
        // The item does not take its size from the widget set on it, so the tile's size is passed
        // on as the hint.
        item->setSizeHint(tile->size());
        m_list->setItemWidget(item, tile);
    }
    emit picturesShown();
}

void QKXviewPhotosWidget::onItemDoubleClicked(QListWidgetItem *item)
{
    auto *tile = qobject_cast<check_picture_box_t *>(m_list->itemWidget(item));
    if (!tile)
        return;
    // Removes an earlier preview first, so that m_preview refers to the one preview in use.
    closePreview();
    auto *preview = new BrowseTemplateLabel(tile->imagePath(), this);
    // The preview is a child of the dialog and is laid over its whole area.
    preview->setGeometry(rect());
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &BrowseTemplateLabel::signalClose, this, &QKXviewPhotosWidget::closePreview);
    m_preview = preview;
    preview->show();
}

// Runs both before a new preview opens and on the preview's own signalClose. In the second case
// the preview is still emitting the signal, so it is deleted later from the event loop instead of
// at once.
void QKXviewPhotosWidget::closePreview()
{
    if (m_preview)
        m_preview->deleteLater();
    m_preview = nullptr;
}

// The dialog stays open and the cache is unchanged, so showing the waybill again sends a new
// request.
void QKXviewPhotosWidget::onNetworkError(const QString &text)
{
    tellNetworkFailure(this, text);
}
