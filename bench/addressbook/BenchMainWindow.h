#pragma once

#include "common/widgets/WaitLoadingWidget.h"

#include <QImage>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

// For the screenshots of bench_address_book (NQP_SCREENSHOT_DIR): a window
// in the main window's place that hosts a page and answers the page's calls
// of the main window's busy overlay ("slot_startLoading", "slot_stopLoading",
// "slot_setProgressBarValue") as the main window does, so that a picture
// shows the overlay and its progress over the page.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    MainWindow()
    {
        setWindowTitle(QStringLiteral("bench_address_book"));
        resize(1400, 800);
        m_layout = new QVBoxLayout(this);
        m_overlay = new WaitLoadingWidget(this);
        m_overlay->hide();
    }

    // Shows page in the window; give() hands it back (unparented).
    void take(QWidget *page)
    {
        m_layout->addWidget(page);
        page->show();
    }
    void give(QWidget *page)
    {
        m_layout->removeWidget(page);
        page->setParent(nullptr);
    }

    bool overlayShown() const { return m_overlay->isVisible(); }
    int progressShown() const
    {
        return m_overlay->progressBar->isVisible() ? m_overlay->progressBar->value() : -1;
    }
    int progressMaximum() const { return m_overlay->progressBar->maximum(); }

    QImage picture()
    {
        QImage image(size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        render(&image);
        return image;
    }

public slots:
    void slot_startLoading()
    {
        m_overlay->resize(size());
        m_overlay->show();
        m_overlay->raise();
        m_overlay->startAnimation();
    }
    void slot_stopLoading()
    {
        m_overlay->progressBar->hide();
        m_overlay->hide();
        m_overlay->stopAnimation();
    }
    void slot_setProgressBarValue(int total, int done)
    {
        m_overlay->progressBar->setVisible(true);
        m_overlay->progressBar->setRange(0, total);
        m_overlay->progressBar->setValue(done);
    }

private:
    QVBoxLayout *m_layout = nullptr;
    WaitLoadingWidget *m_overlay = nullptr;
};
