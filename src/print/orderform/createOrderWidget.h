#pragma once

#include "OrderWindowRules.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class DatabaseOperator;
class OrderRecord;
class OtherAbstractWidget;
class OtherHmtWidget;
class OtherSeasWidget;
class QLabel;
class QPushButton;
class QSpacerItem;
class QTabWidget;
class QValidator;
class ReceiverAbstractWidget;
class ReceiverHmtWidget;
class ReceiverSeasWidget;
class SenderAbstractWidget;
class goods_widget;
class other_widget;
class package_widget;
class receiver_widget;

// The window in which the clerk types one new order (one per added receiver)
// or edits one unsubmitted order, on the domestic, the Hmt or the overseas
// tab. Each tab holds a sender, receiver, goods, package and value-added
// panel. On save the form is checked, the Hong Kong surcharge question asked
// and saveClicked() emitted; the owner then calls buildOrderRecords() and
// takes orderRecords. The rules that need no widget live in
// OrderWindowRules.
class createOrderWidget : public QWidget
{
    Q_OBJECT

public:
    // mode 0 new order, 1 editing an order.
    createOrderWidget(int mode, QWidget *parent = nullptr);
    ~createOrderWidget() override;

    // Pre-fills a new order from the stored default template and the default
    // sender of the address book.
    void loadDefaultSettings();
    // Locks the window to the record's tab and fills the panels from it; the
    // caller keeps the record.
    void loadOrder(OrderRecord *record);
    // Frees the earlier records and builds one per receiver of the current
    // tab (one from the entry fields with feature switch 7).
    void buildOrderRecords();
    // The tab rules of the form check, then the panel checks.
    bool checkInput();
    // Step two of saving: on the Hmt and overseas tabs the Hong Kong
    // surcharge question, whose answer every built record carries.
    void askSurchargeQuestion();

    // The database of the template, the default sender and the panels' lists;
    // the receiver panels' database unless set.
    static void setDatabase(DatabaseOperator *database);
    static DatabaseOperator *database();

    // Runs the default settings dialog modally on the window with the given
    // tab; true when it was accepted. Tests set it in place of the dialog;
    // unset, "默认设置" runs CDefaultSettingsWidget.
    using DefaultSettingsRunner = std::function<bool(QWidget *window, int tab)>;
    static void setDefaultSettingsRunner(const DefaultSettingsRunner &runner);

    // The tab used last; outlives the windows.
    static int lastTabIndex;

    int mode = 0;
    QList<OrderRecord *> orderRecords;

    // The panels of each tab (index 0 domestic, 1 Hmt, 2 overseas).
    struct TabPanels
    {
        QWidget *page = nullptr;
        SenderAbstractWidget *sender = nullptr;
        ReceiverAbstractWidget *receiver = nullptr;
        goods_widget *goods = nullptr;
        package_widget *package = nullptr;
        OtherAbstractWidget *other = nullptr;
    };
    const TabPanels &tabPanels(int tab) const { return m_tabs[tab]; }
    // The panels of the shown tab.
    const TabPanels &currentPanels() const { return m_current; }
    QTabWidget *tabWidget() const { return m_tabWidget; }
    QWidget *titleBar() const { return m_titleBar; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *hintLabel() const { return m_hintLabel; }
    QPushButton *defaultButton() const { return m_defaultButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    int hkRemoteFeePayer() const { return m_hkRemoteFeePayer; }

    // The country codes (sender, receiver) of a tab's panels.
    QPair<QString, QString> countryCodes(int tab) const;

signals:
    void saveClicked();

public slots:
    void slot_defaultClicked();
    void slot_close_window();
    void slot_saveCliked();
    void slot_currentTabChanged(int index);
    void slot_expressFlowChanged();
    void slot_expressHmtFlowChanged();
    void slot_signalSearchGoodsName(bool enabled);
    void slot_signalFBA();
    void slot_signalJP();
    void slot_freshCheck();
    void slot_freshPay();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static DefaultSettingsRunner &defaultSettingsRunnerRef();
    void buildTitleBar();
    void buildTabs();
    void buildDomesticTab();
    void buildAbroadTab(int tab);
    void applyCountryRules(int tab, bool requiredMarks);
    void applyTemplate(const QJsonObject &templ, int tab);
    void applyDefaultSender();
    OrderWindowRules::FormState formState() const;
    bool showFault(const OrderWindowRules::Fault &fault);
    OrderRecord *buildRecord(int row, bool fromFields);
    void freeRecords();

    bool m_dragging = false;
    QPoint m_lastDragPos;
    QWidget *m_titleBar = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    TabPanels m_tabs[3];
    TabPanels m_current;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_hintLabel = nullptr;
    QSpacerItem *m_spacer = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_defaultButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    int m_hkRemoteFeePayer = 0;
    bool m_requestRunning = false;
    // The unit-price validator of each overseas goods line's price field.
    QHash<QObject *, QPointer<QValidator>> m_priceValidators;
};
