#pragma once

#include <QLabel>
#include <QPixmap>
#include <QWidget>

class QPushButton;

// One page tab of the main window's title bar: a picture above a white text,
// with the selection marker behind it while selected.
class ToolButton : public QLabel
{
    Q_OBJECT

public:
    explicit ToolButton(QWidget *parent = nullptr);

    void setIcon(const QString &path);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Side of the square the picture is drawn in (0 without a picture).
    int pictureSide() const;

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
    QPixmap m_picture;
    QPixmap m_marker;
};

// The blue band at the top of the main window: caption, account button with
// its menu, window buttons, logo, the four page tabs and the help button.
// It does not switch pages: a tab click marks the tab and reports the page's
// name. The window buttons and the help button are reported by signals that
// the main window connects to its slots (minimize, maximize/restore, close)
// and to the help-and-feedback dialog.
class TitleBarWidget : public QWidget
{
    Q_OBJECT

public:
    TitleBarWidget(QWidget *mainWindow, QWidget *parent = nullptr);

    // The tab number the main window passes to setCurrentTab.
    enum Tab { SettingsTab = 4 };

    void setAccountName(const QString &text);
    // Marks the settings tab (SettingsTab) without emitting buttonClicked;
    // other numbers change nothing.
    void setCurrentTab(int index);
    void retranslateUi();

    QLabel *captionLabel() const { return m_caption; }
    QPushButton *accountButton() const { return m_accountButton; }
    QPushButton *minimizeButton() const { return m_minButton; }
    // The main window swaps its picture between maximized and normal.
    QPushButton *maximizeButton() const { return m_maxButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *helpButton() const { return m_helpButton; }
    QList<ToolButton *> tabs() const;

signals:
    void buttonClicked(const QString &page);
    void userLogout();
    void minimizeRequested();
    void maximizeRequested(bool checked);
    void closeRequested();
    // The help button was clicked: the owner runs the help-and-feedback dialog.
    void assistRequested();

public slots:
    void slot_buttonClicked();
    void slotAssist();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setupUi();

    QWidget *m_mainWindow;
    QLabel *m_caption = nullptr;
    ToolButton *m_deliveryTab = nullptr;
    ToolButton *m_monitorTab = nullptr;
    ToolButton *m_toolTab = nullptr;
    ToolButton *m_settingsTab = nullptr;
    QPushButton *m_minButton = nullptr;
    QPushButton *m_maxButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_accountButton = nullptr;
    QPushButton *m_helpButton = nullptr;
};
