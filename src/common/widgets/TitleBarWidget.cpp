/*
 * Builds the band at the top of the main window and turns clicks in it into signals. The
 * constructor runs setupUi once, which creates the widgets, layouts and connections; later calls
 * change only texts and marks. A press on a ToolButton reaches slot_buttonClicked, which tells the
 * tabs apart by sender(), moves the mark and emits an untranslated page name. The window buttons
 * and the account menu are wired signal to signal, so clicks there are merely forwarded. Each
 * ToolButton holds its own selected flag, so the code that sets one must also clear the others.
 */
#include "TitleBarWidget.h"

#include "common/GlobalData.h"
#include "common/Styles.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QWidgetAction>

// ---------------------------------------------------------------- ToolButton

ToolButton::ToolButton(QWidget *parent)
    : QLabel(parent)
    , m_marker(QStringLiteral(":/images/main/selected.png"))
{
}

// A failed load leaves a null picture: pictureSide() then returns 0 and the text gets the full
// height of the tab.
void ToolButton::setIcon(const QString &path)
{
    m_picture.load(path);
    update();
}

// Changes the mark and schedules a repaint but emits nothing, so code can mark a tab without
// announcing a page change.
void ToolButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

int ToolButton::pictureSide() const
{
    if (m_picture.isNull())
        return 0;
    // The square is limited by the picture's width and by the height left after one text line. A
    // 48 px wide picture in an 80 px high tab with a 16 px line gives min(48, 64) = 48; in a 50 px
    // high tab it gives min(48, 34) = 34, so the picture shrinks before it takes the text's room.
    return qMin(m_picture.width(), height() - fontMetrics().height());
}

// Reacts to the press of any mouse button, without waiting for the release.
void ToolButton::mousePressEvent(QMouseEvent *)
{
    emit clicked();
}

// Paints the tab without calling QLabel's own painting, so the order counts: the marker is
// stretched over the full tab first, and picture and text must follow or it would cover them.
void ToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    if (m_selected && !m_marker.isNull())
        painter.drawPixmap(rect(), m_marker);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont textFont = font();
    textFont.setPixelSize(14);
    const int a = pictureSide();
    if (!m_picture.isNull())
        painter.drawPixmap(QRect((w - a) / 2, 0, a, a), m_picture);
    painter.setFont(textFont);
    painter.setPen(Qt::white);
    // The text is centred in what remains below the picture, from y = a down to the bottom edge.
    painter.drawText(QRect(QPoint(0, a), rect().bottomRight()), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------- TitleBarWidget

TitleBarWidget::TitleBarWidget(QWidget *mainWindow, QWidget *parent)
    : QWidget(parent)
    , m_mainWindow(mainWindow)
{
    setupUi();
}

// slot_buttonClicked walks this list to move the mark, so a tab left out of it would keep its old
// mark after a click elsewhere.
QList<ToolButton *> TitleBarWidget::tabs() const
{
    return {m_deliveryTab, m_monitorTab, m_toolTab, m_settingsTab};
}

void TitleBarWidget::setupUi()
{
    // Read once: the tab widths and the look of the help button stay as chosen here, even when
    // retranslateUi changes the texts later.
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("captionLabel"));
    m_caption->setStyleSheet(Styles::titleBarCaption());
    QFont captionFont = m_caption->font();
    captionFont.setPixelSize(14);
    captionFont.setBold(true);
    m_caption->setFont(captionFont);

    m_accountButton = new QPushButton(this);
    m_accountButton->setObjectName(QStringLiteral("accountButton"));
    m_accountButton->setFlat(true);
    m_accountButton->setStyleSheet(QStringLiteral(
        "QPushButton{ background:#1c81db; color:white; border:1px solid #1c81db; border-radius:3px;"
        "text-align:right;}QPushButton:hover{ background-color:#1c81db; color:white; }"
        "QPushButton:pressed{ background:#1c81db; color:white; }"));
    m_accountButton->setMinimumWidth(155);
    auto *menu = new QMenu(m_accountButton);
    menu->setObjectName(QStringLiteral("accountMenu"));
    menu->setStyleSheet(QStringLiteral(
        "QMenu{background-color: white; border: 1px solid gray;color:#1c81db;}"
        "QMenu::item {background-color: transparent;}"
        "QMenu::item:selected { background-color: #1c81db;color:white;}"));
    // Created without a parent because setDefaultWidget below hands the label over to the action,
    // which then deletes it.
    auto *logoutLabel = new QLabel(tr("切换账号"));
    logoutLabel->setObjectName(QStringLiteral("logoutLabel"));
    logoutLabel->setAlignment(Qt::AlignCenter);
    logoutLabel->setMinimumWidth(155);
    logoutLabel->setStyleSheet(QStringLiteral("QLabel:hover { background-color: #1c81db;color:white;}"));
    auto *logoutAction = new QWidgetAction(menu);
    logoutAction->setObjectName(QStringLiteral("logoutAction"));
    logoutAction->setDefaultWidget(logoutLabel);
    menu->addAction(logoutAction);
    connect(logoutAction, &QAction::triggered, this, &TitleBarWidget::userLogout);
    m_accountButton->setMenu(menu);

    auto makeWindowButton = [this](const QString &name, const QString &picture, const QString &tip) {
        auto *button = new QPushButton(this);
        button->setObjectName(name);
        button->setFlat(true);
        button->setIcon(QIcon(picture));
        button->setToolTip(tip);
        button->setStyleSheet(Styles::windowButton());
        return button;
    };
    m_minButton = makeWindowButton(QStringLiteral("minimizeButton"), QStringLiteral(":/images/main/min_main.png"),
                                   tr("最小化"));
    m_maxButton = makeWindowButton(QStringLiteral("maximizeButton"),
                                   QStringLiteral(":/images//main/reback_wind.png"), tr("最大化"));
    m_closeButton = makeWindowButton(QStringLiteral("closeButton"), QStringLiteral(":/images//main/close_main.png"),
                                     tr("关闭"));

    auto *topRow = new QHBoxLayout;
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addWidget(m_caption);
    // The expanding spacer takes the spare width and so keeps the account and window buttons at
    // the right edge; 500 is only its preferred width, and it can shrink in a narrow window.
    topRow->addSpacerItem(new QSpacerItem(500, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    topRow->addWidget(m_accountButton);
    topRow->addSpacing(10);
    topRow->addWidget(m_minButton);
    topRow->addWidget(m_maxButton);
    topRow->addWidget(m_closeButton);

    auto *logoColumn = new QVBoxLayout;
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("logoLabel"));
    logo->setFixedWidth(150);
    logo->setPixmap(QPixmap(QStringLiteral(":/login/login/login/brisklet.png")));
    logoColumn->addWidget(logo);
    logoColumn->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Fixed, QSizePolicy::Fixed));

    // All tabs share one slot, so a tab made here also needs a branch in slot_buttonClicked;
    // without one it would be marked but report no page.
    auto makeTab = [this](const QString &name, const QString &picture, const QString &text, int minWidth) {
        auto *tab = new ToolButton(this);
        tab->setObjectName(name);
        tab->setIcon(picture);
        tab->setText(text);
        tab->setMinimumWidth(minWidth);
        connect(tab, &ToolButton::clicked, this, &TitleBarWidget::slot_buttonClicked);
        return tab;
    };
    m_deliveryTab = makeTab(QStringLiteral("deliveryTab"), QStringLiteral(":/images/main/printer.png"),
                            tr("打印发货"), english ? 165 : 108);
    m_monitorTab = makeTab(QStringLiteral("monitorTab"), QStringLiteral(":/images/main/monitor.png"),
                           tr("物流监控"), english ? 150 : 108);
    m_toolTab = makeTab(QStringLiteral("toolTab"), QStringLiteral(":/images/main/tool.png"), tr("工具箱"), 108);
    m_settingsTab = makeTab(QStringLiteral("settingsTab"), QStringLiteral(":/images/main/settings.png"),
                            tr("设置"), 108);
    // The initial mark is set without buttonClicked, so a listener is not told about the first
    // page.
    m_deliveryTab->setSelected(true);

    m_helpButton = new QPushButton(this);
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    if (english) {
        m_helpButton->setText(QStringLiteral("        ") + tr("帮助反馈"));
        QFont helpFont = m_helpButton->font();
        helpFont.setPointSize(8);
        m_helpButton->setFont(helpFont);
        m_helpButton->setFixedSize(140, 25);
    } else {
        m_helpButton->setText(QStringLiteral("  ") + tr("帮助反馈"));
        // The button takes the size of its picture so that the border image is not stretched; 100
        // x 24 stands in when the picture cannot be loaded.
        const QPixmap face(QStringLiteral(":/images/assist/assist-clicked.png"));
        m_helpButton->setFixedSize(face.isNull() ? QSize(100, 24) : face.size());
    }
    m_helpButton->setStyleSheet(QStringLiteral(
        "QPushButton:press{color:white;border-image:url(:/images/assist/assist-clicked.png)}"
        "QPushButton:hover{color:white;border-image:url(:/images/assist/assist-hover.png)}"
        "QPushButton{color:white;border-image:url(:/images/assist/assist-normal.png)}"));
    connect(m_helpButton, &QPushButton::clicked, this, &TitleBarWidget::slotAssist);
    auto *helpRow = new QHBoxLayout;
    helpRow->addWidget(m_helpButton, 0, Qt::AlignRight | Qt::AlignBottom);
    helpRow->addSpacing(10);
    auto *helpColumn = new QVBoxLayout;
    helpColumn->addLayout(helpRow);
    helpColumn->addSpacing(20);

    auto *bottomRow = new QHBoxLayout;
    bottomRow->addLayout(logoColumn);
    bottomRow->addWidget(m_deliveryTab);
    bottomRow->addWidget(m_monitorTab);
    bottomRow->addWidget(m_toolTab);
    bottomRow->addWidget(m_settingsTab);
    bottomRow->addSpacerItem(new QSpacerItem(200, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bottomRow->addLayout(helpColumn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 2, 2, 0);
    layout->setSpacing(5);
    layout->addLayout(topRow, 2);
    layout->addLayout(bottomRow, 10);

    connect(m_minButton, &QPushButton::clicked, this, &TitleBarWidget::minimizeRequested);
    connect(m_maxButton, &QPushButton::clicked, this, &TitleBarWidget::maximizeRequested);
    connect(m_closeButton, &QPushButton::clicked, this, &TitleBarWidget::closeRequested);
}

// Replaces the tab texts only; minimum widths and selection marks are kept.
void TitleBarWidget::retranslateUi()
{
    m_deliveryTab->setText(tr("打印发货"));
    m_monitorTab->setText(tr("物流监控"));
    m_toolTab->setText(tr("工具箱"));
    m_settingsTab->setText(tr("设置"));
}

// Shortens a name of 150 px or more by two characters at a time and then appends two dots. With
// characters 10 px wide, a name of 20 measures 200 px and is cut to 18, 16 and then 14 characters,
// where 140 px ends the loop. The dots and the trailing space are added after measuring, so the
// final text may be somewhat wider than the limit.
void TitleBarWidget::setAccountName(const QString &text)
{
    const QFontMetrics metrics(m_accountButton->font());
    QString shown = text;
    if (metrics.horizontalAdvance(shown) >= 150) {
        const int rounds = text.size();
        // chop() empties a string shorter than two characters, and an empty string measures 0, so
        // the loop ends for every input.
        for (int i = 0; i < rounds && metrics.horizontalAdvance(shown) >= 150; ++i)
            shown.chop(2);
        shown += QStringLiteral("..");
    }
    // The text is right-aligned by the style sheet; the trailing space keeps it off the edge.
    m_accountButton->setText(shown + QLatin1Char(' '));
}

void TitleBarWidget::setCurrentTab(int index)
{
    // The main window passes SettingsTab when it shows the settings page from elsewhere.
    if (index != SettingsTab)
        return;
    // The marks are set directly instead of through slot_buttonClicked, which depends on sender()
    // and would emit the page name.
    m_deliveryTab->setSelected(false);
    m_monitorTab->setSelected(false);
    m_toolTab->setSelected(false);
    m_settingsTab->setSelected(true);
}

// Meant to be reached through a tab's clicked signal. In a direct call sender() is null, which
// matches no tab: every mark is cleared and no page is reported.
void TitleBarWidget::slot_buttonClicked()
{
    QObject *source = sender();
    QString page;
    if (source == m_deliveryTab)
        page = QStringLiteral("Delivery");
    else if (source == m_monitorTab)
        page = QStringLiteral("Monitor");
    else if (source == m_toolTab)
        page = QStringLiteral("Tool");
    else if (source == m_settingsTab)
        page = QStringLiteral("Settings");
    for (ToolButton *tab : tabs())
        tab->setSelected(tab == source);
    // Emitted after the marks have moved, so a receiver that asks isSelected() already sees the
    // new tab.
    if (!page.isEmpty())
        emit buttonClicked(page);
}

void TitleBarWidget::slotAssist()
{
    emit assistRequested();
}

// A plain QWidget subclass does not draw a style sheet background by itself; drawing PE_Widget
// through the style makes one appear.
void TitleBarWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
