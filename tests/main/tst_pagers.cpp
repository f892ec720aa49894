// Every paged list of the program, in the main window at its smallest size
// and at the size it first takes after a login, or in its own window, in
// every language and at one, a few, many and very many pages: the pager's
// captions, page numbers and buttons read to their end, side by side without
// one over another, inside the window, and the counts beside or above the
// pager whole and clear of it; the rows over and under the list at their own
// height, the list taking the rest. The order list besides at three sizes,
// with the orders it shows counted. The cases of one language share one
// window: the program is measured on two busy cores too.
#include "CatalogueScope.h"
#include "ModalSteps.h"
#include "TestSupport.h"
#include "support/MainGateway.h"

#include "common/widgets/PageJumper.h"
#include "common/widgets/PagerRow.h"
#include "common/widgets/Tiles.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "main/MainWindow.h"
#include "monitor/MonitorWidget.h"
#include "monitor/QKXChangeLogWidget.h"
#include "monitor/RoutePhotos.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"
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

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTableView>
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

// The program in one language, shared by the cases of that language: the
// user's file with the orders given, the sandbox gateway answering what the
// pages ask at their start, the catalogue and font the start sets, and the
// main window at its size limits, shown.
struct LanguageWindow
{
    int language = -1;
    UserDbFixture f;
    SandboxGateway gateway;
    std::unique_ptr<CatalogueScope> catalogue;
    std::unique_ptr<ClientFontScope> font;
    std::unique_ptr<MainWindow> window;

    // What failed, empty when the window is shown.
    QString open(int lang, int orders)
    {
        language = lang;
        if (!f.open(QStringLiteral("tester"), QStringLiteral("token-9")))
            return QStringLiteral("the user's file did not open");
        if (orders > 0
            && !f.run(
                QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                               "where i < ?) insert into order_waybill (waybill_no, order_status, "
                               "create_time) select 'KX' || (7100000000 + i), '0', "
                               "datetime('now', 'localtime', '-' || i || ' minutes') from n"),
                {orders}))
            return QStringLiteral("the orders were not written");
        if (!startGateway(gateway, f.app))
            return QStringLiteral("the gateway did not start");
        startTestSession(gateway, QStringLiteral("token-9"));
        DialogAnswers::setScripted(true);
        catalogue = std::make_unique<CatalogueScope>(language);
        if (!catalogue->isValid())
            return QStringLiteral("no catalogue for language %1").arg(language);
        font = std::make_unique<ClientFontScope>(); // as the start sets it
        GlobalData::instance()->setUserName(QStringLiteral("tester"));
        GlobalData::instance()->accountType = 1;
        window = std::make_unique<MainWindow>(f.db.get());
        window->setSizeLimits();
        window->showNormal();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return QStringLiteral("the window was not shown");
        return QString();
    }

    // Dropped in the order a case's own would go: the window first, the
    // files last.
    ~LanguageWindow()
    {
        window.reset();
        font.reset();
        catalogue.reset();
    }
};

// The globals a window's language and session set, back as they were.
void resetGlobals()
{
    DialogAnswers::clear();
    DialogAnswers::setScripted(false);
    g_sessionToken.clear();
    GlobalData::instance()->resetForTest();
    GlobalData::instance()->language = 0;
}

// The window of the size given, once the platform has taken it.
bool resizeWindow(QWidget *window, const QSize &size)
{
    window->resize(size);
    return QTest::qWaitFor([&] { return window->size() == size; }, 5000);
}

// The orders the list has room for, whole, one under another: those of a
// page it shows, and as many more as a longer page would show.
int rowsShown(const QTableView *view)
{
    const int bottom = view->viewport()->height();
    int rows = 0;
    int last = -1;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const int top = view->rowViewportPosition(r);
        if (!view->isRowHidden(r) && top >= 0 && top + view->rowHeight(r) <= bottom) {
            ++rows;
            last = r;
        }
    }
    if (last >= 0 && last == view->model()->rowCount() - 1)
        rows += (bottom - view->rowViewportPosition(last) - view->rowHeight(last))
                / view->rowHeight(last);
    return rows;
}

// Whether a row of a page holds a list the clerk sees.
bool holdsList(QLayoutItem *item)
{
    if (QWidget *w = item->widget()) {
        if (qobject_cast<QAbstractItemView *>(w))
            return w->isVisible();
        for (const QAbstractItemView *view : w->findChildren<QAbstractItemView *>())
            if (view->isVisible())
                return true;
        return false;
    }
    if (QLayout *layout = item->layout())
        for (int i = 0; i < layout->count(); ++i)
            if (holdsList(layout->itemAt(i)))
                return true;
    return false;
}

// The rows over and under a list, each at its own height: the list takes
// whatever height is left.
QStringList rowHeightFaults(QLayout *layout)
{
    QStringList faults;
    const auto *column = qobject_cast<QBoxLayout *>(layout);
    if (!column
        || (column->direction() != QBoxLayout::TopToBottom
            && column->direction() != QBoxLayout::BottomToTop))
        return faults;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->isEmpty() || item->spacerItem() || holdsList(item))
            continue;
        const int own = item->sizeHint().height();
        if (item->geometry().height() != own)
            faults << QStringLiteral("row %1 (%2) %3 high where it needs %4")
                          .arg(i)
                          .arg(item->widget() ? item->widget()->objectName()
                                              : QStringLiteral("buttons"))
                          .arg(item->geometry().height())
                          .arg(own);
    }
    return faults;
}

} // namespace

class TestPagers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void cleanup() { DialogAnswers::clear(); }
    void cleanupTestCase() { dropWindow(); }
    void orderListAtEachSize_data();
    void orderListAtEachSize();
    void pagerWhole_data();
    void pagerWhole();

private:
    // The window the cases of one language and one use share: a case of
    // another language or use has the one before dropped and its own opened.
    MainWindow *windowFor(int language, const char *use, int orders = 0);
    void dropWindow();

    std::unique_ptr<LanguageWindow> m_window;
    QByteArray m_use;
};

MainWindow *TestPagers::windowFor(int language, const char *use, int orders)
{
    if (m_window && m_window->language == language && m_use == use)
        return m_window->window.get();
    dropWindow();
    m_window = std::make_unique<LanguageWindow>();
    m_use = use;
    const QString failed = m_window->open(language, orders);
    if (!failed.isEmpty()) {
        qWarning("%s", qPrintable(failed));
        dropWindow();
        return nullptr;
    }
    return m_window->window.get();
}

void TestPagers::dropWindow()
{
    if (!m_window)
        return;
    m_window.reset();
    m_use.clear();
    resetGlobals();
}

namespace {

void addLanguageRows()
{
    QTest::addColumn<int>("language");
    const int languages[] = {GlobalData::Language_SimplifiedChinese,
                             GlobalData::Language_TraditionalChinese, GlobalData::Language_English};
    const char *const names[] = {"中文简体", "中文繁体", "English"};
    for (int i = 0; i < 3; ++i)
        QTest::addRow("%s", names[i]) << languages[i];
}

} // namespace

void TestPagers::orderListAtEachSize_data()
{
    addLanguageRows();
}

// The order list at the main window's smallest size, the size it first
// takes and the size it takes on a screen of 1600 x 1000, with more orders
// than a page: its buttons, status tiles and counts whole, none over
// another; the rows over and under the list at their own height, and the
// list showing at least the orders it showed while the filter's buttons and
// the tiles' buttons shared rows with the fields and tiles.
void TestPagers::orderListAtEachSize()
{
    QFETCH(int, language);
    MainWindow *window = windowFor(language, "order list", 30);
    QVERIFY(window);
    auto *page = qobject_cast<PrintTheDelivery *>(showPage(window, window->deliveryPage()));
    QVERIFY(page);
    auto *list = page->findChild<QTableView *>(QStringLiteral("orderTable"));
    QVERIFY(list);
    page->refreshView();                          // the orders written before the window
    QTRY_VERIFY(list->model()->rowCount() >= 20); // a page of them

    // The orders shown whole while the filter's and the tiles' buttons
    // shared rows with the fields and tiles. At the smallest size the tiles'
    // buttons go under the tiles, which a line of the list makes room for.
    struct Size
    {
        QSize size;
        int rows; // at least
    };
    const Size sizes[] = {{{1024, 680}, 6}, {{1066, 680}, 7}, {{1600, 1000}, 18}};
    QStringList faults;
    for (const Size &at : sizes) {
        QVERIFY(resizeWindow(window, at.size));
        // The start-up downloads and the first purge done: the page as the
        // clerk works in it.
        QTRY_VERIFY_WITH_TIMEOUT(window->loadingWidget()->isHidden(), 30000);
        settle(window);
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            window->grab().save(dir
                                + QStringLiteral("/orderlist-%1-%2x%3.png")
                                      .arg(language)
                                      .arg(at.size.width())
                                      .arg(at.size.height()));
        const QString where = QStringLiteral("%1x%2: ").arg(at.size.width()).arg(at.size.height());

        // Every button and status tile the clerk sees, where the page shows it.
        QList<QWidget *> parts;
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if ((qobject_cast<QPushButton *>(w) || qobject_cast<TableViewTitleLabel *>(w))
                && w->isVisibleTo(page))
                parts << w;
        }
        QVERIFY(parts.size() > 10);
        QStringList here;
        for (int i = 0; i < parts.size(); ++i) {
            QWidget *w = parts.at(i);
            const QRect r = rectIn(w, page);
            if (!page->rect().contains(r))
                here << describe(w) + QStringLiteral(" outside the page");
            if (qobject_cast<QPushButton *>(w)) {
                // Its caption, icon and the padding of its style (a pager's
                // buttons narrow to their caption where the row is short).
                if (w->width() < w->minimumSizeHint().width())
                    here << describe(w)
                                + QStringLiteral(" needs %1").arg(w->minimumSizeHint().width());
            } else {
                here += rowFaults(w); // its icon, title and count
            }
            for (int j = 0; j < i; ++j)
                if (r.intersects(rectIn(parts.at(j), page)))
                    here << describe(w) + QStringLiteral(" over ") + describe(parts.at(j));
        }
        here += rowHeightFaults(page->layout());
        const int shown = rowsShown(list);
        qInfo("%s %d rows", qPrintable(where), shown);
        if (shown < at.rows)
            here << QStringLiteral("%1 orders shown where %2 were").arg(shown).arg(at.rows);
        for (const QString &fault : qAsConst(here))
            faults << where + fault;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestPagers::pagerWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("list");
    const int languages[] = {GlobalData::Language_SimplifiedChinese,
                             GlobalData::Language_TraditionalChinese, GlobalData::Language_English};
    const char *const names[] = {"中文简体", "中文繁体", "English"};
    // A language's lists one after another in its one window.
    for (int i = 0; i < 3; ++i)
        for (int list = 0; list < pagedLists().size(); ++list)
            QTest::addRow("%s, %s", pagedLists().at(list).name, names[i]) << languages[i] << list;
}

void TestPagers::pagerWhole()
{
    QFETCH(int, language);
    QFETCH(int, list);
    const PagedList &paged = pagedLists().at(list);
    MainWindow *window = windowFor(language, "pagers");
    QVERIFY(window);
    DatabaseOperator *db = m_window->f.db.get();
    QWidget *page = paged.open(window, db);
    QVERIFY(page);
    // A list's own window goes with its case, whatever the case's outcome.
    const QPointer<QWidget> ownWindow = paged.ownWindow ? page : nullptr;
    const auto closeOwn = qScopeGuard([&ownWindow] {
        if (ownWindow)
            ownWindow->close();
    });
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
            QVERIFY(resizeWindow(window, size));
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
            // The foot and the rows beside it at their own height: the list
            // takes the height to spare.
            QWidget *foot =
                dynamic_cast<PagerRow *>(pager->parentWidget()) ? pager->parentWidget() : pager;
            if (foot->parentWidget())
                here += rowHeightFaults(foot->parentWidget()->layout());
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
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

NQP_TEST_MAIN(TestPagers)
#include "tst_pagers.moc"
