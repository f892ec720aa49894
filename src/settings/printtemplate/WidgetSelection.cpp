/*
 * Surrounds widgets on a design surface with drag handles and turns mouse drags into new geometry.
 * A WidgetHandle works out the wanted rectangle but only emits it; WidgetSelection::changedsize
 * applies it to the target and places the handles again. An event filter does the same placing
 * when the target or a container around it moves. Selection maps widgets to WidgetSelection
 * objects and reuses idle ones. On release, the geometry at press and the dragged size go up
 * through both classes as sizeChanged.
 */
#include "WidgetSelection.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

Qt::CursorShape cursorFor(int type)
{
    switch (type) {
    case WidgetHandle::HandleTopLeft:
    case WidgetHandle::HandleBottomRight:
        return Qt::SizeFDiagCursor;
    case WidgetHandle::HandleTop:
    case WidgetHandle::HandleBottom:
        return Qt::SizeVerCursor;
    case WidgetHandle::HandleTopRight:
    case WidgetHandle::HandleBottomLeft:
        return Qt::SizeBDiagCursor;
    case WidgetHandle::HandleRight:
    case WidgetHandle::HandleLeft:
        return Qt::SizeHorCursor;
    case WidgetHandle::HandleMove:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The target itself counts as a match. A null target gives false at once, so eventFilter ignores
// containers that still carry the filter after the target is gone.
bool isTargetOrAncestor(QWidget *target, QObject *object)
{
    for (QWidget *w = target; w; w = w->parentWidget())
        if (w == object)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// WidgetHandle

WidgetHandle::WidgetHandle(QWidget *surface, int type) : QWidget(surface), m_type(type)
{
    // The 3-pixel offsets in placeHandles are half of this size, so change them together. The move
    // handle is later stretched over its target.
    setFixedSize(6, 6);
    setAttribute(Qt::WA_NoChildEventsForParent);
    setMouseTracking(false);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("background:transparent"));
    setCursor(cursorFor(type));
}

// Starts a drag. The point is kept in the coordinates of the target's parent, because the handle
// moves during the drag and its own coordinates would shift under the cursor.
void WidgetHandle::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_target || event->button() != Qt::LeftButton)
        return;
    QWidget *parent = m_target->parentWidget();
    m_pressPoint = parent ? parent->mapFromGlobal(event->globalPos()) : event->globalPos();
    m_geometryAtPress = m_target->geometry();
    m_dragRect = m_geometryAtPress;
}

// Works from the geometry at press plus the whole cursor travel, so clamped or dropped steps leave
// no accumulated error. Left and top handles subtract the travel, right and bottom handles add it.
void WidgetHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_target || !(event->buttons() & Qt::LeftButton))
        return;
    event->accept();
    QWidget *parent = m_target->parentWidget();
    const QPoint p = parent ? parent->mapFromGlobal(event->globalPos()) : event->globalPos();
    const QPoint d = p - m_pressPoint;
    const QRect r = parent ? parent->rect() : QRect();
    const int hw = width();
    const int hh = height();
    const int w0 = m_geometryAtPress.width();
    const int h0 = m_geometryAtPress.height();
    const int x = m_target->x();
    const int y = m_target->y();
    const int tw = m_target->width();
    const int th = m_target->height();
    // The cursor must stay two handle sizes away from the side opposite the dragged edge. With
    // 6-pixel handles and a parent 300 wide, leftOut holds below 12 and rightOut above 288. A step
    // past the limit is dropped and leaves m_dragRect as it was.
    const bool leftOut = p.x() < 2 * hw;
    const bool rightOut = p.x() > r.width() - 2 * hw;
    const bool topOut = p.y() < 2 * hh;
    const bool bottomOut = p.y() > r.height() - 2 * hh;

    int w = 0;
    int h = 0;
    switch (m_type) {
    case HandleTopLeft:
        if (rightOut || bottomOut)
            return;
        w = w0 - d.x();
        h = h0 - d.y();
        m_dragRect.setSize(QSize(w, h));
        // x + tw and y + th are the current right and bottom edges, which must stay put. With x
        // 100, tw 50 and w0 50, a drag 10 to the right gives w 40 and a new x of 110.
        applyGeometry(m_target, x + tw - w, y + th - h, w, h);
        break;
    case HandleTop:
        if (bottomOut)
            return;
        h = h0 - d.y();
        m_dragRect.setHeight(h);
        applyGeometry(m_target, x, y + th - h, tw, h);
        break;
    case HandleTopRight:
        if (leftOut || bottomOut)
            return;
        w = w0 + d.x();
        h = h0 - d.y();
        m_dragRect.setSize(QSize(w, h));
        applyGeometry(m_target, x, y + th - h, w, h);
        break;
    case HandleRight:
        if (leftOut)
            return;
        w = w0 + d.x();
        m_dragRect.setWidth(w);
        applyResize(m_target, w, th);
        break;
    case HandleBottomRight:
        if (leftOut || topOut)
            return;
        w = w0 + d.x();
        h = h0 + d.y();
        m_dragRect.setSize(QSize(w, h));
        applyResize(m_target, w, h);
        break;
    case HandleBottom:
        if (topOut)
            return;
        h = h0 + d.y();
        m_dragRect.setHeight(h);
        applyResize(m_target, tw, h);
        break;
    case HandleBottomLeft:
        if (rightOut || topOut)
            return;
        w = w0 - d.x();
        h = h0 + d.y();
        m_dragRect.setSize(QSize(w, h));
        applyGeometry(m_target, x + tw - w, y, w, h);
        break;
    case HandleLeft:
        if (rightOut)
            return;
        w = w0 - d.x();
        m_dragRect.setWidth(w);
        applyGeometry(m_target, x + tw - w, y, w, th);
        break;
    case HandleMove:
        // The base is the position at press, since d already covers the whole travel; adding d to
        // the current position would count earlier steps twice.
        applyGeometry(m_target, m_geometryAtPress.x() + d.x(), m_geometryAtPress.y() + d.y(), tw,
                      th);
        break;
    default:
        break;
    }
}

void WidgetHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    emit mouse_button_release(m_geometryAtPress, m_dragRect);
}

// Keeps the top-left corner. The lower bound is 16 or the target's own minimum, whichever is
// larger, so a drag to width 5 with no minimum set asks for 16.
void WidgetHandle::applyResize(QWidget *target, int w, int h)
{
    const int minW = qMax(target->minimumWidth(), 16);
    const int minH = qMax(target->minimumHeight(), 16);
    emit sizeChanged(target->x(), target->y(), qMax(w, minW), qMax(h, minH));
}

// Serves the drags that may change the position. A step beyond the maximum size is dropped whole,
// because x and y were computed for the unclamped size and would no longer fit a clamped one.
void WidgetHandle::applyGeometry(QWidget *target, int x, int y, int w, int h)
{
    const int minW = qMax(target->minimumWidth(), 20);
    const int minH = qMax(target->minimumHeight(), 20);
    const int w2 = qMax(w, minW);
    const int h2 = qMax(h, minH);
    if (w2 > target->maximumWidth() || h2 > target->maximumHeight())
        return;
    // Keep the far edge where the drag asked for it when the size is clamped.
    if (w < minW && x != target->x())
        x += w - minW;
    // Top 100, height 50 and a wanted height of 10 arrive here with y 140. With a minimum of 20, y
    // becomes 130, and 130 + 20 keeps the bottom edge at 150.
    if (h < minH && y != target->y())
        y += h - minH;
    emit sizeChanged(x, y, w2, h2);
}

// The move handle draws its dashed frame whether or not it is current; the small handles paint
// nothing until setCurrent marks them.
void WidgetHandle::paintEvent(QPaintEvent *)
{
    if (m_type == HandleMove) {
        if (!m_target)
            return;
        setFixedSize(m_target->width(), m_target->height());
        QPainter painter(this);
        QPen pen(Qt::lightGray, 1);
        pen.setDashPattern({5, 3, 5, 3});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, width() - 1, height() - 1);
        return;
    }
    if (!m_current)
        return;
    QPainter painter(this);
    painter.setPen(Qt::lightGray);
    painter.setBrush(QBrush(Qt::lightGray, Qt::SolidPattern));
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

// ---------------------------------------------------------------------------
// WidgetSelection

WidgetSelection::WidgetSelection(QWidget *surface) : m_surface(surface)
{
    // Created in enum order, so an index in m_handles equals the handle's type. placeHandles and
    // handle() rely on this.
    for (int type = 0; type < WidgetHandle::TypeCount; ++type) {
        auto *h = new WidgetHandle(surface, type);
        // These string-based connections are matched at run time: renaming a signal or slot, or
        // changing its arguments, breaks dragging without a compile error.
        connect(h, SIGNAL(sizeChanged(int, int, int, int)), this,
                SLOT(changedsize(int, int, int, int)));
        connect(h, SIGNAL(mouse_button_release(QRect, QRect)), this,
                SLOT(mouse_button_release(QRect, QRect)));
        h->hide();
        m_handles << h;
    }
}

// Walks the chain that attachWidget filtered, so it must run while m_target still holds the old
// widget.
void WidgetSelection::removeFilters()
{
    for (QWidget *w = m_target; w && w != m_surface; w = w->parentWidget())
        w->removeEventFilter(this);
}

// Null releases the current widget: the handles are hidden but kept, and the null target marks
// this object as idle for Selection::attach.
void WidgetSelection::attachWidget(QWidget *target)
{
    removeFilters();
    if (!target) {
        for (WidgetHandle *h : qAsConst(m_handles)) {
            if (!h)
                continue;
            h->hide();
            h->setTarget(nullptr);
        }
        m_target = nullptr;
        return;
    }
    m_target = target;
    for (WidgetHandle *h : qAsConst(m_handles))
        if (h)
            h->setTarget(target);
    // Containers are watched too, because moving one shifts the target on the surface without
    // sending the target a Move event.
    for (QWidget *w = target; w && w != m_surface; w = w->parentWidget())
        w->installEventFilter(this);
    placeHandles();
    showHandles();
}

void WidgetSelection::placeHandles()
{
    if (!m_target || !m_target->parentWidget())
        return;
    // The target may sit in nested containers, so its corner goes through global coordinates to
    // reach those of the surface.
    const QPoint tl =
        m_surface->mapFromGlobal(m_target->parentWidget()->mapToGlobal(m_target->pos()));
    const int x = tl.x();
    const int y = tl.y();
    const int w = m_target->width();
    const int h = m_target->height();
    // The entries must follow the order of WidgetHandle::Type. A target at (100, 50) sized 80 x 40
    // puts the top-left handle at (97, 47) and the right one at (177, 67).
    const QPoint pos[] = {
        {x - 3, y - 3},
        {x + w / 2 - 3, y - 3},
        {x + w - 3, y - 3},
        {x + w - 3, y + h / 2 - 3},
        {x + w - 3, y + h - 3},
        {x + w / 2 - 3, y + h - 3},
        {x - 3, y + h - 3},
        {x - 3, y + h / 2 - 3},
        {x, y},
    };
    for (int i = 0; i < m_handles.size(); ++i) {
        if (!m_handles.at(i))
            continue;
        m_handles.at(i)->move(pos[i]);
        if (i == WidgetHandle::HandleMove)
            m_handles.at(i)->setFixedSize(w, h);
    }
}

// Raising in index order leaves the move handle on top, so the small handles are grabbed where
// they stick out 3 pixels beyond the target.
void WidgetSelection::showHandles()
{
    for (WidgetHandle *h : qAsConst(m_handles)) {
        if (!h)
            continue;
        h->show();
        h->raise();
    }
}

void WidgetSelection::hideHandles()
{
    for (WidgetHandle *h : qAsConst(m_handles))
        if (h)
            h->hide();
}

void WidgetSelection::setCurrent(bool current)
{
    for (WidgetHandle *h : qAsConst(m_handles)) {
        if (!h)
            continue;
        h->setCurrent(current);
        h->update();
    }
}

// Only observes: it returns false throughout, so the watched widgets still handle their own
// events.
bool WidgetSelection::eventFilter(QObject *object, QEvent *event)
{
    if (!isTargetOrAncestor(m_target, object))
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        placeHandles();
        break;
    case QEvent::ZOrderChange:
        showHandles();
        break;
    default:
        break;
    }
    return false;
}

void WidgetSelection::changedsize(int x, int y, int w, int h)
{
    if (!m_target)
        return;
    // The widget may limit the requested size, so the handles are then placed from the geometry it
    // really has.
    m_target->setProperty("geometry", QRect(x, y, w, h));
    placeHandles();
}

void WidgetSelection::mouse_button_release(QRect geometryAtPress, QRect dragRectangle)
{
    emit sizeChanged(m_target, geometryAtPress, dragRectangle);
}

// ---------------------------------------------------------------------------
// Selection

Selection::Selection(QWidget *surface) : m_surface(surface) {}

// The selections have no parent and are deleted here. Their handles are only hidden, as they
// belong to the surface.
Selection::~Selection()
{
    detachAll();
    qDeleteAll(m_selections);
}

WidgetSelection *Selection::attach(QWidget *widget)
{
    if (WidgetSelection *s = m_used.value(widget)) {
        s->showHandles();
        return s;
    }
    WidgetSelection *free = nullptr;
    // An idle selection has no target and no entry in m_used. One whose widget was deleted stays
    // listed until detachAll and is not handed out before then.
    for (WidgetSelection *s : qAsConst(m_selections))
        if (!s->target() && !m_used.key(s)) {
            free = s;
            break;
        }
    if (!free) {
        free = new WidgetSelection(m_surface);
        m_selections << free;
        connect(free, &WidgetSelection::sizeChanged, this, &Selection::sizeChanged);
    }
    m_used.insert(widget, free);
    free->attachWidget(widget);
    return free;
}

// A widget without a selection yields null here, which simply clears the current mark.
void Selection::markCurrent(QWidget *widget)
{
    WidgetSelection *s = m_used.value(widget);
    if (s == m_current)
        return;
    if (m_current)
        m_current->setCurrent(false);
    m_current = s;
    if (m_current)
        m_current->setCurrent(true);
}

void Selection::showHandles(QWidget *widget)
{
    if (WidgetSelection *s = m_used.value(widget))
        s->showHandles();
}

void Selection::hideHandles(QWidget *widget)
{
    if (WidgetSelection *s = m_used.value(widget))
        s->hideHandles();
}

// The released selections stay in m_selections, ready for attach to use again.
void Selection::detachAll()
{
    for (WidgetSelection *s : qAsConst(m_used))
        s->attachWidget(nullptr);
    m_used.clear();
    m_current = nullptr;
}
