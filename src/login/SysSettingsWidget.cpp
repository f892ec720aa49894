/*
 * Builds the settings dialog of the login screen: a column of tabs on the left and a stack of
 * pages on the right. A click on a tab goes through a slot to selectTab, which restyles the tabs
 * and switches the stack together. The language page loads the stored record, changes its language
 * and writes it back, while the version page just displays text. The network and language pages
 * ask the dialog to close through their w_close signal.
 */
#include "SysSettingsWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "CommunicationWidget.h"
#include "LoginConfig.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/Labels.h"
#include "database/DatabaseOperator.h"
#include "database/SystemFileError.h"

namespace {
// Resource paths without their ending, in the order of the Tab enum. selectTab appends ".png" for
// the current tab and "_hover.png" for the others, so both pictures must exist for each entry.
const char *const kIcons[SysSettingsWidget::TabCount] = {":/settings/login/settings/network",
                                                         ":/settings/login/settings/language",
                                                         ":/settings/login/settings/version"};
}

// ---------------------------------------------------------------------------

LanguageWidget::LanguageWidget(DatabaseOperator *database, QWidget *parent)
    : QWidget(parent), m_database(database)
{
    // This is the language the client is running in, which can differ from the stored one after a
    // save until the next start. It decides the width of the box, not the selected row.
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_caption = new QLabel(tr("系统语言:"), this);
    m_caption->setStyleSheet(QStringLiteral("font-size:12px;color:#767676;"));
    m_combo = new BaseComboBox(this);
    m_combo->setObjectName(QStringLiteral("languageCombo"));
    // Each row carries its language value as item data, which OnSave stores. The stored number is
    // also used directly as a row index below, so the rows must stay in the order of the enum
    // values.
    m_combo->addItem(tr("中文简体"), GlobalData::Language_SimplifiedChinese);
    m_combo->addItem(tr("中文繁体"), GlobalData::Language_TraditionalChinese);
    m_combo->addItem(QStringLiteral("English"), GlobalData::Language_English);
    m_combo->setStyleSheet(
        QStringLiteral(
            "QComboBox{border:1px solid #d9d9d9;font-size:12px;color:#252525;padding-left:5px;}"
            "QComboBox::drop-down{border:none;width:20px;}"
            "QComboBox::down-arrow{image:url(:/settings/login/settings/down.png);}")
        + Styles::comboPopupItems());
    m_combo->setFixedSize(english ? 160 : 108, 30);
    m_hint = new QLabel(tr("客户端语言修改"), this);
    m_hint->setStyleSheet(Styles::smallText("#b2b2b2"));
    m_save = new QPushButton(tr("保存"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setStyleSheet(Styles::filledButton());
    m_save->setFixedSize(150, 30);
    connect(m_save, &QPushButton::clicked, this, &LanguageWidget::OnSave);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addSpacing(20);
    layout->addWidget(m_combo);
    layout->addWidget(m_hint);
    layout->addSpacing(30);
    layout->addWidget(m_save);
    layout->addStretch();

    // Text that is no number reads as 0, and values outside the language range are clamped to its
    // nearest end, so a damaged setting still selects a row. Without a database or a readable
    // record the box keeps the row it got while being filled.
    SysSettingsRecord record;
    if (m_database && m_database->loadSysSettings(record))
        m_combo->setCurrentIndex(qBound<int>(GlobalData::Language_SimplifiedChinese, record.sys_language.toInt(),
                                             GlobalData::Language_English));
}

void LanguageWidget::OnSave()
{
    CLIENT_LOG("运行", "用户登录", QStringLiteral("保存语言设置%1").arg(m_combo->currentData().toInt()));
    // The record holds the proxy settings as well as the language. It is loaded first so that
    // those other fields are written back with their stored values when the language alone
    // changes.
    SysSettingsRecord record;
    if (m_database)
        m_database->loadSysSettings(record);
    CLIENT_LOG("运行", "用户登录", QStringLiteral("获取语言设置%1").arg(record.sys_language));
    record.sys_language = QString::number(m_combo->currentData().toInt());
    // A null database skips the save and ends in the failure message. Only a successful save emits
    // w_close, so after a failure the dialog stays open and the user can try again.
    if (m_database && m_database->saveSysSettings(record)) {
        message_box::information(this, tr("设置"), tr("设置成功,请重新启动客户端！"), tr("确定"));
        emit w_close();
        return;
    }
    message_box::information(
        this, tr("设置"),
        DatabaseOperator::refusalText(tr("设置失败！"), systemFileWriteError(m_database)),
        tr("确定"));
}

// ---------------------------------------------------------------------------

VersionUpdateWidget::VersionUpdateWidget(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_caption = new QLabel(tr("当前版本："), this);
    m_caption->setStyleSheet(Styles::smallText("#838383"));
    // The text is put together once, when the page is built, from the configured version and the
    // client's bits.
    m_version = new QLabel(LoginConfig::displayVersion() + QStringLiteral("  ")
                               + tr("程序版本: %1").arg(GlobalData::instance()->clientBits()),
                           this);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    m_version->setStyleSheet(Styles::smallText("#252525"));
    auto *grid = new QGridLayout;
    grid->addWidget(m_caption, 0, 0);
    grid->addWidget(m_version, 0, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
}

// ---------------------------------------------------------------------------

SysSettingsWidget::SysSettingsWidget(DatabaseOperator *database, QWidget *parent)
    : QDialog(parent), m_database(database)
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The white background comes from the palette; a plain background rule in a style sheet would
    // be taken over by the child widgets too.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(605, 435);

    m_titleBar = new TitleBar(QStringLiteral(":/settings/login/settings/settings.png"), tr("系统设置"), this);
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QStringLiteral(":/settings/login/settings/close.png"),
                                    QStringLiteral(":/settings/login/settings/close.png"));
    m_titleBar->setGeometry(0, 0, width(), 40);
    connect(m_titleBar, &TitleBar::titleClose, this, &QDialog::close);

    // Created before the tabs, so it lies behind them: sibling widgets stack in the order of their
    // creation. It fills the column from below the title bar to the bottom edge, 435 - 41 = 394
    // pixels.
    auto *panel = new QLabel(this);
    panel->setStyleSheet(QStringLiteral("background-color:#f4f4f4;"));
    panel->setGeometry(0, 41, 150, height() - 41);

    const QString texts[TabCount] = {english ? tr("网络设置") + QStringLiteral("  ") : tr("网络设置"),
                              tr("语言设置"),
                              english ? tr("版本更新") + QStringLiteral("    ") : tr("版本更新")};
    const int tabHeight = english ? 40 : 38;
    for (int i = 0; i < TabCount; ++i) {
        m_tabs[i] = new hyper_label(this);
        m_tabs[i]->setObjectName(QStringLiteral("settingsTab%1").arg(i));
        m_tabs[i]->setText(texts[i]);
        m_tabs[i]->setAlignment(english ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter);
        // The rows follow each other without gaps: with a height of 38 they start at 41, 79 and
        // 117, in English with 40 at 41, 81 and 121.
        m_tabs[i]->setGeometry(0, 41 + i * tabHeight, 150, tabHeight);
        m_icons[i] = new QLabel(this);
        // This picture also fixes the size of the icon's label. selectTab later swaps the picture
        // but not the geometry, so the "_hover" variant should have the same size. An icon 16
        // pixels high in a row of 38 sits (38 - 16) / 2 = 11 pixels below the row's top.
        const QPixmap icon(QString::fromLatin1(kIcons[i]) + QStringLiteral(".png"));
        m_icons[i]->setPixmap(icon);
        m_icons[i]->setGeometry(english ? 13 : 18, 41 + i * tabHeight + (tabHeight - icon.height()) / 2,
                                icon.width(), icon.height());
    }
    connect(m_tabs[NetworkTab], &hyper_label::clicked, this, &SysSettingsWidget::onCommunicationSettins);
    connect(m_tabs[LanguageTab], &hyper_label::clicked, this, &SysSettingsWidget::onLanguageSettins);
    connect(m_tabs[VersionTab], &hyper_label::clicked, this, &SysSettingsWidget::onVersionSettins);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("settingsPages"));
    m_stack->setGeometry(180, 35, width() - 180, height() - 35);
    // The pages are created without a parent; addWidget makes the stack their parent, and it
    // deletes them along with itself.
    m_network = new CommunicationWidget(m_database);
    m_language = new LanguageWidget(m_database);
    m_version = new VersionUpdateWidget;
    // Keeping the index that addWidget returns lets selectTab find a page by its tab, whatever
    // order the pages were added in.
    m_pageIndex[NetworkTab] = m_stack->addWidget(m_network);
    m_pageIndex[LanguageTab] = m_stack->addWidget(m_language);
    m_pageIndex[VersionTab] = m_stack->addWidget(m_version);
    connect(m_network, &CommunicationWidget::w_close, this, &QDialog::close);
    connect(m_language, &LanguageWidget::w_close, this, &QDialog::close);
    // Must come after the tabs, icons and pages exist, since selectTab uses them all. It also
    // gives the tabs their first colours.
    selectTab(NetworkTab);
}

// The index is not checked and must be one of the Tab values below TabCount, because it is used to
// read m_pageIndex.
void SysSettingsWidget::selectTab(int index)
{
    for (int i = 0; i < TabCount; ++i) {
        const bool current = i == index;
        m_tabs[i]->setStyleSheet(current ? QStringLiteral("background-color:#ffffff;color:#1c81db;font-size:12px;")
                                         : QStringLiteral("background-color:#f4f4f4;color:#767676;font-size:12px;"));
        m_icons[i]->setPixmap(QPixmap(QString::fromLatin1(kIcons[i])
                                      + (current ? QStringLiteral(".png") : QStringLiteral("_hover.png"))));
        // The icon and its tab are siblings covering the same area, and the tab's style paints an
        // opaque background, so the icon has to be on top to be seen.
        m_icons[i]->raise();
    }
    m_stack->setCurrentIndex(m_pageIndex[index]);
}

// The slots go through selectTab instead of setting the stack directly, which keeps the
// highlighted tab and the visible page in step.
void SysSettingsWidget::onCommunicationSettins() { selectTab(NetworkTab); }
void SysSettingsWidget::onLanguageSettins() { selectTab(LanguageTab); }
void SysSettingsWidget::onVersionSettins() { selectTab(VersionTab); }
