#pragma once

// What the receiver panel tests share: the real city base data, the country
// list of the sandbox gateway, and a temporary encrypted user file whose
// receiver address book the tests seed and read back.

#include "TestSupport.h"

#include "database/DatabaseOperator.h"

#include <QList>
#include <QString>

#include <memory>

// Writes the shipped citybasedata_v3.config into the folder and loads the
// process-wide city data from it (once per process).
bool loadShippedCityData(const TestAppDir &app);

// GlobalData's countries as the sandbox gateway sends them.
void seedCountries();
// Resets the session switches the panels read (language, switch 7, Taiwan
// notice flag).
void resetPanelSession();

// Types text into a widget key by key, Chinese characters included (as an
// input method hands them over: key events that carry the text).
void typeText(QWidget *widget, const QString &text);

class SelectRecDialog;
class SenderAbstractWidget;

// A sender panel with the country of the code current: the Hmt sender panel
// for HK, TW, CN and MO, the overseas one for the others. Null when the
// panel has no item with that code.
std::unique_ptr<SenderAbstractWidget> makeSenderPanel(const QString &code,
                                                      QWidget *parent = nullptr);

// The receiver picker open as the modal window, or null.
SelectRecDialog *openReceiverPicker();
// The row of the picker's page that shows the receiver name, -1 when none.
int pickerRowOf(SelectRecDialog *picker, const QString &name);
// Whether the row shows its tick.
bool pickerRowTicked(SelectRecDialog *picker, int row);
// A left click in the middle of the row's check cell.
void clickPickerCheck(SelectRecDialog *picker, int row);

struct ReceiverSeed
{
    ReceiverSeed(const QString &name = {}, const QString &mobile = {}, const QString &street = {},
                 const QString &company = {})
        : name(name), mobile(mobile), street(street), company(company)
    {
    }
    QString name;
    QString mobile;
    QString street;
    QString company;
    QString country;
    QString email;
    QString postCode;
    QString serialCode;
    QString idType;
    QString idNumber;
};

class ReceiverDb
{
public:
    ReceiverDb();
    ~ReceiverDb();
    bool isOpen() const { return m_open; }

    // Adds an enabled receiver; its seq_id, or -1.
    int addReceiver(const ReceiverSeed &seed);
    // Adds a sender with the same fields (for rows the picker must not touch).
    int addSender(const ReceiverSeed &seed);
    bool setSelected(const QList<int> &seqIds);
    // seq_ids of the ticked rows, any type, in seq_id order.
    QList<int> selectedIds();

    TestAppDir app;
    std::unique_ptr<DatabaseOperator> db;

private:
    int add(const ReceiverSeed &seed, bool receiver);
    bool m_open = false;
};
