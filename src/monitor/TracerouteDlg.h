#pragma once

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QWidget>

class QLabel;
class QPainter;
class QScrollArea;
class TitleBar;

// The rows of the route timeline and their painting, newest on top.
class TracerouteView : public QWidget
{
    Q_OBJECT

public:
    TracerouteView(QWidget *parent, const QString &notificationMsg);

    void setRoutes(const QMap<QString, QString> &rows);
    void buildRows();
    // Text lines of an event text at the view's width (at least 1).
    int lineCount(const QString &text) const;
    // 30 + the sum over the rows of (20 x lines + 25) + 5.
    int contentHeight() const;
    int bannerHeight() const { return m_bannerHeight; }
    QMap<QString, QString> rows() const { return m_rows; }
    QLabel *emptyPicture() const { return m_empty; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintTimeline(QPainter &painter);

private:
    QMap<QString, QString> m_rows;
    int m_bannerHeight = 0;
    QString m_notification;
    QList<QWidget *> m_labels;
    QLabel *m_empty = nullptr;
};

// The caption row "时间" | "地点和追踪进度".
class TraceRouteHeader : public QWidget
{
    Q_OBJECT

public:
    explicit TraceRouteHeader(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Header and scroll area; turns route records into rows.
class TracerouteWidget : public QWidget
{
    Q_OBJECT

public:
    TracerouteWidget(QWidget *parent, const QString &notificationMsg);

    void setRoutes(const QJsonArray &records);
    static QString formatScanTime(const QString &msecs);
    static QString remarkText(const QJsonObject &record);
    static QString highlightPhoneNumbers(const QString &text);
    TracerouteView *view() const { return m_view; }
    QScrollArea *scrollArea() const { return m_area; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TracerouteView *m_view;
    QScrollArea *m_area;
};

// The modal "路由追踪" dialog of one waybill.
class TracerouteDlg : public QDialog
{
    Q_OBJECT

public:
    TracerouteDlg(const QString &waybillNo, const QString &phone, const QString &notificationMsg,
                  QWidget *parent = nullptr);

    void setRoutes(const QJsonArray &records);
    TracerouteWidget *timeline() const { return m_timeline; }

private:
    TitleBar *m_titleBar;
    TracerouteWidget *m_timeline;
};
