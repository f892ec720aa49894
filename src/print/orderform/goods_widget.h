#pragma once

#include "GoodsRules.h"
#include "goods_child_widget.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class HttpCommObject;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class cvTitleWidget;
struct OrderGoodsRecord;

// Section 3 ("商品信息") of an order-form tab: the goods lines of one order,
// with quick-pick names for flow 0 and, for flows 1 and 2, name suggestions,
// a running total and the contraband check on save. The rules that need no
// widget live in GoodsRules.
class goods_widget : public QWidget
{
    Q_OBJECT

public:
    using CountrySource = std::function<GoodsRules::Country()>;

    goods_widget(int number, int flow, QWidget *parent = nullptr);
    ~goods_widget() override;

    // Where the panel reads the sender's and the receiver's country (name,
    // code) when it needs them; the owner points them at its sender and
    // receiver panels. Unset sources give empty countries.
    void setCountrySources(CountrySource sender, CountrySource receiver);
    // Fixed countries (the default settings dialog, tests).
    void setCountries(const GoodsRules::Country &sender, const GoodsRules::Country &receiver);

    // Appends one record per line (the list owns them) and returns the goods
    // item text.
    QString saveOrder(std::vector<std::unique_ptr<OrderGoodsRecord>> &goods, bool englishNames);
    void loadOrder(const std::vector<std::unique_ptr<OrderGoodsRecord>> &goods);
    bool checkInput();
    int checkContraband(const QString &goodsName, const QString &destCountry, int &status);

    int flow() const { return m_flow; }
    QList<goods_child_widget *> lines() const { return m_lines; }
    goods_child_widget *currentLine() const { return m_currentLine; }
    QString totalText() const;
    QString currencyText() const;
    // True while a synchronous request of the panel runs.
    bool isRequestRunning() const { return m_requestRunning; }
    // The channel of the synchronous requests (tests shorten its time-out).
    HttpCommObject *requestChannel() const { return m_request; }

public slots:
    void slot_add();
    void slot_del(int number);
    void slot_edit(bool editing);
    void slot_goodsNameBtnClicked();
    void slot_goodsNameSearch(const QString &name);
    void slotCurrencyChanged(const QString &currency);
    void setTotalMoney();

signals:
    void signal_mulitcast(int number);
    void signalSearchGoodsName(bool enabled);

private:
    goods_child_widget *newLine(int number);
    void layoutLines();
    GoodsRules::Country senderCountry() const;
    GoodsRules::Country receiverCountry() const;
    // Runs one synchronous request with the guard and the signals around it.
    int runRequest(const char *path, const QByteArray &body, QByteArray *reply);

    int m_flow = 0;
    cvTitleWidget *m_caption = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_content = nullptr;
    QList<goods_child_widget *> m_lines;
    QPointer<goods_child_widget> m_currentLine;
    QList<QPushButton *> m_quickPickButtons;
    QLineEdit *m_totalEdit = nullptr;
    QLabel *m_currencyLabel = nullptr;
    HttpCommObject *m_request = nullptr;
    bool m_requestRunning = false;
    CountrySource m_senderCountry;
    CountrySource m_receiverCountry;
};
