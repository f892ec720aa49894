#pragma once

#include <QByteArray>
#include <QDialog>
#include <QJsonObject>
#include <QPoint>

class DatabaseOperator;
class HttpCommObject;
class QLabel;
class QPushButton;
class QSpacerItem;
class QTabWidget;
class OtherAbstractWidget;
class CustomsServicePanel;
class ReceiverAbstractWidget;
class SenderAbstractWidget;
class goods_widget;
class package_widget;

// What a save reply of the default template means.
struct DefaultSettingsSaveVerdict
{
    bool accepted = false;
    QString message; // the text of the "保存失败" box when not accepted
};

// A JSON object whose "errorMessage" is empty or missing and whose "success"
// is not false counts as accepted; anything else is refused with the
// server's message, or the network text when it gave none.
DefaultSettingsSaveVerdict judgeDefaultSettingsSave(const QByteArray &body);

// The template of a load reply: obj.template as an object, or the object in
// its JSON text. False when the reply holds no usable template.
bool templateOfLoadReply(const QByteArray &body, QJsonObject *tpl);

// The dialog in which the user edits the default order template: the order
// window's panels on three tabs, filled from the gateway when its reply
// comes, saved to the gateway and then to the user's file. Accepted only
// after the gateway took the template.
class CDefaultSettingsWidget : public QDialog
{
    Q_OBJECT

public:
    // The database gives the panels their reference data and takes the
    // saved template; null uses the address book's database.
    explicit CDefaultSettingsWidget(QWidget *parent = nullptr, DatabaseOperator *database = nullptr);
    ~CDefaultSettingsWidget() override;

    QTabWidget *tabWidget() const { return m_tabWidget; }
    HttpCommObject *requestObject() const { return m_request; }
    QLabel *tipLabel() const { return m_tipLabel; }
    QWidget *titleBar() const { return m_titleBar; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QSpacerItem *spacer() const { return m_spacer; }

    // Panels per tab: 0 mainland, 1 Hmt, 2 international.
    SenderAbstractWidget *senderPanel(int tab) const { return m_senders[tab]; }
    ReceiverAbstractWidget *receiverPanel(int tab) const { return m_receivers[tab]; }
    goods_widget *goodsPanel(int tab) const { return m_goods[tab]; }
    package_widget *packagePanel(int tab) const { return m_packages[tab]; }
    OtherAbstractWidget *otherPanel(int tab) const { return m_others[tab]; }

    // Fill the panels from a template object (the mainland tab, and with
    // feature switch 5 the other two).
    void applyTemplate(const QJsonObject &tpl);
    void applyDomesticTemplate(const QJsonObject &tpl);
    void applyHmtTemplate(const QJsonObject &tpl);
    void applyOverseasTemplate(const QJsonObject &tpl);
    // The template the panels hold now.
    QJsonObject currentTemplate() const;

    void done(int result) override;

public slots:
    void slot_saveCliked();
    void slot_currentTabChanged(int index);
    void slot_expressFlowChanged();
    void slot_expressHmtFlowChanged();
    void slot_signalSearchGoodsName(bool enabled);
    void slot_networkFinished(int kind, const QByteArray &body);
    void slot_networkError(int kind, const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum RequestKind { LoadRequest = 1, SaveRequest = 2 };
    enum Tab { DomesticTab = 0, HmtTab = 1, OverseasTab = 2 };

    void buildTitleBar();
    void initUi();
    void buildDomesticTab(QWidget *page);
    // The Hmt or the overseas tab: the country-specific panels of the tab.
    void buildAbroadTab(int tab, QWidget *page);
    void applyTab(int tab, const QJsonObject &tpl);
    void onLoadReply(const QByteArray &body);
    void onSaveReply(const QByteArray &body);
    void storeLocally();
    // The goods-origin and sign-back rules shared by both abroad tabs.
    void applyOriginAndSignBack(int tab, const QString &s, const QString &r);
    bool locked() const { return m_goodsBusy > 0; }

    DatabaseOperator *m_database = nullptr;
    bool m_dragging = false;
    QPoint m_lastMousePos;
    QWidget *m_titleBar = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    SenderAbstractWidget *m_senders[3] = {};
    ReceiverAbstractWidget *m_receivers[3] = {};
    goods_widget *m_goods[3] = {};
    package_widget *m_packages[3] = {};
    OtherAbstractWidget *m_others[3] = {};
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QLabel *m_tipLabel = nullptr;
    QSpacerItem *m_spacer = nullptr;
    HttpCommObject *m_request = nullptr;
    QByteArray m_pendingTemplate;
    bool m_abroadTabs = true;
    bool m_loadFailed = false;
    bool m_saveSent = false;
    // Goods requests running (each waits in a nested event loop); while any
    // runs, nothing may close the dialog or reload the goods panels.
    int m_goodsBusy = 0;
    bool m_hasDeferredTemplate = false;
    QJsonObject m_deferredTemplate;
    bool m_hasDeferredResult = false;
    int m_deferredResult = 0;
};
