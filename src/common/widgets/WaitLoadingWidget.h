#pragma once

#include <QList>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The grey half-transparent layer a window lays over itself while a long
// operation runs: a two-frame spinning picture, a text and an optional
// progress bar, centred one above the other. The owner shows, resizes and
// raises it and drives the public parts directly.
//
// A wait the clerk may give up (beginWait) shows what it waits for in place
// of the usual text and a 取消 button below it; the button emits
// cancelled(). endWait() puts the usual text back and hides the button, so
// that the layer's other users find it as they left it.
class WaitLoadingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WaitLoadingWidget(QWidget *parent = nullptr);
    ~WaitLoadingWidget() override;

    // The layer a page's wait shows on: the main window's busy layer, or,
    // for a page on its own, a hidden layer of the page's own kept in own
    // (made on first use).
    static WaitLoadingWidget *forPage(QWidget *page, WaitLoadingWidget *&own);

    void startAnimation();
    void stopAnimation();

    void beginWait(const QString &text);
    void endWait();
    bool isWaiting() const { return m_waiting; }

    QTimer *timer = nullptr;
    QList<QPixmap> frames;
    QLabel *pictureLabel = nullptr;
    int frameIndex = 0;
    QLabel *textLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QPushButton *cancelButton = nullptr;

signals:
    void cancelled();

public slots:
    void onTimeout();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeText();
    void placeParts();

    bool m_waiting = false;
};
