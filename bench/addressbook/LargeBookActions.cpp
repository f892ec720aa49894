// What a clerk does on a huge address book beyond the import and the search
// (LargeBook.cpp): the longest pause of the GUI thread of each step, from the
// action until the page has settled (its rows, its counts and the long
// writes it started), and, for the long writes, the time until then.
//
// On the receivers page (633,154 receivers): the last page, a sort by the
// name column, check-all, the checked rows first, un-check-all, check-all
// and un-check-all within a search with the export of its checked rows, the
// page closed and opened with every entry checked. Then the book becomes a
// sender book (half of it synced, its last entry the default) for the
// sender page: opening it, 默认页, making an entry of the first page the
// default, and 删除 of every entry (the synced half through a stand-in of
// the gateway's batch delete on a thread of its own).
//
// With NQP_SCREENSHOT_DIR set, the pages are shown in a stand-in of the main
// window with its busy overlay (BenchMainWindow.h) and pictures of check-all
// under way, the checked book, 默认页 and 删除 under way are written there;
// the stalls then include taking them.
#include "LargeBook.h"

#include "../support/BenchTiming.h"
#include "BenchMainWindow.h"
#include "DeleteResponder.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/SearchLine.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace {

struct Stall
{
    double longestMs = 0;
    double wallMs = 0;
};

template <typename F>
Stall measure(AddressBookBase &page, F action)
{
    QElapsedTimer wall;
    wall.start();
    GuiStallWatch watch;
    action();
    settlePage(page);
    Stall s;
    s.longestMs = watch.longestMs();
    s.wallMs = wall.nsecsElapsed() / 1e6;
    return s;
}

QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

QString seconds(double valueMs)
{
    return QString::number(valueMs / 1000, 'f', 1) + QStringLiteral(" s");
}

bool bare(DatabaseOperator &db, const QString &sql)
{
    QSqlQuery query(db.userDatabase());
    return query.exec(sql);
}

// The time of one bare statement on the GUI thread's connection (best of
// rounds; rolled back when rollBack, so the book stays as it is).
double timed(DatabaseOperator &db, const QString &sql, int rounds = 1, bool rollBack = false)
{
    double best = 1e12;
    for (int round = 0; round < rounds; ++round) {
        QSqlQuery query(db.userDatabase());
        if (rollBack)
            query.exec(QStringLiteral("begin"));
        QElapsedTimer timer;
        timer.start();
        const bool ok = query.exec(sql);
        while (ok && query.next()) {
        }
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        if (rollBack)
            query.exec(QStringLiteral("rollback"));
        if (!ok)
            return -1;
    }
    return best;
}

int scalar(DatabaseOperator &db, const QString &sql)
{
    QSqlQuery query(db.userDatabase());
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
}

// The configuration with the stand-in as the gateway's host.
bool pointGatewayAt(const QString &folder, const QString &host)
{
    QFile shipped(QStringLiteral(NQP_SOURCE_DIR "/resources/config.json"));
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    QJsonObject config = QJsonDocument::fromJson(shipped.readAll()).object();
    QJsonObject pub = config.value(QStringLiteral("public")).toObject();
    pub.insert(QStringLiteral("host"), host);
    config.insert(QStringLiteral("public"), pub);
    const QString path = folder + QStringLiteral("/config.json");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(config).toJson()) <= 0)
        return false;
    out.close();
    return JsonConfig::instance()->load(path);
}

} // namespace

double runLargeBookActions(DatabaseOperator &db, std::unique_ptr<AddressBookReceiver> &page,
                           const QString &folder, QTextStream &out)
{
    double longest = 0;
    bool failed = false;
    const auto note = [&](const QString &what, const Stall &s, bool withWall = false) {
        longest = std::max(longest, s.longestMs);
        out << what << QStringLiteral(": longest stall ") << ms(s.longestMs);
        if (withWall)
            out << QStringLiteral(", done in ") << seconds(s.wallMs);
        out << '\n';
        out.flush();
    };
    const auto expect = [&](bool ok, const QString &what) {
        if (!ok) {
            out << "unexpected: " << what << '\n';
            failed = true;
        }
        return ok;
    };
    AddressBookReceiver &book = *page;
    AddressModel *model = book.view->addressModel();
    const int rows = book.statusLine->total();

    // Pictures: the page in the stand-in window, once when a long write is
    // under way (its progress past a third) and once after a step.
    const QString shots = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    std::unique_ptr<MainWindow> window;
    const auto noWindow = qScopeGuard([] { GlobalData::instance()->mainWindow = nullptr; });
    if (!shots.isEmpty()) {
        window = std::make_unique<MainWindow>();
        window->take(&book);
        window->show();
        GlobalData::instance()->mainWindow = window.get();
        out << "screenshots into " << shots << " (the stalls include taking them)\n";
    }
    const auto shoot = [&](const QString &name) {
        if (window)
            window->picture().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    };
    QString runningShot;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window || runningShot.isEmpty() || !window->overlayShown()
            || window->progressShown() * 3 < window->progressMaximum())
            return;
        shoot(runningShot);
        runningShot.clear();
    });
    poll.start();

    note(QStringLiteral("last page"), measure(book, [&] {
             book.slotJump2Page(int(book.pager->totalPages()) - 1);
         }));
    expect(model->rowCount() == (rows % 20 ? rows % 20 : 20), QStringLiteral("the last page's rows"));
    note(QStringLiteral("sort by the name column (on the last page)"),
         measure(book, [&] { model->sort(1, Qt::DescendingOrder); }));
    book.slotJump2Page(0);
    settlePage(book);
    expect(model->index(0, 1).data().toString() == QStringLiteral("收件人99999"),
           QStringLiteral("the first name in descending order"));

    runningShot = QStringLiteral("receivers-check-all-running");
    note(QStringLiteral("check-all"),
         measure(book, [&] { book.slot_allCheckClicked(true); }), true);
    expect(book.statusLine->selected() == rows, QStringLiteral("every entry checked"));
    shoot(QStringLiteral("receivers-all-checked"));
    note(QStringLiteral("checked first"), measure(book, [&] { book.slotSort2checked(); }));
    note(QStringLiteral("un-check-all"),
         measure(book, [&] { book.slot_allCheckClicked(false); }), true);
    expect(book.statusLine->selected() == 0, QStringLiteral("no entry checked"));

    // Within a search: 收件人6331, 收件人63310 ... 收件人633153.
    book.searchFieldCombo->setCurrentIndex(1);
    book.searchLine->searchEdit()->setText(QStringLiteral("收件人6331"));
    book.slotSearchUserInfo();
    settlePage(book);
    const int found = book.statusLine->total();
    note(QStringLiteral("check-all in a search (%1 found)").arg(found),
         measure(book, [&] { book.slot_allCheckClicked(true); }), true);
    expect(book.statusLine->selected() == found, QStringLiteral("the search's entries checked"));
    const QString exported = folder + QStringLiteral("/导出.xlsx");
    book.identityCheck = [](bool) { return 1; };
    DialogAnswers::clear();
    DialogAnswers::queueFileName(exported);
    DialogAnswers::queueMessageBox(1);
    note(QStringLiteral("export of the checked entries"),
         measure(book, [&] { book.exportExcel(true); }), true);
    const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
    expect(!boxes.isEmpty() && boxes.last().text.contains(QString::number(found)),
           QStringLiteral("the export's box: ")
               + (boxes.isEmpty() ? QString() : boxes.last().text));
    note(QStringLiteral("un-check-all in the search"),
         measure(book, [&] { book.slot_allCheckClicked(false); }), true);
    note(QStringLiteral("search left"), measure(book, [&] {
             book.searchLine->searchEdit()->clear();
             book.slotQuitSearch();
         }));
    expect(book.statusLine->selected() == 0 && book.statusLine->total() == rows,
           QStringLiteral("the book's counts after the search"));

    // The bare statements of check-all and un-check-all of the whole list,
    // each as one statement in one transaction.
    const QString shown = QStringLiteral(
        " where is_enable = 1 and address_type = 1 and operate_type<3");
    const double bareCheckAll = timed(db, QStringLiteral("update user_address set is_select = 1")
                                              + shown + QStringLiteral(" and ifnull(is_select, 0) <> 1"));
    const double bareUncheckAll = timed(db, QStringLiteral("update user_address set is_select = 0")
                                                + shown + QStringLiteral(" and is_select = 1"));
    out << QStringLiteral("bare statements: check-all %1, un-check-all %2\n")
               .arg(seconds(bareCheckAll), seconds(bareUncheckAll));
    out.flush();

    // The page closed with every entry checked, then opened with them still
    // checked (as a session that ended before the marks were off leaves them).
    book.slot_allCheckClicked(true);
    settlePage(book);
    {
        GuiStallWatch watch;
        page.reset();
        note(QStringLiteral("page closed with every entry checked"), {watch.longestMs(), 0});
    }
    db.waitForCheckpoint();
    bare(db, QStringLiteral("update user_address set is_select = 1"));
    {
        QElapsedTimer wall;
        wall.start();
        GuiStallWatch watch;
        page = std::make_unique<AddressBookReceiver>(&db);
        page->setupUi();
        page->resize(1400, 800);
        page->show();
        settlePage(*page);
        note(QStringLiteral("page opened with every entry checked"),
             {watch.longestMs(), wall.nsecsElapsed() / 1e6}, true);
        expect(page->statusLine->selected() == 0, QStringLiteral("the marks off on opening"));
    }
    page.reset();
    db.waitForCheckpoint();

    // The sender book: half of it synced, the last entry the default.
    QElapsedTimer flip;
    flip.start();
    bare(db, QStringLiteral("update user_address set address_type = 0, is_select = 0"));
    bare(db, QStringLiteral("update user_address set user_id = 'S' || seq_id, operate_type = 0 "
                            "where seq_id % 2 = 0"));
    bare(db, QStringLiteral("update user_address set is_default = 1 where seq_id = (select "
                            "max(seq_id) from user_address)"));
    out << "the book made a sender book (half synced, the last entry the default) in "
        << seconds(flip.nsecsElapsed() / 1e6) << '\n';
    out.flush();
    std::unique_ptr<AddressBookSender> sender;
    {
        QElapsedTimer wall;
        wall.start();
        GuiStallWatch watch;
        sender = std::make_unique<AddressBookSender>(&db);
        sender->setupUi();
        sender->resize(1400, 800);
        if (window)
            window->take(sender.get());
        sender->show();
        settlePage(*sender);
        note(QStringLiteral("sender page opened"), {watch.longestMs(), wall.nsecsElapsed() / 1e6});
    }
    const int senders = sender->statusLine->total();
    expect(senders == rows, QStringLiteral("every sender listed"));
    note(QStringLiteral("默认页 (the last entry)"), measure(*sender, [&] {
             sender->jumpToDefaultPage();
         }));
    out << QStringLiteral("bare walk to the default: %1\n")
               .arg(ms(timed(db, QStringLiteral("select is_default from user_address where "
                                                "is_enable = 1 and address_type = 0 and "
                                                "operate_type<3"),
                             3)));
    expect(sender->currentPage == (senders - 1) / 20, QStringLiteral("the default's page"));
    shoot(QStringLiteral("sender-default-page"));
    sender->slotJump2Page(0);
    settlePage(*sender);
    // The second row of the first page (seq_id 5): never uploaded, marked at once.
    note(QStringLiteral("设为默认 of an entry never uploaded"), measure(*sender, [&] {
             sender->slotRecvBtnIndex(1, 1, 12);
         }), true);
    expect(scalar(db, QStringLiteral("select count(*) from user_address where is_default = 1"))
               == 1,
           QStringLiteral("one default"));

    // 删除 of every entry: the half never uploaded at once, the synced half
    // once the gateway's stand-in confirmed it.
    DeleteResponder responder;
    if (!expect(pointGatewayAt(folder, responder.baseUrl()), QStringLiteral("configuration")))
        return -1;
    sender->slot_allCheckClicked(true);
    settlePage(*sender);
    out << QStringLiteral("bare delete of every checked entry (rolled back): %1\n")
               .arg(seconds(timed(db,
                                  QStringLiteral("delete from user_address where address_type = 0 "
                                                 "and is_select = 1"),
                                  1, true)));
    out.flush();
    DialogAnswers::queueMessageBox(1);
    const int local = scalar(
        db, QStringLiteral("select count(*) from user_address where user_id is null or user_id = ''"));
    const int synced = rows - local;
    QElapsedTimer wall;
    wall.start();
    {
        // Until the box has been answered and the half never uploaded is gone.
        GuiStallWatch watch;
        runningShot = QStringLiteral("sender-delete-running");
        sender->slotDeleteItem();
        while ((sender->statusLine->total() > synced || sender->refreshPending())
               && wall.elapsed() < 900000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        note(QStringLiteral("删除 of every entry, until the %1 never uploaded are gone").arg(local),
             {watch.longestMs(), wall.nsecsElapsed() / 1e6}, true);
    }
    {
        // Then until the gateway's answers have taken the synced half.
        GuiStallWatch watch;
        while ((sender->statusLine->total() > 0 || sender->refreshPending()
                || sender->threadsRunning())
               && wall.elapsed() < 900000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        settlePage(*sender);
        note(QStringLiteral("删除 of every entry, until the %1 synced are gone (%2 batch requests "
                            "answered)")
                 .arg(synced)
                 .arg(responder.answered()),
             {watch.longestMs(), wall.nsecsElapsed() / 1e6}, true);
    }
    expect(scalar(db, QStringLiteral("select count(*) from user_address")) == 0,
           QStringLiteral("every entry deleted"));
    return failed ? -1 : longest;
}
