#pragma once

#include <QDialog>
#include <QWidget>

class BaseComboBox;
class CommunicationWidget;
class DatabaseOperator;
class QLabel;
class QPushButton;
class QStackedWidget;
class TitleBar;
class hyper_label;

// The interface language of the login screen's settings, stored in the
// system settings and used from the next start.
class LanguageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LanguageWidget(DatabaseOperator *database, QWidget *parent = nullptr);

    BaseComboBox *languageCombo() const { return m_combo; }
    QPushButton *saveButton() const { return m_save; }

signals:
    void w_close();

public slots:
    void OnSave();

private:
    QLabel *m_caption = nullptr;
    BaseComboBox *m_combo = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_save = nullptr;
    DatabaseOperator *m_database = nullptr;
};

// Shows the client's version and bits.
class VersionUpdateWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VersionUpdateWidget(QWidget *parent = nullptr);

    QLabel *versionLabel() const { return m_version; }

private:
    QLabel *m_caption = nullptr;
    QLabel *m_version = nullptr;
};

// "系统设置" of the login screen: network, language and version pages.
class SysSettingsWidget : public QDialog
{
    Q_OBJECT
public:
    explicit SysSettingsWidget(DatabaseOperator *database, QWidget *parent = nullptr);

    // The tabs at the left, top to bottom.
    enum Tab { NetworkTab = 0, LanguageTab, VersionTab, TabCount };

    QStackedWidget *pages() const { return m_stack; }
    hyper_label *tab(int index) const { return m_tabs[index]; }
    CommunicationWidget *networkPage() const { return m_network; }
    LanguageWidget *languagePage() const { return m_language; }
    VersionUpdateWidget *versionPage() const { return m_version; }

public slots:
    void onCommunicationSettins();
    void onLanguageSettins();
    void onVersionSettins();

private:
    void selectTab(int index);

    TitleBar *m_titleBar = nullptr;
    QLabel *m_icons[TabCount] = {nullptr, nullptr, nullptr};
    hyper_label *m_tabs[TabCount] = {nullptr, nullptr, nullptr};
    QStackedWidget *m_stack = nullptr;
    int m_pageIndex[TabCount] = {0, 0, 0};
    DatabaseOperator *m_database = nullptr;
    CommunicationWidget *m_network = nullptr;
    LanguageWidget *m_language = nullptr;
    VersionUpdateWidget *m_version = nullptr;
};
