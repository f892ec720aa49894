#pragma once

#include <QMap>
#include <QString>
#include <QVector>

// The rules of the order window that need no widget: the country-pair rules
// of the Hmt and overseas tabs, the unit-price pattern, the surcharge
// question, the order flow of a built record and the tab rules of the form
// check. The window reads its panels into these plain values.
namespace OrderWindowRules {

// CN, HK, MO or TW.
bool isChinaCode(const QString &code);
// Any character from U+4E00 to U+9FA5.
bool hasChinese(const QString &text);

// What the sender (s) and receiver (r) country codes switch on the Hmt and
// overseas tabs. The required marks are used by the overseas tab only.
struct CountryPairRules
{
    bool senderMailRequired = false;
    bool receiverMailRequired = false;
    bool senderPostCodeRequired = false;
    bool receiverPostCodeRequired = false;
    bool signConfirmEnabled = false;
    bool signBackEnabled = false;
    bool customsServiceEnabled = false;
};
CountryPairRules countryPairRules(const QString &s, const QString &r);

// The origin item text of code s: the country name under which the table
// holds s, in English followed by "(s)"; empty when the table lacks s.
QString originItemText(const QMap<QString, QString> &countries, const QString &s, bool english);

// The unit-price pattern of the overseas goods lines.
QString unitPricePattern(const QString &r, const QString &currencyCode);

// The FBA rule of the overseas tab: 1 enable the receiver's tax number,
// 0 disable it, -1 leave it as it is.
int fbaTaxNumberState(const QString &expressText, const QString &s, const QString &r);

// Whether saving on that tab asks the Hong Kong surcharge question.
bool asksSurcharge(int tab, const QString &s, const QString &r, int payMethod);

// waybill_order_flow of a record built on the tab.
int orderFlow(int tab, const QString &senderCountry, const QString &receiverCountry);

// One goods line as the overseas rules read it.
struct GoodsLine
{
    QString attribute;
    QString code;
    QString name;
    QString unit;
    QString price;
    bool typedName = true; // no suggestion chosen
};

// Everything the tab rules read.
struct FormState
{
    int tab = 0; // lastTabIndex
    QString s;
    QString r;
    int payMethod = 0;
    QString parcelCount;
    bool freshService = false;
    bool insured = false;
    QString insuredValue;
    QString receiverIdNumber;
    QString expressText;
    QString senderName;
    QString senderCompany;
    QString senderAddress;
    QString receiverCompany;
    QString currencyCode;
    QVector<GoodsLine> lines;
};

struct Fault
{
    QString rule; // "D1", "H1".."H4", "O1".."O12"; empty when all rules pass
    QString title;
    QString text;
    bool onWindow = false; // the order window is the parent, else the main window
    int line = -1;         // O6: the goods line whose price is cleared and focused
    bool isNull() const { return rule.isEmpty(); }
};

// The first failing tab rule of the set that state.tab chooses.
Fault checkTabRules(const FormState &state);

} // namespace OrderWindowRules
