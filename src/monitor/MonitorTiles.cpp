/*
 * Shows counts on clickable tiles and breaks the exceptions down by group in a popup. A press on a
 * tile goes to its group, which announces the id; the tiles listen to that same signal, so the
 * matching one lights up and the others go dark. The detail button places the popup, has it count
 * its groups in logistics_monitor and shows it. A group number reported by the popup leaves the
 * tile as AbCode.
 */
#include "MonitorTiles.h"

#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kLinkStyle[] =
    "QPushButton{color:#1c81db;}QPushButton:hover{color:black;}QPushButton:pressed{color:#1c81db;}";

} // namespace

// ---- exception popup ----

QKXAbnormal::QKXAbnormal(QWidget *parent) : QWidget(parent)
{
    // Has to run first: the layout and the connections below use the buttons it creates.
    setupUi();
    setupLayout();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The position fixes the group: entry i belongs to group i + 1 and must stay in step with the
    // texts in setupUi() and the conditions in countQuery(). Index 2, for instance, is
    // slot_thirdpart, "到转第三方快递" and code 626.
    const QList<void (QKXAbnormal::*)()> handlers{
        &QKXAbnormal::slot_sendback,   &QKXAbnormal::slot_forward, &QKXAbnormal::slot_thirdpart,
        &QKXAbnormal::slot_notsuccess, &QKXAbnormal::slot_still,   &QKXAbnormal::slot_cancel,
        &QKXAbnormal::slot_other};
    for (int i = 0; i < kGroupCount; ++i)
        connect(m_buttons[i], &QPushButton::clicked, this, handlers[i]);
    connect(m_back, &QPushButton::clicked, this, &QKXAbnormal::trytoclose);
}

QString QKXAbnormal::countQuery(int group)
{
    // The parentheses matter: "and" binds tighter than "or" in SQL, so without them the status
    // test in the query would apply to the last code of a group only.
    static const char *const conditions[] = {
        "(barOptCode = '99B' or barOptCode = '99C' or barOptCode = '8000C')",
        "(barOptCode = '99A' or barOptCode = '8000B')",
        "(barOptCode = '626')",
        "(barOptCode = '70')",
        "(barOptCode = '33')",
        "(barOptCode = '8000A' or barOptCode = '8000G')",
        ("(barOptCode = '18' or barOptCode = '8000D' or barOptCode = '8000F' or barOptCode = "
         "'8000E')")};
    // Groups count from 1, the array from 0: group 4 reads conditions[3]. Other numbers give an
    // empty string.
    if (group < 1 || group > kGroupCount)
        return QString();
    return QStringLiteral("select count(*) from logistics_monitor where %1 and waybill_status = "
                          "'异常件';")
        .arg(QLatin1String(conditions[group - 1]));
}

void QKXAbnormal::setupUi()
{
    // Created before the buttons and counters so that it lies beneath them. It is in no layout, so
    // its geometry has to match the fixed size set in setupLayout().
    m_frame = new QLabel(this);
    m_frame->setGeometry(0, 0, 180, 270);
    m_frame->setStyleSheet(QStringLiteral("background-color:#ffffff; border: 1px solid #969696;"));
    const QStringList texts{tr("退回"),       tr("转寄"),       tr("到转第三方快递"),
                            tr("派送不成功"), tr("滞留件入仓"), tr("取消|作废"),
                            tr("其他")};
    for (int i = 0; i < kGroupCount; ++i) {
        auto *button = new QPushButton(texts[i], this);
        button->setObjectName(QStringLiteral("abnormal%1").arg(i + 1));
        button->setFlat(true);
        button->setStyleSheet(QString::fromLatin1(kLinkStyle));
        m_buttons << button;
        // The trailing blanks keep the digits off the right edge, as the layout has no margins;
        // refreshCounts() writes the same form.
        auto *counter = new QLabel(QStringLiteral("0  "), this);
        counter->setObjectName(QStringLiteral("abnormalCount%1").arg(i + 1));
        m_counters << counter;
    }
    m_back = new QPushButton(tr("返回"), this);
    m_back->setObjectName(QStringLiteral("abnormalBack"));
    m_back->setFlat(true);
    m_back->setStyleSheet(QString::fromLatin1(kLinkStyle));
}

void QKXAbnormal::setupLayout()
{
    resize(180, 270);
    setFixedSize(180, 270);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_back, 0, Qt::AlignHCenter | Qt::AlignBottom);
    for (int i = 0; i < kGroupCount; ++i) {
        auto *row = new QHBoxLayout;
        row->addSpacing(6);
        row->addWidget(m_buttons[i]);
        row->addStretch();
        row->addWidget(m_counters[i]);
        layout->addLayout(row);
    }
}

void QKXAbnormal::refreshCounts()
{
    // Without a database the counters keep the texts they have.
    if (!m_db)
        return;
    for (int group = 1; group <= kGroupCount; ++group) {
        const DatabaseOperator::Rows rows = m_db->query(countQuery(group), false);
        // A failed count shows 0 rather than a stale number.
        const int count =
            rows.isEmpty() || rows.first().isEmpty() ? 0 : rows.first().first().toInt();
        m_counters[group - 1]->setText(QStringLiteral("%1  ").arg(count));
    }
}

// ---- tile ----

MonitorStatusWidget::MonitorStatusWidget(QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_count(new QLabel(this))
    , m_title(new QLabel(this))
    , m_detail(new QPushButton(tr("详情"), this))
    , m_popup(new QKXAbnormal(nullptr))
{
    setFixedHeight(100);
    m_icon->setStyleSheet(QStringLiteral("QLabel{background-color:transparent;}"));
    m_title->setStyleSheet(QStringLiteral("QLabel{background-color:transparent;}"));
    m_count->setStyleSheet(
        QStringLiteral("QLabel{background-color:transparent;color:#ef6376;font: 45px;}"));
    m_count->setText(QStringLiteral("0"));
    m_count->setObjectName(QStringLiteral("tileCount"));
    m_detail->setObjectName(QStringLiteral("detailButton"));
    m_detail->setFlat(true);
    m_detail->setMaximumHeight(22);
    m_detail->setStyleSheet(QString::fromLatin1(kLinkStyle));

    auto *layout = new QVBoxLayout(this);
    layout->addSpacing(10);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_icon);
    auto *texts = new QHBoxLayout;
    texts->addWidget(m_title);
    texts->addStretch();
    texts->addWidget(m_count);
    row->addLayout(texts);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(m_detail, 0, Qt::AlignHCenter | Qt::AlignBottom);

    // Set while the popup is still hidden, since Qt applies a new modality only when a window is
    // shown. Until the popup is hidden again, the application's other windows take no input.
    m_popup->setWindowModality(Qt::ApplicationModal);
    m_popup->hide();
    connect(m_popup, &QKXAbnormal::trytoclose, this, &MonitorStatusWidget::slottoclose);
    connect(m_detail, &QPushButton::clicked, this, &MonitorStatusWidget::slotCliecked);
    connect(m_popup, &QKXAbnormal::abcode, this, &MonitorStatusWidget::slot_sendcode);
    setMouseTracking(true);
}

MonitorStatusWidget::~MonitorStatusWidget()
{
    // The popup was created without a parent to be a window of its own, so Qt's parent ownership
    // does not delete it.
    delete m_popup;
}

void MonitorStatusWidget::setIcon(const QString &path)
{
    m_icon->setPixmap(QPixmap(path));
}

void MonitorStatusWidget::setTitle(const QString &text)
{
    m_title->setText(text);
}

void MonitorStatusWidget::setCount(int n)
{
    m_count->setText(QString::number(n));
}

QString MonitorStatusWidget::countText() const
{
    return m_count->text();
}

void MonitorStatusWidget::hideDetailButton()
{
    m_detail->hide();
}

void MonitorStatusWidget::slotSelected(int id)
{
    // The -1 from clearSelection() matches no tile of a group, because addButton() refuses
    // negative ids.
    m_selected = id == m_id;
    update();
}

void MonitorStatusWidget::slotCliecked(bool)
{
    int x = 0;
    // With the fixed height of 100 this is 270 plus the tile's y within its parent.
    int y = height() - 1 + this->y() + 171;
    if (QWidget *window = GlobalData::instance()->dialogParent()) {
        // Puts the popup's left edge one tile width short of the window's right edge: a window at
        // 100, 1200 wide, with a tile of 200 gives 1100. Without a window, x stays 0 and y gets no
        // window offset.
        x = window->x() + window->width() - width();
        if (window->isMaximized())
            x += 45;
        y += window->y();
    }
    m_popup->move(x, y);
    // Counted anew on each opening, before the popup appears, so that it does not show the
    // previous numbers first.
    m_popup->refreshCounts();
    m_popup->show();
}

void MonitorStatusWidget::slottoclose()
{
    m_popup->hide();
}

void MonitorStatusWidget::slot_sendcode(int group)
{
    emit AbCode(group);
}

void MonitorStatusWidget::enterEvent(QEvent *event)
{
    // m_hover is 1 with the mouse over the tile, 2 once it has left and 3 after a press.
    m_hover = 1;
    update();
    QWidget::enterEvent(event);
}

void MonitorStatusWidget::leaveEvent(QEvent *event)
{
    m_hover = 2;
    update();
    QWidget::leaveEvent(event);
}

void MonitorStatusWidget::mousePressEvent(QMouseEvent *event)
{
    m_hover = 3;
    emit clicked(m_id);
    update();
    QWidget::mousePressEvent(event);
}

void MonitorStatusWidget::paintEvent(QPaintEvent *event)
{
    // A pressed tile stays lit until the mouse leaves; from then on only m_selected keeps it lit.
    if (m_selected || m_hover == 1 || m_hover == 3) {
        QPainter painter(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(237, 246, 253));
        // Leaves one pixel free on each side: a tile of 200 by 100 is filled over 198 by 98.
        painter.drawRect(1, 1, width() - 2, height() - 2);
    }
    QWidget::paintEvent(event);
}

// ---- group ----

MonitorBtnGroup::MonitorBtnGroup(QObject *parent) : QObject(parent) {}

void MonitorBtnGroup::addButton(MonitorStatusWidget *tile, int id)
{
    // A taken id is refused, so the first tile keeps it and no tile is connected twice under the
    // same id.
    if (id < 0 || !tile || m_tiles.contains(id))
        return;
    m_tiles.insert(id, tile);
    tile->setId(id);
    connect(tile, &MonitorStatusWidget::clicked, this, [this, id] { emit buttonClicked(id); });
    // Each tile hears every press in the group, which is how the formerly selected one learns to
    // switch itself off.
    connect(this, &MonitorBtnGroup::buttonClicked, tile, &MonitorStatusWidget::slotSelected);
}

void MonitorBtnGroup::clearSelection()
{
    // Calls the tiles directly instead of emitting buttonClicked, so listeners do not take the
    // reset for a press.
    for (MonitorStatusWidget *tile : qAsConst(m_tiles))
        tile->slotSelected(-1);
}

void MonitorBtnGroup::setCount(int id, int n)
{
    // An unknown id yields a null pointer and is ignored; a negative n leaves the old number
    // standing, while 0 is shown.
    MonitorStatusWidget *tile = m_tiles.value(id);
    if (tile && n >= 0)
        tile->setCount(n);
}
