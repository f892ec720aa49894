// Renders the two pickers and the three sender panels, in Chinese and in
// English, and checks their geometry; with NQP_SCREENSHOT_DIR set the
// pictures are written there for a look.
#include "TestSupport.h"
#include "support/PickerFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/Labels.h"
#include "common/widgets/PageJumper.h"
#include "widgets/pickers/SelectRecDialog.h"
#include "widgets/pickers/SelectSender.h"
#include "widgets/pickers/receiver_table_model.h"
#include "widgets/sender/senderHmtWidget.h"
#include "widgets/sender/senderSeasWidget.h"
#include "widgets/sender/sender_widget.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

namespace {

// A QVERIFY that fails in here records the failure but returns only from this helper, so the
// calling test carries on with its next line. With the variable unset or empty nothing is written.
// The directory is not created here, and a missing one makes the save fail.
void save(const QImage &picture, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Keyed by the Chinese name with the two-letter code as value. QMap sorts by key, so the order
// written here is not the order of iteration.
QMap<QString, QString> countries()
{
    return {{"香港", "HK"}, {"台湾", "TW"}, {"中国", "CN"}, {"澳门", "MO"},
            {"美国", "US"}, {"日本", "JP"}, {"英国", "GB"}};
}

// The input parts of a panel: they lie inside it and do not overlap.
QList<QWidget *> inputParts(SenderAbstractWidget *panel)
{
    QList<QWidget *> parts;
    // The element type is spelled out because the members have different pointer types, which a
    // plain braced list could not deduce. Parts that a panel leaves null are dropped below, so one
    // list serves all three panels.
    for (QWidget *w : std::initializer_list<QWidget *>{
             panel->nameEdit, panel->phoneEdit, panel->companyEdit, panel->addressEdit,
             panel->taxNumberEdit, panel->remarkEdit, panel->pickButton, panel->postCodeEdit,
             panel->emailEdit, panel->countryCombo, panel->titleWidget}) {
        if (w)
            parts << w;
    }
    return parts;
}

} // namespace

// QtTest runs init and cleanup around each test function and around each data row, so every panel
// in every language starts with a new fixture and freshly reset global data.
class TestPickerScreens : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_f = std::make_unique<PickerFixture>();
        QVERIFY(m_f->isValid());
        GlobalData::instance()->resetForTest();
        // Set after the reset, so that the reset cannot discard it.
        GlobalData::instance()->countries = countries();
        setAddressBookDatabase(m_f->db());
    }
    void cleanup()
    {
        // The global pointer came from the fixture, so it is cleared before the fixture is
        // destroyed.
        setAddressBookDatabase(nullptr);
        GlobalData::instance()->resetForTest();
        m_f.reset();
    }

    void pickers();
    // QtTest pairs this with senderPanels through the _data suffix; renaming one without the other
    // breaks the link.
    void senderPanels_data();
    void senderPanels();

private:
    std::unique_ptr<PickerFixture> m_f;
};

void TestPickerScreens::pickers()
{
    // 26 entries go into each group, more than the 20 rows expected from the sender model below.
    // Every fourth receiver from i = 1 is selected: 1, 5, 9, 13, 17, 21 and 25, which gives the 7
    // in the count label. Changing the loop bound or the condition means changing that text too.
    for (int i = 0; i < 26; ++i) {
        sAddressInfo info;
        info.addresser_name = QStringLiteral("王小明%1").arg(i);
        info.compant = QStringLiteral("深圳凌途科技有限公司");
        // Padded to four digits, so i = 7 gives 13800130007, always eleven digits.
        info.mobile = QStringLiteral("1380013%1").arg(i, 4, 10, QLatin1Char('0'));
        info.address = QStringLiteral("广东省深圳市南山区科技园科苑路%1号").arg(i + 1);
        info.email = QStringLiteral("wang%1@example.com").arg(i);
        info.post_code = QStringLiteral("518000");
        info.remark = i % 3 ? QString() : QStringLiteral("前台代收");
        QVERIFY(m_f->addEntry(0, info) > 0);
        info.addresser_name = QStringLiteral("李华%1").arg(i);
        const int id = m_f->addEntry(1, info);
        QVERIFY(id > 0);
        if (i % 4 == 1)
            QVERIFY(m_f->db()->setReceiverSelected(id, true, false));
    }

    SelectSender sender(nullptr, m_f->db());
    sender.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sender));
    QCOMPARE(sender.size(), QSize(773, 670));
    const QImage senderPicture = sender.grab().toImage();
    QCOMPARE(senderPicture.pixelColor(400, 20), QColor(28, 129, 219)); // the title bar
    QCOMPARE(sender.model()->rowCount(), 20);
    save(senderPicture, QStringLiteral("sender-picker"));

    SelectRecDialog receiver(0, nullptr, m_f->db());
    receiver.show();
    QVERIFY(QTest::qWaitForWindowExposed(&receiver));
    QCOMPARE(receiver.size(), QSize(773, 670));
    QCOMPARE(receiver.countLabel()->text(), QStringLiteral("总共选择了 7 个联系人"));
    QLabel *count = receiver.countLabel();
    // Both positions are mapped to the dialog, since the two widgets need not share a parent; the
    // label must end above the top of the pager.
    QVERIFY(count->mapTo(&receiver, count->rect().bottomLeft()).y()
            < receiver.pager()->mapTo(&receiver, QPoint(0, 0)).y());
    const QImage receiverPicture = receiver.grab().toImage();
    QCOMPARE(receiverPicture.pixelColor(400, 20), QColor(28, 129, 219));
    save(receiverPicture, QStringLiteral("receiver-picker"));
}

void TestPickerScreens::senderPanels_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("language");
    // Language 0 is tagged zh and 2 is tagged en; with three kinds each, this makes six rows.
    for (int language : {0, 2}) {
        const char *lang = language ? "en" : "zh";
        QTest::addRow("mainland-%s", lang) << 0 << language;
        QTest::addRow("hmt-%s", lang) << 1 << language;
        QTest::addRow("overseas-%s", lang) << 2 << language;
    }
}

void TestPickerScreens::senderPanels()
{
    QFETCH(int, kind);
    QFETCH(int, language);
    // Set before the panel is constructed, so that its constructor already sees the language.
    GlobalData::instance()->language = language;
    QWidget tab;
    tab.resize(460, 290);
    QPalette grey = tab.palette();
    grey.setColor(QPalette::Window, QColor(0xf5, 0xf5, 0xf5));
    tab.setPalette(grey);
    tab.setAutoFillBackground(true);
    SenderAbstractWidget *panel = nullptr;
    if (kind == 0)
        panel = new sender_widget(&tab);
    else if (kind == 1)
        panel = new senderHmtWidget(&tab);
    else
        panel = new senderSeasWidget(&tab);
    // Sized and placed as the order tabs do.
    panel->setFixedSize(kind == 0 ? QSize(437, 250) : QSize(440, 265));
    panel->move(0, 0);
    panel->nameEdit->setText(kind == 2 ? QStringLiteral("John Smith") : QStringLiteral("王小明"));
    panel->phoneEdit->setText(QStringLiteral("0755-88886666"));
    panel->companyEdit->setText(QStringLiteral("深圳凌途科技有限公司"));
    panel->addressEdit->setPlainText(QStringLiteral("广东省深圳市南山区科技园科苑路15号"));
    tab.show();
    // The geometry is read only after the window is exposed, when pending layouts have been
    // applied.
    QVERIFY(QTest::qWaitForWindowExposed(&tab));

    const QRect bounds = panel->rect();
    const QList<QWidget *> parts = inputParts(panel);
    for (QWidget *part : parts) {
        // geometry() is relative to the parent widget, so this comparison holds only for parts
        // that are direct children of the panel. Touching the panel's edge is allowed.
        QVERIFY2(bounds.contains(part->geometry()),
                 qPrintable(part->objectName() + QStringLiteral(" leaves the panel")));
        for (QWidget *other : parts) {
            // Parts may be adjacent: one ending at pixel 99 and the next starting at 100 do not
            // intersect.
            if (other != part)
                QVERIFY2(!part->geometry().intersects(other->geometry()),
                         qPrintable(part->objectName() + QStringLiteral(" overlaps ")
                                    + other->objectName()));
        }
    }
    // Captions fit their fields.
    for (CPromptLineEdit *field : panel->findChildren<CPromptLineEdit *>()) {
        QLabel *caption = field->captionLabel();
        // Two pixels of slack are allowed: a caption that wants 60 passes at 58 and fails at 57.
        QVERIFY2(
            caption->width() >= caption->sizeHint().width() - 2,
            qPrintable(field->objectName() + QStringLiteral(" caption cut: ") + caption->text()));
        QVERIFY2(field->lineEdit()->width() >= 40, qPrintable(field->objectName()));
    }
    // These labels are looked up by object name and skipped when a panel has none, so renaming one
    // would silently drop its check. Unlike the field captions, they get no slack.
    for (const char *name : {"countryCaption", "addressCaption"}) {
        if (auto *caption = panel->findChild<QLabel *>(QLatin1String(name)))
            QVERIFY2(caption->width() >= caption->sizeHint().width(), name);
    }
    // The row's tag keeps the file names distinct, for example sender-panel-hmt-en.png.
    save(tab.grab().toImage(),
         QStringLiteral("sender-panel-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
}

// The moc file is included below because the Q_OBJECT class is defined in this source file rather
// than in a header.
NQP_TEST_MAIN(TestPickerScreens)
#include "tst_pickers_screens.moc"
