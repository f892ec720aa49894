/*
 * Declares the chain from a single handle up to the set of selections on one surface. Handles emit
 * geometry in the coordinates of the target's parent, WidgetSelection applies it to its one
 * target, and Selection hands out the WidgetSelection objects and forwards their sizeChanged
 * signal. The surface is held by a plain pointer, so it must still exist whenever a widget is
 * attached or handles are placed.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

// Movable, resizable child widgets on a design surface: nine small handles
// per target (eight resize handles and one move handle over the target).

class WidgetHandle : public QWidget
{
    Q_OBJECT

public:
    // Runs clockwise from the top left, with the move handle last. The values index m_handles and
    // the position table in placeHandles, so a new entry must be added in both orders.
    enum Type {
        HandleTopLeft,
        HandleTop,
        HandleTopRight,
        HandleRight,
        HandleBottomRight,
        HandleBottom,
        HandleBottomLeft,
        HandleLeft,
        HandleMove,
        TypeCount
    };

    WidgetHandle(QWidget *surface, int type);

    int type() const { return m_type; }
    QWidget *target() const { return m_target; }
    void setTarget(QWidget *target) { m_target = target; }
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current) { m_current = current; }

    void applyResize(QWidget *target, int w, int h);
    void applyGeometry(QWidget *target, int x, int y, int w, int h);

signals:
    // A request in parent coordinates; the handle itself leaves the target unchanged.
    void sizeChanged(int x, int y, int w, int h);
    void mouse_button_release(QRect geometryAtPress, QRect dragRectangle);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_type;
    // Turns null when the widget is deleted, which the mouse and paint handlers test for.
    QPointer<QWidget> m_target;
    bool m_current = false;
    QPoint m_pressPoint;
    // Starts as the geometry at press. A resize then changes only its size, before minimum limits
    // are applied, and never its top-left corner.
    QRect m_dragRect;
    QRect m_geometryAtPress;
};

class WidgetSelection : public QObject
{
    Q_OBJECT

public:
    explicit WidgetSelection(QWidget *surface);

    void attachWidget(QWidget *target);
    QWidget *target() const { return m_target; }
    void placeHandles();
    void showHandles();
    void hideHandles();
    void setCurrent(bool current);
    // Gives null for a type outside the list.
    WidgetHandle *handle(int type) const { return m_handles.value(type); }

    bool eventFilter(QObject *object, QEvent *event) override;

public slots:
    void changedsize(int x, int y, int w, int h);
    void mouse_button_release(QRect geometryAtPress, QRect dragRectangle);

signals:
    void sizeChanged(QWidget *target, QRect geometryAtPress, QRect dragRectangle);

private:
    void removeFilters();

    QList<QPointer<WidgetHandle>> m_handles; // children of the surface
    QPointer<QWidget> m_target;
    QWidget *m_surface;
};

class Selection : public QObject
{
    Q_OBJECT

public:
    explicit Selection(QWidget *surface);
    ~Selection() override;

    WidgetSelection *attach(QWidget *widget);
    void markCurrent(QWidget *widget);
    void showHandles(QWidget *widget);
    void hideHandles(QWidget *widget);
    void detachAll();

    WidgetSelection *selectionOf(QWidget *widget) const { return m_used.value(widget); }
    WidgetSelection *current() const { return m_current; }

signals:
    void sizeChanged(QWidget *target, QRect geometryAtPress, QRect dragRectangle);

private:
    QList<WidgetSelection *> m_selections;
    // Keys are plain pointers used for lookup; a deleted widget's entry remains until detachAll.
    QHash<QWidget *, WidgetSelection *> m_used;
    WidgetSelection *m_current = nullptr;
    QWidget *m_surface;
};
