#pragma once

#include <QHash>
#include <QMap>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include "common/GlobalData.h"

class CPromptLineEdit;
class DatabaseOperator;
class HttpCommObject;
class QComboBox;
class QLabel;
class QLineEdit;
class cvTitleWidget;
struct OrderServiceRecord;

// Section 4 ("包裹信息") of an order-form tab: pieces, business type, warm
// zone, payment method and card, dimensions, volume, weight and the order
// number of one order, for flow 0 (domestic), 1 (Hmt) or 2 (international).
// The rules that need no widget live in PackageRules.
class package_widget : public QWidget
{
    Q_OBJECT

public:
    // The database gives the cards, business types and warm zones; null reads
    // as empty tables. The mode is accepted and not used.
    package_widget(int number, int mode, int flow, DatabaseOperator *database,
                   QWidget *parent = nullptr);

    bool checkInput();
    void saveOrder(OrderServiceRecord *record);
    void loadOrder(OrderServiceRecord *record);
    QString currentExpressType() const;
    // The source name of the current business type (business_name, or the
    // name the gateway recommended), whatever language the list shows.
    QString currentExpressName() const;
    int currentPayMethod() const;
    void loadAbroadBusinessTypes();

    int flow() const { return m_flow; }
    // The channel of the recommended-types requests (tests shorten its time-out).
    HttpCommObject *recommendChannel() const { return m_recommendRequest; }

public slots:
    void slot_payMothedChanged(int index);
    void slot_lwh_changed(const QString &text);
    void slot_express_changed(const QString &text);
    void onMultiSelect(int count);
    void slotOrderIdChanged(const QString &text);
    void slot_month_card_changed(const QString &text);
    void slot_other_express_changed(const QString &text);

signals:
    void payMothedChangedSig(int index);
    void packageFBA();
    void cotactexpressChanged(bool fuelSurcharge);
    void freshSig();
    void freshPaySig();

private:
    void initUi(int number);
    void fillBusinessTypes(QComboBox *list);
    void fillTypeList(QComboBox *list, const ExpressTypeItems &items);
    void placeExpressCombos(bool otherFirst);
    // Widths of the mainland business-type boxes from their items, within
    // the room of their row.
    void fitExpressCombos();
    void fillActiveCards();
    // business_en_name by prd_id, read only for the English interface.
    void loadEnglishTypeNames();
    // Inserts a business type at row (-1: at the end), shown in the
    // interface's language, with its id as data and its source name beside.
    void addTypeItem(QComboBox *list, int row, int id, const QString &name);
    ExpressTypeItems cachedTypes(const QString &card) const;
    int captionRight() const;
    bool monthlyPayment() const;

    void connectExpress(bool on);
    void connectOtherExpress(bool on);
    void connectPayMethod(bool on);
    void connectCard(bool on);

    void onRecommendReply(int kind, const QByteArray &body);
    void onRecommendError(int kind, const QString &text);

    int m_flow = 0;
    // The mainland row shows the other list first, beside the business types.
    bool m_otherFirst = false;
    DatabaseOperator *m_database = nullptr;
    cvTitleWidget *m_caption = nullptr;
    CPromptLineEdit *m_piecesEdit = nullptr;
    QComboBox *m_expressCombo = nullptr;
    QComboBox *m_otherExpressCombo = nullptr;
    QLabel *m_warmZoneCaption = nullptr;
    QComboBox *m_warmZoneCombo = nullptr;
    QComboBox *m_payMethodCombo = nullptr;
    QLabel *m_cardCaption = nullptr;
    QComboBox *m_cardCombo = nullptr;
    QLineEdit *m_lengthEdit = nullptr;
    QLineEdit *m_widthEdit = nullptr;
    QLineEdit *m_heightEdit = nullptr;
    QLineEdit *m_volumeEdit = nullptr;
    QLineEdit *m_weightEdit = nullptr;
    QLabel *m_orderNoCaption = nullptr;
    QLineEdit *m_orderNoEdit = nullptr;
    QLabel *m_orderNoUnderline = nullptr;
    QMap<int, QString> m_abroadBusinessTypes;
    QMap<int, QString> m_englishTypeNames;
    HttpCommObject *m_recommendRequest = nullptr;
    // Recommended-types requests in flight: request kind → card asked for.
    QHash<int, QString> m_pendingCards;
    int m_nextKind = 1;

    QMetaObject::Connection m_expressConnection;
    QMetaObject::Connection m_otherExpressConnection;
    QMetaObject::Connection m_payConnection;
    QMetaObject::Connection m_cardConnection;
};
