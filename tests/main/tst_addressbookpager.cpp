// 通讯录 in the main window at the smallest size it takes (a first login
// shows it at its normal size, no smaller), in every language: the pager
// under the list is whole, its page buttons side by side, every caption and
// button read to its end and inside the window, and the counts beside it too.
#include "CatalogueScope.h"
#include "TestSupport.h"
#include "support/MainFixtures.h"

#include "common/widgets/PageJumper.h"
#include "main/MainWindow.h"
#include "settings/SettingsWidget.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookView.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>

#include <memory>

namespace {

// The widgets of the row the clerk sees.
QList<QWidget *> shownChildren(QWidget *parent)
{
    QList<QWidget *> shown;
    for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(parent))
            shown << child;
    return shown;
}

QString describe(const QWidget *w)
{
    const auto *label = qobject_cast<const QLabel *>(w);
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    const QString text = label ? label->text() : button ? button->text() : QString();
    const QRect g = w->geometry();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(w->objectName(), text)
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

} // namespace

class TestAddressBookPager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void cleanup()
    {
        GlobalData::instance()->resetForTest();
        GlobalData::instance()->language = 0;
    }
    void pagerWhole_data();
    void pagerWhole();
};

void TestAddressBookPager::pagerWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<uint>("pages");
    QTest::addColumn<uint>("page"); // shown, 0-based
    QTest::addColumn<int>("entries");
    const int languages[] = {GlobalData::Language_SimplifiedChinese,
                             GlobalData::Language_TraditionalChinese, GlobalData::Language_English};
    const char *const names[] = {"中文简体", "中文繁体", "English"};
    for (int i = 0; i < 3; ++i) {
        // A new book, and one of many pages: five numbered buttons and a
        // long page count.
        QTest::addRow("%s, one page", names[i]) << languages[i] << 1u << 0u << 0;
        QTest::addRow("%s, 12345 pages", names[i]) << languages[i] << 12345u << 6000u << 246880;
    }
}

void TestAddressBookPager::pagerWhole()
{
    QFETCH(int, language);
    QFETCH(uint, pages);
    QFETCH(uint, page);
    QFETCH(int, entries);
    UserDbFixture f;
    QVERIFY(f.open(QStringLiteral("tester"), QStringLiteral("token-9")));
    // A gateway that refuses at once: the start-up downloads fail fast.
    QVERIFY(!writeTestConfig(f.app.path(),
                             QJsonObject{{"public", QJsonObject{{"host", "https://127.0.0.1:1"}}}})
                 .isEmpty());
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    const ClientFontScope font; // as the start sets it
    GlobalData::instance()->setUserName(QStringLiteral("tester"));
    GlobalData::instance()->accountType = 1;

    // Goes before the user's file.
    const std::unique_ptr<MainWindow> owned = std::make_unique<MainWindow>(f.db.get());
    MainWindow *window = owned.get();
    window->setSizeLimits();
    window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), window->minimumSize());
    auto *settings = qobject_cast<SettingsWidget *>(window->settingsPage());
    QVERIFY(settings);
    window->pageStack()->setCurrentWidget(settings);
    settings->slot_addr_book_send();
    auto *book = settings->findChild<AddressBookSender *>();
    QVERIFY(book && book->isVisible());
    book->pager->setTotalPages(pages);
    book->pager->setCurrentPage(page);
    book->statusLine->countLabel()->setText(AddressBookStatus::countText(entries, 0));
    QApplication::processEvents();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        window->grab().save(
            dir + QStringLiteral("/addressbook-pager-%1-%2.png").arg(language).arg(pages));

    const QRect windowRect = window->rect();
    // The pager and the counts beside it: inside the window, not over each other.
    const QRect pagerRect(book->pager->mapTo(window, QPoint(0, 0)), book->pager->size());
    const QRect statusRect(book->statusLine->mapTo(window, QPoint(0, 0)), book->statusLine->size());
    QVERIFY2(windowRect.contains(pagerRect), qPrintable(describe(book->pager)));
    QVERIFY2(!pagerRect.intersects(statusRect), qPrintable(describe(book->statusLine)));
    for (QWidget *row :
         {static_cast<QWidget *>(book->pager), static_cast<QWidget *>(book->statusLine)}) {
        const QList<QWidget *> shown = shownChildren(row);
        QVERIFY(!shown.isEmpty());
        for (int i = 0; i < shown.size(); ++i) {
            QWidget *w = shown.at(i);
            // Inside its row, and as wide as it needs: a caption or a button
            // cut at its end would be narrower.
            QVERIFY2(row->rect().contains(w->geometry()), qPrintable(describe(w)));
            QVERIFY2(w->width() >= w->minimumSizeHint().width(),
                     qPrintable(describe(w)
                                + QStringLiteral(" needs %1").arg(w->minimumSizeHint().width())));
            auto *label = qobject_cast<QLabel *>(w);
            if (label && !Qt::mightBeRichText(label->text()))
                QVERIFY2(label->contentsRect().width()
                             >= label->fontMetrics().horizontalAdvance(label->text()),
                         qPrintable(describe(w)));
            // A button: its text and the style's padding and border.
            if (auto *button = qobject_cast<QPushButton *>(w))
                QVERIFY2(button->width()
                             >= button->fontMetrics().horizontalAdvance(button->text()) + 12,
                         qPrintable(describe(w)));
            for (int j = 0; j < i; ++j)
                QVERIFY2(
                    !w->geometry().intersects(shown.at(j)->geometry()),
                    qPrintable(describe(w) + QStringLiteral(" over ") + describe(shown.at(j))));
        }
    }
}

NQP_TEST_MAIN(TestAddressBookPager)
#include "tst_addressbookpager.moc"
