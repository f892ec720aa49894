// Long notes read whole and in sentences in every language: the address
// books' note of a sync the file refused, in the main window at its smallest
// size, the size it first takes after a login and a large one; the result box
// of an ID picture upload whose notes the full disk refused, within the
// window and the screen.
#include "CatalogueScope.h"
#include "TestSupport.h"
#include "support/MainFixtures.h"

#include "common/GlobalData.h"
#include "main/MainWindow.h"
#include "platform/DialogAnswers.h"
#include "settings/SettingsWidget.h"
#include "settings/addressbook/AddressBookPages.h"
#include "tool/IdCardUpload.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>

#include <memory>

namespace {

const QString kEnds = QStringLiteral(".!?。！？");

// Where a label's text does not fit its room: one line too wide, or wrapped
// lines taller than the label.
QString cut(const QLabel *label)
{
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            return QStringLiteral("needs %1 px of height, has %2").arg(needed).arg(label->height());
        return QString();
    }
    const QFontMetrics metrics = label->fontMetrics();
    for (const QString &line : label->text().split(QLatin1Char('\n')))
        if (metrics.horizontalAdvance(line) > room.width())
            return QStringLiteral("a line needs %1 px, has %2")
                .arg(metrics.horizontalAdvance(line))
                .arg(room.width());
    return QString();
}

// The sentence before part ends where part begins: a full stop (and in
// English a space) or a line break between them.
bool startsSentence(const QString &text, const QString &part)
{
    const int at = text.indexOf(part);
    if (at <= 0)
        return at == 0;
    int before = at - 1;
    if (text.at(before) == QLatin1Char('\n'))
        return true;
    if (text.at(before) == QLatin1Char(' '))
        --before;
    return before >= 0 && kEnds.contains(text.at(before));
}

const int kLanguages[] = {GlobalData::Language_SimplifiedChinese,
                          GlobalData::Language_TraditionalChinese, GlobalData::Language_English};
const char *const kLanguageNames[] = {"中文简体", "中文繁体", "English"};

} // namespace

class TestWholeTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void cleanup()
    {
        DialogAnswers::setScripted(false);
        GlobalData::instance()->resetForTest();
        GlobalData::instance()->language = 0;
    }
    void refusedSyncNote_data();
    void refusedSyncNote();
    void idResultBox_data();
    void idResultBox();
};

void TestWholeTexts::refusedSyncNote_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("withoutId");
    for (int i = 0; i < 3; ++i) {
        QTest::addRow("%s, refused", kLanguageNames[i]) << kLanguages[i] << 0;
        QTest::addRow("%s, refused, entries without id", kLanguageNames[i]) << kLanguages[i] << 3;
    }
}

void TestWholeTexts::refusedSyncNote()
{
    QFETCH(int, language);
    QFETCH(int, withoutId);
    UserDbFixture f;
    QVERIFY(f.open(QStringLiteral("tester"), QStringLiteral("token-9")));
    QVERIFY(!writeTestConfig(f.app.path(),
                             QJsonObject{{"public", QJsonObject{{"host", "https://127.0.0.1:1"}}}})
                 .isEmpty());
    DialogAnswers::setScripted(true);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    const ClientFontScope font;
    GlobalData::instance()->setUserName(QStringLiteral("tester"));
    GlobalData::instance()->accountType = 1;

    const std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(f.db.get());
    window->setSizeLimits();
    window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *settings = qobject_cast<SettingsWidget *>(window->settingsPage());
    QVERIFY(settings);
    window->pageStack()->setCurrentWidget(settings);
    settings->slot_addr_book_send();
    auto *book = settings->findChild<AddressBookSender *>();
    QVERIFY(book && book->isVisible());

    const QString refusal = DatabaseOperator::diskFullText();
    const QString text = AddressBookBase::syncUnfinishedText(refusal, withoutId);
    book->syncLabel->setText(text);
    book->syncLabel->show();
    // In sentences: the refusal after the note's full stop, the text ending
    // in one.
    QVERIFY2(startsSentence(text, refusal), qPrintable(text));
    QVERIFY2(kEnds.contains(text.back()), qPrintable(text));

    for (const QSize &size : {QSize(1024, 680), QSize(1066, 680), QSize(1600, 1000)}) {
        window->resize(size);
        QApplication::processEvents();
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            window->grab().save(dir
                                + QStringLiteral("/syncnote-%1-%2-%3.png")
                                      .arg(language)
                                      .arg(withoutId)
                                      .arg(size.width()));
        const QString at = QStringLiteral("%1x%2: ").arg(size.width()).arg(size.height());
        const QRect labelRect(book->syncLabel->mapTo(window.get(), QPoint(0, 0)),
                              book->syncLabel->size());
        QVERIFY2(window->rect().contains(labelRect), qPrintable(at + text));
        const QString fault = cut(book->syncLabel);
        QVERIFY2(fault.isEmpty(), qPrintable(at + fault + QLatin1Char(' ') + text));
    }
}

void TestWholeTexts::idResultBox_data()
{
    QTest::addColumn<int>("language");
    for (int i = 0; i < 3; ++i)
        QTest::addRow("%s", kLanguageNames[i]) << kLanguages[i];
}

void TestWholeTexts::idResultBox()
{
    QFETCH(int, language);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    const ClientFontScope font;
    // Uploads without an answer whose notes the full disk refused, and
    // results it did not record.
    const QString reason = DatabaseOperator::diskFullText();
    QKXResultDialog box(3, 1, 2, 1, reason, 2);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        box.grab().save(dir + QStringLiteral("/idresult-%1.png").arg(language));

    const QString text = box.textLabel->text();
    QVERIFY2(startsSentence(text, reason), qPrintable(text));
    // Within the main window at its smallest and within the screen.
    const int screen = box.screen()->availableGeometry().width();
    QVERIFY2(box.width() <= qMin(1024, screen),
             qPrintable(QStringLiteral("%1 px wide").arg(box.width())));
    QVERIFY(box.rect().contains(box.textLabel->geometry()));
    const QString fault = cut(box.textLabel);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QLatin1Char(' ') + text));
    for (QPushButton *button : {box.doneButton, box.continueButton}) {
        QVERIFY(box.rect().contains(button->geometry()));
        QVERIFY(!button->geometry().intersects(box.textLabel->geometry()));
    }
}

NQP_TEST_MAIN(TestWholeTexts)
#include "tst_wholetexts.moc"
