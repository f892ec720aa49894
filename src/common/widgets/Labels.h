#pragma once

#include <QColor>
#include <QLabel>
#include <QPoint>
#include <QWidget>

class QTimer;

// An expand/collapse toggle: a text with a column of animated chevrons beside
// it while the pointer rests on it. A left press inverts the direction.
class ArrowLabel : public QLabel
{
    Q_OBJECT

public:
    ArrowLabel(bool direction, int interval, QWidget *parent = nullptr);

    void setArrowAlignment(int flags);
    void setArrowColors(const QColor &normal, const QColor &highlight);
    void setArrowCount(int count);
    void setArrowGeometry(int width, int heightStep, int margin);

    bool direction() const { return m_direction; }
    bool isHovered() const { return m_hovered; }
    int highlightIndex() const { return m_highlight; }
    int arrowCount() const { return m_count; }
    QTimer *timer() const { return m_timer; }

signals:
    void clicked();
    void toggled(bool direction);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void step();
    void drawColumn(QPainter &painter, int centreX, int top);

    bool m_hovered = false;
    bool m_direction;
    int m_highlight = 0;
    int m_count = 3;
    int m_width = 20;
    int m_heightStep = 10;
    int m_margin = 5;
    int m_alignment = Qt::AlignLeft;
    QColor m_normal = Qt::gray;
    QColor m_highlightColor = Qt::red;
    QTimer *m_timer = nullptr;
};

// A label that emits clicked() on a left click that does not move.
class hyper_label : public QLabel
{
    Q_OBJECT

public:
    explicit hyper_label(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_pressPos;
};

// A text link: hover colours, optional underline and a hand cursor.
class LabButton : public QLabel
{
    Q_OBJECT

public:
    explicit LabButton(QWidget *parent = nullptr);

    void setNormalStyleSheet(const QString &styleSheet);
    void setHoverUnderline(bool underline);

    QColor hoverTextColor;
    QColor hoverBackgroundColor;

signals:
    void clicked();
    void enterLabel();
    void leaveLabel();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_normalStyleSheet;
    bool m_hoverUnderline = false;
};

// A status line whose red (error) or blue message clears one second later.
class TooltipLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TooltipLabel(QWidget *parent = nullptr);

    void showMessage(const QString &text, bool isError);
    QTimer *timer() const { return m_timer; }

private:
    QTimer *m_timer = nullptr;
};

// The vertical caption at the left of a form panel: a numbered badge above
// the caption written one character per line.
class cvTitleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit cvTitleWidget(int number, QWidget *parent = nullptr);

    void setTitle(const QString &text);
    void setTitleHeight(int height);

    QLabel *badgeLabel() const { return m_badge; }
    QLabel *captionLabel() const { return m_caption; }

private:
    QLabel *m_badge = nullptr;
    QLabel *m_caption = nullptr;
};
