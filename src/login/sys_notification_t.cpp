/*
 * Shows one announcement as a frameless popup that stays on top, with a title, an HTML text, a box
 * to stop showing it again and one action button. The button either closes the popup or starts the
 * installer download, depending on the flag given to the constructor. Ticking the box writes the
 * choice to the system database at once, and the tick is taken back if the write is refused. The
 * window is dragged by its drawn title bar, the top 60 pixels.
 */
#include "sys_notification_t.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "downloadUpdateDialog.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/message_box.h"
#include "common/widgets/PictureCheckBoxes.h"
#include "database/DatabaseOperator.h"
#include "database/SystemFileError.h"

sys_notification_t::sys_notification_t(const QString &title, const QString &detail, bool jumpd,
                                       const QString &link, const QString &seqId, QWidget *parent)
    : QDialog(parent), m_seqId(seqId), m_link(link)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("sys_notification_t"));
    // The selector uses the object name set above, so the white background is not inherited by the
    // child widgets.
    setStyleSheet(QStringLiteral("QWidget#sys_notification_t{background-color:white;border:5px #000000}"));
    setAttribute(Qt::WA_StyledBackground);
    // Has to come before the title bar is laid out, because the positions below are computed from
    // width().
    setFixedSize(500, 600);

    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setStyleSheet(
        QStringLiteral("QWidget#titleBar{ background-image: url(:/images/new_hand_order/topbar.png);}"));
    titleBar->setGeometry(0, 0, width(), 60);
    const QPixmap brand(QStringLiteral(":/login/login/login/brisklet.png"));
    auto *brandLabel = new QLabel(titleBar);
    brandLabel->setPixmap(brand);
    // Centres the picture in the 60-pixel bar: one 20 pixels high gets y = (60 - 20) / 2 = 20. A
    // picture that cannot be loaded has size 0, and the label is then invisible.
    brandLabel->setGeometry(10, (60 - brand.height()) / 2, brand.width(), brand.height());
    auto *caption = new QLabel(tr("系统公告"), titleBar);
    caption->setStyleSheet(Styles::titleBarCaption());
    QFont captionFont = caption->font();
    captionFont.setPixelSize(18);
    captionFont.setBold(true);
    caption->setFont(captionFont);
    caption->setAlignment(Qt::AlignCenter);
    // Centred on the window, not on the space between logo and close button: (500 - 160) / 2 puts
    // the caption at x 170.
    caption->setGeometry((width() - 160) / 2, 0, 160, 60);
    auto *close = new QPushButton(titleBar);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(QIcon(QStringLiteral(":/images/new_hand_order/close.png")));
    close->setStyleSheet(QStringLiteral(
        "QPushButton{ background-color:rgb(14,127,222); color: #ffffff; border:none;border-radius: 3px}"
        "QPushButton:hover{ background-color:rgb(181,181,181)}"
        "QPushButton:pressed{ background-color:rgb(14, 127, 222)}"));
    close->setGeometry(width() - 40, 15, 30, 30);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("announcementTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFixedHeight(40);

    m_detail = new QTextEdit(this);
    m_detail->setObjectName(QStringLiteral("announcementDetail"));
    m_detail->setStyleSheet(QStringLiteral(
        "QTextEdit{border: 1px solid #d7d7d7; }"
        "QScrollBar:vertical{width:6px;background:transparent;}"
        "QScrollBar::handle:vertical{background:#c8c8c8;border-radius:3px;}"));
    m_detail->setReadOnly(true);
    // The text is read as HTML, so characters such as < in a plain announcement must arrive
    // escaped to be shown.
    m_detail->setHtml(detail);

    m_hideBox = new CheckBox(tr("不再提示这条"), this);
    m_hideBox->setObjectName(QStringLiteral("hideBox"));
    m_button = new QPushButton(tr("立即前往"), this);
    m_button->setObjectName(QStringLiteral("actionButton"));
    m_button->setFixedSize(80, 30);
    m_button->setStyleSheet(Styles::outlineButton());

    auto *content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_title);
    auto *textRow = new QHBoxLayout;
    textRow->addSpacing(10);
    textRow->addWidget(m_detail);
    textRow->addSpacing(10);
    content->addLayout(textRow);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_hideBox);
    buttonRow->addStretch();
    buttonRow->addWidget(m_button);
    buttonRow->addSpacing(10);
    content->addLayout(buttonRow);
    content->addSpacing(10);
    auto *outer = new QVBoxLayout(this);
    // The title bar lies outside the layouts; this top margin of 60 equals its height and keeps
    // the content from sliding under it. A change of the height must be made in both places, and
    // in mousePressEvent().
    outer->setContentsMargins(0, 60, 0, 0);
    outer->addLayout(content);

    connect(m_hideBox, &CheckBox::clicked, this, &sys_notification_t::slot_show);
    // The button starts with the text for the jump, so only the other case renames it. Exactly one
    // of the two slots is connected.
    if (jumpd) {
        connect(m_button, &QPushButton::clicked, this, &sys_notification_t::slot_jumped);
    } else {
        m_button->setText(tr("确定"));
        connect(m_button, &QPushButton::clicked, this, &QDialog::close);
    }
}

void sys_notification_t::slot_show(bool checked)
{
    // Without an id or a database there is nothing to store the choice under. The box then keeps
    // its new state, but only for as long as this popup exists.
    if (m_seqId.isEmpty() || !m_database)
        return;
    // Clears the error of an earlier write before this one is tried, so that it is not taken for
    // the reason of a refusal now. The step is skipped when the database has no such driver.
    if (SqlCipherDriver *driver = sqlCipherDriver(m_database->systemDatabase()))
        driver->clearLastWriteError();
    if (m_database->setNotificationShown(m_seqId, checked))
        return;
    // Refused (another program holds the file, a full disk): the box shows what the file
    // keeps, and the clerk reads that the choice was not kept.
    m_hideBox->setChecked(!checked);
    message_box::information(
        this, tr("提示"),
        DatabaseOperator::refusalText(checked ? tr("“不再提示这条”未能保存，下次登录仍会显示此公告。")
                                              : tr("“不再提示这条”未能取消，下次登录不再显示此公告。"),
                                      systemFileWriteError(m_database)),
        tr("确定"));
}

void sys_notification_t::slot_jumped()
{
    // The link only decides whether the jump is allowed, and it is tested for emptiness alone. The
    // address that is downloaded comes from GlobalData.
    if (m_link.isEmpty()) {
        message_box::information(this, tr("错误"), tr("跳转失败，URL不合法！"), tr("确定"));
        return;
    }
    // The download dialog outlives the popup: it belongs to the popup's parent.
    auto *dialog = new downloadUpdateDialog(parentWidget());
    // No pointer to the dialog is kept after this method, so it has to delete itself when it is
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The address and checksum must be in place before slot_clicked() is called below.
    dialog->url = GlobalData::instance()->installerUrl();
    dialog->md5 = GlobalData::instance()->installerMd5();
    close();
    // Runs through the local pointer after the popup has closed. As the dialog is not a child of
    // the popup, closing the popup leaves it alive.
    dialog->slot_clicked();
}

void sys_notification_t::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(0x96, 0x96, 0x96));
    // The outline is drawn one pixel beyond the given size, so 499 by 599 keeps the right and
    // bottom lines inside the 500 by 600 window.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void sys_notification_t::mousePressEvent(QMouseEvent *event)
{
    // Only a left press in the title bar starts a drag: y 59 does, y 60 does not. A press
    // elsewhere also clears a drag still marked as running.
    m_dragging = event->button() == Qt::LeftButton && event->pos().y() < 60;
    m_lastPosition = event->globalPos();
    QDialog::mousePressEvent(event);
}

void sys_notification_t::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        move(pos() + event->globalPos() - m_lastPosition);
        // Makes the next event add only the distance moved since this one.
        m_lastPosition = event->globalPos();
    }
    QDialog::mouseMoveEvent(event);
}

void sys_notification_t::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
