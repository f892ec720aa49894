#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

// The grey half-transparent layer a window lays over itself while a long
// operation runs: a two-frame spinning picture, a text and an optional
// progress bar, centred one above the other. The owner shows, resizes and
// raises it and drives the public parts directly.
class WaitLoadingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WaitLoadingWidget(QWidget *parent = nullptr);
    ~WaitLoadingWidget() override;

    void startAnimation();
    void stopAnimation();

    QTimer *timer = nullptr;
    QList<QPixmap> frames;
    QLabel *pictureLabel = nullptr;
    int frameIndex = 0;
    QLabel *textLabel = nullptr;
    QProgressBar *progressBar = nullptr;

public slots:
    void onTimeout();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
