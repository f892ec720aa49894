#include "PrintRunBooking.h"

#include "OwedRunParts.h"
#include "PrintJobWatch.h"
#include "PrintedOrderStore.h"
#include "UnbookedPrints.h"
#include "printdata/PrintRunRecord.h"

#include "common/ClientLog.h"
#include "database/DatabaseOperator.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/PrinterStatus.h"
#include "platform/SpoolerCall.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

namespace {

const char *const kRun = "printrun";

QString unspaced(const QString &number)
{
    return QString(number).remove(QLatin1Char(' '));
}

// The job carries the label in the order's row (one job named once).
void carry(PrintedOrder &printed, const CPrinter::SpooledJob &spooled, const QString &label,
           bool going)
{
    PrintedOrder::Job job;
    job.printerName = spooled.printerName;
    job.jobId = spooled.jobId;
    job.title = spooled.title;
    job.subscription = spooled.subscription;
    job.printerId = spooled.printerId;
    job.going = going;
    auto it = std::find_if(printed.jobs.begin(), printed.jobs.end(),
                           [&](const PrintedOrder::Job &j) { return j.sameJob(job); });
    if (it == printed.jobs.end()) {
        printed.jobs << job;
        it = printed.jobs.end() - 1;
    }
    if (!it->labels.contains(label))
        it->labels << label;
}

} // namespace

PrintRunBooking::PrintRunBooking(DatabaseOperator *db, const QString &tableName,
                                 const QString &userName, const QString &runTime, int runKey)
    : m_db(db), m_tableName(tableName), m_userName(userName), m_runTime(runTime), m_runKey(runKey)
{
    // The jobs booked here are followed in this user's file.
    if (db)
        PrintJobWatch::instance()->start(db);
}

PrintRunBooking::~PrintRunBooking()
{
    if (!m_db)
        return;
    // The window does not wait for a file another program holds.
    const OwedRunParts::ShortLockWait brief(m_db->userDatabase());
    for (const State &state : qAsConst(m_orders)) {
        if (state.settled || state.row <= 0)
            continue;
        // Refused, the row stays: the next start tells the order as printed in
        // part a second time, which is better than not at all.
        if (!PrintedOrderStore::forget(m_db->userDatabase(), state.row))
            CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                       QStringLiteral("[打印操作] 未完整打出的订单%1的打印任务记录未能删除")
                           .arg(state.order.number));
        PrintJobWatch::instance()->letGo(m_db->userDatabase().databaseName(), state.row);
    }
}

qint64 PrintRunBooking::rowOf(const QString &number) const
{
    for (const State &state : m_orders)
        if (state.settled && state.order.number == number)
            return state.row;
    return 0;
}

void PrintRunBooking::addOrder(const Order &order)
{
    State state;
    state.order = order;
    m_orders << state;
}

bool PrintRunBooking::labelResult(const ns_print::CBasePrinter::LabelResult &result)
{
    while (m_next < m_orders.size() && m_orders.at(m_next).order.endLabel <= result.index)
        ++m_next;
    if (m_next >= m_orders.size() || result.index < m_orders.at(m_next).order.firstLabel)
        return !m_refused;
    State &state = m_orders[m_next];
    const bool went = result.taken || result.unanswered;
    if (went)
        ++m_labelsOut;
    state.results << result;
    if (result.index == state.order.endLabel - 1) {
        settle(state);
    } else if (went && !result.jobs.isEmpty()) {
        handOver(state);
        return !m_refused;
    }
    // The label (or its invoice page) did not go: the job written as going
    // leaves its row.
    if (!state.settled && state.row > 0)
        withdrawGoing(state);
    return !m_refused;
}

void PrintRunBooking::jobGoing(int firstLabel, int labels,
                               const QVector<CPrinter::SpooledJob> &before,
                               const CPrinter::SpooledJob &job)
{
    if (!m_db || m_refused)
        return;
    const int endLabel = firstLabel + labels;
    for (int i = m_next; i < m_orders.size() && m_orders.at(i).order.firstLabel < endLabel; ++i) {
        State &state = m_orders[i];
        const Order &order = state.order;
        if (state.settled || order.endLabel <= firstLabel)
            continue;
        PrintedOrder printed = printedOf(state, false);
        bool carried = false;
        for (int index = qMax(firstLabel, order.firstLabel);
             index < qMin(endLabel, order.endLabel); ++index) {
            const QString label = order.labels.value(index - order.firstLabel);
            if (label.isEmpty())
                continue;
            // The label's own jobs that went before this one (its sheet,
            // before its invoice page).
            if (index == firstLabel)
                for (const CPrinter::SpooledJob &went : before)
                    carry(printed, went, label, false);
            carry(printed, job, label, true);
            carried = true;
        }
        if (carried && !writeRow(state, printed))
            CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                       QStringLiteral("[打印操作] 订单%1的打印任务交出前未能记录，继续打印")
                           .arg(order.number));
    }
}

bool PrintRunBooking::writeRow(State &state, PrintedOrder &printed)
{
    const QSqlDatabase user = m_db->userDatabase();
    // The window waits only briefly for a file another program holds: a row
    // refused is not written (the order's booking carries its jobs).
    const OwedRunParts::ShortLockWait brief(user);
    const qint64 row = PrintJobWatch::instance()->handOver(
        printed.filePath, [&] { return PrintedOrderStore::book(user, printed) ? printed.id : 0; });
    if (row <= 0)
        return false;
    state.row = row;
    return true;
}

void PrintRunBooking::withdrawGoing(State &state)
{
    if (!m_db)
        return;
    PrintedOrder printed = printedOf(state, false);
    if (!printed.jobs.isEmpty()) {
        if (!writeRow(state, printed))
            CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                       QStringLiteral("[打印操作] 订单%1未交出的面单未能从打印任务记录中去除")
                           .arg(state.order.number));
        return;
    }
    const OwedRunParts::ShortLockWait brief(m_db->userDatabase());
    if (!PrintedOrderStore::forget(m_db->userDatabase(), state.row)) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] 订单%1未交出的面单未能从打印任务记录中去除")
                       .arg(state.order.number));
        return;
    }
    PrintJobWatch::instance()->letGo(m_db->userDatabase().databaseName(), state.row);
    state.row = 0;
}

void PrintRunBooking::handOver(State &state)
{
    if (!m_db || m_refused)
        return;
    PrintedOrder printed = printedOf(state, false);
    if (writeRow(state, printed))
        return;
    // Refused (a full disk, a file another program holds past the short
    // wait): its jobs are followed once the order is booked whole; a
    // program ended before then leaves them unknown, as before they had a
    // row.
    CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
               QStringLiteral("[打印操作] 订单%1已交出的面单未能记录，继续打印其余面单")
                   .arg(state.order.number));
}

PrintedOrder PrintRunBooking::printedOf(const State &state, bool booked) const
{
    const Order &order = state.order;
    PrintedOrder printed;
    printed.id = state.row;
    printed.filePath = m_db->userDatabase().databaseName();
    printed.tableName = m_tableName;
    printed.seqId = order.seqId;
    printed.number = order.number;
    printed.booked = booked;
    const QDateTime now = Clock::now();
    printed.printTime = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The count goes to the gateway later, maybe from another zone: China
    // time from the start.
    printed.countTime = ChinaTime::text(now);
    printed.userName = m_userName;
    printed.runTime = m_runTime;
    printed.runKey = m_runKey;
    printed.checks = order.checks;
    printed.motherCount = order.motherCount;
    printed.childCount = order.childCount;
    printed.signBackCount = order.signBackCount;
    printed.invoiceCount = order.invoiceCount;
    printed.labels = order.labels;
    printed.trace = order.trace;
    for (int i = 0; i < state.results.size(); ++i) {
        const QString label = order.labels.value(i, unspaced(state.results.at(i).waybillNo));
        for (const CPrinter::SpooledJob &spooled : state.results.at(i).jobs)
            carry(printed, spooled, label, false);
    }
    return printed;
}

void PrintRunBooking::settle(State &state)
{
    const Order &order = state.order;
    if (state.results.size() != order.endLabel - order.firstLabel)
        return;
    bool unanswered = false;
    for (const auto &result : qAsConst(state.results)) {
        if ((!result.taken && !result.unanswered) || result.invoiceFailed)
            return; // a label of it (or its invoice page) did not go: the order did not print
        unanswered = unanswered || result.unanswered;
    }
    if (!m_db)
        return;

    // Its row written as its labels went, if any, is replaced by the whole.
    PrintedOrder printed = printedOf(state, !unanswered);
    state.settled = true;
    (unanswered ? m_awaiting : m_booked) << order.number;
    // Its part of the run's record goes first, in its own step: what went to
    // the print system is in the record whatever ends the run (a kill, a
    // file refusing the booking). Refused, it goes with the booking.
    PrintHistoryRecord part;
    part.printTime = m_runTime;
    part.motherWaybillCounts = QString::number(order.motherCount);
    part.childWaybillCounts = QString::number(order.childCount);
    part.signbackWaybillCounts = QString::number(order.signBackCount);
    part.invoiceWaybillCounts = QString::number(order.invoiceCount);
    if (SqlCipherDriver *driver = sqlCipherDriver(m_db->systemDatabase()))
        driver->clearLastWriteError();
    OwedRunPart owed;
    if (!PrintJobWatch::instance()->addToRun(m_db, m_runKey, m_userName, part, order.checkRows,
                                             &owed)) {
        if (!m_runRecordHeld) {
            const SqlCipherDriver *driver = sqlCipherDriver(m_db->systemDatabase());
            m_runFileError = driver ? driver->lastWriteError() : QSqlError();
        }
        m_runRecordHeld = true;
        // Kept in the user's file with the order's booking: written later,
        // at the next start after an exit or a kill.
        printed.owed << owed;
    }
    // Nor does it wait long for the user's file: refused, the booking is
    // held (below) and written by the retries.
    bool booked = false;
    {
        const OwedRunParts::ShortLockWait brief(m_db->userDatabase());
        m_db->clearUserFileWriteError(); // a refusal's reason is its own
        booked = PrintedOrderStore::book(m_db->userDatabase(), printed);
    }
    if (booked) {
        if (!printed.owed.isEmpty())
            UnbookedPrints::instance()->retry(m_db);
        state.row = printed.id;
        if (!printed.jobs.isEmpty())
            PrintJobWatch::instance()->follow(printed);
        else if (printed.trace)
            m_unfollowedTrace << *printed.trace;
        return;
    }
    // The file refused it: held, booked as it was printed once there is
    // room, and the batch stops here.
    UnbookedPrints::instance()->addOrder(m_db, printed);
    m_refused = true;
}

QStringList PrintRunBooking::notPrinted() const
{
    QStringList numbers;
    for (const State &state : m_orders)
        if (!state.settled)
            numbers << state.order.number;
    return numbers;
}

QStringList PrintRunBooking::partly() const
{
    QStringList numbers;
    for (const State &state : m_orders) {
        if (state.settled)
            continue;
        for (const auto &result : state.results) {
            if (result.taken || result.unanswered) {
                numbers << state.order.number;
                break;
            }
        }
    }
    return numbers;
}

QString PrintRunBooking::jobKey(const CPrinter::SpooledJob &job)
{
    return job.printerName + QLatin1Char('#') + QString::number(job.jobId) + QLatin1Char('#')
           + job.title;
}

void PrintRunBooking::cancelPartly()
{
    struct Cancel
    {
        QString number;
        CPrinter::SpooledJob job;
        bool done = false;      // cancelled
        bool completed = false; // it had printed already: nothing to cancel
        bool ended = false;     // it had ended without printing
        bool printing = false;  // it was printing when it was cancelled
    };
    // The jobs of the orders booked (a sheet's job may carry two orders).
    QVector<CPrinter::SpooledJob> kept;
    for (const State &state : qAsConst(m_orders)) {
        if (!state.settled)
            continue;
        for (const auto &result : state.results)
            kept += result.jobs;
    }
    const auto same = [](const CPrinter::SpooledJob &a, const CPrinter::SpooledJob &b) {
        return a.printerName == b.printerName && a.jobId == b.jobId && a.title == b.title;
    };
    auto cancels = std::make_shared<QVector<Cancel>>();
    for (const QString &number : partly()) {
        for (const State &state : qAsConst(m_orders)) {
            if (state.settled || state.order.number != number)
                continue;
            for (const auto &result : state.results) {
                for (const CPrinter::SpooledJob &job : result.jobs) {
                    if (std::any_of(kept.cbegin(), kept.cend(),
                                    [&](const CPrinter::SpooledJob &k) { return same(k, job); })
                        || std::any_of(cancels->cbegin(), cancels->cend(),
                                       [&](const Cancel &c) { return same(c.job, job); }))
                        continue;
                    if (job.jobId <= 0) {
                        // Its creation went unanswered: it cannot be named to
                        // the queue and may still print.
                        m_mayPrint.insert(jobKey(job));
                        continue;
                    }
                    cancels->append(Cancel{number, job});
                }
            }
        }
    }
    if (cancels->isEmpty())
        return;
    PrinterStatus *spooler = PrinterStatus::instance();
    SpoolerCall::run(
        [cancels, spooler] {
            using JobState = SpoolerJobInfo::State;
            for (Cancel &cancel : *cancels) {
                // What the queue made of it first: a job that ended is on
                // paper or is not, and is not cancelled.
                SpoolerJobInfo info;
                const bool known =
                    spooler->jobInfo(cancel.job.printerName, cancel.job.jobId, &info)
                    && info.title == cancel.job.title;
                if (known
                    && (info.state == JobState::Completed || info.state == JobState::Canceled
                        || info.state == JobState::Aborted)) {
                    cancel.completed = CPrinter::jobInfoFailure(info).isEmpty();
                    cancel.ended = !cancel.completed;
                    continue;
                }
                cancel.printing = !known || info.state == JobState::Processing;
                cancel.done = spooler->cancelJob(cancel.job.printerName, cancel.job.jobId);
            }
        },
        (2 * cancels->size() + 1) * PrinterStatus::requestBoundMs());
    // What the wait did not see done may still print (the thread owns its copy).
    for (const Cancel &cancel : qAsConst(*cancels)) {
        const QString key = jobKey(cancel.job);
        if (cancel.completed) {
            m_completed.insert(key);
        } else if (cancel.ended || (cancel.done && !cancel.printing)) {
            m_cancelled.insert(key);
        } else if (cancel.done) {
            m_mayPrint.insert(key); // cancelled while it printed: part of it may be out
        } else {
            m_mayPrint.insert(key);
            CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                       QStringLiteral("[打印操作] 部分打出的订单%1的打印任务%2未能取消")
                           .arg(cancel.number)
                           .arg(cancel.job.jobId));
        }
    }
}

QString PrintRunBooking::partText(const QString &number, Wording wording) const
{
    for (const State &state : m_orders) {
        if (state.settled || state.order.number != number)
            continue;
        // Each label in one place: on paper, perhaps on paper (or still to
        // come), not on paper.
        QStringList out;
        QStringList mayBe;
        QStringList notOut;
        for (int i = 0; i < state.order.endLabel - state.order.firstLabel; ++i) {
            const QString label = state.order.labels.value(i);
            const auto *result = i < state.results.size() ? &state.results.at(i) : nullptr;
            if (!result || (!result->taken && !result->unanswered)) {
                notOut << label;
                continue;
            }
            bool completed = false;
            bool cancelled = !result->jobs.isEmpty();
            bool may = result->unanswered && !result->taken;
            for (const CPrinter::SpooledJob &job : result->jobs) {
                const QString key = jobKey(job);
                completed = completed || m_completed.contains(key);
                may = may || m_mayPrint.contains(key);
                cancelled = cancelled && m_cancelled.contains(key);
            }
            if (completed)
                out << label;
            else if (cancelled)
                notOut << label;
            else if (may)
                mayBe << label;
            else
                out << label; // its job stays: it carries a booked order's label too
            if (result->taken && result->invoiceFailed)
                notOut << said(wording, kRun, QT_TRANSLATE_NOOP("printrun", "%1的发票页")).arg(label);
        }
        if (out.isEmpty() && mayBe.isEmpty())
            return {};
        const QString separator = said(wording, kRun, QT_TRANSLATE_NOOP("printrun", "、"));
        QStringList parts;
        if (!out.isEmpty())
            parts << said(wording, kRun, QT_TRANSLATE_NOOP("printrun", "已打出：%1")).arg(out.join(separator));
        if (!mayBe.isEmpty())
            parts << said(wording, kRun, QT_TRANSLATE_NOOP("printrun", "可能已打出或还会打出：%1"))
                         .arg(mayBe.join(separator));
        if (!notOut.isEmpty())
            parts << said(wording, kRun, QT_TRANSLATE_NOOP("printrun", "未打出：%1"))
                         .arg(notOut.join(separator));
        return said(wording, kRun, QT_TRANSLATE_NOOP("printrun", "订单%1%2"))
            .arg(number, parts.join(said(wording, kRun, QT_TRANSLATE_NOOP("printrun", "；"))));
    }
    return {};
}

void PrintRunBooking::trimRecord(PrintRunRecord *run) const
{
    for (const State &state : m_orders) {
        if (state.settled)
            continue;
        PrintedOrder part;
        part.checks = state.order.checks;
        part.motherCount = state.order.motherCount;
        part.childCount = state.order.childCount;
        part.signBackCount = state.order.signBackCount;
        part.invoiceCount = state.order.invoiceCount;
        part.takeOutOf(run->history, run->checks);
    }
}
