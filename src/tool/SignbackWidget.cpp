/*
 * Shows the shared sign-back pictures as tiles and changes them through blocking gateway requests.
 * m_pictures is the page's copy of the map in GlobalData, keyed by picture path: it is loaded when
 * the page is built and whenever it is shown, and written back after an upload run or a deletion.
 * refreshList() rebuilds the tiles from that copy and resets m_selected, which the tick slots then
 * keep in step. Uploads are checked by SignbackRules before the first request, and those left in
 * doubt are settled by reading the gateway's list.
 */
#include "SignbackWidget.h"

#include "SignbackRules.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/HelperFunctions.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "common/widgets/Tiles.h"
#include "communication/GatewayReply.h"
#include "communication/HttpCommObject.h"
#include "platform/DialogAnswers.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

QString addPath()
{
    return GlobalData::hostUrl() + QStringLiteral("/kx_nqp_toolbox/toolBoxService/f31");
}
QString deletePath()
{
    return GlobalData::hostUrl() + QStringLiteral("/kx_nqp_toolbox/toolBoxService/f33");
}
// Adds the host to the path from SignbackRules, which knows nothing of GlobalData.
QString listPath(int page)
{
    return GlobalData::hostUrl() + SignbackRules::listPath(page);
}

QString listScrollStyle()
{
    return QStringLiteral(
        "QScrollBar:vertical{background:#FFFFFF;border-left:1px solid #d7d7d7;width:15px;}"
        "QScrollBar::handle:vertical{background:#dbdbdb;min-height:20px;}"
        "QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:#FFFFFF;}");
}

} // namespace

SignbackWidget::SignbackWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SignbackWidget"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    m_backButton = new QPushButton(tr("< 返回"), this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setMinimumSize(70, 28);
    auto *title = new QLabel(tr("签单返还"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    m_counterBox = new QCheckBox(this);
    m_counterBox->setObjectName(QStringLiteral("counterBox"));
    m_addButton = new QPushButton(tr("新增"), this);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setMinimumSize(70, 28);
    m_deleteButton = new QPushButton(tr("删除"), this);
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->setMinimumSize(70, 28);
    for (QPushButton *b : {m_backButton, m_addButton, m_deleteButton})
        b->setStyleSheet(Styles::outlineButton());

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("pictureList"));
    m_list->setViewMode(QListView::IconMode);
    // Static keeps the user from dragging tiles about; Adjust lays them out again when the page is
    // resized.
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSpacing(10);
    m_list->verticalScrollBar()->setStyleSheet(listScrollStyle());

    auto *top = new QHBoxLayout;
    top->addWidget(m_backButton);
    top->addWidget(title);
    top->addStretch();
    auto *second = new QHBoxLayout;
    second->addWidget(m_counterBox);
    second->addStretch();
    second->addWidget(m_addButton);
    second->addSpacing(10);
    second->addWidget(m_deleteButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->addLayout(top);
    layout->addLayout(second);
    layout->addWidget(m_list);

    m_pictures = GlobalData::instance()->signBackImages();
    refreshList();

    m_request = new HttpCommObject(this);
    connect(m_backButton, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_addButton, &QPushButton::clicked, this, [this] { slot_add_cliecked(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { slot_del_clicked(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &SignbackWidget::slot_show_picture);
    // clicked comes from the user's click and not from setChecked(), so only a real click ticks or
    // clears all tiles.
    connect(m_counterBox, &QCheckBox::clicked, this, [this](bool on) { slot_all_checked(on); });
    connect(m_request, &HttpCommObject::finishedNetWork, this,
            &SignbackWidget::slot_networkFinished);
    connect(m_request, &HttpCommObject::netWorkError, this, &SignbackWidget::slot_networkError);
}

// The tiles come in the order of the list, which refreshList() fills in the key order of the map.
// Items whose widget is not a picture tile are skipped.
QList<check_picture_box_t *> SignbackWidget::tiles() const
{
    QList<check_picture_box_t *> result;
    for (int i = 0; i < m_list->count(); ++i)
        if (auto *tile = qobject_cast<check_picture_box_t *>(m_list->itemWidget(m_list->item(i))))
            result << tile;
    return result;
}

void SignbackWidget::updateCounter()
{
    m_counterBox->setText(SignbackRules::counterText(m_pictures.size(), m_selected));
}

// Call this after any change to m_pictures. The old tiles go with their items, so every tick is
// lost and the selection count starts again at 0.
void SignbackWidget::refreshList()
{
    m_list->clear();
    for (auto it = m_pictures.constBegin(); it != m_pictures.constEnd(); ++it) {
        auto *tile = new check_picture_box_t;
        tile->setImagePath(it.key());
        auto *item = new QListWidgetItem;
        // The item does not take its size from the widget set on it; without the hint the grid
        // would not reserve the tile's space.
        item->setSizeHint(tile->size());
        m_list->addItem(item);
        // The item must already be in the list, since the widget is attached to its position
        // there. The list then owns the tile.
        m_list->setItemWidget(item, tile);
        connect(tile, &check_picture_box_t::stats_changed, this,
                &SignbackWidget::slot_status_changed);
    }
    m_selected = 0;
    updateCounter();
}

// Takes over what was set in the shared map since the last load, before the page appears. Ticks do
// not survive hiding and showing the page.
void SignbackWidget::showEvent(QShowEvent *event)
{
    m_pictures = GlobalData::instance()->signBackImages();
    refreshList();
    QWidget::showEvent(event);
}

void SignbackWidget::slot_all_checked(bool checked)
{
    for (check_picture_box_t *tile : tiles())
        tile->setChecked(checked);
    // Set outright after the loop, so the count is right whatever slot_status_changed() added or
    // took off while the tiles were being switched.
    m_selected = checked ? m_pictures.size() : 0;
    updateCounter();
}

void SignbackWidget::slot_status_changed(bool checked)
{
    if (checked)
        ++m_selected;
    else
        m_selected = qMax(0, m_selected - 1);
    updateCounter();
}

// Lays a full-size view of the picture over the page, as large as the page is at that moment. At
// most one view is current: an earlier one is released first.
void SignbackWidget::slot_show_picture(QListWidgetItem *item)
{
    auto *tile = qobject_cast<check_picture_box_t *>(m_list->itemWidget(item));
    if (!tile)
        return;
    if (m_viewer)
        m_viewer->deleteLater();
    m_viewer = new BrowseTemplateLabel(tile->imagePath(), this);
    m_viewer->setObjectName(QStringLiteral("pictureViewer"));
    // The view deletes itself on closing; m_viewer is a QPointer and turns null then, so it never
    // dangles.
    m_viewer->setAttribute(Qt::WA_DeleteOnClose);
    m_viewer->setFixedSize(size());
    connect(m_viewer, &BrowseTemplateLabel::signalClose, this,
            &SignbackWidget::sltoFreeBrowseWidget);
    m_viewer->show();
    m_viewer->raise();
}

// Runs from a signal of the view itself, hence deleteLater() and not a direct delete. Clearing
// m_viewer makes viewer() return null at once, before the event loop has destroyed the view.
void SignbackWidget::sltoFreeBrowseWidget()
{
    if (m_viewer)
        m_viewer->deleteLater();
    m_viewer = nullptr;
}

void SignbackWidget::slot_networkFinished(const QByteArray &body)
{
    // The page's own requests are blocking; nothing of a late reply is kept.
    Q_UNUSED(body)
}

void SignbackWidget::slot_networkError(const QString &text)
{
    CLIENT_LOG("错误", LogModule::kToolbox, QStringLiteral("网络异常，") + text);
}

// Runs in three stages: choose and check the files, upload them one at a time, then settle the
// doubtful ones by the gateway's list. Work goes into a copy of the map, and m_pictures is
// replaced only at the end.
void SignbackWidget::slot_add_cliecked()
{
    const int limit = SignbackRules::kMaxPictures;
    if (m_pictures.size() >= limit) {
        message_box::information(this, tr("提示"),
                                 tr("图片数量已超最大限制 %n 张，请先删除！", nullptr, limit),
                                 tr("确定"));
        return;
    }
    const QStringList files =
        FileDialogs::getOpenFileNames(this, tr("文件选择"), GlobalData::instance()->lastDirectory(),
                                      QStringLiteral("Image (*.png *.jpg)"));
    if (files.isEmpty())
        return;
    // Taken from the dialog's own paths, which use "/", before they are turned into native
    // separators below. The folder is remembered even if the files are then refused.
    GlobalData::instance()->setLastDirectory(
        files.first().left(files.first().lastIndexOf(QLatin1Char('/'))));
    QStringList chosen;
    for (const QString &file : files)
        chosen << QDir::toNativeSeparators(file);

    // All files are checked before the first upload, so a bad one stops the whole choice with
    // nothing sent.
    switch (SignbackRules::checkChosen(chosen, m_pictures.keys())) {
    case SignbackRules::Check::DuplicateName:
        message_box::information(this, tr("提示"),
                                 tr("存在相同文件名文件，请修改文件名后重新添加！"), tr("确定"));
        return;
    case SignbackRules::Check::TooLarge:
        message_box::information(this, tr("提示"), tr("图片大小不能超过300KB，请重新选择！"),
                                 tr("确定"));
        return;
    case SignbackRules::Check::TooMany:
        message_box::information(this, tr("提示"),
                                 tr("图片数量已超最大限制 %n 张，请重新选择！", nullptr, limit),
                                 tr("确定"));
        return;
    case SignbackRules::Check::Ok:
        break;
    }

    // Upload one by one. The map takes the pictures the server accepted,
    // never one that was not uploaded.
    QMap<QString, QString> result = m_pictures;
    QStringList unsettled; // sent without an answer, or refused
    bool refused = false;
    for (const QString &path : chosen) {
        const QString name = SignbackRules::pictureName(path);
        const QByteArray body = SignbackRules::addBody(
            name, imageFileToBase64(path, SignbackRules::uploadFormat(path)));
        // The call blocks until the request is over, so replyData() below belongs to this picture.
        const int sent = m_request->sendRequestSync(addPath(), body, true);
        // Leaves at once, with m_pictures, the tiles and the shared map as they were.
        if (sent == HttpCommObject::SessionInvalid)
            return;
        // A failed request gets a default reply, so that both cases run through the same checks
        // below.
        const GatewayReply reply = sent == HttpCommObject::Done
                                       ? GatewayReply::read(m_request->replyData())
                                       : GatewayReply();
        if (reply.outcomeUnknown()) {
            // Neither kept nor refused: the gateway may have kept it before
            // the answer was lost or spoiled.
            CLIENT_LOG("错误", LogModule::kToolbox, QStringLiteral("[响应] 网络异常。"));
            unsettled << path;
            continue;
        }
        if (!reply.accepted()) {
            CLIENT_LOG(
                "错误", LogModule::kToolbox,
                QStringLiteral("[响应] 上传图片失败, 错误: %1, 文件名: %2").arg(reply.errorMessage, name));
            message_box::information(this, tr("错误"), reply.errorMessage, QStringLiteral("OK"));
            unsettled << path;
            refused = true;
            // A refusal ends the run: the files after it are not sent and stand in neither result
            // nor unsettled. An unknown outcome, in contrast, goes on with the next file.
            break;
        }
        // The key is the local path, which the tile loads its picture from. The value stays empty
        // here; only pictures settled by the list get the gateway's url.
        result.insert(path, QString());
    }

    // What the gateway holds settles the pictures not accepted: one it holds
    // is shown (and can be deleted); the others failed.
    int failed = 0;
    QMap<QString, QString> held;
    // The list is requested only if something is in doubt. If it cannot be read, every unsettled
    // picture counts as failed.
    const bool listed = !unsettled.isEmpty() && readHeldPictures(&held);
    for (const QString &path : qAsConst(unsettled)) {
        const QString name = SignbackRules::pictureName(path);
        // Matched by name, because the gateway was sent the name and not the local path.
        if (listed && held.contains(name))
            result.insert(path, held.value(name));
        else
            ++failed;
    }

    // Comparing sizes is enough: entries are only added, and checkChosen() has ruled out a chosen
    // path that is already a key.
    const bool changed = result.size() != m_pictures.size();
    m_pictures = result;
    if (changed)
        refreshList();
    // After a refusal the clerk has already seen its message, and the unsent files would make the
    // counts wrong. Otherwise, with 3 files of which 1 stays unsettled and is not held, failed is
    // 1 and the text reports 2 added and 1 failed.
    if (!refused) {
        const QString summary =
            failed == 0 ? tr("新增成功 ")
                        : tr("新增成功 %1 张， 失败 %2 张").arg(chosen.size() - failed).arg(failed);
        message_box::information(this, tr("提示"), summary, tr("确定"));
    }
    GlobalData::instance()->setSignBackImages(m_pictures);
}

// Collects all pages first and fills held only when each one came, so a partial list can't make a
// stored picture look missing.
bool SignbackWidget::readHeldPictures(QMap<QString, QString> *held)
{
    QList<SignbackRules::ListedPicture> read;
    // Starts at 1 so that the first page is always requested; its reply then sets the real count.
    // A reported 0 ends the loop after that page.
    int pages = 1;
    // The list holds kMaxPictures at most; a page count beyond that is not read.
    const int lastPage = 2 + SignbackRules::kMaxPictures / SignbackRules::kListPageSize;
    for (int page = 1; page <= pages && page <= lastPage; ++page) {
        if (m_request->sendRequestSync(listPath(page), QByteArray(), true) != HttpCommObject::Done
            || !SignbackRules::readListPage(GatewayReply::read(m_request->replyData()), &read,
                                            &pages)) {
            CLIENT_LOG("错误", LogModule::kToolbox,
                       QStringLiteral("[响应] 签单返还图片列表读取失败。"));
            return false;
        }
    }
    held->clear();
    for (const SignbackRules::ListedPicture &picture : qAsConst(read))
        if (!picture.name.isEmpty())
            held->insert(picture.name, picture.url);
    return true;
}

// Removes pictures locally only after the gateway has confirmed, so every early return leaves the
// map and the tiles unchanged.
void SignbackWidget::slot_del_clicked()
{
    QStringList paths;
    for (check_picture_box_t *tile : tiles())
        if (tile->isChecked())
            paths << tile->imagePath();
    if (paths.isEmpty())
        return;
    // Enter keeps the pictures.
    if (message_box::question(this, tr("删除"), tr("确定删除所选的%n个模板?", nullptr, paths.size()),
                              tr("取消"), tr("确定"), message_box::Default::Cancel)
        != 1)
        return;
    const int sent =
        m_request->sendRequestSync(deletePath(), SignbackRules::deleteBody(paths), true);
    if (sent == HttpCommObject::SessionInvalid)
        return;
    if (sent == HttpCommObject::Failed) {
        message_box::information(this, tr("删除失败"), tr("网络异常，请稍后再试！ "), tr("确定"));
        return;
    }
    // A body that is not a JSON object gives an empty object, in which "success" reads as false,
    // so it is handled as a refusal.
    const QJsonObject reply = QJsonDocument::fromJson(m_request->replyData()).object();
    if (!reply.value(QStringLiteral("success")).toBool()) {
        message_box::information(this, tr("删除失败"),
                                 reply.value(QStringLiteral("errorMessage")).toString(),
                                 tr("确定"));
        return;
    }
    // The gateway is sent names, but the map is keyed by path, so the full paths are removed here.
    for (const QString &path : paths)
        m_pictures.remove(path);
    refreshList();
    GlobalData::instance()->setSignBackImages(m_pictures);
}

void SignbackWidget::paintEvent(QPaintEvent *event)
{
    // A plain QWidget subclass draws its style sheet background only if paintEvent asks the style
    // for it.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(QColor(240, 220, 230));
    // Left, bottom and right edges only; the top stays open. The - 1 keeps the lines inside the
    // widget.
    painter.drawLine(1, 1, 1, height() - 1);
    painter.drawLine(1, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, height() - 1, width() - 1, 0);
    QWidget::paintEvent(event);
}

BrowseTemplateLabel *SignbackWidget::viewer() const
{
    return m_viewer;
}
