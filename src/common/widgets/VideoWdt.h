#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QScrollArea;

// One tutorial video tile: picture and title; a click opens the video's
// address in a browser.
class VideoBtn : public QWidget
{
    Q_OBJECT

public:
    VideoBtn(const QString &iconPath, const QString &title, const QString &url, QWidget *parent = nullptr);

    // The installed browsers (name -> start command) as registered with the
    // system; empty where the system keeps no such list.
    static QMap<QString, QString> defaultBrowserCommand();

    QMap<QString, QString> browsers;
    bool selected = false;
    QString url() const { return m_url; }
    QLabel *pictureLabel() const { return m_pictureLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutPicture();
    void openVideo();

    QPixmap m_picture;
    QString m_url;
    int m_margin = 5;
    bool m_hovered = false;
    QLabel *m_pictureLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
};

// The video page of the help dialog: a scrolling grid of VideoBtn tiles, one
// per entry of "assistance"/"videos" in config.json (title -> address).
class VideoWdt : public QWidget
{
    Q_OBJECT

public:
    explicit VideoWdt(QWidget *parent = nullptr);

    QList<VideoBtn *> tiles() const { return m_tiles; }
    QScrollArea *scrollArea() const { return m_scrollArea; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build(const QJsonValue &videos);
    void layoutTiles();
    void onTileClicked(VideoBtn *tile);

    QList<VideoBtn *> m_tiles;
    QMap<QString, QString> m_browsers;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_content = nullptr;
};
