// Every paged list of the program, in the main window at its smallest size
// and at the size it first takes after a login, or in its own window, in
// every language and at one, a few, many and very many pages: the pager's
// captions, page numbers and buttons read to their end, side by side without
// one over another, inside the window, and the counts beside or above the
// pager whole and clear of it.
#include "CatalogueScope.h"
#include "ModalSteps.h"
#include "TestSupport.h"
#include "support/MainGateway.h"

#include "common/widgets/PageJumper.h"
#include "common/widgets/Tiles.h"
#include "main/MainWindow.h"
#include "monitor/MonitorWidget.h"
#include "monitor/QKXChangeLogWidget.h"
#include "monitor/RoutePhotos.h"
#include "platform/DialogAnswers.h"
#include "print/QCheckPrintResult.h"
#include "print/QPrintHistoryWdt.h"
#include "settings/SettingsWidget.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookView.h"
#include "tool/GrabOrdersWidget.h"
#include "tool/ToolWidget.h"
#include "tool/WeighingVolume.h"
#include "widgets/pickers/SelectRecDialog.h"
#include "widgets/pickers/SelectSender.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextDocument>

#include <functional>
#include <memory>

namespace {

// The widgets of a row the clerk sees.
QList<QWidget *> shownChildren(QWidget *parent)
{
    QList<QWidget *> shown;
    for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(parent))
            shown << child;
    return shown;
}

QString textOf(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    return QString();
}

QString describe(const QWidget *w)
{
    const QRect g = w->geometry();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(w->objectName(), textOf(w))
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

QRect rectIn(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// What is wrong with one widget of a row: cut at its end, narrower than it
// needs, or outside its row.
QStringList widgetFaults(QWidget *w, const QWidget *row)
{
    QStringList faults;
    if (!row->rect().contains(w->geometry()))
        faults << describe(w) + QStringLiteral(" outside its row");
    if (w->width() < w->minimumSizeHint().width())
        faults << describe(w) + QStringLiteral(" needs %1").arg(w->minimumSizeHint().width());
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (!label->wordWrap() && !Qt::mightBeRichText(label->text())
            && label->contentsRect().width()
                   < label->fontMetrics().horizontalAdvance(label->text()))
            faults << describe(w) + QStringLiteral(" cut");
    }
    // A button: its text and the style's padding and border.
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        if (button->width() < button->fontMetrics().horizontalAdvance(button->text()) + 12)
            faults << describe(w) + QStringLiteral(" cut");
    }
    return faults;
}

// A row's shown widgets: each whole, none over another.
QStringList rowFaults(QWidget *row)
{
    QStringList faults;
    const QList<QWidget *> shown = shownChildren(row);
    for (int i = 0; i < shown.size(); ++i) {
        faults += widgetFaults(shown.at(i), row);
        for (int j = 0; j < i; ++j)
            if (shown.at(i)->geometry().intersects(shown.at(j)->geometry()))
                faults << describe(shown.at(i)) + QStringLiteral(" over ")
                              + describe(shown.at(j));
    }
    return faults;
}

// The counts under a list, as the page shows them with rows in the place of
// each number: a full list's counts are as long as they get.
void showRows(QWidget *counts, int rows)
{
    if (auto *status = qobject_cast<AddressBookStatus *>(counts)) {
        status->slotUpdated(rows, 0);
        return;
    }
    static const QRegularExpression number(QStringLiteral("\\d+"));
    QList<QLabel *> labels = counts->findChildren<QLabel *>();
    labels << qobject_cast<QLabel *>(counts);
    for (QLabel *label : qAsConst(labels)) {
        if (label && !label->text().isEmpty())
            label->setText(label->text().replace(number, QString::number(rows)));
    }
}

// The widget of a page that counts its list, if it has one.
QWidget *countsOf(QWidget *page, PageJumper *pager)
{
    for (const char *name : {"countLabel", "counterLabel", "monitorTotal", "printCountNote"}) {
        for (QLabel *label : page->findChildren<QLabel *>(QLatin1String(name)))
            if (label->isVisible() && label->parentWidget() == pager->parentWidget())
                return label;
    }
    for (AddressBookStatus *status : page->findChildren<AddressBookStatus *>())
        if (status->isVisible())
            return status;
    return nullptr;
}

// A page that shows a paged list: in the main window (the window given), or
// a window of its own (returned, shown).
using Opener = std::function<QWidget *(MainWindow *window, DatabaseOperator *db)>;

QWidget *showPage(MainWindow *window, QWidget *page)
{
    window->pageStack()->setCurrentWidget(page);
    return page;
}

SettingsWidget *settingsOf(MainWindow *window)
{
    auto *settings = qobject_cast<SettingsWidget *>(window->settingsPage());
    showPage(window, settings);
    return settings;
}

ToolWidget *toolsOf(MainWindow *window)
{
    auto *tools = qobject_cast<ToolWidget *>(window->toolPage());
    showPage(window, tools);
    return tools;
}

QWidget *weighingTab(MainWindow *window, int tab)
{
    ToolWidget *tools = toolsOf(window);
    tools->slotWeightConfirm();
    auto *stack = tools->findChild<QStackedWidget *>(QStringLiteral("weighingStack"));
    if (!stack)
        return nullptr;
    stack->setCurrentIndex(tab);
    return stack->currentWidget();
}

QWidget *ownWindow(QWidget *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

struct PagedList
{
    const char *name;
    bool ownWindow;
    Opener open;
};

const QList<PagedList> &pagedLists()
{
    static const QList<PagedList> lists{
        {"order list", false, [](MainWindow *w, DatabaseOperator *) {
             return showPage(w, w->deliveryPage());
         }},
        {"monitor", false, [](MainWindow *w, DatabaseOperator *) {
             return showPage(w, w->monitorPage());
         }},
        {"sender book", false, [](MainWindow *w, DatabaseOperator *) -> QWidget * {
             SettingsWidget *settings = settingsOf(w);
             settings->slot_addr_book_send();
             return settings->findChild<AddressBookSender *>();
         }},
        {"receiver book", false, [](MainWindow *w, DatabaseOperator *) -> QWidget * {
             SettingsWidget *settings = settingsOf(w);
             settings->slot_addr_book_receive();
             return settings->findChild<AddressBookReceiver *>();
         }},
        {"print templates", false, [](MainWindow *w, DatabaseOperator *) -> QWidget * {
             SettingsWidget *settings = settingsOf(w);
             settings->slot_template_print_bill();
             return settings;
         }},
        {"import templates", false, [](MainWindow *w, DatabaseOperator *) -> QWidget * {
             SettingsWidget *settings = settingsOf(w);
             settings->slot_template_import();
             return settings;
         }},
        {"weighing", false, [](MainWindow *w, DatabaseOperator *) { return weighingTab(w, 0); }},
        {"weighing review", false,
         [](MainWindow *w, DatabaseOperator *) { return weighingTab(w, 1); }},
        {"weighing business", false,
         [](MainWindow *w, DatabaseOperator *) { return weighingTab(w, 2); }},
        {"id pictures", false, [](MainWindow *w, DatabaseOperator *) -> QWidget * {
             ToolWidget *tools = toolsOf(w);
             tools->slotIDCardUpload();
             return tools;
         }},
        {"child print", false, [](MainWindow *w, DatabaseOperator *) -> QWidget * {
             ToolWidget *tools = toolsOf(w);
             tools->slotChildPrint();
             return tools;
         }},
        {"scan print", false, [](MainWindow *w, DatabaseOperator *) -> QWidget * {
             ToolWidget *tools = toolsOf(w);
             tools->enterScanPrint();
             return tools;
         }},
        {"grab orders", false, [](MainWindow *w, DatabaseOperator *) -> QWidget * {
             ToolWidget *tools = toolsOf(w);
             tools->slotWaybillsGrab();
             // The page stays once the gateway has listed its rules.
             auto *grab = tools->findChild<GrabOrdersWidget *>();
             if (!grab || !QTest::qWaitFor([grab] { return grab->ruleCombo->count() > 0; }, 20000))
                 return nullptr;
             return tools;
         }},
        {"volumes", true, [](MainWindow *, DatabaseOperator *db) {
             return ownWindow(new QKXVolume(db, nullptr));
         }},
        {"change records", true, [](MainWindow *w, DatabaseOperator *db) {
             auto *records = new QKXChangeLogWidget(db, nullptr);
             Q_UNUSED(w)
             return ownWindow(records);
         }},
        {"route photos", true, [](MainWindow *, DatabaseOperator *) {
             const QList<QList<QVariant>> rows{{QStringLiteral("KX0000000001")}};
             return ownWindow(new QKXviewPhotosWidget(rows, nullptr));
         }},
        {"print history", true, [](MainWindow *w, DatabaseOperator *db) {
             return ownWindow(new QPrintHistoryWdt(db, w, nullptr));
         }},
        {"print check", true, [](MainWindow *w, DatabaseOperator *db) {
             auto *check = new QCheckPrintResult(db, w, nullptr);
             check->initUi(PrintHistoryRecord{QStringLiteral("2026-03-02 10:00:00"),
                                              QStringLiteral("3"), QStringLiteral("0"),
                                              QStringLiteral("0"), QStringLiteral("0"),
                                              QStringLiteral("0"), QStringLiteral("0")});
             return ownWindow(check);
         }},
        {"sender picker", true, [](MainWindow *, DatabaseOperator *db) {
             return ownWindow(new SelectSender(nullptr, db));
         }},
        {"receiver picker", true, [](MainWindow *, DatabaseOperator *db) {
             return ownWindow(new SelectRecDialog(0, nullptr, db));
         }},
    };
    return lists;
}

// Hands the events over until the window's widgets keep their places: a
// row that changes its arrangement asks for another layout pass, which
// may move what is around it.
void settle(QWidget *top)
{
    auto places = [top] {
        QList<QRect> rects;
        for (const QWidget *w : top->findChildren<QWidget *>())
            rects << QRect(w->mapTo(top, QPoint(0, 0)), w->size());
        return rects;
    };
    // What a pass posts is handed over in the next one: three passes in a
    // row without a move.
    QList<QRect> before = places();
    for (int pass = 0, still = 0; pass < 100 && still < 3; ++pass) {
        QApplication::processEvents();
        const QList<QRect> now = places();
        still = now == before ? still + 1 : 0;
        before = now;
    }
}

// The shown pager of a page.
PageJumper *shownPager(QWidget *page)
{
    for (PageJumper *pager : page->findChildren<PageJumper *>())
        if (pager->isVisible())
            return pager;
    return nullptr;
}

} // namespace

class TestPagers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void cleanup()
    {
        DialogAnswers::clear();
        DialogAnswers::setScripted(false);
        g_sessionToken.clear();
        GlobalData::instance()->resetForTest();
        GlobalData::instance()->language = 0;
    }
    void pagerWhole_data();
    void pagerWhole();
    void orderListWhole_data();
    void orderListWhole();
};

void TestPagers::pagerWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("list");
    const int languages[] = {GlobalData::Language_SimplifiedChinese,
                             GlobalData::Language_TraditionalChinese, GlobalData::Language_English};
    const char *const names[] = {"中文简体", "中文繁体", "English"};
    for (int list = 0; list < pagedLists().size(); ++list)
        for (int i = 0; i < 3; ++i)
            QTest::addRow("%s, %s", pagedLists().at(list).name, names[i]) << languages[i] << list;
}

void TestPagers::pagerWhole()
{
    QFETCH(int, language);
    QFETCH(int, list);
    const PagedList &paged = pagedLists().at(list);
    UserDbFixture f;
    QVERIFY(f.open(QStringLiteral("tester"), QStringLiteral("token-9")));
    // What the pages ask at their start (the grab rules, the route's
    // pictures) the sandbox answers.
    SandboxGateway gateway;
    QVERIFY(startGateway(gateway, f.app));
    startTestSession(gateway, QStringLiteral("token-9"));
    DialogAnswers::setScripted(true);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    const ClientFontScope font; // as the start sets it
    GlobalData::instance()->setUserName(QStringLiteral("tester"));
    GlobalData::instance()->accountType = 1;

    const std::unique_ptr<MainWindow> owned = std::make_unique<MainWindow>(f.db.get());
    MainWindow *window = owned.get();
    window->setSizeLimits();
    window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QWidget *page = paged.open(window, f.db.get());
    QVERIFY(page);
    QPointer<QWidget> ownWindow = paged.ownWindow ? page : nullptr;
    QWidget *top = paged.ownWindow ? page : window;
    QVERIFY(QTest::qWaitForWindowExposed(top));
    QApplication::processEvents();
    PageJumper *pager = shownPager(page);
    QVERIFY(pager);
    QWidget *counts = countsOf(page, pager);

    // The main window's smallest size, and the one it takes after a login.
    const QList<QSize> sizes = paged.ownWindow ? QList<QSize>{top->size()}
                                               : QList<QSize>{{1024, 680}, {1066, 680}};
    const uint pageCounts[] = {1, 9, 100, 12345};
    QStringList faults;
    for (const QSize &size : sizes) {
        if (!paged.ownWindow)
            window->resize(size);
        settle(top);
        for (uint pages : pageCounts) {
            pager->setTotalPages(pages);
            // The five numbered buttons of the widest numbers there are.
            pager->setCurrentPage(pages > 5 ? pages / 2 : 0);
            if (counts)
                showRows(counts, int(pages) * 20);
            settle(top);
            const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                top->grab().save(dir
                                 + QStringLiteral("/pager-%1-%2-%3-%4.png")
                                       .arg(QString::fromLatin1(paged.name).replace(' ', '-'))
                                       .arg(language)
                                       .arg(top->width())
                                       .arg(pages));
            const QString at = QStringLiteral("%1x%2, %3 pages: ")
                                   .arg(top->width())
                                   .arg(top->height())
                                   .arg(pages);
            QStringList here;
            const QRect pagerRect = rectIn(pager, top);
            if (!top->rect().contains(pagerRect))
                here << describe(pager) + QStringLiteral(" outside the window");
            here += rowFaults(pager);
            if (counts) {
                const QRect countsRect = rectIn(counts, top);
                if (!top->rect().contains(countsRect))
                    here << describe(counts) + QStringLiteral(" outside the window");
                if (countsRect.intersects(pagerRect))
                    here << describe(counts) + QStringLiteral(" over the pager");
                if (qobject_cast<QLabel *>(counts))
                    here += widgetFaults(counts, counts->parentWidget());
                else
                    here += rowFaults(counts);
            }
            for (const QString &fault : qAsConst(here))
                faults << at + fault;
        }
    }
    if (ownWindow)
        ownWindow->close();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestPagers::orderListWhole_data()
{
    QTest::addColumn<int>("language");
    const int languages[] = {GlobalData::Language_SimplifiedChinese,
                             GlobalData::Language_TraditionalChinese, GlobalData::Language_English};
    const char *const names[] = {"中文简体", "中文繁体", "English"};
    for (int i = 0; i < 3; ++i)
        QTest::addRow("%s", names[i]) << languages[i];
}

// The order list at the main window's smallest size, a list of one page:
// its buttons, status tiles and counts whole, none over another.
void TestPagers::orderListWhole()
{
    QFETCH(int, language);
    UserDbFixture f;
    QVERIFY(f.open(QStringLiteral("tester"), QStringLiteral("token-9")));
    SandboxGateway gateway;
    QVERIFY(startGateway(gateway, f.app));
    startTestSession(gateway, QStringLiteral("token-9"));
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
    QCOMPARE(window->size(), QSize(1024, 680));
    QWidget *page = showPage(window.get(), window->deliveryPage());
    settle(window.get());
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        window->grab().save(dir + QStringLiteral("/orderlist-%1.png").arg(language));

    // Every button and status tile the clerk sees, where the page shows it.
    QStringList faults;
    QList<QWidget *> parts;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if ((qobject_cast<QPushButton *>(w) || qobject_cast<TableViewTitleLabel *>(w))
            && w->isVisibleTo(page))
            parts << w;
    }
    QVERIFY(parts.size() > 10);
    for (int i = 0; i < parts.size(); ++i) {
        QWidget *w = parts.at(i);
        const QRect r = rectIn(w, page);
        if (!page->rect().contains(r))
            faults << describe(w) + QStringLiteral(" outside the page");
        if (qobject_cast<QPushButton *>(w)) {
            // Its caption, icon and the padding of its style.
            if (w->width() < w->sizeHint().width())
                faults << describe(w) + QStringLiteral(" needs %1").arg(w->sizeHint().width());
        } else {
            faults += rowFaults(w); // its icon, title and count
        }
        for (int j = 0; j < i; ++j)
            if (r.intersects(rectIn(parts.at(j), page)))
                faults << describe(w) + QStringLiteral(" over ") + describe(parts.at(j));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

NQP_TEST_MAIN(TestPagers)
#include "tst_pagers.moc"
