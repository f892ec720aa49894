#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QWindow;

// The 45-pixel title bar of the frameless dialogs: picture, title, minimize,
// maximize and close buttons. Pressing the mouse on it lets the window system
// move the window whose bar it is (a bar embedded in a page moves nothing).
// Owners usually colour it, hide the minimize and maximize buttons and
// restyle the close button.
//
// The bar and its labels carry their look in style sheets of their own:
// sheets of the parent chain reach into a dialog opened from a styled page (a
// page's "QWidget{background:white;}" would paint the bar and its title
// white), and a widget's own sheet outranks all of them.
class TitleBar : public QWidget
{
    Q_OBJECT

public:
    TitleBar(const QString &picture, const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Window colour of the bar for all colour groups, background filled; kept
    // whatever the sheets of the bar's ancestors say.
    void setBackgroundColor(const QColor &color);
    void hideMinMaxButtons();
    // Gives the close button the blue filled look. The picture paths are
    // accepted for the callers' sake; the button keeps its picture.
    void setCloseButtonStyle(const QString &normalPicture, const QString &hoverPicture);
    // The blue filled close-button style sheet (Styles::windowButton).
    static QString closeButtonStyleSheet();
    // Tool tip and "maximizeProperty" of the maximize button after the
    // window's state.
    void updateMaximizeButton();

    // Test hook: stands in for asking the window system to move a window
    // (QWindow::startSystemMove); an empty function restores that.
    static void setSystemMoveForTest(std::function<bool(QWindow *)> move);

signals:
    // Emitted in this order when the close button is clicked, before the window closes.
    void titleClose();
    void hidewind();

protected:
    // Installed on its window by an owner: Resize and WindowStateChange
    // update the maximize button and are consumed.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // A double click on the bar does not maximize the window.
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private slots:
    void onClicked();

private:
    QPushButton *m_pMinimizeButton = nullptr;
    QPushButton *m_pMaximizeButton = nullptr;
    QPushButton *m_pCloseButton = nullptr;
    QLabel *m_pTitleLabel = nullptr;
};
