/*
 * Shows the configured help videos as a scrollable grid of tiles, three to a row, and opens the
 * address of a pressed tile in a browser. VideoWdt looks up the installed browsers, reads the
 * title-to-address object from the configuration and builds one VideoBtn for each usable entry. A
 * press marks the tile, emits clicked so that VideoWdt clears the other marks, and then starts the
 * browser. Tiles are placed by hand in layoutTiles, which each resize calls after the scroll area
 * has got its new size.
 */
#include "VideoWdt.h"

#include "common/ClientLog.h"
#include "common/JsonConfig.h"
#include "platform/SystemHooks.h"

#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Height of the title strip under the picture. The title's y of 130 in the constructor is the
// tile's 150 minus this value, so the two must change together.
const int kTitleHeight = 20;

} // namespace

// ---------------------------------------------------------------- VideoBtn

VideoBtn::VideoBtn(const QString &iconPath, const QString &title, const QString &url, QWidget *parent)
    : QWidget(parent)
    , m_picture(iconPath)
    , m_url(url)
{
    setFixedSize(150, 150);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setGeometry(0, 130, 150, kTitleHeight);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(false);
    // The title is cut once, for the fixed width of 150 px; a longer one ends in an ellipsis.
    m_titleLabel->setText(fontMetrics().elidedText(title, Qt::ElideRight, 150));
    m_pictureLabel = new QLabel(this);
    m_pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    // Needs the picture label and the fixed size set above, as it computes the geometry from both.
    layoutPicture();
    setMouseTracking(true);
    m_titleLabel->setMouseTracking(true);
    m_pictureLabel->setMouseTracking(true);
}

// Maps each browser's registry key name to its start command. If a command key holds several
// non-empty values, the last one read wins. On other platforms the map is empty, which sends
// openVideo to SystemHooks::openUrl.
QMap<QString, QString> VideoBtn::defaultBrowserCommand()
{
    QMap<QString, QString> result;
#ifdef Q_OS_WIN
    const QString root = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Clients\\StartMenuInternet");
    QSettings clients(root, QSettings::NativeFormat);
    const QStringList names = clients.childGroups();
    for (const QString &name : names) {
        QSettings command(root + QLatin1Char('\\') + name + QStringLiteral("\\shell\\open\\command"),
                          QSettings::NativeFormat);
        const QStringList keys = command.childKeys();
        for (const QString &key : keys) {
            const QString value = command.value(key).toString();
            if (!value.isEmpty())
                result.insert(name, value);
        }
    }
#endif
    return result;
}

// Fills the area above the title while hovered and leaves a margin on each side otherwise. With a
// margin of 5, a 150 x 150 tile would show the picture at 140 x 120, and at 150 x 130 under the
// mouse.
void VideoBtn::layoutPicture()
{
    if (m_hovered)
        m_pictureLabel->setGeometry(0, 0, width(), height() - kTitleHeight);
    else
        m_pictureLabel->setGeometry(m_margin, m_margin, width() - 2 * m_margin,
                                    height() - kTitleHeight - 2 * m_margin);
    // Scaled from the untouched original each time, so repeated hovering does not degrade the
    // picture.
    if (!m_picture.isNull())
        m_pictureLabel->setPixmap(m_picture.scaled(m_pictureLabel->size(), Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation));
    update();
}

void VideoBtn::enterEvent(QEvent *event)
{
    m_hovered = true;
    layoutPicture();
    QWidget::enterEvent(event);
}

void VideoBtn::leaveEvent(QEvent *event)
{
    m_hovered = false;
    layoutPicture();
    QWidget::leaveEvent(event);
}

void VideoBtn::paintEvent(QPaintEvent *event)
{
    if (selected || m_hovered) {
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(237, 246, 253));
        // Leaves a 1 px border free: in a 150 px tile the fill runs from 1 to 148 in both
        // directions. The child labels are drawn on top of it.
        painter.drawRect(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)));
    }
    QWidget::paintEvent(event);
}

void VideoBtn::openVideo()
{
    // fromUserInput completes an address typed without a scheme, so a bare host name becomes an
    // http address and passes the check below.
    const QUrl address = QUrl::fromUserInput(m_url);
    const QString scheme = address.scheme().toLower();
    // Addresses come from the configuration: only web links are opened.
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        CLIENT_LOG("错误", "帮助反馈", QStringLiteral("视频地址无效：") + ClientLog::loggableUrl(address));
        return;
    }
    // Besides choosing the route, this return protects browsers.first() below, which must not be
    // called on an empty map.
    if (browsers.isEmpty()) {
        SystemHooks::openUrl(address);
        return;
    }
    QString program;
    QStringList arguments;
    if (browsers.contains(QStringLiteral("Google Chrome"))) {
        program = browsers.value(QStringLiteral("Google Chrome"));
        arguments << QStringLiteral("--chrome-frame") << QStringLiteral("-new") << m_url;
    } else if (browsers.contains(QStringLiteral("IEXPLORE.EXE"))) {
        program = browsers.value(QStringLiteral("IEXPLORE.EXE"));
        arguments << QStringLiteral("-new") << m_url;
    } else {
        // QMap is sorted by key, so this is the alphabetically first browser name.
        program = browsers.first();
        arguments << m_url;
    }
    SystemHooks::launchDetached(program, arguments);
}

void VideoBtn::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        selected = true;
        update();
        // Emitted before the browser is started, so the marks of the other tiles are already
        // cleared by then.
        emit clicked();
        openVideo();
    }
    QWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------- VideoWdt

VideoWdt::VideoWdt(QWidget *parent)
    : QWidget(parent)
{
    // Must come before build(), which copies the map into each tile.
    m_browsers = VideoBtn::defaultBrowserCommand();
    build(JsonConfig::instance()->value(QStringLiteral("assistance"), QStringLiteral("videos"), QJsonObject()));
}

void VideoWdt::build(const QJsonValue &videos)
{
    // Without videos neither the scroll area nor the layout is created, which is why layoutTiles
    // and resizeEvent test for them.
    if (!videos.isObject() || videos.toObject().isEmpty())
        return;
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("videoScrollArea"));
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea {background-color:transparent;}"));
    m_scrollArea->viewport()->setStyleSheet(QStringLiteral("background-color:transparent;"));
    m_scrollArea->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{background:white;padding-top:3px;padding-bottom:3px;padding-left:2px;"
        "padding-right:2px;border-left:none;}"
        "QScrollBar::handle:vertical{background:#dbdbdb;border-radius:0px;min-height:15px;}"
        "QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{background:none;border:none;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("videoContent"));
    // The scroll area takes ownership of the content widget. It does not resize it, so layoutTiles
    // has to set the size.
    m_scrollArea->setWidget(m_content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);

    const QJsonObject object = videos.toObject();
    // QJsonObject iterates in key order, so the tiles are sorted by title and do not follow the
    // order in the configuration.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString title = it.key();
        // toString() gives an empty string for a value that is not a string, so such an entry is
        // skipped below.
        const QString address = it.value().toString();
        if (title.isEmpty() || address.isEmpty())
            continue;
        auto *tile = new VideoBtn(QStringLiteral(":/images/assist/video.png"), title, address, m_content);
        // The number is taken before the append, so names run video0, video1 and so on without
        // gaps for skipped entries.
        tile->setObjectName(QStringLiteral("video%1").arg(m_tiles.size()));
        tile->browsers = m_browsers;
        m_tiles.append(tile);
        connect(tile, &VideoBtn::clicked, this, [this, tile] { onTileClicked(tile); });
    }
}

// Keeps the mark on a single tile. The flag is a plain field, so each tile needs an explicit
// update() to show the change.
void VideoWdt::onTileClicked(VideoBtn *clicked)
{
    for (VideoBtn *tile : qAsConst(m_tiles)) {
        tile->selected = tile == clicked;
        tile->update();
    }
}

void VideoWdt::layoutTiles()
{
    if (m_tiles.isEmpty() || !m_scrollArea)
        return;
    const int n = m_tiles.size();
    const int w = m_tiles.first()->width();
    const int h = m_tiles.first()->height();
    // Rounds up to full rows of three: 7 tiles give 9 / 3 = 3 rows. With 150 px tiles the content
    // is then 3 * 160 + 10 = 490 px high.
    const int rows = (n + 2) / 3;
    int contentHeight = rows * (h + 10) + 10;
    if (contentHeight < m_scrollArea->height())
        contentHeight = m_scrollArea->height() - 10;
    int contentWidth = m_scrollArea->width();
    if (m_scrollArea->verticalScrollBar()->isVisible())
        contentWidth -= 15;
    m_content->resize(contentWidth, contentHeight);
    // The spare width is split into four equal gaps. At 530 px with 150 px tiles each gap is 20
    // px, and tile 4 (column 1, row 1) goes to x = 150 + 40 = 190 and y = 160 + 10 = 170. Below
    // 450 px the gap turns negative and the tiles overlap.
    const int gap = (contentWidth - 3 * w) / 4;
    for (int i = 0; i < n; ++i)
        m_tiles.at(i)->move(w * (i % 3) + gap * (i % 3 + 1), (h + 10) * (i / 3) + 10);
}

void VideoWdt::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scroll area takes its new size from the layout first.
    if (layout())
        layout()->activate();
    layoutTiles();
}
