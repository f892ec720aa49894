// The print run of the print dialog: printer check, route labels, template
// settings, batches of 50 orders through the printer of the template type,
// the book-keeping of every printed waybill and the run's records.

#include "PrintBillDialog.h"

#include "CBasePrinter.h"
#include "CPrinter.h"
#include "PrinterCheck.h"
#include "PrintJobWatch.h"
#include "PrintRunBooking.h"
#include "PrintedOrderStore.h"
#include "PrinterFactory.h"
#include "UnbookedPrints.h"
#include "printdata/RouteLabelFetcher.h"

#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/message_box.h"
#include "common/statistical_recorder.h"
#include "common/widgets/InputWidgets.h"
#include "database/DatabaseOperator.h"
#include "database/PrintRunPages.h"
#include "platform/Clock.h"
#include "platform/PrinterStatus.h"
#include "platform/sqlcipher/SqlCipherDriver.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>

#include <memory>

namespace {

constexpr int kUploadDelayMs = 500;

// The runs' records go to SysConfig.db (PrintRunPages::addToRun): its last
// failed write on this thread's connection, cleared before a store whose
// failure is told and read right after it.
SqlCipherDriver *runFileDriver(DatabaseOperator *db)
{
    return db ? sqlCipherDriver(db->systemDatabase()) : nullptr;
}

void clearRunFileError(DatabaseOperator *db)
{
    if (SqlCipherDriver *driver = runFileDriver(db))
        driver->clearLastWriteError();
}

QSqlError runFileError(DatabaseOperator *db)
{
    const SqlCipherDriver *driver = runFileDriver(db);
    return driver ? driver->lastWriteError() : QSqlError();
}

} // namespace

void PrintBillDialog::onPrintClicked()
{
    // Events run while a run prints: a second press (or a page's call) then
    // must not start a run inside the running one.
    if (m_running) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] 正在打印，本次打印请求已忽略！"));
        return;
    }
    const QPointer<PrintBillDialog> alive(this);
    // The run's orders stay as they are until it ends: the hourly purge,
    // whose timer may fire between labels, waits.
    const OrderRuns::Hold hold(m_database ? &m_database->orderRuns() : nullptr);
    m_running = true;
    m_printButton->setEnabled(false);
    // What the job watch finds meanwhile is told once the run has ended.
    struct NoticeHold
    {
        NoticeHold() { PrintJobWatch::instance()->holdNotices(true); }
        ~NoticeHold() { PrintJobWatch::instance()->holdNotices(false); }
    } holdNotices;
    const bool completed = runPrint(alive);
    if (!alive) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] 打印窗口已关闭，打印中止！"));
        return;
    }
    m_running = false;
    // A completed run leaves the button down: the dialog is about to close.
    if (!completed)
        m_printButton->setEnabled(true);
}

bool PrintBillDialog::processPendingEvents(const QPointer<PrintBillDialog> &dialog)
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !dialog.isNull();
}

bool PrintBillDialog::runPrint(const QPointer<PrintBillDialog> &alive)
{
    const bool rotate180 = m_rotateButton->isChecked();
    GlobalData::instance()->printerCheckEnabled = m_checkStatusBox->isChecked();
    m_printerName = m_printerCombo->currentText();

    const int templateId = m_templateCombo->currentData().toInt();
    if (templateId < 1)
        return false;

    // Labels of an earlier run that the file refused to book are booked
    // first: while it still refuses them, nothing more prints.
    if (m_database)
        m_database->clearUserFileWriteError();
    clearRunFileError(m_database);
    UnbookedPrints *unbooked = UnbookedPrints::instance();
    if (m_database && unbooked->isHeld(m_database) && !unbooked->book(m_database)) {
        m_runFileError = runFileError(m_database);
        tellHeldBack(unbooked->labels(m_database));
        return false;
    }

    // An order whose last labels the clerk has yet to say came out or not
    // prints again only once answered: nothing of it is counted twice.
    if (const QStringList asked =
            PrintJobWatch::instance()->awaitingAmong(m_database, m_tableName, m_seqIds);
        !asked.isEmpty()) {
        showTip(m_printButton, PrintJobWatch::instance()->awaitingRunText(asked));
        PrintJobWatch::instance()->askClerk();
        return false;
    }

    const int tipsBefore = m_tips.size();
    const bool printerReady = checkPrinterReady(m_printerName);
    if (!alive)
        return false;
    if (!printerReady) {
        // The check told the cause it found (a printer offline, a print
        // server that did not answer): that stays what the clerk reads.
        if (m_tips.size() == tipsBefore)
            showTip(m_printButton, tr("连接打印机失败， 请检查打印机是否正常工作!"));
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印机操作] 连接打印机失败！"));
        return false;
    }

    // The route fetch waits for its replies in an event loop of its own.
    const bool sessionValid = ensureRouteInfo();
    if (!alive)
        return false;
    if (!sessionValid) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] 登录已失效，打印取消！"));
        return false;
    }

    const DatabaseOperator::Rows templates =
        m_database ? m_database->printTemplateSettings(templateId) : DatabaseOperator::Rows();
    if (templates.isEmpty()) {
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] 获取面单模板失败，模板：%1").arg(templateId));
        return false;
    }
    const QList<QVariant> &settings = templates.first();
    const int templateType = settings.value(0).toString().toInt();
    m_labelData.printCustom2nd = settings.value(3).toString();
    m_labelData.printCustom3rd = settings.value(4).toString();
    CLIENT_LOG(LogLevel::kRun, LogModule::kPrint,
               QStringLiteral("[打印操作] 获取面单打印类型：") + QString::number(templateType));
    m_labelData.billRemark = settings.value(2).toString();

    const printrun::BusinessSwitches business = printrun::businessSwitches(
        GlobalData::instance()->businessConfig(), GlobalData::instance()->hasFeature(4));
    m_labelData.isLogo = business.isLogo;
    m_isPrintInvoice = business.isPrintInvoice;

    QBitArray bits;
    readHideBits(settings.value(1).toByteArray(), bits);
    if (bits.size() < printrun::kHideBitCount)
        bits.resize(printrun::kHideBitCount);
    m_labelData.hideBits = bits;

    PrintRunRecord run;
    run.printTime = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    run.history.printTime = run.printTime;

    m_runKey = PrintJobWatch::instance()->newRun();
    m_tally = std::make_shared<PrintRunTally>();
    m_unprintedWaybills.clear();
    m_notTakenWaybills.clear();
    m_partTexts.clear();
    m_partRecords.clear();
    m_partNumbers.clear();
    m_awaitingWaybills.clear();
    m_awaitingRows.clear();
    m_jobFailure.clear();
    m_jobFailureRecord.clear();
    m_labelsOut = 0;
    m_printedBatches = 0;
    m_bookingRefused = false;
    m_runRecordHeld = false;
    QSet<bool> printed;
    const QList<printrun::Batch> batches = printrun::batches(m_seqIds.size());
    for (int b = 0; b < batches.size(); ++b) {
        // A label the file refused to book stops the run, and so does a job
        // that did not go to the print system.
        if (m_bookingRefused || !m_jobFailure.isEmpty())
            break;
        if (b > 0 && !processPendingEvents(alive))
            return false;
        printed.insert(printOrders(batches.at(b).first, batches.at(b).last, templateType,
                                   business.traceable, rotate180, &run));
        if (!alive)
            return false;
        // The orders the run stops before did not print either.
        if (!m_jobFailure.isEmpty() && b + 1 < batches.size()) {
            const QStringList after =
                orderNumbersOf(batches.at(b + 1).first, m_seqIds.size(), templateType);
            m_notTakenWaybills += after;
            m_tally->addNotPrinted(after);
        }
    }
    if (printed.size() == 1 && !*printed.cbegin()) {
        showTip(m_printButton, tr("选择的面单类型不支持所选订单的打印，请调整后再试！"));
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] 选择的面单类型不支持所选订单的打印！"));
        return false;
    }
    // No label went to the print system: nothing is recorded, and the clerk
    // hears which orders did not print and why.
    if (!m_jobFailure.isEmpty() && m_labelsOut == 0) {
        tellNotTaken();
        return false;
    }
    // The printer refused every batch that had labels: nothing printed, the
    // run stops here and the orders stay as they were.
    if (!m_unprintedWaybills.isEmpty() && m_printedBatches == 0) {
        showTip(m_printButton, printrun::unprintedMessage(m_unprintedWaybills));
        if (m_database)
            // The operation record only repeats what the clerk was told; a line the file refuses
            // is missing from it, and nothing else depends on it.
            refusalChangesNothing(m_database->appendDbLog(printrun::unprintedText(m_unprintedWaybills, -1)));
        return false;
    }

    // The run's row and its labels were written as its orders were booked
    // (PrintRunBooking): what SysConfig.db refused waits with the labels the
    // user's file refused (UnbookedPrints). A run none of whose orders was
    // settled keeps its row all the same, without labels. The events waiting
    // run first, and may delete the dialog: the row is stored all the same.
    const QPointer<DatabaseOperator> database(m_database);
    const QString userName = GlobalData::instance()->userName();
    const auto runKey = m_runKey; // the dialog may be gone after the events
    bool runHeld = m_runRecordHeld;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (database && !PrintJobWatch::instance()->runRecorded(runKey)) {
        PrintHistoryRecord empty = run.history;
        for (QString *count : {&empty.waybillCounts, &empty.motherChildCounts,
                               &empty.motherWaybillCounts, &empty.childWaybillCounts,
                               &empty.signbackWaybillCounts, &empty.invoiceWaybillCounts})
            *count = QStringLiteral("0");
        clearRunFileError(database);
        OwedRunPart owed;
        if (!PrintJobWatch::instance()->addToRun(database, runKey, userName, empty, {}, &owed)) {
            unbooked->addRunPart(database, owed);
            const QSqlError refused = runFileError(database); // before other writes to that file
            if (alive && !runHeld)
                m_runFileError = refused;
            runHeld = true;
        }
    }
    // Held parts may have been written meanwhile (UnbookedPrints retries
    // while events run between labels): only what is still held is told.
    runHeld = runHeld && database && unbooked->isHeld(database);
    if (!alive)
        return false;
    QTimer::singleShot(kUploadDelayMs, this, &PrintBillDialog::slotUploadFinished);

    const QString summary = printrun::summaryText(counters);
    CLIENT_LOG(LogLevel::kRun, LogModule::kPrint, summary);
    if (m_database)
        // The operation record only repeats what the clerk was told; a line the file refuses is
        // missing from it, and nothing else depends on it.
        refusalChangesNothing(m_database->appendDbLog(summary));
    statistical_recorder::instance()->setPrintBillType(templateType);
    // The file refused a booking: the run stopped there, and the clerk hears
    // which labels came out without being booked.
    if (m_bookingRefused || runHeld) {
        tellUnbooked(unbooked->labels(m_database));
        if (!alive)
            return false;
    }
    // Some batches printed, the printer refused others: say which orders
    // did not print (they keep their place in the unprinted list).
    if (!m_unprintedWaybills.isEmpty()) {
        if (m_database)
            // The operation record only repeats what the clerk was told; a line the file refuses
            // is missing from it, and nothing else depends on it.
            refusalChangesNothing(m_database->appendDbLog(printrun::unprintedText(m_unprintedWaybills, -1)));
        message_box::information(this, tr("提示"), printrun::unprintedMessage(m_unprintedWaybills),
                                 tr("确定"));
        if (!alive)
            return false;
    }
    // A job did not go: the run stopped there.
    if (!m_jobFailure.isEmpty()) {
        tellNotTaken();
        if (!alive)
            return false;
    }
    return true;
}

bool PrintBillDialog::printOrders(int first, int last, int templateType, bool traceable,
                                  bool rotate180, PrintRunRecord *run)
{
    // Events run between labels and between the orders read here, and may
    // delete the dialog: nothing below may need it once `alive` is null. The
    // orders printed until then are booked all the same.
    const QPointer<PrintBillDialog> alive(this);
    // What the batch adds to the run's record, taken back when the printer
    // refuses the batch.
    const PrintHistoryRecord historyBefore = run->history;
    const int checksBefore = run->checks.size();
    QList<PrintRecord> records;
    QStringList orderNumbers; // the number each order of the batch is booked under
    // Each order is booked when all of its labels went (PrintRunBooking).
    PrintRunBooking booking(m_database, m_tableName, GlobalData::instance()->userName(),
                            run->printTime, m_runKey);
    for (int i = first; i < last && i < m_seqIds.size(); ++i) {
        if (i > first && !processPendingEvents(alive))
            return false;
        OrderLabels order;
        if (!orderLabels(i, templateType, &order))
            continue;
        const PrintOrderRow &row = order.row;
        const printrun::LabelPlan &plan = order.plan;
        const int flow = row.number(QStringLiteral("waybill_order_flow"));
        orderNumbers << order.number;
        PrintRunBooking::Order booked;
        booked.number = order.number;
        booked.seqId = order.piece ? m_seqIds.at(i) : -1;
        booked.firstLabel = records.size();
        const PrintHistoryRecord before = run->history;
        const int checksAt = run->checks.size();
        LabelPrintData mainLabel;
        bool mainBuilt = false;
        for (int k = order.firstLabel; k < order.endLabel; ++k) {
            const bool isMain = k == plan.mainIndex();
            bool traceRequested = traceable && isMain;
            bool withInvoice = m_isPrintInvoice && isMain && flow != 0;
            const LabelPrintData data =
                buildPrintData(row, k, plan.hasSignBack, &traceRequested, &withInvoice, run);
            if (isMain) {
                mainLabel = data;
                mainBuilt = true;
            }
            PrintRecord record;
            record.load(data, printrun::isCrossBorder(templateType, flow));
            booked.labels << QString(record.waybillNo).remove(QLatin1Char(' '));
            records << record;
        }
        booked.endLabel = records.size();
        for (int c = checksAt; c < run->checks.size(); ++c) {
            booked.checks.append({run->checks.at(c).printSequence.toInt(), run->checks.at(c).waybillNo});
            booked.checkRows << run->checks.at(c);
        }
        const auto added = [](const QString &after, const QString &was) {
            return after.toInt() - was.toInt();
        };
        booked.motherCount = added(run->history.motherWaybillCounts, before.motherWaybillCounts);
        booked.childCount = added(run->history.childWaybillCounts, before.childWaybillCounts);
        booked.signBackCount =
            added(run->history.signbackWaybillCounts, before.signbackWaybillCounts);
        booked.invoiceCount = added(run->history.invoiceWaybillCounts, before.invoiceWaybillCounts);
        // Its traceability record goes with it: reported once it printed.
        if (traceable && mainBuilt)
            booked.trace = printrun::traceInfo(mainLabel);
        booking.addOrder(booked);
    }
    if (records.isEmpty())
        return false;

    CLIENT_LOG(LogLevel::kRun, LogModule::kPrint, QStringLiteral("开始打印"));
    std::unique_ptr<ns_print::CBasePrinter> printer(
        ns_print::createPrinter(m_printerName, templateType));
    CLIENT_LOG(LogLevel::kRun, LogModule::kPrint, QStringLiteral("创建信息完毕"));
    if (!printer)
        return false;
    printer->printOnA4 = m_labelData.hideBits.testBit(printrun::kPrintOnA4Bit);
    // A booking the file refuses is held (UnbookedPrints) and stops the
    // batch: no label follows it as if all were well.
    printer->setBetweenLabels(
        [alive, &booking] { return !booking.bookingRefused() && processPendingEvents(alive); });
    printer->setOnLabelResult(
        [&booking](const ns_print::CBasePrinter::LabelResult &label) { booking.labelResult(label); });
    printer->setOnJobGoing([&booking](int firstLabel, int labels,
                                      const QVector<CPrinter::SpooledJob> &before,
                                      const CPrinter::SpooledJob &job) {
        booking.jobGoing(firstLabel, labels, before, job);
    });
    CLIENT_LOG(LogLevel::kRun, LogModule::kPrint, QStringLiteral("开始检查打印机"));
    const bool ready = printer->checkPrinterStatus();
    if (!alive)
        return false;
    if (!ready) {
        // The printer refused the batch: none of its labels went out, so
        // nothing of it is booked, counted in the run's records or reported.
        run->history = historyBefore;
        while (run->checks.size() > checksBefore)
            run->checks.removeLast();
        // A print server silent between two batches stops the run here, as
        // at a job the server did not answer.
        const CPrinter *device = printer->device();
        const bool silent = device && device->checkUnanswered();
        if (silent) {
            // A silent check says PrinterCheck::noAnswerText().
            m_jobFailure = device->errorText();
            m_jobFailureRecord = PrinterCheck::noAnswerText(Wording::Record);
        }
        (silent ? m_notTakenWaybills : m_unprintedWaybills) += orderNumbers;
        m_tally->addNotPrinted(orderNumbers);
        CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
                   QStringLiteral("[打印操作] %1，本批%2条订单未打印：%3")
                       .arg(silent ? QStringLiteral("打印服务器无应答")
                                   : QStringLiteral("打印机未就绪"))
                       .arg(orderNumbers.size())
                       .arg(orderNumbers.join(QLatin1Char(','))));
        return true;
    }
    printer->print(records, rotate180);
    // The run's records keep the orders booked (and those whose unanswered
    // job settles them): nothing of an order not printed whole.
    booking.trimRecord(run);
    if (!alive)
        return false;
    if (booking.bookingRefused())
        m_bookingRefused = true;
    if (booking.runRecordHeld() && !m_runRecordHeld) {
        m_runRecordHeld = true;
        m_runFileError = booking.runFileError();
    }
    const CPrinter *device = printer->device();
    if ((device && device->jobRefused()) || printer->jobUnanswered()) {
        // The batch stopped at a label whose job did not go (or went
        // unanswered): its order, an order of which only some labels came
        // out and the orders after it did not print.
        m_jobFailure = device ? device->jobFailure() : QString();
        m_jobFailureRecord = device ? device->jobFailure(Wording::Record) : QString();
        if (m_jobFailure.isEmpty()) {
            static const char *const unanswered = QT_TR_NOOP("打印服务器未应答。");
            m_jobFailure = tr(unanswered);
            m_jobFailureRecord = QString::fromUtf8(unanswered);
        }
        m_notTakenWaybills += booking.notPrinted();
        // What of them still waits in the queue is cancelled first.
        booking.cancelPartly();
        if (!alive)
            return false;
        // An order of which nothing came out (its jobs cancelled) simply
        // did not print: it is told with the others.
        for (const QString &number : booking.partly()) {
            const QString text = booking.partText(number);
            if (text.isEmpty())
                continue;
            m_partTexts << text;
            m_partRecords << booking.partText(number, Wording::Record);
            m_partNumbers << number;
        }
    }
    m_awaitingWaybills += booking.awaiting();
    for (const QString &number : booking.awaiting())
        m_awaitingRows.insert(number, booking.rowOf(number));
    m_labelsOut += booking.booked().size() + booking.awaiting().size();
    // Orders whose jobs the watch follows (or will, once a held booking is
    // written) wait for the queue; the others printed when they went.
    m_tally->addHandedOver(booking.booked() + booking.awaiting(),
                           PrintJobWatch::instance()->followedNumbers()
                               + UnbookedPrints::instance()->labels(m_database));
    m_tally->addNotPrinted(booking.notPrinted());
    ++m_printedBatches;
    // The run reports the records of the orders booked that no job follows;
    // the job watch reports the others' once their jobs printed.
    m_trace.append(booking.unfollowedTrace());
    counters.add(printer->printCounts);
    return true;
}

void PrintBillDialog::tellUnbooked(const QStringList &labels)
{
    // Held labels: the user's file refused them. Without any, only the run's
    // record is held: SysConfig.db refused it.
    QString text;
    if (!m_database)
        text = DatabaseOperator::diskFullText();
    else if (!labels.isEmpty())
        text = m_database->writeFailureText(tr("记录打印状态失败。"));
    else if ((text = DatabaseOperator::refusalReason(m_runFileError)).isEmpty())
        text = tr("保存打印记录失败。");
    if (!labels.isEmpty()) {
        text += QLatin1Char('\n') + printrun::unbookedMessage(labels);
        // A later box that tells them not printed says it replaces this.
        PrintJobWatch::instance()->toldNotToPrintAgain(labels);
    }
    else
        text += QLatin1Char('\n') + tr("本次打印记录将在可写入后补记。");
    if (m_database && !labels.isEmpty())
        // The operation record only repeats what the clerk was told; a line the file refuses is
        // missing from it, and nothing else depends on it.
        refusalChangesNothing(m_database->appendDbLog(QStringLiteral("以下面单已打印，未能记为已打印：")
                                + labels.join(QLatin1Char(','))));
    message_box::information(this, tr("提示"), text, tr("确定"));
}

void PrintBillDialog::tellHeldBack(const QStringList &labels)
{
    // Nothing of this run went to the printer: an earlier run's bookings
    // (the user's file refused them) or its record (SysConfig.db refused it)
    // wait to be written, and the file's reason says why.
    QString reason = labels.isEmpty() || !m_database
                         ? DatabaseOperator::refusalReason(m_runFileError)
                         : m_database->writeFailureText(QString());
    if (reason.isEmpty() && !m_database)
        reason = DatabaseOperator::diskFullText();
    QString text = printrun::heldBackMessage(reason);
    if (!labels.isEmpty()) {
        text += QLatin1Char('\n') + printrun::unbookedMessage(labels);
        // A later box that tells them not printed says it replaces this.
        PrintJobWatch::instance()->toldNotToPrintAgain(labels);
    }
    CLIENT_LOG(LogLevel::kError, LogModule::kPrint,
               QStringLiteral("[打印操作] 之前打印的记录尚未写入，本次未打印"));
    message_box::information(this, tr("提示"), text, tr("确定"));
}

void PrintBillDialog::tellNotTaken()
{
    // One thing of each order: one printed in part is told with its labels
    // alone, and of those whose last job went unanswered only the ones the
    // job watch has not settled yet (what it settled comes in its box next,
    // once the run has ended).
    QStringList notTaken;
    for (const QString &number : qAsConst(m_notTakenWaybills))
        if (!m_partNumbers.contains(number) && !notTaken.contains(number))
            notTaken << number;
    QStringList awaiting;
    const QStringList waiting = m_tally ? m_tally->numbers(PrintRunTally::Outcome::Waiting)
                                        : m_awaitingWaybills;
    // The watch settles on its own thread, and what it settled reaches this
    // window a moment after its write: the file says whether the order's
    // jobs are still followed, so that this box never tells not to print
    // again an order the watch's box tells settled. Its first look at them
    // after the run comes first: what it settles there is its box's alone.
    bool read = false;
    QList<qint64> rows;
    for (const qint64 row : qAsConst(m_awaitingRows))
        if (row > 0)
            rows << row;
    if (m_database && !rows.isEmpty()) {
        const QPointer<PrintBillDialog> alive(this);
        PrintJobWatch::instance()->awaitLook(m_database->userDatabase().databaseName());
        if (!alive)
            return;
    }
    const QSet<qint64> followed =
        m_database && !rows.isEmpty()
            ? PrintedOrderStore::stillFollowed(m_database->userDatabase(), rows, &read)
            : QSet<qint64>();
    for (const QString &number : qAsConst(m_awaitingWaybills)) {
        const qint64 row = m_awaitingRows.value(number);
        const bool settled = read && row > 0 && !followed.contains(row);
        if (waiting.contains(number) && !settled && !awaiting.contains(number))
            awaiting << number;
    }
    // An order an earlier print of which stands (a reprint) is printed
    // whatever this run did: never told unprinted nor to be printed whole
    // again. Read from the program's record of its prints.
    const QSet<QString> stands =
        m_database ? PrintedOrderStore::standing(m_database->userDatabase(), notTaken + m_partNumbers)
                   : QSet<QString>();
    QStringList unprinted;
    QStringList printedBefore;
    for (const QString &number : qAsConst(notTaken))
        (stands.contains(number) ? printedBefore : unprinted) << number;
    QStringList partTexts;
    QStringList partsBefore;
    for (int i = 0; i < m_partTexts.size(); ++i)
        (stands.contains(m_partNumbers.value(i)) ? partsBefore : partTexts) << m_partTexts.at(i);
    // The run may stop at the last order, whose job went unanswered.
    QString text = unprinted.isEmpty() ? tr("打印已停止：%1").arg(m_jobFailure)
                                       : printrun::notTakenMessage(m_jobFailure, unprinted);
    if (!partTexts.isEmpty())
        text += QLatin1Char('\n') + printrun::partlyPrintedMessage(partTexts);
    if (!printedBefore.isEmpty() || !partsBefore.isEmpty())
        text += QLatin1Char('\n') + printrun::earlierPrintStandsMessage(printedBefore, partsBefore);
    if (!awaiting.isEmpty()) {
        text += QLatin1Char('\n') + printrun::awaitingMessage(awaiting);
        // A later box that tells them not printed says it replaces this.
        PrintJobWatch::instance()->toldNotToPrintAgain(awaiting);
    }
    if (!m_unprintedWaybills.isEmpty())
        text += QLatin1Char('\n') + printrun::unprintedMessage(m_unprintedWaybills);
    // The log and the operation record keep it in Chinese.
    QString logText = printrun::notTakenText(m_jobFailureRecord, m_notTakenWaybills, -1);
    if (!m_partRecords.isEmpty())
        logText += QLatin1Char(' ') + m_partRecords.join(QLatin1Char(' '));
    if (!m_awaitingWaybills.isEmpty())
        logText += QLatin1Char(' ')
                   + printrun::awaitingMessage(m_awaitingWaybills, -1, Wording::Record);
    CLIENT_LOG(LogLevel::kError, LogModule::kPrint, logText);
    if (m_database)
        // The operation record only repeats what the clerk was told; a line the file refuses is
        // missing from it, and nothing else depends on it.
        refusalChangesNothing(m_database->appendDbLog(logText));
    message_box::information(this, tr("提示"), text, tr("确定"));
}

QStringList PrintBillDialog::orderNumbersOf(int first, int last, int templateType) const
{
    QStringList numbers;
    for (int i = first; i < last && i < m_seqIds.size(); ++i) {
        OrderLabels order;
        if (orderLabels(i, templateType, &order))
            numbers << order.number;
    }
    return numbers;
}

bool PrintBillDialog::orderLabels(int index, int templateType, OrderLabels *order) const
{
    if (!m_database || !m_database->loadPrintOrder(m_tableName, m_seqIds.at(index), order->row))
        return false;
    const auto piece = m_pieces.constFind(m_seqIds.at(index));
    order->piece = piece != m_pieces.cend() ? &*piece : nullptr;
    if (order->piece)
        printrun::applyPiece(order->row, *order->piece);
    order->plan = printrun::labelPlan(order->row);
    if (printrun::skipsOrder(templateType, order->plan))
        return false;
    // The labels of the order: its whole plan, or the one of its piece.
    order->firstLabel = 0;
    order->endLabel = order->plan.labelCount();
    if (order->piece) {
        order->firstLabel = printrun::pieceLabelIndex(order->plan, *order->piece);
        if (order->firstLabel < 0)
            return false;
        order->endLabel = order->firstLabel + 1;
        order->number = QString(order->piece->number).remove(QLatin1Char(' '));
    } else {
        order->number =
            order->row.text(QStringLiteral("waybill_no")).remove(QLatin1Char(' '));
    }
    return true;
}

bool PrintBillDialog::checkPrinterReady(const QString &printerName)
{
    // The print server is asked while the window paints: the dialog may be
    // gone when the answer comes.
    const QPointer<PrintBillDialog> alive(this);
    const PrinterCheck::Result check = PrinterCheck::beforeRun(printerName);
    if (!alive)
        return false;
    if (check.offline)
        showTip(m_printButton, tr("打印机脱机状态, 请检查后重试!!"));
    if (check.unanswered)
        showTip(m_printButton, PrinterCheck::noAnswerText());
    return check.ready;
}

void PrintBillDialog::readHideBits(const QByteArray &blob, QBitArray &bits)
{
    bits = printrun::readHideBits(blob);
}

bool PrintBillDialog::ensureRouteInfo()
{
    RouteLabelFetcher fetcher(m_database, m_commObject, m_tableName);
    const bool valid =
        fetcher.ensureRouteInfo(m_seqIds) != RouteLabelFetcher::Outcome::SessionInvalid;
    // The labels carry what came back, whether or not the file took it.
    m_labelData.fetchedRoutes = fetcher.fetched();
    return valid;
}

LabelPrintData PrintBillDialog::buildPrintData(const PrintOrderRow &row, int labelIndex,
                                               bool hasSignBack, bool *traceabilityRequested,
                                               bool *withInvoice, PrintRunRecord *run)
{
    return buildLabelPrintData(m_labelData, row, labelIndex, hasSignBack, traceabilityRequested,
                               withInvoice, run);
}

void PrintBillDialog::slotUploadFinished()
{
    // The timer of an earlier run may fire while another run prints: the
    // report waits until that run has ended.
    if (m_running) {
        QTimer::singleShot(kUploadDelayMs, this, &PrintBillDialog::slotUploadFinished);
        return;
    }
    // Without records of its own there is nothing to report (the job watch
    // reports those of the orders whose jobs it follows): the run ends here.
    if (!m_trace.start())
        accept();
}

void PrintBillDialog::slotTraceabilityFinished()
{
    accept();
}
