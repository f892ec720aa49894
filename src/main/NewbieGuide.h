#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The first-use tour over the main window: seven steps over darkened pictures
// of the pages, each lighting one area and explaining it in a framed text.
// It ends only with the last step's "立即设置面单模板", which emits
// signalLoop() and closes the guide.
class NewbieGuide : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSteps = 7;
    // Every position is designed on this surface and scaled to the guide.
    static constexpr int kReferenceWidth = 1070;
    static constexpr int kReferenceHeight = 721;

    explicit NewbieGuide(QWidget *parent = nullptr);

    // Creates the labels and buttons and lays out step 1.
    void init();

    int step() const { return m_step; }
    static QString stepText(int step);
    // The text frame and the text rectangle of the current step at the
    // current size (empty outside steps 1 to 7).
    QRect frameRect() const;
    QRect textRect() const;

signals:
    void signalLoop();

public slots:
    void slotBtnPrevClicked();
    void slotBtnNextClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void styleButtons();
    void layoutStep();
    void connectButtons();
    void onLoopClicked();

    QRect scaled(const QRect &reference) const;
    QSize scaledSize(const QSize &reference) const;

    int m_step = 1;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_handLabel = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_arrowLabel = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_prevButton = nullptr;
    QPushButton *m_loopButton = nullptr;
    QRect m_pageRect;  // current lit area, reference units
    QRect m_arrowRect; // current arrow, reference units
};
