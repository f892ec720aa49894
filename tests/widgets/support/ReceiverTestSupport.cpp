/*
 * Gives receiver panel tests their data and their hands: the city table, countries and address
 * rows on one side, and typing, sender panels and clicks in the open picker on the other.
 * seedCountries and resetPanelSession write to the GlobalData singleton, so what they set outlasts
 * a test and reaches the next one in the process. ReceiverDb stores rows through insertAddress and
 * reads ticks back by SQL, apart from the picker's model.
 */
#include "ReceiverTestSupport.h"

#include "common/GlobalData.h"
#include "common/widgets/TabAndPopup.h"
#include "database/UserInfo.h"
#include "widgets/address/CityBaseData.h"
#include "widgets/pickers/SelectRecDialog.h"
#include "widgets/pickers/receiver_table_model.h"
#include "widgets/sender/senderHmtWidget.h"
#include "widgets/sender/senderSeasWidget.h"

#include <QComboBox>

#include <QApplication>

bool loadShippedCityData(const TestAppDir &app)
{
    const QByteArray content =
        readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/citybasedata_v3.config"));
    // An unreadable or cut-off file ends here, before anything is written to the application
    // folder.
    if (content.size() < 100000)
        return false;
    app.write(QStringLiteral("citybasedata_v3.config"), content);
    // Asked only after the write, so that a load at this point finds the file. An index of 40000
    // ids or fewer counts as not loaded.
    return CityBaseData::instance().idIndex.size() > 40000;
}

void typeText(QWidget *widget, const QString &text)
{
    // Goes by UTF-16 unit. Printable ASCII becomes a real key click; a Chinese character has no
    // Latin-1 key, so it is sent as the text of an unknown key, and a tab goes the same way. A
    // newline becomes Return.
    for (const QChar c : text) {
        if (c.unicode() < 0x80 && c.isPrint())
            QTest::keyClick(widget, c.toLatin1());
        else if (c == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The caller owns the panel even when a parent is given: release it before the parent dies, or the
// parent deletes it first and the pointer deletes it again. Returns null when the chosen panel's
// combo has no such code.
std::unique_ptr<SenderAbstractWidget> makeSenderPanel(const QString &code, QWidget *parent)
{
    std::unique_ptr<SenderAbstractWidget> panel;
    if (QStringList({QStringLiteral("HK"), QStringLiteral("TW"), QStringLiteral("CN"),
                     QStringLiteral("MO")})
            .contains(code))
        panel = std::make_unique<senderHmtWidget>(parent);
    else
        panel = std::make_unique<senderSeasWidget>(parent);
    const int index = panel->countryCombo->findData(code);
    if (index < 0)
        return nullptr;
    panel->countryCombo->setCurrentIndex(index);
    return panel;
}

SelectRecDialog *openReceiverPicker()
{
    // Null when no modal widget is open, or when another one, such as a message box, lies over the
    // picker.
    return qobject_cast<SelectRecDialog *>(QApplication::activeModalWidget());
}

int pickerRowOf(SelectRecDialog *picker, const QString &name)
{
    receiver_table_model *model = picker->model();
    // Searches only the rows the model holds now, by the name in column 2; of two equal names the
    // first row wins.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 2).data().toString() == name)
            return row;
    }
    return -1;
}

bool pickerRowTicked(SelectRecDialog *picker, int row)
{
    return picker->model()->isSelected(row);
}

void clickPickerCheck(SelectRecDialog *picker, int row)
{
    XTableView *view = picker->tableView();
    // The rectangle is in viewport coordinates and nothing is scrolled here, so the row has to be
    // in view already. The click goes to the viewport because that is where an item view takes its
    // mouse events.
    const QRect cell = view->visualRect(picker->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

void seedCountries()
{
    // Replaces the whole list. Some names contain others: 中国 begins three more and 几内亚 ends 赤道几内亚,
    // so a lookup by part of a name can hit the wrong code.
    GlobalData::instance()->countries = {{QStringLiteral("中国香港"), QStringLiteral("HK")},
                                         {QStringLiteral("中国台湾"), QStringLiteral("TW")},
                                         {QStringLiteral("中国"), QStringLiteral("CN")},
                                         {QStringLiteral("中国澳门"), QStringLiteral("MO")},
                                         {QStringLiteral("印度"), QStringLiteral("IN")},
                                         {QStringLiteral("日本"), QStringLiteral("JP")},
                                         {QStringLiteral("美国"), QStringLiteral("US")},
                                         {QStringLiteral("英国"), QStringLiteral("GB")},
                                         {QStringLiteral("德国"), QStringLiteral("DE")},
                                         {QStringLiteral("几内亚"), QStringLiteral("GN")},
                                         {QStringLiteral("赤道几内亚"), QStringLiteral("GQ")}};
}

void resetPanelSession()
{
    GlobalData *data = GlobalData::instance();
    data->language = 0;
    data->setFeature(GlobalData::Feature_HighSpeedRail, false);
    data->taiwanNoticeShown = false;
}

ReceiverDb::ReceiverDb()
{
    writeTestConfig(app.path());
    db = std::make_unique<DatabaseOperator>();
    sUserInfo user;
    user.name = QStringLiteral("tester");
    user.curr_user = 1;
    // Each step runs only if the one before succeeded, and the user's own database comes last,
    // after the user is saved.
    m_open = db->openUserConfigDatabase() && db->openSystemDatabase() && db->saveUser(user)
             && db->openUserDatabase(user.name);
}

ReceiverDb::~ReceiverDb()
{
    db.reset();
}

int ReceiverDb::add(const ReceiverSeed &seed, bool receiver)
{
    sAddressInfo info;
    info.addresser_name = seed.name;
    info.mobile = seed.mobile;
    info.address = seed.street;
    // The one seed street fills both address fields.
    info.street_info = seed.street;
    info.compant = seed.company;
    info.country_name = seed.country;
    info.email = seed.email;
    info.post_code = seed.postCode;
    info.serial_code = seed.serialCode;
    info.id_type = seed.idType;
    info.id_number = seed.idNumber;
    // Kept in step with the flag handed to insertAddress below.
    info.address_type = receiver ? 1 : 0;
    if (!db->insertAddress(info, receiver))
        return -1;
    const auto rows = db->query(QStringLiteral("select max(seq_id) from user_address"), false);
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

int ReceiverDb::addReceiver(const ReceiverSeed &seed)
{
    return add(seed, true);
}

int ReceiverDb::addSender(const ReceiverSeed &seed)
{
    return add(seed, false);
}

// Only adds ticks: setSelected({5}) and then setSelected({3}) leaves both rows ticked, and
// selectedIds() gives 3, 5. An empty list changes nothing and returns true.
bool ReceiverDb::setSelected(const QList<int> &seqIds)
{
    for (int id : seqIds) {
        if (!db->exec(QStringLiteral("update user_address set is_select = 1 where seq_id = ?"),
                      {id}))
            return false;
    }
    return true;
}

QList<int> ReceiverDb::selectedIds()
{
    QList<int> ids;
    // Takes in ticked senders and disabled rows too, in seq_id order whatever the order of
    // ticking.
    const auto rows = db->query(
        QStringLiteral("select seq_id from user_address where is_select = 1 order by seq_id"),
        false);
    for (const auto &row : rows)
        ids << row.value(0).toInt();
    return ids;
}
