/*
 * Shows a waybill's route events as a vertical timeline. Records reach the dialog as JSON,
 * TracerouteWidget turns them into a map from formatted scan time to remark, and TracerouteView
 * places a pair of labels for each entry and paints the line and circles beside them. The map's
 * key order is time order, so the view walks it backwards to put the newest event on top. Labels
 * and circles come from separate loops that must advance by the same step per row, so a change to
 * one has to be made in the other.
 */
#include "TracerouteDlg.h"

#include "common/HelperFunctions.h"
#include "common/TitleBar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kMarker = QStringLiteral("电话:");
constexpr int kPhoneLength = 11;
// Shared by the header and the view, so that the header's divider continues as the timeline below
// it.
constexpr int kLineX = 240;
constexpr int kMarkerLeft = kLineX - 12; // the latest event's circle

QString scrollBarStyle()
{
    return QStringLiteral(
        "QScrollBar:vertical{background:#FFFFFF;padding-top:3px;padding-bottom:3px;padding-left:"
        "2px;padding-right:2px;border-left:1px solid #d7d7d7;}QScrollBar::handle:vertical{"
        "background:#dbdbdb;border-radius:0px;min-height:15px;}QScrollBar::handle:vertical:hover{"
        "background:#d0d0d0;}QScrollBar::add-line:vertical{background:url() center no-repeat;}"
        "QScrollBar::sub-line:vertical{background:url() center no-repeat;}");
}

} // namespace

// ---- view ----

TracerouteView::TracerouteView(QWidget *parent, const QString &notificationMsg)
    : QWidget(parent), m_notification(notificationMsg)
{
    setAutoFillBackground(true);
}

// Estimates the wrapping as the one-line width divided by the room, rounded up: at a width of 600
// the room is 320, so 700 pixels of text give 3 lines. It measures with the view's own font, which
// is why setRoutes sets the 15 pixel size before asking for the height.
int TracerouteView::lineCount(const QString &text) const
{
    if (text.isEmpty())
        return 1;
    const int room = width() - 280;
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text);
    // Keeps a view no wider than its margins from dividing by zero or a negative number; each
    // pixel of text then counts as a line.
    if (room <= 0)
        return qMax(1, textWidth);
    return qMax(1, int(std::ceil(double(textWidth) / room)));
}

int TracerouteView::contentHeight() const
{
    int height = 30;
    for (const QString &text : m_rows)
        height += 20 * lineCount(text) + 25;
    return height + 5;
}

// Replaces everything shown. The old labels go first, since buildRows only adds new ones; after
// that the view holds either the rows or the placeholder picture, not both.
void TracerouteView::setRoutes(const QMap<QString, QString> &rows)
{
    m_rows.clear();
    qDeleteAll(m_labels);
    m_labels.clear();
    if (!rows.isEmpty()) {
        delete m_empty;
        m_empty = nullptr;
        m_rows = rows;
        QFont f = font();
        f.setPixelSize(15);
        setFont(f);
        resize(width(), contentHeight());
        buildRows();
        return;
    }
    // The parent is the scroll area's viewport once setWidget has run, so its height centres the
    // picture in the visible part.
    if (parentWidget())
        resize(width(), parentWidget()->height());
    if (!m_empty) {
        m_empty = new QLabel(this);
        m_empty->setObjectName(QStringLiteral("routeNull"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setPixmap(QPixmap(QStringLiteral(":/images/monitor/routeNull.png")));
    }
    m_empty->setGeometry(0, 0, width(), height());
    m_empty->show();
}

void TracerouteView::buildRows()
{
    QFont f = font();
    f.setPixelSize(15);
    setFont(f);
    m_bannerHeight = m_notification.isEmpty() ? 0 : 40;
    // paintTimeline starts its circles at the same height: 30 without a notification, 50 with one.
    int y = m_bannerHeight / 2 + 30;
    bool latest = true;
    for (auto it = m_rows.constEnd(); it != m_rows.constBegin();) {
        --it;
        const int lines = lineCount(it.value());
        auto *time = new QLabel(it.key(), this);
        time->setObjectName(QStringLiteral("routeTime"));
        time->setFont(f);
        // As wide and high as the time needs (at least 200 x 15); a wider
        // one starts left of x 20 so as to end short of the markers.
        const QSize needed = time->sizeHint();
        const int timeWidth = qMax(200, needed.width());
        // A width of 200 leaves x at 20, 215 gives 228 - 6 - 215 = 7, and from 220 on x stays at
        // 2. Extra height is split above and below: a label 21 high starts 3 above y.
        time->setGeometry(qMax(2, qMin(20, kMarkerLeft - 6 - timeWidth)),
                          y - qMax(0, needed.height() - 15) / 2, timeWidth,
                          qMax(15, needed.height()));
        auto *text = new QLabel(it.value(), this);
        text->setObjectName(QStringLiteral("routeText"));
        text->setGeometry(260, y, width() - 21 - 260, 20 * lines - 6);
        text->setWordWrap(true);
        text->setMargin(0);
        text->setAlignment(it.value().contains(QLatin1String("</font>"))
                               ? Qt::AlignLeft | Qt::AlignTop
                               : Qt::AlignLeft | Qt::AlignVCenter);
        time->setFont(f);
        text->setFont(f);
        if (latest) {
            time->setStyleSheet(QStringLiteral("QLabel{color:#1c81db}"));
            text->setStyleSheet(QStringLiteral("QLabel{color:#1c81db}"));
            latest = false;
        }
        // Children added to a parent that is already visible stay hidden until they are shown.
        time->show();
        text->show();
        m_labels << time << text;
        // Must equal the step in contentHeight and paintTimeline; a text of two lines puts the
        // next row 65 lower.
        y += 20 * lines + 25;
    }
    update();
}

void TracerouteView::paintEvent(QPaintEvent *event)
{
    if (!m_rows.isEmpty()) {
        QPainter painter(this);
        paintTimeline(painter);
    }
    QWidget::paintEvent(event);
}

void TracerouteView::paintTimeline(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_notification.isEmpty()) {
        m_bannerHeight = 40;
        painter.fillRect(QRect(2, 0, width(), 40), QColor(253, 253, 189));
        painter.setPen(QColor(255, 193, 37));
        painter.drawText(QRect(17, 0, width() - 4, 40), m_notification);
    } else {
        m_bannerHeight = 0;
    }
    QFont f = font();
    f.setPixelSize(15);
    painter.setFont(f);
    painter.setPen(QColor(Qt::lightGray));
    // Drawn before the circles so that they cover the line.
    painter.drawLine(kLineX, m_bannerHeight, kLineX, height());

    int d = 30;
    const int c = m_bannerHeight / 2;
    bool latest = true;
    for (auto it = m_rows.constEnd(); it != m_rows.constBegin();) {
        --it;
        if (latest) {
            painter.setPen(QColor(Qt::lightGray));
            painter.setBrush(QColor(QStringLiteral("#1c81db")));
            // Both kinds of circle are centred on the line (228 + 12 and 234 + 6 are 240) and 7
            // below the row's y (-5 + 12 and 1 + 6), the middle of a one-line text label, which is
            // 14 high.
            painter.drawEllipse(228, c + d - 5, 24, 24);
            painter.setPen(QPen(Qt::white, 2));
            painter.drawLine(234, c + d + 10, 240, c + d + 2);
            painter.drawLine(240, c + d + 2, 246, c + d + 10);
            latest = false;
        } else {
            painter.setPen(Qt::white);
            painter.setBrush(QColor(Qt::lightGray));
            painter.drawEllipse(234, c + d + 1, 12, 12);
        }
        d += 20 * lineCount(it.value()) + 25;
    }
}

// ---- header ----

TraceRouteHeader::TraceRouteHeader(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(50);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(QStringLiteral("#eeeeee")));
    setPalette(p);
    setAutoFillBackground(true);
}

void TraceRouteHeader::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(QColor(Qt::gray));
    painter.drawLine(kLineX, 5, kLineX, height() - 10);
    QFont f = font();
    f.setPixelSize(20);
    painter.setFont(f);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(f);
    const int baseline = metrics.height() / 2 + height() / 2 - 5;
    const QString time = tr("时间");
    const QString place = tr("地点和追踪进度");
    painter.drawText(120 - metrics.horizontalAdvance(time) / 2, baseline, time);
    // Centred in the part right of the line: at a width of 600 the middle is 180 + 240 = 420.
    painter.drawText((width() - kLineX) / 2 - metrics.horizontalAdvance(place) / 2 + kLineX,
                     baseline, place);
    QWidget::paintEvent(event);
}

// ---- timeline widget ----

TracerouteWidget::TracerouteWidget(QWidget *parent, const QString &notificationMsg)
    : QWidget(parent)
    , m_view(new TracerouteView(nullptr, notificationMsg))
    , m_area(new QScrollArea(this))
{
    auto *header = new TraceRouteHeader(this);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership here, so the view could be created without a parent. It does
    // not resize its widget by default, so setRoutes and resizeEvent set the view's size.
    m_area->setWidget(m_view);
    m_view->show();
    m_area->verticalScrollBar()->setStyleSheet(scrollBarStyle());
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_area);
}

void TracerouteWidget::resizeEvent(QResizeEvent *event)
{
    // Leaves 15 pixels for the vertical scroll bar; the height stays as setRoutes set it.
    m_view->resize(m_area->width() - 15, m_view->height());
    QWidget::resizeEvent(event);
}

// Gives the time in the system's zone: 1600000000000 becomes "2020-09-13 20:26:40 星期日" at UTC+8.
// The fixed-width date and time come before the weekday, so text order is time order, which the
// view's map relies on.
QString TracerouteWidget::formatScanTime(const QString &msecs)
{
    if (msecs.size() < 4)
        return QString();
    const qint64 ms = msecs.toLongLong();
    // The weekday in the client's language, whatever the system's locale.
    return QLocale(QLocale::Chinese, QLocale::China)
        .toString(QDateTime::fromMSecsSinceEpoch(ms), QStringLiteral("yyyy-MM-dd hh:mm:ss dddd"));
}

// Puts a coloured font tag around the 11 characters after each marker, whatever they are. Each
// round consumes the text up to the end of one number and goes on with the rest, so several
// numbers in one remark are all coloured.
QString TracerouteWidget::highlightPhoneNumbers(const QString &text)
{
    if (text.isEmpty() || !text.contains(kMarker))
        return text;
    QString result;
    QString rest = text;
    while (!rest.isEmpty()) {
        const int at = rest.indexOf(kMarker);
        const int start = at + kMarker.size();
        // With the marker at 0 the number starts at 3, so 14 characters are needed in all; a
        // shorter tail is copied unchanged and ends the loop.
        if (at < 0 || rest.size() - start < kPhoneLength) {
            result += rest;
            break;
        }
        result += rest.left(start) + QStringLiteral("<font color='#1c81db'>")
                  + rest.mid(start, kPhoneLength) + QStringLiteral("</font>");
        rest = rest.mid(start + kPhoneLength);
    }
    return result;
}

QString TracerouteWidget::remarkText(const QJsonObject &record)
{
    return highlightPhoneNumbers(record.value(QLatin1String("remark")).toString());
}

void TracerouteWidget::setRoutes(const QJsonArray &records)
{
    QMap<QString, QString> rows;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        // Records with the same time text share one key, so the last of them in the array is the
        // one kept.
        rows.insert(formatScanTime(jsonNumberOrText(record.value(QLatin1String("barScanTm")))),
                    remarkText(record));
    }
    m_view->setRoutes(rows);
}

// ---- dialog ----

TracerouteDlg::TracerouteDlg(const QString &waybillNo, const QString &phone,
                             const QString &notificationMsg, QWidget *parent)
    : QDialog(parent)
    , m_titleBar(
          new TitleBar(QStringLiteral(":/images/monitor/location.png"), tr("路由追踪"), this))
    , m_timeline(nullptr)
{
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QString(), QString());
    m_titleBar->show();
    connect(m_titleBar, &TitleBar::titleClose, this, &QDialog::close);

    auto *info = new QWidget(this);
    info->setFixedHeight(35);
    auto *row = new QHBoxLayout(info);
    row->setSpacing(10);
    row->addStretch();
    row->addWidget(new QLabel(tr("凌途单号："), info));
    auto *number = new QLabel(waybillNo, info);
    number->setObjectName(QStringLiteral("routeWaybill"));
    number->setStyleSheet(QStringLiteral("QLabel{color:#1c81db;}"));
    row->addWidget(number);
    row->addWidget(new QLabel(tr("电话："), info));
    auto *phoneLabel = new QLabel(phone, info);
    phoneLabel->setObjectName(QStringLiteral("routePhone"));
    phoneLabel->setStyleSheet(QStringLiteral("QLabel{color:#1c81db;}"));
    row->addWidget(phoneLabel);

    m_timeline = new TracerouteWidget(this, notificationMsg);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(info);
    layout->addWidget(m_timeline);

    QPalette p = palette();
    p.setBrush(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    setMinimumSize(600, 600);
    setWindowModality(Qt::ApplicationModal);
    // Adds to the dialog's flags instead of replacing them. With no system frame, the title bar's
    // titleClose signal, connected above, closes the window.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

void TracerouteDlg::setRoutes(const QJsonArray &records)
{
    m_timeline->setRoutes(records);
}
