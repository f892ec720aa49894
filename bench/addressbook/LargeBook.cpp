// The receivers page over a large book: 633,154 receivers imported from a
// CSV file of about 65 MiB through the page's import (its time, CPU time and
// peak memory against the bare read and store of the same rows,
// ImportAnchor.cpp), then the page opened
// again, a search, the check clicks and 删除 of three entries (then the
// clerk's further steps, LargeBookActions.cpp). Reported: the
// time of the CSV head read the import makes before its dialog shows, and
// the longest pause of the GUI thread in each step (the page shown and its
// counts in), against the bare count of the book's rows measured in the same
// run (target: every stall <= 100 ms, whatever the count takes).
#include "LargeBook.h"

#include "../support/BenchTiming.h"
#include "common/GlobalData.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/SearchLine.h"
#include "platform/AppPaths.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/addressbook/im_emport_excel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

void settlePage(AddressBookBase &page)
{
    QElapsedTimer waited;
    waited.start();
    while (page.refreshPending() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
}

bool turnUntil(const std::function<bool()> &done, qint64 limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

namespace {

QByteArray receiverLine(int i)
{
    return QStringLiteral("收件人%1,凌途公司,139%2,中国内地,广东省深圳市南山区科技园一路%1号,"
                          "\r\n")
        .arg(i)
        .arg(i, 8, 10, QLatin1Char('0'))
        .toUtf8();
}

bool writeCsv(const QString &path, int receivers)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("\xEF\xBB\xBF");
    file.write(QStringLiteral("联系人,公司名称,手机号码,国家/地区,地址,备注\r\n").toUtf8());
    QByteArray block;
    for (int i = 0; i < receivers; ++i) {
        block += receiverLine(i);
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    return file.flush();
}

// The longest stall of the GUI thread from the action until the page settled.
template <typename F>
double stallOf(AddressBookBase &page, F action)
{
    GuiStallWatch watch;
    action();
    settlePage(page);
    return watch.longestMs();
}

double bareCount(DatabaseOperator &db, int &count)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(db.userDatabase());
    if (!query.exec(QStringLiteral("select count(*) from user_address where is_enable = 1 and "
                                   "address_type = 1 and operate_type<3"))
        || !query.next())
        return -1;
    count = query.value(0).toInt();
    return timer.nsecsElapsed() / 1e6;
}

QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

} // namespace

int runLargeBook(DatabaseOperator &db, const QString &folder, QTextStream &out, bool importOnly,
                 int receivers)
{
    const QString csv = folder + QStringLiteral("/收件人.csv");
    out << "writing " << receivers << " receivers into " << csv << " ...\n";
    out.flush();
    if (!writeCsv(csv, receivers)) {
        out << "cannot write the CSV file\n";
        return 1;
    }
    // The floor first, into a file of its own.
    out << "bare read and store ...\n";
    out.flush();
    ImportCost anchor;
    if (!bareImport(db, QStringLiteral("bench"), csv, receivers, anchor, out))
        return 1;
    // The error workbook is there: the import asks the gateway for nothing.
    QDir().mkpath(AppPaths::appDir() + QStringLiteral("/excel"));
    QFile(AppPaths::appDir() + QStringLiteral("/excel/addressbooks_error.xls"))
        .open(QIODevice::WriteOnly);
    DialogAnswers::setScripted(true);
    GlobalData::instance()->countries = {{QStringLiteral("中国内地"), QStringLiteral("CN")}};

    QList<QVariantList> head;
    QElapsedTimer timer;
    timer.start();
    AddressBookBase::readCsvHead(csv, head, nullptr);
    const double headMs = timer.nsecsElapsed() / 1e6;

    auto page = std::make_unique<AddressBookReceiver>(&db);
    page->setupUi();
    page->resize(1400, 800);
    page->show();
    settlePage(*page);

    // The import through the page, 完成 clicked once it is done.
    std::unique_ptr<GuiStallWatch> afterDone;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<im_export_excel_widget *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->doneButton->isEnabled())
            return;
        poll.stop();
        afterDone = std::make_unique<GuiStallWatch>();
        dialog->doneButton->click();
    });
    DialogAnswers::queueFileName(csv);
    out << "importing ...\n";
    out.flush();
    ImportCost import;
    import.start();
    double wholeImport = 0;
    {
        GuiStallWatch whole;
        poll.start();
        page->importExcel(page.get(), true);
        wholeImport = whole.longestMs();
    }
    import.stop();
    const double importSecs = import.seconds;
    settlePage(*page);
    const double doneStall = afterDone ? afterDone->longestMs() : -1;
    int count = 0;
    double bare = 1e9;
    for (int round = 0; round < 3; ++round)
        bare = std::min(bare, bareCount(db, count));
    if (count != receivers) {
        out << "the import stored " << count << " receivers\n";
        return 1;
    }
    out << QStringLiteral("%1 receivers, CSV of %2 MiB imported through the page in %3 s (CPU "
                          "%4 s), peak memory %5 MB; bare read and store %6 s (CPU %7 s), peak "
                          "memory %8 MB\n")
               .arg(receivers)
               .arg(QFileInfo(csv).size() / 1048576.0, 0, 'f', 1)
               .arg(importSecs, 0, 'f', 1)
               .arg(import.cpu, 0, 'f', 1)
               .arg(import.peakMb, 0, 'f', 1)
               .arg(anchor.seconds, 0, 'f', 1)
               .arg(anchor.cpu, 0, 'f', 1)
               .arg(anchor.peakMb, 0, 'f', 1);
    out << QStringLiteral("ratio import/bare read and store: %1 (CPU %2), the import's peak "
                          "memory %3 MB\n")
               .arg(importSecs / anchor.seconds, 0, 'f', 2)
               .arg(import.cpu / anchor.cpu, 0, 'f', 2)
               .arg(import.peakMb, 0, 'f', 1);
    out.flush();
    if (importOnly)
        return 0;

    // The page built again over the whole book, as the settings page opens it.
    page.reset();
    std::unique_ptr<AddressBookReceiver> opened;
    double open = 0;
    {
        GuiStallWatch watch;
        opened = std::make_unique<AddressBookReceiver>(&db);
        opened->setupUi();
        opened->resize(1400, 800);
        opened->show();
        settlePage(*opened);
        open = watch.longestMs();
    }
    AddressBookReceiver &book = *opened;
    const QString shownTotal = QString::number(book.statusLine->total());

    // A search that one entry matches (every row read to find it), then back.
    book.searchFieldCombo->setCurrentIndex(0);
    const double search = stallOf(book, [&] {
        book.searchLine->searchEdit()->setText(QStringLiteral("收件人633100"));
        book.slotSearchUserInfo();
    });
    const int found = book.view->addressModel()->rowCount();
    const double quit = stallOf(book, [&] {
        book.searchLine->searchEdit()->clear();
        book.slotQuitSearch();
    });

    // Three check clicks, then 删除 of the three (never uploaded: gone at once).
    double check = 0;
    for (int row = 0; row < 3; ++row)
        check = std::max(check, stallOf(book, [&] {
                             book.slot_checkClicked(book.view->addressModel()->index(row, 0));
                         }));
    const int selected = book.statusLine->selected();
    DialogAnswers::queueMessageBox(1);
    const double removal = stallOf(book, [&] { book.slotDeleteItem(); });
    const int left = book.statusLine->total();

    const double first = std::max({doneStall, open, search, quit, check, removal});
    out << QStringLiteral("CSV head read before the import dialog: %1\n").arg(ms(headMs));
    out << QStringLiteral("longest GUI-thread stall: whole import %1, from 完成 until the page "
                          "settled %2\n")
               .arg(ms(wholeImport), ms(doneStall));
    out << QStringLiteral("page open %1 (total shown %2), search %3 (%4 found), search left %5, "
                          "check click %6 (%7 selected), 删除 %8 (%9 left)\n")
               .arg(ms(open), shownTotal, ms(search))
               .arg(found)
               .arg(ms(quit), ms(check))
               .arg(selected)
               .arg(ms(removal))
               .arg(left);
    out.flush();

    const double further = runLargeBookActions(db, opened, folder, out);
    if (further < 0)
        return 1;
    const double longest = std::max(first, further);
    out << QStringLiteral("bare count of the book %1: longest stall %2, ratio %3 (target: stall "
                          "<= 100 ms)\n")
               .arg(ms(bare), ms(longest))
               .arg(longest / bare, 0, 'f', 2);
    return 0;
}
