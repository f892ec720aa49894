// The receivers page while the session's upload sends a large book (633,154
// receivers waiting for it, or as many as asked) to the sandbox gateway and
// its cycle ends: the session's Controller runs the upload and the
// synchronisation on their threads as after a login, the page shown follows
// them. Reported: the longest GUI-thread stall over the whole upload and
// across the cycle's end (from the book's last pages out until the page has
// taken in what the end brought and the event loop turned a while longer),
// set against the longest stall of the same page bare (shown, no upload)
// over as long a time in the same run (target: <= 100 ms). As the cycle ends,
// another connection begins a long write of its own, as the import of a book
// does when it was waiting for the cycle's end (one transaction of
// kLongWriteRows senders); the bare page has the same write beside it.
//
// The gateway's add route answers here as the gateway does (an id for every
// entry in "failuresList") without keeping the entries: the sandbox's own
// book would answer a page of a large book slower than the client sends it.
#include "LargeBook.h"
#include "SandboxGateway.h"
#include "../support/BenchDatabase.h"
#include "../support/BenchGateway.h"
#include "../support/BenchTiming.h"
#include "common/GlobalData.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/Controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

namespace {

const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
// The time the event loop turns on after the cycle's end (what the end
// queued, and the answers of the reads it started).
constexpr int kAfterEndMs = 3000;
constexpr int kLongWriteRows = 50000;

// One transaction of kLongWriteRows senders on a thread of its own (its own
// connection to the file); holding() returns once it holds the file.
class LongWrite : public QThread
{
public:
    explicit LongWrite(DatabaseOperator &db) : m_db(db) {}
    ~LongWrite() override { wait(); }
    void holding() { m_holding.acquire(); }
    double seconds = 0;
    bool ok = false;

protected:
    void run() override
    {
        QElapsedTimer timer;
        timer.start();
        QSqlDatabase conn = m_db.userDatabase();
        bool held = false;
        if (conn.transaction()) {
            QSqlQuery query(conn);
            ok = query.prepare(QStringLiteral(
                "insert into user_address (addresser_name, compant, mobile, street_info, "
                "address_type, is_enable, operate_type, country_name, remark) values (?, "
                "'凌途公司', ?, ?, 0, 1, 1, '中国内地', '')"));
            for (int i = 0; ok && i < kLongWriteRows; ++i) {
                query.addBindValue(QStringLiteral("寄件人%1").arg(m_next + i));
                query.addBindValue(QStringLiteral("137%1").arg(m_next + i, 8, 10, QLatin1Char('0')));
                query.addBindValue(QStringLiteral("广东省深圳市福田区华强北%1号").arg(m_next + i));
                ok = query.exec();
                if (!held) {
                    held = true;
                    m_holding.release();
                }
            }
            ok = ok && conn.commit();
            if (!ok)
                conn.rollback();
        }
        if (!held)
            m_holding.release();
        m_next += kLongWriteRows;
        seconds = timer.nsecsElapsed() / 1e9;
    }

private:
    DatabaseOperator &m_db;
    QSemaphore m_holding;
    int m_next = 0;
};

// Receivers as the import stores them: waiting for the upload.
bool fillWaiting(DatabaseOperator &db, int receivers)
{
    const QSqlDatabase conn = db.userDatabase();
    return DatabaseOperator::inTransaction(conn, [&] {
        QSqlQuery query(conn);
        if (!query.prepare(QStringLiteral(
                "insert into user_address (addresser_name, compant, mobile, street_info, "
                "address_type, is_enable, operate_type, country_name, remark) values (?, "
                "'凌途公司', ?, ?, 1, 1, 1, '中国内地', '')")))
            return false;
        for (int i = 0; i < receivers; ++i) {
            query.addBindValue(QStringLiteral("收件人%1").arg(i));
            query.addBindValue(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
            query.addBindValue(QStringLiteral("广东省深圳市南山区科技园一路%1号").arg(i));
            if (!query.exec())
                return false;
        }
        return true;
    });
}

// The receivers still waiting for the upload.
int waiting(DatabaseOperator &db)
{
    QSqlQuery query(db.userDatabase());
    return query.exec(QStringLiteral("select count(*) from user_address where address_type = 1 and operate_type = 1 "
                                     "and ifnull(user_id, '') = ''"))
                   && query.next()
               ? query.value(0).toInt()
               : -1;
}

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QString ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

} // namespace

int runUploadCycleEnd(QTextStream &out, int receivers)
{
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    DatabaseOperator &db = bench.db();
    SandboxGateway gateway;
    if (!startBenchGateway(gateway, bench.path() + QStringLiteral("/config.json"), out))
        return 1;
    BenchAddAnswers answers;
    answerAddsWithoutKeeping(gateway, kAddReceiver, QStringLiteral("KXB"), answers);
    GlobalData::instance()->countries = {{QStringLiteral("中国内地"), QStringLiteral("CN")}};
    DialogAnswers::setScripted(true);

    out << "storing " << receivers << " receivers waiting for the upload ...\n";
    out.flush();
    if (!fillWaiting(db, receivers) || waiting(db) != receivers) {
        out << "cannot fill the book\n";
        return 1;
    }
    AddressBookReceiver page(&db);
    page.setupUi();
    page.resize(1400, 800);
    page.show();
    settlePage(page);

    // The session's upload and synchronisation, as after a login.
    out << "uploading ...\n";
    out.flush();
    std::unique_ptr<GuiStallWatch> acrossEnd;
    bool ended = false;
    bool complete = false;
    QElapsedTimer uploadTime;
    std::unique_ptr<GuiStallWatch> whole;
    auto controller = std::make_unique<Controller>();
    controller->startWork(&db);
    AddressBookUploader *upload = controller->uploader();
    QObject context;
    // The long write begins as the cycle ends, before the page hears of it.
    LongWrite longWrite(db);
    QObject::connect(
        upload, &AddressBookUploader::cycleEnded, &context,
        [&longWrite] {
            if (longWrite.isRunning() || longWrite.isFinished())
                return;
            longWrite.start();
            longWrite.holding();
        },
        Qt::DirectConnection);
    // The watch across the end starts with the book's last two pages out.
    QObject::connect(
        upload, &AddressBookUploader::progressChanged, &context,
        [&](int type, int sent, int total, bool running) {
            if (type == 1 && running && !acrossEnd
                && total - sent <= AddressBookUploader::kPagesInFlight
                                       * AddressBookUploader::pageSize())
                acrossEnd = std::make_unique<GuiStallWatch>();
        },
        Qt::QueuedConnection);
    QObject::connect(
        upload, &AddressBookUploader::cycleEnded, &context,
        [&](bool done) {
            if (ended)
                return;
            ended = true;
            complete = done;
        },
        Qt::QueuedConnection);
    // Where the longest stall of the upload came: its time into the upload
    // and the receivers answered by then.
    // The GUI thread's own CPU time in that stall tells work from waiting
    // (for a lock, or for a core on a loaded machine).
    QElapsedTimer gap;
    qint64 longestGapNs = 0;
    double longestAtSecs = 0;
    double longestRanMs = 0;
    int longestAtSent = 0;
    qint64 gapCpuNs = threadCpuNs();
    QTimer gapTicker;
    QObject::connect(&gapTicker, &QTimer::timeout, [&] {
        const qint64 ns = gap.nsecsElapsed();
        const qint64 cpuNs = threadCpuNs();
        const qint64 ranNs = cpuNs - gapCpuNs;
        gap.restart();
        gapCpuNs = cpuNs;
        if (ns <= longestGapNs || ended)
            return;
        longestGapNs = ns;
        longestRanMs = ranNs / 1e6;
        longestAtSecs = uploadTime.nsecsElapsed() / 1e9;
        longestAtSent = upload->progress(1).sent;
    });
    uploadTime.start();
    gap.start();
    gapTicker.start(1);
    whole = std::make_unique<GuiStallWatch>();
    page.followBackgroundWork();
    if (!turnUntil([&] { return ended; }, 3600000)) {
        out << "the upload's cycle did not end\n";
        return 1;
    }
    const double uploadSecs = uploadTime.nsecsElapsed() / 1e9;
    const double wholeStall = whole->longestMs();
    gapTicker.stop();
    // What the end brought: the page's reads, then the loop a while longer.
    QElapsedTimer after;
    after.start();
    settlePage(page);
    turnUntil([&] { return longWrite.isFinished(); }, 600000);
    turnUntil([] { return false; }, kAfterEndMs);
    const double writeSecs = longWrite.seconds;
    const bool written = longWrite.ok;
    const double endStall = acrossEnd ? acrossEnd->longestMs() : -1;
    const double endWindowMs = after.nsecsElapsed() / 1e6;
    const int left = waiting(db);
    controller.reset();

    // The same page bare: shown, no upload, the same write beside it, over
    // as long a time.
    double bare = 1e9;
    for (int round = 0; round < 3; ++round) {
        GuiStallWatch watch;
        longWrite.start();
        longWrite.holding();
        turnUntil([] { return false; }, qint64(endWindowMs));
        turnUntil([&] { return longWrite.isFinished(); }, 600000);
        bare = std::min(bare, watch.longestMs());
        if (!longWrite.ok) {
            out << "the long write failed beside the bare page\n";
            return 1;
        }
    }
    if (!written) {
        out << "the long write at the cycle's end failed\n";
        return 1;
    }
    if (!complete || left != 0) {
        out << "the upload's cycle ended " << (complete ? "complete" : "unfinished") << " with "
            << left << " receivers waiting\n";
        return 1;
    }
    out << QStringLiteral("%1 receivers uploaded in %2 s (%3 pages): longest GUI-thread stall "
                          "over the upload %4 (%5 s into it, %6 answered; the GUI thread ran "
                          "%7 of it)\n")
               .arg(receivers)
               .arg(uploadSecs, 0, 'f', 1)
               .arg(answers.pages)
               .arg(ms(wholeStall))
               .arg(longestAtSecs, 0, 'f', 1)
               .arg(longestAtSent)
               .arg(ms(longestRanMs));
    out << QStringLiteral("across the cycle's end (the last pages out until %1 ms after the end, "
                          "a write of %2 senders in one transaction of %3 s begun at the end): "
                          "longest GUI-thread stall %4; the page bare with the same write over "
                          "as long a time %5, ratio %6 (target: stall <= 100 ms)\n")
               .arg(kAfterEndMs)
               .arg(kLongWriteRows)
               .arg(writeSecs, 0, 'f', 1)
               .arg(ms(endStall), ms(bare))
               .arg(endStall / std::max(bare, 0.01), 0, 'f', 2);
    return 0;
}
