// Renders the two books and the entry dialogs; with NQP_SCREENSHOT_DIR set the
// pictures are written there as PNG files for a look by eye.
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QTableView>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

#include "common/widgets/TabAndPopup.h"

#include "CatalogueScope.h"
#include "HeaderTitles.h"
#include "ComboPopupShots.h"
#include "TestSupport.h"
#include "common/GlobalData.h"
#include "common/widgets/PageJumper.h"
#include "database/DatabaseOperator.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/addressbook/AddressUserInfoDlg.h"
#include "support/AddressBookSeed.h"
#include "support/SettingsFixture.h"

namespace {

using ComboPopupShots::currentPopupItem;
using ComboPopupShots::showsChosenItem;

// Shows the widget and paints it into an image of its own size. When the window is not exposed in
// time the result is a null image, in which inkedPixels counts 0, so a threshold check fails
// instead of passing on an empty picture. The widget stays shown, which later isVisible() checks
// rely on.
QImage grab(QWidget *widget, const QString &name)
{
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        return QImage();
    QImage image(widget->size(), QImage::Format_ARGB32);
    // QImage leaves its memory uninitialised; without the fill, spots the widget does not paint
    // would hold random pixels.
    image.fill(Qt::transparent);
    widget->render(&image);
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// Pixels that are not white: the page shows something.
int inkedPixels(const QImage &image)
{
    int inked = 0;
    // Samples every fourth pixel in both directions, one in sixteen. A page of 1280 x 760 gives
    // 320 * 190 = 60800 samples, so the limit of 500 asks for less than one percent of them.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (QColor(image.pixel(x, y)).lightness() < 200)
                ++inked;
    return inked;
}

// The titles of the shown columns that are cut (the first shows the
// tick-all box).
QStringList cutTitles(QTableView *table)
{
    return cutHeaderTitles(table->horizontalHeader(), 1);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every run gets
// a new fixture. The pages are locals of the test function and are gone before cleanup() frees the
// database they were given.
class TestAddressBookScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SettingsFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<SettingsFixture>();
        QVERIFY(fx->isValid());
        QVERIFY(fx->login("demo", "demo123"));
        GlobalData::instance()->countries = {{"中国", "CN"}, {"台湾", "TW"}, {"日本", "JP"}};
        GlobalData::instance()->setAddressBookReply(
            R"({"success":true,"obj":"maskF70Bo[fieldName=phone,x=1]F70Bo[fieldName=address,y=2]"})");
        // books() passes this department's id, D001, to initAccountComboBox.
        GlobalData::instance()->setDepartments(
            {DepartmentRecord{"D001", "销售部", {{"u0003", "小王"}}}});
    }
    void cleanup() { fx.reset(); }

    void titlesWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 2;
        QTest::newRow("中文繁体") << 1;
    }

    // Under the catalogues every column of both books shows its whole title.
    void titlesWhole()
    {
        QFETCH(int, language);
        // Font and catalogue are in place before the pages are built, as titles are translated
        // when set. Declared first, they also outlive the pages.
        const ClientFontScope font;
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        QVERIFY(seedAddresses(fx->database(), numberedAddresses("寄件人", 3, true, 0)
                                                   + numberedAddresses("收件人", 3, true, 1)));
        AddressBookSender sender(fx->database());
        sender.setupUi();
        sender.resize(1280, 760);
        sender.refreshList(0);
        // The grab comes before the measuring, since showing the page lays out the header. The
        // language in the name keeps the rows from overwriting each other's pictures.
        grab(&sender, QStringLiteral("sender-book-%1").arg(language));
        QVERIFY2(cutTitles(sender.view->table()).isEmpty(),
                 qPrintable(cutTitles(sender.view->table()).join(QLatin1String(", "))));
        AddressBookReceiver receiver(fx->database());
        receiver.setupUi();
        receiver.resize(1280, 760);
        grab(&receiver, QStringLiteral("receiver-book-%1").arg(language));
        QVERIFY2(cutTitles(receiver.view->table()).isEmpty(),
                 qPrintable(cutTitles(receiver.view->table()).join(QLatin1String(", "))));
    }

    void books()
    {
        QList<SeedAddress> senders = numberedAddresses("寄件人", 26, true, 0);
        senders[2].isDefault = true;
        senders[4].selected = true;
        QList<SeedAddress> receivers = numberedAddresses("收件人", 8, true, 1);
        QVERIFY(seedAddresses(fx->database(), senders + receivers));
        // No where clause: every row of both books gets these values, so it has to follow the
        // seeding.
        QVERIFY(fx->database()->execLogged(
                    "update user_address set compant = '深圳测试贸易有限公司', remark = '前台代收', "
                    "email = 'a@b.cn', post_code = '518000', id_type = 'ID', id_number = '4403'"));

        AddressBookSender sender(fx->database());
        sender.setupUi();
        sender.initAccountComboBox("D001");
        sender.resize(1280, 760);
        // value(0, 3) takes the first checked id, or 3 when none is checked. The mark is written
        // to the database before refreshList.
        QVERIFY(fx->database()->setAddressSelected(fx->database()->checkedAddressIds({}).value(0, 3), true));
        sender.refreshList(0);
        const QImage senderImage = grab(&sender, "sender-book");
        QVERIFY(inkedPixels(senderImage) > 500);
        // Masked: the phone of the first row shows its middle hidden.
        QCOMPARE(sender.view->addressModel()->index(0, 3).data().toString(),
                 QStringLiteral("139****0000"));
        // 26 senders on two pages: a page holds from 13 to 25 rows.
        QCOMPARE(sender.pager->totalPages(), 2u);
        QVERIFY(sender.statusLine->defaultLabel()->isVisible());
        // The operation column at the right end.
        sender.view->table()->horizontalScrollBar()->setValue(
            sender.view->table()->horizontalScrollBar()->maximum());
        QVERIFY(inkedPixels(grab(&sender, "sender-book-right")) > 500);

        AddressBookReceiver receiver(fx->database());
        receiver.setupUi();
        receiver.resize(1280, 760);
        QVERIFY(inkedPixels(grab(&receiver, "receiver-book")) > 500);

        // The dialog is on the stack with a parent, so it must be declared after the parent: it is
        // then destroyed first, and the parent does not delete it.
        AddressSenderInfoDlg senderDialog(0, &sender);
        senderDialog.database = fx->database();
        senderDialog.setupUi(":/show_setting/show_setting/sender_pop.png", "新增寄件人");
        senderDialog.adjustSize();
        // The grab has to precede the label loop: until the dialog is shown isVisible() is false
        // for its labels, and the loop would check none.
        QVERIFY(inkedPixels(grab(&senderDialog, "sender-dialog")) > 100);
        // Every label of the form shows its whole text.
        for (QLabel *label : senderDialog.findChildren<QLabel *>())
            if (label->isVisible() && !label->text().isEmpty() && label->pixmap(Qt::ReturnByValue).isNull())
                QVERIFY2(label->width() >= label->minimumSizeHint().width(),
                         qPrintable(label->text()));

        AddressReceiverInfoDlg receiverDialog(1, &receiver);
        receiverDialog.database = fx->database();
        receiverDialog.setupUi(":/show_setting/show_setting/receiver_pop.png", "新增收件人");
        receiverDialog.adjustSize();
        QVERIFY(inkedPixels(grab(&receiverDialog, "receiver-dialog")) > 100);

        // The country list shows its current country.
        auto *country = receiverDialog.findChild<QComboBox *>(QStringLiteral("countryCombo"));
        // findChild gives null when no combo box has this object name; the test then ends here,
        // before the pointer is used.
        QVERIFY(country);
        country->setCurrentIndex(1);
        QVERIFY(showsChosenItem(currentPopupItem(country, "country-popup")));
    }
};

NQP_TEST_MAIN(TestAddressBookScreens)
#include "tst_addressbookscreens.moc"
