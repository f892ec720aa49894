/*
 * Builds each receiver panel in a plain white host widget, fills it with sample text, and measures
 * where its fields end up. The data function crosses three panel kinds with two language settings,
 * and one test body builds the panel a row asks for. City data and countries are loaded once for
 * the whole run, while the panel session is reset around each row because the language lives in
 * the shared GlobalData object. The optional picture is written before the geometry checks, so a
 * row with a layout failure still leaves its image.
 */
#include "support/ReceiverTestSupport.h"

#include "common/GlobalData.h"
#include "common/widgets/CPromptLineEdit.h"
#include "common/widgets/InputWidgets.h"
#include "widgets/receiver/ReceiverHmtWidget.h"
#include "widgets/receiver/ReceiverSeasWidget.h"
#include "widgets/receiver/receiver_widget.h"
#include "widgets/sender/SenderAbstractWidget.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

// The three receiver panels at the size the order form gives them, in
// Chinese and in English: every field lies inside the panel and no two
// fields overlap. With NQP_SCREENSHOT_DIR set, each panel is also written
// there as a PNG to look at.
class TestReceiverShots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void panels_data();
    void panels();

private:
    std::unique_ptr<TestAppDir> m_app;
};

void TestReceiverShots::initTestCase()
{
    // The city data is loaded through this object, so it has to exist first; it is kept until
    // cleanupTestCase.
    m_app.reset(new TestAppDir);
    QVERIFY(loadShippedCityData(*m_app));
    seedCountries();
}

void TestReceiverShots::cleanupTestCase()
{
    m_app.reset();
}

void TestReceiverShots::cleanup()
{
    resetPanelSession();
}

void TestReceiverShots::panels_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("language");
    // Three kinds times two languages give six rows, such as "hmt en". Language 0 is labelled zh
    // and 2 is labelled en.
    for (const char *kind : {"mainland", "hmt", "overseas"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 zh").arg(QLatin1String(kind))))
            << QString::fromLatin1(kind) << 0;
        QTest::newRow(qPrintable(QStringLiteral("%1 en").arg(QLatin1String(kind))))
            << QString::fromLatin1(kind) << 2;
    }
}

void TestReceiverShots::panels()
{
    QFETCH(QString, kind);
    QFETCH(int, language);
    resetPanelSession();
    // Set after the reset and before the panels are constructed, so that the reset cannot undo it
    // and the constructors already see it.
    GlobalData::instance()->language = language;
    GlobalData::instance()->taiwanNoticeShown = true;

    QWidget host;
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    const auto sender = makeSenderPanel(QStringLiteral("CN"), &host);
    QVERIFY(sender);
    // A widget hidden explicitly stays hidden when its parent is shown, which keeps the sender
    // panel out of the picture.
    sender->hide();
    ReceiverAbstractWidget *panel = nullptr;
    QSize size;
    if (kind == QLatin1String("mainland")) {
        panel = new receiver_widget(0, &host);
        size = QSize(435, 250);
    } else if (kind == QLatin1String("hmt")) {
        auto *hmt = new ReceiverHmtWidget(0, &host);
        hmt->senderPanel = sender.get();
        hmt->setDefaultCountry();
        panel = hmt;
        size = QSize(440, 265);
    } else {
        auto *seas = new ReceiverSeasWidget(0, &host);
        seas->senderPanel = sender.get();
        seas->setDefaultCountry();
        seas->emailEdit->setText(QStringLiteral("chan@star.com"));
        seas->postCodeEdit->setText(QStringLiteral("999077"));
        panel = seas;
        size = QSize(440, 265);
    }
    panel->setFixedSize(size);
    panel->nameEdit->setText(QStringLiteral("陈大文"));
    panel->phoneEdit->setText(QStringLiteral("85212345678"));
    panel->companyEdit->setText(QStringLiteral("星辰贸易有限公司"));
    panel->addressEdit->setPlainText(QStringLiteral("香港九龙尖沙咀广东道33号星辰大厦12楼"));
    host.resize(size);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const QImage image = host.grab().toImage();
    // The grab is in device pixels: at a ratio of 2, a 440x265 panel gives an 880x530 image.
    QCOMPARE(image.size(), size * image.devicePixelRatio());
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        const QString file = QDir(dir).filePath(
            QStringLiteral("receiver_%1_%2.png")
                .arg(kind, language == 2 ? QStringLiteral("en") : QStringLiteral("zh")));
        QVERIFY(image.save(file));
    }

    const QRect bounds(QPoint(0, 0), size);
    QList<QWidget *> fields = {panel->nameEdit, panel->phoneEdit, panel->companyEdit,
                               panel->addressEdit, panel->pickButton};
    if (panel->pasteEdit)
        fields << panel->pasteEdit;
    // One pointer test stands for three fields here: a panel with a tax number is expected to have
    // the ID type and ID number too.
    if (panel->taxNumberEdit)
        fields << panel->taxNumberEdit << panel->idTypeCombo << panel->idNumberEdit;
    if (auto *hmt = qobject_cast<ReceiverHmtWidget *>(panel))
        fields << hmt->countryCombo << hmt->postCodeEdit;
    if (auto *seas = qobject_cast<ReceiverSeasWidget *>(panel))
        fields << seas->countryCombo << seas->postCodeEdit << seas->emailEdit;
    if (panel->addButton->isVisible())
        fields << panel->addButton;
    QList<QRect> rects;
    for (QWidget *field : fields) {
        QVERIFY2(field->isVisible(), qPrintable(field->objectName()));
        // Fields may sit inside nested widgets, so positions are mapped to the panel before they
        // are compared with one another.
        const QRect rect(field->mapTo(panel, QPoint(0, 0)), field->size());
        // In a panel 440 wide, a field at x 400 may be 40 wide; 41 fails.
        QVERIFY2(bounds.contains(rect),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 leaves the panel")
                                .arg(field->objectName())
                                .arg(rect.x())
                                .arg(rect.y())
                                .arg(rect.width())
                                .arg(rect.height())));
        QVERIFY2(rect.height() >= 20,
                 qPrintable(field->objectName() + QStringLiteral(" is squeezed")));
        // Comparing with the earlier rectangles covers each pair once. Indexes in rects and fields
        // match because a rectangle is appended at the end of every pass. Fields that merely touch
        // do not intersect.
        for (int i = 0; i < rects.size(); ++i)
            QVERIFY2(!rects.at(i).intersects(rect),
                     qPrintable(fields.at(i)->objectName() + QStringLiteral(" overlaps ")
                                + field->objectName()));
        rects << rect;
    }
}

NQP_TEST_MAIN(TestReceiverShots)
#include "tst_receivershots.moc"
