/*
 * Builds the toolbox page and carries out what its tiles ask for. The constructor fixes the set of
 * tiles from the account type and the feature switches, names each button after a slot and
 * connects it by that name. A click then takes one of three paths: a kept page is made once and
 * raised over the grid, a framed page is tracked in m_framed, or a request goes out through the
 * shared m_request and its reply gives an address to open. Pages lie over the grid without a
 * layout, so resizeEvent() sizes them by hand. A list page that reports a change makes the other
 * list pages reload.
 */
#include "ToolWidget.h"

#include "ScanPrintWidget.h"
#include "SignbackWidget.h"
#include "ToolTiles.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/widgets/Tiles.h"
#include "communication/HttpCommObject.h"
#include "platform/SystemHooks.h"
#include "print/PrintDriver.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QVBoxLayout>

namespace {

// The result becomes the tile's object name and, in the ToolWidget constructor, the target of its
// connection. The compiler does not check these strings: a slot renamed in ToolWidget.h has to be
// renamed here too, or connect() fails at run time with a warning and the tile does nothing.
const char *tileSlot(ToolTiles::Tile tile)
{
    switch (tile) {
    case ToolTiles::ScanPrint:
        return "enterScanPrint";
    case ToolTiles::Skyview:
        return "slotSkyview";
    case ToolTiles::PrinterDriver:
        return "print_driver";
    case ToolTiles::Billing:
        return "billingInquiries";
    case ToolTiles::PickArea:
        return "pick_area_find";
    case ToolTiles::Freight:
        return "freight_find";
    case ToolTiles::IdCardUpload:
        return "slotIDCardUpload";
    case ToolTiles::GroupManagement:
        return "group_management";
    case ToolTiles::WaybillsGrab:
        return "slotWaybillsGrab";
    case ToolTiles::SignBack:
        return "slot_sign_back";
    case ToolTiles::Weighing:
        return "slotWeightConfirm";
    case ToolTiles::ChildPrint:
        return "slotChildPrint";
    // The end mark of the enum, not a tile. Listing it in place of a default lets the compiler
    // warn when a new tile has no case here.
    case ToolTiles::TileCount:
        break;
    }
    return "";
}

QString scrollBarStyle()
{
    return QStringLiteral(
        "QScrollBar:vertical{width:15px;background:#FFFFFF;border-left:1px solid #d7d7d7;margin:0px;}"
        "QScrollBar::handle:vertical{background:#dbdbdb;min-height:20px;}"
        "QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;image:none;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:#FFFFFF;}"
        "QScrollBar:horizontal{background:#FFFFFF;border-top:1px solid #d7d7d7;margin:0px;}"
        "QScrollBar::handle:horizontal{background:#dbdbdb;min-width:20px;}"
        "QScrollBar::handle:horizontal:hover{background:#d0d0d0;}"
        "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0px;image:none;}"
        "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background:#FFFFFF;}");
}

} // namespace

// ---- ToolWdt ----

ToolWdt::ToolWdt(const QString &iconPath, const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("toolHeader"));
    header->setFixedHeight(70);
    m_backButton = new QPushButton(tr("< 返回"), header);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setFixedSize(80, 30);
    m_backButton->setStyleSheet(Styles::outlineButton());
    auto *icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setPixmap(QPixmap(iconPath));
    auto *titleLabel = new QLabel(title, header);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setStyleSheet(QStringLiteral("color:#1c81db"));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(m_backButton);
    row->addWidget(icon);
    row->addWidget(titleLabel, 64);
    row->addStretch();
    auto *line = new QLabel(header);
    line->setStyleSheet(QStringLiteral("background-color:lightgray;"));
    line->setFixedHeight(1);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setSpacing(10);
    headerLayout->addLayout(row);
    headerLayout->addWidget(line);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("toolContent"));
    m_content->setMinimumHeight(300);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(m_content);

    // The white window colour is painted only because autoFillBackground is switched on below.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    connect(m_backButton, &QPushButton::clicked, this, &ToolWdt::goback);
}

ToolWdt::~ToolWdt()
{
    // m_page is a QPointer, so it is null here when the page was deleted earlier.
    if (m_page)
        m_page->deleteLater();
}

void ToolWdt::setWidget(QWidget *page)
{
    if (!page)
        return;
    // The content area has no layout, so the page gets its size by hand, here and in
    // resizeEvent(). show() is needed because setParent() hides a widget.
    m_page = page;
    page->setParent(m_content);
    page->resize(m_content->size());
    page->show();
}

void ToolWdt::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(QColor(Qt::lightGray));
    // A one-pixel outline reaches one pixel beyond the given width and height: for a frame 400
    // wide the lines stand at x = 1 and x = 1 + 398 = 399, the last visible column.
    painter.drawRect(1, 1, width() - 2, height() - 2);
    QWidget::paintEvent(event);
}

void ToolWdt::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_page)
        m_page->resize(m_content->size());
}

// ---- ToolWidget ----

ToolWidget::ToolWidget(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), m_database(database)
{
    setObjectName(QStringLiteral("ToolWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#ToolWidget{background:white;}"));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("toolScrollArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The grid's width follows the viewport, while the fixed height set further down keeps the
    // rows from being squeezed and brings up the vertical bar when they do not fit.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->verticalScrollBar()->setStyleSheet(scrollBarStyle());
    m_scroll->horizontalScrollBar()->setStyleSheet(scrollBarStyle());

    m_content = new QWidget(m_scroll);
    m_content->setObjectName(QStringLiteral("toolGrid"));
    m_scroll->setWidget(m_content);

    // The account type and the switches are read once, here. A change to them later does not alter
    // the tiles of a page that already exists.
    GlobalData *g = GlobalData::instance();
    const QList<ToolTiles::Tile> tiles = ToolTiles::visibleTiles(
        g->accountType, [g](int feature) { return g->hasFeature(feature); });
    auto *grid = new QGridLayout(m_content);
    grid->setContentsMargins(5, 5, 5, 5);
    for (int i = 0; i < tiles.size(); ++i) {
        const ToolTiles::TileSpec &spec = ToolTiles::spec(tiles.at(i));
        auto *tile = new RichButton(QString::fromLatin1(spec.icon), true, m_content);
        tile->setObjectName(QLatin1String(tileSlot(spec.tile)));
        // The specification holds untranslated text, so the translation is looked up here, in the
        // context of this class.
        tile->titleLabel->setText(tr(spec.title));
        tile->subtitleLabel->setText(tr(spec.description));
        grid->addWidget(tile, ToolTiles::rowOf(i), ToolTiles::columnOf(i), 1, 1);
        m_tiles << tile;
    }
    // Seven tiles need (7 + 2) / 3 = 3 rows, so 900 px; all twelve need 4 rows, so 1200 px.
    m_content->setFixedHeight(ToolTiles::contentHeight(tiles.size()));

    // One request object serves all portal tiles. A reply does not say which tile it belongs to;
    // the slot simply opens the address it carries.
    m_request = new HttpCommObject(this);
    connect(m_request, &HttpCommObject::netWorkError, this, &ToolWidget::slot_networkError);
    connect(m_request, &HttpCommObject::finishedNetWork, this, &ToolWidget::slot_networkFinished);

    for (RichButton *tile : qAsConst(m_tiles)) {
        // Rebuilds the text that the SLOT() macro would make: "enterScanPrint" becomes
        // "1enterScanPrint()". The object names must therefore be set before this loop runs.
        const QByteArray slot = "1" + tile->objectName().toLatin1() + "()";
        connect(tile, SIGNAL(clicked()), this, slot.constData());
    }
}

ToolWidget::~ToolWidget() = default;

// ---- list pages ----

void ToolWidget::refreshList(ListPage list)
{
    // A page that was not opened yet, or that came without a refresh function, is passed over.
    switch (list) {
    case ScanList:
        if (m_scanPrint)
            m_scanPrint->refreshTable();
        break;
    case GrabList:
        if (m_grab.widget && m_grab.refresh)
            m_grab.refresh();
        break;
    case ChildList:
        if (m_childPrint.widget && m_childPrint.refresh)
            m_childPrint.refresh();
        break;
    }
}

// Reloads the list pages other than the one that reported the change.
void ToolWidget::refreshOthers(ListPage changed)
{
    for (ListPage list : {ScanList, GrabList, ChildList})
        if (list != changed)
            refreshList(list);
}

void ToolWidget::refreshToolPages()
{
    refreshList(ScanList);
    refreshList(GrabList);
    refreshList(ChildList);
}

void ToolWidget::clearChildCount()
{
    if (m_childPrint.widget && m_childPrint.clearChildCount)
        m_childPrint.clearChildCount();
}

// ---- kept pages ----

void ToolWidget::showKept(QWidget *page)
{
    // show() alone is not enough: a page opened earlier may still be visible underneath another
    // one, and raise() brings it to the top.
    page->show();
    page->raise();
}

bool ToolWidget::openKeptPage(ToolPage &page, const std::function<ToolPage()> &make, ListPage list,
                              bool isList)
{
    // The factory is asked only while there is no page. If it gives none, the result is false, the
    // caller shows nothing, and the next click asks again.
    if (!page.widget) {
        page = make();
        if (!page.widget)
            return false;
        page.widget->resize(size());
        // The page's class is unknown here, so its meta-object is searched for the signal first;
        // indexOfSignal() gives -1 when it is absent. A connection by name cannot end in a lambda,
        // which is why a relay object with a real slot stands between. Callers that leave isList
        // false get no relay, and their default list value has no effect.
        if (isList && page.widget->metaObject()->indexOfSignal("updateHeaderSig()") >= 0) {
            // The relay lives as long as the page and refreshes the other lists.
            auto *relay = new ToolPageRelay(page.widget, [this, list] { refreshOthers(list); });
            connect(page.widget, SIGNAL(updateHeaderSig()), relay, SLOT(fire()));
        }
    }
    return true;
}

void ToolWidget::enterScanPrint()
{
    if (!m_scanPrint) {
        m_scanPrint = new ScanPrintWidget(m_database, this);
        m_scanPrint->resize(size());
        connect(m_scanPrint, &ScanPrintWidget::updateHeaderSig, this,
                [this] { refreshOthers(ScanList); });
    }
    showKept(m_scanPrint);
}

void ToolWidget::slot_sign_back()
{
    if (!m_signback) {
        m_signback = new SignbackWidget(this);
        m_signback->resize(size());
    }
    showKept(m_signback);
}

void ToolWidget::slotIDCardUpload()
{
    if (openKeptPage(m_idCard,
                     [this] { return ToolPageFactory::idCardUploadPage(m_database, this); }))
        showKept(m_idCard.widget);
}

void ToolWidget::slotWaybillsGrab()
{
    // Read before openKeptPage(), which fills m_grab; afterwards a new page could not be told from
    // a kept one.
    const bool isNew = !m_grab.widget;
    if (!openKeptPage(
            m_grab, [this] { return ToolPageFactory::grabOrdersPage(m_database, this); }, GrabList,
            true))
        return;
    if (isNew) {
        // The style sheet selects by this object name, so the white background applies to the page
        // itself and not to its child widgets.
        m_grab.widget->setObjectName(QStringLiteral("GrabWidget"));
        m_grab.widget->setStyleSheet(QStringLiteral("QWidget#GrabWidget{background:white;}"));
    }
    showKept(m_grab.widget);
    // Done at each opening, not just the first, so a kept page does not go on with the end time of
    // its last visit.
    if (m_grab.resetEndTime)
        m_grab.resetEndTime();
}

void ToolWidget::slotWeightConfirm()
{
    if (openKeptPage(m_weighing,
                     [this] { return ToolPageFactory::weighingPage(m_database, this); }))
        showKept(m_weighing.widget);
}

void ToolWidget::slotChildPrint()
{
    if (!openKeptPage(
            m_childPrint, [this] { return ToolPageFactory::childPrintPage(m_database, this); },
            ChildList, true))
        return;
    // The page is kept between visits; clearing the count at each opening stops an old entry from
    // being used again.
    clearChildCount();
    showKept(m_childPrint.widget);
}

// ---- framed pages ----

void ToolWidget::setFramed(QWidget *page)
{
    // m_framed is a QPointer and becomes null by itself if the page is deleted elsewhere, so the
    // checks on it stay valid.
    m_framed = page;
    page->show();
    page->raise();
}

void ToolWidget::print_driver()
{
    // Closes whatever framed page is open, which keeps the number of them at one.
    delete_child();
    // Created without a parent; frame->setWidget() puts it into the frame's content area, which
    // then owns it.
    auto *driver = new PrintDriver;
    auto *frame = new ToolWdt(QStringLiteral(":/images/tools/printerDriver/printer.png"),
                              tr("打印驱动"), this);
    frame->setObjectName(QStringLiteral("driverFrame"));
    frame->setWidget(driver);
    frame->resize(size());
    setFramed(frame);
    connect(frame, &ToolWdt::goback, this, &ToolWidget::delete_child);
}

void ToolWidget::fix_dev_bug()
{
    // The new page is fetched before the old one is closed, so an open framed page stays when the
    // factory gives none. The comparison below also covers a factory that hands back the page
    // already on show.
    QWidget *page = ToolPageFactory::autoFixPage(this);
    if (!page)
        return;
    // The old framed page goes first; the new one takes its place.
    if (m_framed && m_framed != page) {
        m_framed->hide();
        m_framed->deleteLater();
        m_framed = nullptr;
    }
    page->setFixedSize(size());
    setFramed(page);
    if (page->metaObject()->indexOfSignal("return_src()") >= 0)
        connect(page, SIGNAL(return_src()), this, SLOT(delete_child()));
}

void ToolWidget::delete_child()
{
    if (!m_framed)
        return;
    // The request comes from a click inside that page: it goes once the
    // click has been handled.
    m_framed->hide();
    // deleteLater() runs after this method returns, so m_framed is cleared at once: a second call
    // or a resize in between finds no page.
    m_framed->deleteLater();
    m_framed = nullptr;
}

// ---- portal links ----

void ToolWidget::requestPortal(int link)
{
    // Host, language and session token are read at the time of the click, so a change of language
    // or session applies to the next request.
    m_request->get(
        ToolTiles::portalUrl(GlobalData::hostUrl(), link, GlobalData::instance()->language),
        g_sessionToken.value());
}

void ToolWidget::pick_area_find()
{
    requestPortal(0);
}
void ToolWidget::freight_find()
{
    requestPortal(1);
}
void ToolWidget::group_management()
{
    requestPortal(2);
}
void ToolWidget::billingInquiries()
{
    requestPortal(3);
}
void ToolWidget::slotSkyview()
{
    requestPortal(4);
}

void ToolWidget::slot_networkError(const QString &text)
{
    CLIENT_LOG("错误", LogModule::kToolbox, QStringLiteral("网络异常，") + text);
}

void ToolWidget::slot_networkFinished(const QByteArray &body)
{
    // An empty address stands for a reply without a usable link; nothing is opened then, and the
    // clerk gets no message.
    const QUrl address = ToolTiles::portalAddress(body);
    if (!address.isEmpty())
        SystemHooks::openUrl(address);
}

// ---- painting and size ----

void ToolWidget::paintEvent(QPaintEvent *event)
{
    // A subclass that overrides paintEvent() has to draw PE_Widget itself for the style sheet's
    // background to appear. The border comes after it, or the background would cover it.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(QColor(240, 220, 230));
    painter.drawRect(0, 0, width() - 1, height() - 1);
    QWidget::paintEvent(event);
}

void ToolWidget::resizeEvent(QResizeEvent *event)
{
    // A framed page has a fixed size, which resize() could not change, so it gets a new fixed size
    // instead.
    const QSize s = event->size();
    if (m_framed)
        m_framed->setFixedSize(s);
    // Hidden pages are resized too, because showKept() does not set a size when it brings one
    // back. The casts give the list one common pointer type.
    for (QWidget *page : {static_cast<QWidget *>(m_scanPrint), static_cast<QWidget *>(m_signback),
                          m_grab.widget.data(), m_weighing.widget.data(),
                          m_childPrint.widget.data(), m_idCard.widget.data()})
        if (page)
            page->resize(s);
    m_scroll->setGeometry(rect());
    QWidget::resizeEvent(event);
}
