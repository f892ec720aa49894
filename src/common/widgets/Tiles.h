#pragma once

#include <QLabel>
#include <QWidget>

// The status of an order-list tile: 0 all orders, 1 not submitted, 2 not
// printed, 3 printed, 4 cancelled.
enum Task_Status {
    Task_All = 0,
    Task_Unsubmitted = 1,
    Task_Unprinted = 2,
    Task_Printed = 3,
    Task_Cancelled = 4,
};
Q_DECLARE_METATYPE(Task_Status)

// A clickable status tile above the order table: icon, title, count.
class TableViewTitleLabel : public QLabel
{
    Q_OBJECT

public:
    // titleWidth: the room of the title, never less than the title's own
    // width; 0 for that width, the tile then as narrow as its icon and
    // title until a count widens it.
    TableViewTitleLabel(int titleWidth, const QString &iconPath, const QString &title,
                        QWidget *parent = nullptr);

    QString titleWithCount() const;
    // Shows the count; the tile grows past the width it was given when the
    // count needs more room (a large file's totals), and returns to that
    // width when it needs less.
    void setCount(const QString &count);

    bool selected = false;
    Task_Status status = Task_All;
    QLabel *iconLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *countLabel = nullptr;

signals:
    void clicked(Task_Status status);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_titleWidth;
    int m_givenWidth = -1; // the width before the first count, see setCount()
    QString m_iconPath;
    QString m_title;
};

// A large clickable tile of the tools page: icon, bold title, grey subtitle
// and an optional "开发中" badge.
class RichButton : public QWidget
{
    Q_OBJECT

public:
    RichButton(const QString &iconPath, bool hideDevBadge, QWidget *parent = nullptr);

    QLabel *titleLabel = nullptr;
    QLabel *subtitleLabel = nullptr;
    QLabel *badgeLabel = nullptr;
    // Set by a button group: the tile belongs to one, and is its selected
    // tile. Hovering leaves the background of a selected tile alone.
    bool grouped = false;
    bool selected = false;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// A full-size overlay showing one picture on a translucent grey background;
// a left click closes it.
class BrowseTemplateLabel : public QWidget
{
    Q_OBJECT

public:
    explicit BrowseTemplateLabel(const QString &imagePath, QWidget *parent = nullptr);

    QLabel *pictureLabel() const { return m_pictureLabel; }

signals:
    void signalClose();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_imagePath;
    QLabel *m_pictureLabel = nullptr;
};
