#pragma once

#include "ReceiverRules.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class CPlainEdit;
class CPromptLineEdit;
class DatabaseOperator;
class LabButton;
class OrderRecord;
struct OrderAddressRecord;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class SenderAbstractWidget;
class cvTitleWidget;

// The base through which the order form and the default-template dialog
// address every receiver panel (mainland, Hmt, overseas). The derived panel
// creates the members it uses; the others stay null.
class ReceiverAbstractWidget : public QWidget
{
    Q_OBJECT

public:
    ReceiverAbstractWidget(int mode, QWidget *parent = nullptr);
    ~ReceiverAbstractWidget() override;

    virtual bool checkInput() = 0;
    // Nothing for a null record or a record without receiver part.
    virtual void saveOrder(OrderRecord *record) = 0;
    virtual void saveOrderRow(int row, OrderRecord *record) = 0;
    // (country name, country code); two empty texts here.
    virtual QPair<QString, QString> currentCountry();
    virtual void loadTemplate(OrderRecord *record) = 0;

    // Runs the receiver picker modally in the given mode (0 multi, 1 single)
    // and returns its result (1 accepted). The program runs SelectRecDialog;
    // tests script the picker through setPickerRunner.
    using PickerRunner = std::function<int(int mode, QWidget *parent)>;
    static void setPickerRunner(const PickerRunner &runner);
    static PickerRunner pickerRunner();

    // The database the panels read the address book through; panels take the
    // pickers' address-book database when they are made.
    static void setDefaultDatabase(DatabaseOperator *database);
    static DatabaseOperator *defaultDatabase();
    void setDatabase(DatabaseOperator *database) { m_database = database; }
    DatabaseOperator *database() const { return m_database; }

    cvTitleWidget *titleWidget = nullptr;
    QTabWidget *tabWidget = nullptr;
    CPromptLineEdit *nameEdit = nullptr;
    CPromptLineEdit *phoneEdit = nullptr;
    CPromptLineEdit *companyEdit = nullptr;
    QTextEdit *addressEdit = nullptr;
    CPlainEdit *pasteEdit = nullptr;
    QPushButton *pickButton = nullptr;
    QPushButton *addButton = nullptr;
    CPromptLineEdit *taxNumberEdit = nullptr;
    QComboBox *idTypeCombo = nullptr;
    QLineEdit *idNumberEdit = nullptr;
    QTableWidget *receiverTable = nullptr;
    int mode = 0;
    QMap<QString, QStringList> receiverKeys;
    QVector<LabButton *> deleteLinks;

protected:
    // The caption column "收件人信息" of the given height, at the left.
    void makeTitle(int height);
    // The tab widget right of the title, width × height: the entry page and
    // the receiver list (receiverTable, made before), the entry page shown.
    void makeTabs(QWidget *entryPage, int width, int height);
    // The entry as the checks read it (country fields left empty).
    ReceiverRules::Entry baseEntry() const;
    // Shows a failed check's message ("提示"/"确定") and moves the focus.
    void reportCheck(const ReceiverRules::Check &check);
    virtual QWidget *fieldWidget(ReceiverRules::Field field) const;

    // The receiver table: captions, one look for the three panels.
    QTableWidget *makeReceiverTable(const QStringList &captions, const QList<int> &widths);
    // Appends a row of centred texts with a "删除" link in linkColumn; the
    // key and the link are recorded.
    void appendReceiverRow(const QString &key, const QStringList &texts, int linkColumn);
    // Removes the row of the clicked link (sender()): key, row and link leave
    // together, the link itself once its click is over; the receiver's tick
    // in the address book is cleared. False when the link is not listed.
    bool removeReceiverRowOf(QObject *link);
    // Empties the list.
    void clearReceiverRows();
    // The text of a listed cell, empty where the cell holds nothing.
    QString receiverCell(int row, int column) const;
    // Contact, company, phone and address of a listed row into r.
    void readListedReceiver(int row, OrderAddressRecord &r) const;
    // The key of the entry e; false, with the message shown, when the list
    // already holds that receiver.
    bool entryKeyIfNew(const ReceiverRules::Entry &e, QString &key);
    // Province, city and district of r's address, where the parser finds them.
    static void setRegionsFromAddress(OrderAddressRecord &r);
    // "已添加收件人 (N 人)" on tab 1 when it exists.
    void retitleListTab();
    QString listTabTitle() const;

    // Fills a country combo from GlobalData::countries (hmtOnly: HK, TW, CN
    // and MO), text "name" or "name(code)" in English.
    static void fillCountryCombo(QComboBox *combo, bool hmtOnly);
    static int indexOfData(QComboBox *combo, const QString &data);
    // The country of a picked row, as the rule of ReceiverRules.
    static void selectPickedCountry(QComboBox *combo, const QString &country);
    // The 200-character rule of the address editor; stripUnderscores also
    // removes "_" (overseas).
    void limitAddress(bool stripUnderscores);
    // The abbreviation tip for the current name.
    void checkAbbreviatedName();
    void showRedTip(QWidget *anchor, const QString &text);
    // The current item data of the sender panel's country combo, empty
    // without a sender panel or combo.
    static QString senderCountryCode(SenderAbstractWidget *sender);
    static QString editorText(QTextEdit *edit);
    static QString lineText(QLineEdit *edit);
    static QString promptText(CPromptLineEdit *edit);

    DatabaseOperator *m_database = nullptr;
    bool m_limitingAddress = false;
};
