#include "AddressBookBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

#include "AddressBookJson.h"
#include "AddressBookModel.h"
#include "AddressBookReader.h"
#include "AddressBookUploader.h"
#include "AddressBookView.h"
#include "AddressUserInfoDlg.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/Sentences.h"
#include "common/message_box.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/PageJumper.h"
#include "common/widgets/SearchLine.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/HttpCommObject.h"
#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "communication/NetworkSecurity.h"
#include "communication/SendOnce.h"
#include "database/OrderJobRunner.h"
#include "database/UserInfo.h"
#include "login/security/ExportAuthorization.h"
#include "platform/AppPaths.h"
#include "settings/addressbook/Controller.h"
#include "widgets/lists/TickRefusal.h"

namespace {
const QString kPathRoot = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/");

// Queues a busy-overlay call on the main window.
void callMainWindow(const char *slot)
{
    QObject *window = GlobalData::instance()->mainWindow;
    if (window && window->inherits("MainWindow"))
        QMetaObject::invokeMethod(window, slot, Qt::QueuedConnection);
}

// Lets the upload go on when called, or when the last copy of it goes.
struct ReleaseOnce
{
    explicit ReleaseOnce(std::function<void()> f) : release(std::move(f)) {}
    ~ReleaseOnce() { now(); }
    void now()
    {
        if (release)
            std::exchange(release, {})();
    }
    std::function<void()> release;
};

const char *const kButtonStyle =
    "QPushButton{border:1px solid #e5e5e5;border-radius:3px;padding:5px;color:#367fee;}"
    "QPushButton:hover{background-color:rgb(14,127,210);color:white;}";
} // namespace

AddressBookBase::AddressBookBase(int type, DatabaseOperator *database, QWidget *parent)
    : SetCommonBase(database, parent), addressType(type)
{
    filter.addressType = type;
    m_countedFilter.addressType = -1;
    reader = new AddressBookReader(database, this);
    jobs = new OrderJobRunner(this);
    pendingEditJobs = new OrderJobRunner(this);
    // The progress of the long work the clerk waits for, on the overlay (a
    // read tells none: the overlay shows no bar for it; while the gateway's
    // deletions are under way the bar is theirs).
    connect(jobs, &OrderJobRunner::progress, this, [this](int value, int maximum) {
        QObject *window = GlobalData::instance()->mainWindow;
        if (m_overlayJobs > 0 && value > 0 && !deleteThread->isRunning() && window
            && window->inherits("MainWindow"))
            QMetaObject::invokeMethod(window, "slot_setProgressBarValue", Qt::QueuedConnection,
                                      Q_ARG(int, maximum), Q_ARG(int, value));
    });
    connect(jobs, &OrderJobRunner::settled, this, &AddressBookBase::showRefreshAfterWork);
    statusLine = new AddressBookStatus(type, this);
    connect(statusLine, &AddressBookStatus::sort2checked, this, &AddressBookBase::slotSort2checked);
    setAutoFillBackground(true);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    connect(view, &AddressBookView::clicked, this, &AddressBookBase::slot_checkClicked);
    connect(view, &AddressBookView::allClicked, this, &AddressBookBase::slot_allCheckClicked);
    connect(view, &AddressBookView::sortTable, this, &AddressBookBase::slot_sortClicked);

    uploadLabel = new QLabel(this);
    uploadLabel->setObjectName(QStringLiteral("uploadProgressLabel"));
    uploadLabel->hide();
    syncLabel = new QLabel(this);
    syncLabel->setObjectName(QStringLiteral("syncNoticeLabel"));
    syncLabel->setStyleSheet(QStringLiteral("color:#e0620d;"));
    // Two or three sentences: they wrap within the title row.
    syncLabel->setWordWrap(true);
    syncLabel->hide();
    atGatewayLabel = new QLabel(this);
    atGatewayLabel->setObjectName(QStringLiteral("uploadAtGatewayLabel"));
    atGatewayLabel->setStyleSheet(QStringLiteral("color:#e0620d;"));
    atGatewayLabel->hide();
    deleteThread = new HttpThread(this);
    connect(deleteThread, &QThread::finished, this, &AddressBookBase::slot_batchDeleteFinished);
    connect(requestObject, &HttpCommObject::replyReceived, this,
            &AddressBookBase::slotPraseJsonData);
    connect(requestObject, &HttpCommObject::requestFailed, this,
            &AddressBookBase::slotSetJsonFailed);

    followBackgroundWork();
}

AddressBookBase::~AddressBookBase()
{
    // The long work ends after its slice (what it did stays); no answer of
    // it or of a read comes to the page from here on.
    jobs->stop();
    pendingEditJobs->stop();
    delete reader;
    reader = nullptr;
    stopThreads();
    deleteThread->wait();
    if (db) {
        DatabaseOperator::AddressBookFilter all;
        all.addressType = addressType;
        // Many marks go on a pool thread, not in the window's way; when the
        // user's file closes first, the next page takes the rest off.
        if (!writeHere(true, [&](const DatabaseOperator::BookReadLimit &limit) {
                return db->setAddressBookSelected(all, false, limit);
            }))
            db->writeUserFileLater(
                [all](DatabaseOperator &database, const std::atomic<bool> &stop) {
                    // Marks left behind are taken off by the next page.
                    refusalChangesNothing(database.setAddressBookSelectedInSlices(
                        all, false, [&stop](qint64, qint64) { return !stop.load(); }));
                });
    }
}

bool AddressBookBase::threadsRunning() const
{
    return deleteThread->isRunning();
}

void AddressBookBase::stopThreads()
{
    deleteThread->stop();
}

// ---------------------------------------------------------------- list

void AddressBookBase::resizeEvent(QResizeEvent *event)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(255, 255, 255)));
    setPalette(pal);
    QWidget::resizeEvent(event);
}

void AddressBookBase::showEvent(QShowEvent *event)
{
    shownOnce = true;
    followBackgroundWork();
    refreshList(addressType);
    QWidget::showEvent(event);
}

void AddressBookBase::loadAddressList(int type)
{
    addressType = type;
    filter.addressType = type;
    refreshList(type);
}

void AddressBookBase::ensureMaskRules()
{
    auto *model = view->addressModel();
    if (!model || !model->maskRules().isEmpty())
        return;
    QStringList fields;
    const QByteArray reply = GlobalData::instance()->addressBookReply();
    if (!reply.isEmpty() && AddressBookJsonParse::instance()->parseMaskFields(reply, fields))
        model->setMaskFields(fields);
}

namespace {
bool sameRows(const DatabaseOperator::AddressBookFilter &a,
              const DatabaseOperator::AddressBookFilter &b)
{
    return a.addressType == b.addressType && a.field == b.field && a.keyword == b.keyword
           && a.account == b.account && a.accountValue == b.accountValue;
}
} // namespace

bool AddressBookBase::refreshPending() const
{
    return m_waiting[0] || m_waiting[1] || !jobs->isSettled();
}

void AddressBookBase::refreshList(int type)
{
    if (!view->addressModel() || !reader)
        return;
    filter.addressType = type;
    if (!jobs->isSettled()) {
        m_afterWork = AfterWork::List;
        return;
    }
    m_afterWork = AfterWork::Nothing;
    m_shownPage = currentPage;
    readPage(false);
    readCounts();
}

void AddressBookBase::showRefreshAfterWork()
{
    const AfterWork next = m_afterWork;
    if (next == AfterWork::List)
        refreshList(addressType);
    else if (next == AfterWork::CheckedFirst)
        slotSort2checked();
}

void AddressBookBase::afterWork(std::function<void()> step)
{
    if (jobs->isSettled())
        step();
    else
        jobs->start({}, std::move(step));
}

void AddressBookBase::runLong(
    std::function<void(const std::function<bool(qint64, qint64)> &progress)> work,
    std::function<void()> done, bool overlay, bool writes)
{
    // Reads under way would show the rows as they were before work that
    // changes them: their answers are dropped, and the list is read again
    // once the work has ended. Work that only reads (the rows 删除 asks
    // about) lets them come: a read a tick started shows the tick.
    if (writes) {
        if (reader) {
            reader->newTicket(AddressBookReader::PageRead);
            reader->newTicket(AddressBookReader::CountRead);
        }
        m_waiting[0] = m_waiting[1] = false;
        m_afterWork = AfterWork::List;
    }
    if (overlay && m_overlayJobs++ == 0)
        holdOverlay(OverlayJobs, true);
    jobs->start(std::move(work), [this, overlay, done = std::move(done)] {
        if (overlay && --m_overlayJobs == 0)
            holdOverlay(OverlayJobs, false);
        if (done)
            done();
    });
}

bool AddressBookBase::writeHere(
    bool small,
    const std::function<DatabaseOperator::BookRead(const DatabaseOperator::BookReadLimit &)> &write)
{
    if (!small || !db || guiReadSteps <= 0 || !jobs->isSettled())
        return false;
    return write({guiReadSteps, {}, nullptr}) != DatabaseOperator::BookRead::Stopped;
}

void AddressBookBase::holdOverlay(int hold, bool held)
{
    const bool before = m_overlayHolds != 0;
    if (held)
        m_overlayHolds |= hold;
    else
        m_overlayHolds &= ~hold;
    if (before != (m_overlayHolds != 0))
        callMainWindow(m_overlayHolds != 0 ? "slot_startLoading" : "slot_stopLoading");
}

void AddressBookBase::readPage(bool checkedFirst)
{
    using Reader = AddressBookReader;
    const quint64 ticket = reader->newTicket(Reader::PageRead);
    m_waiting[Reader::PageRead] = false;
    const int page = checkedFirst ? 0 : currentPage;
    if (!db) {
        showPage({}, checkedFirst);
        return;
    }
    qint64 &lastSteps = m_lastSteps[Reader::PageRead];
    if (guiReadSteps > 0 && lastSteps <= guiReadSteps) {
        QVector<int> ids;
        const DatabaseOperator::BookRead outcome = db->addressBookPageIds(
            filter, order, page, checkedFirst, ids, {guiReadSteps, {}, &lastSteps});
        if (outcome != DatabaseOperator::BookRead::Stopped) {
            showPage(ids, checkedFirst, outcome == DatabaseOperator::BookRead::Done);
            return;
        }
    }
    m_waiting[Reader::PageRead] = true;
    reader->readPage(ticket, filter, order, page, checkedFirst,
                     [this, checkedFirst](const Reader::Answer &answer) {
                         m_waiting[Reader::PageRead] = false;
                         m_lastSteps[Reader::PageRead] = answer.steps;
                         showPage(answer.ids, checkedFirst,
                                  answer.outcome == DatabaseOperator::BookRead::Done);
                     });
}

void AddressBookBase::showPage(const QVector<int> &ids, bool checkedFirst, bool read)
{
    auto *model = view->addressModel();
    if (!model || !db)
        return;
    ensureMaskRules();
    model->setQuery(db->addressBookRows(ids, order, checkedFirst));
    // An empty list is one the file said is empty: a page or its rows the
    // file did not give are told as unread.
    m_pageUnread = !read || model->lastError().isValid();
    if (m_pageUnread)
        statusLine->showUnread();
}

void AddressBookBase::readCounts()
{
    using Reader = AddressBookReader;
    const quint64 ticket = reader->newTicket(Reader::CountRead);
    m_waiting[Reader::CountRead] = false;
    if (!db) {
        showCounts(false, {});
        return;
    }
    // The sender book's status line tells whether the book has a default.
    const bool withDefault = addressType == 0;
    qint64 &lastSteps = m_lastSteps[Reader::CountRead];
    if (guiReadSteps > 0 && lastSteps <= guiReadSteps) {
        DatabaseOperator::AddressBookCounts counts;
        const DatabaseOperator::BookRead outcome =
            db->addressBookCounts(filter, withDefault, counts, {guiReadSteps, {}, &lastSteps});
        if (outcome != DatabaseOperator::BookRead::Stopped) {
            showCounts(outcome == DatabaseOperator::BookRead::Done, counts);
            return;
        }
    }
    m_waiting[Reader::CountRead] = true;
    // Numbers of other rows (before a search, say) are not shown meanwhile.
    if (!sameRows(m_countedFilter, filter))
        statusLine->clearCounts();
    reader->readCounts(ticket, filter, withDefault, [this](const Reader::Answer &answer) {
        m_waiting[Reader::CountRead] = false;
        m_lastSteps[Reader::CountRead] = answer.steps;
        showCounts(answer.outcome == DatabaseOperator::BookRead::Done, answer.counts);
    });
}

void AddressBookBase::showCounts(bool counted, const DatabaseOperator::AddressBookCounts &counts)
{
    // The page count and the status line come from one count of the rows; a
    // failed count shows one page, and the status line tells the book unread.
    m_countedFilter = filter;
    const int total = counted ? counts.total : 0;
    pager->setTotalPages(uint(counted ? total / kPageSize + (total % kPageSize ? 1 : 0) : 1));
    pager->setCurrentPage(uint(std::max(0, m_shownPage)));
    statusLine->slotUpdated(total, counted ? counts.selected : 0, counted && counts.anyDefault);
    if (db && (!counted || m_pageUnread))
        statusLine->showUnread();
}

DatabaseOperator::AddressBookFilter AddressBookBase::buildSearchCondition(int field, int type,
                                                                          const QString &keyword)
{
    filter.addressType = type;
    filter.field = field;
    filter.keyword = (field >= 0 && field <= 4) ? keyword : QString();
    return filter;
}

void AddressBookBase::search(int type)
{
    if (view->model())
        loadAddressList(type);
}

void AddressBookBase::reload(int type)
{
    if (view->model())
        loadAddressList(type);
}

QVector<int> AddressBookBase::checkedIds()
{
    return db ? db->checkedAddressIds(filter) : QVector<int>();
}

void AddressBookBase::slotJump2Page(int page)
{
    if (!view->addressModel() || page < 0)
        return;
    currentPage = page;
    refreshList(addressType);
}

void AddressBookBase::slot_checkClicked(const QModelIndex &index)
{
    auto *model = view->addressModel();
    if (!index.isValid() || !model || !db)
        return;
    const QSqlRecord row = model->record(index.row());
    const bool checked = row.value(0).toBool();
    const int seqId = row.value(QStringLiteral("seq_id")).toInt();
    if (!jobs->isSettled()) {
        // After the marks under way: the row ends as the clerk saw it turned.
        DatabaseOperator *database = db;
        // The store's answer to a refused mark, read once the job has ended.
        auto failure = std::make_shared<std::optional<QSqlError>>();
        runLong(
            [database, seqId, checked, failure](const std::function<bool(qint64, qint64)> &) {
                // The list is read again after the job: a refused mark shows
                // as not made, the row's tick is read from the file.
                database->clearUserFileWriteError();
                if (!database->setAddressSelected(seqId, !checked))
                    *failure = database->userFileWriteError();
            },
            [this, failure] {
                if (failure->has_value())
                    TickRefusal::tell(this, **failure);
            },
            false);
        return;
    }
    // The list read again shows the tick the file holds: a refused one is
    // shown as not made, and the clerk hears why.
    db->clearUserFileWriteError();
    const bool stored = db->setAddressSelected(seqId, !checked);
    refreshList(addressType);
    if (!stored)
        TickRefusal::tell(db, this);
}

void AddressBookBase::slot_allCheckClicked(bool on)
{
    markAll(on, true);
}

void AddressBookBase::markAll(bool on, bool overlay)
{
    if (!db) {
        refreshList(addressType);
        return;
    }
    // The rows the list holds now; on a large book in slices off the GUI
    // thread, the rows stored when it starts (never those added meanwhile).
    const DatabaseOperator::AddressBookFilter rows = filter;
    // A write over the list passes over at least the rows its count did: a
    // list counted off the GUI thread is written off it at once.
    const bool counted = m_lastSteps[AddressBookReader::CountRead] <= guiReadSteps;
    DatabaseOperator::BookRead here = DatabaseOperator::BookRead::Done;
    db->clearUserFileWriteError();
    if (writeHere(counted, [&](const DatabaseOperator::BookReadLimit &limit) {
            here = db->setAddressBookSelected(rows, on, limit);
            return here;
        })) {
        refreshList(addressType);
        if (here == DatabaseOperator::BookRead::Failed && overlay) {
            // Refused: the marks show what is stored, and the clerk hears why.
            view->setHeaderChecked(false);
            TickRefusal::tell(db, this);
        }
        return;
    }
    DatabaseOperator *database = db;
    // The store's answer to a refused slice; none while the marks were
    // written or the job was ended.
    auto failure = std::make_shared<std::optional<QSqlError>>();
    runLong(
        [database, rows, on, failure,
         hook = betweenMarkSlices](const std::function<bool(qint64, qint64)> &progress) {
            bool ended = false;
            database->clearUserFileWriteError();
            const bool written =
                database->setAddressBookSelectedInSlices(rows, on, [&](qint64 done, qint64 total) {
                    if (hook)
                        hook();
                    ended = !progress(done, total);
                    return !ended;
                });
            if (!written && !ended)
                *failure = database->userFileWriteError();
        },
        [this, failure, overlay] {
            if (!failure->has_value() || !overlay)
                return;
            // Refused (the file held elsewhere, read-only, a full disk): the
            // marks show what is stored, and the clerk hears why.
            view->setHeaderChecked(false);
            TickRefusal::tell(this, **failure);
        },
        overlay);
}

void AddressBookBase::slot_sortClicked(const QString &column, Qt::SortOrder sortOrder)
{
    if (column.isEmpty() || !DatabaseOperator::addressBookColumns().contains(column))
        return;
    order.column = column;
    order.descending = sortOrder == Qt::DescendingOrder;
    refreshList(addressType);
}

void AddressBookBase::slotSort2checked()
{
    // The rows of the same filter: the pager keeps its length (a count still
    // under way sets it when it comes) and shows the first page.
    if (!view->addressModel() || !reader)
        return;
    if (!jobs->isSettled()) {
        m_afterWork = AfterWork::CheckedFirst;
        return;
    }
    // After long work the counts are read again as well.
    const bool recount = std::exchange(m_afterWork, AfterWork::Nothing) != AfterWork::Nothing;
    m_shownPage = 0;
    readPage(true);
    if (recount)
        readCounts();
    pager->setCurrentPage(0);
}

// ---------------------------------------------------------------- entries

void AddressBookBase::saveAddress(sAddressInfo *record)
{
    // The entry may be in an upload page out: it is saved once the page's
    // answer is in, as an edit when that gave it its server id.
    const sAddressInfo entry = *record;
    const bool fromDialog = openDialog != nullptr;
    const QPointer<AddressUserInfoDlgBase> dialog = openDialog;
    runBetweenPages([this, entry, fromDialog, dialog] {
        if (fromDialog && (!dialog || openDialog != dialog))
            return; // the dialog was closed meanwhile
        saveEntryNow(entry, dialog);
    });
}

void AddressBookBase::saveEntryNow(sAddressInfo entry, AddressUserInfoDlgBase *dialog)
{
    if (entry.user_id.isEmpty() && entry.seq_id > 0 && db) {
        const std::unique_ptr<sAddressInfo> stored = db->loadAddress(entry.seq_id);
        if (stored && !stored->user_id.isEmpty()) {
            entry.user_id = stored->user_id;
            if (dialog)
                dialog->record.user_id = stored->user_id;
        } else if (stored) {
            const int state = db->uploadSentState(entry.seq_id);
            if (state == DatabaseOperator::UploadAtGateway) {
                // The gateway holds it by its word, its id unknown: no edit
                // can reach it. The row takes the change.
                keepHeldEdit(entry);
                return;
            }
            if (state != DatabaseOperator::UploadNotSent) {
                // Sent without an answer: the gateway may hold the entry, and
                // an add would make a second one. The change is kept and goes
                // as an edit once the entry has its server id.
                keepPendingEdit(entry);
                return;
            }
        }
    }
    if (!entry.user_id.isEmpty())
        editAddress(&entry);
    else
        addAddress(&entry);
}

void AddressBookBase::addAddress(sAddressInfo *record)
{
    record->address_type = addressType;
    record->operate_type = 1;
    if (record->user_id.isEmpty() && takeAdd(record)) {
        QList<sAddressInfo> list{*record};
        postNewAddress(list);
    }
    stopLoading();
}

void AddressBookBase::editAddress(sAddressInfo *record)
{
    record->address_type = addressType;
    record->operate_type = 2;
    if (!record->user_id.isEmpty() && record->seq_id != 0) {
        QList<sAddressInfo> list{*record};
        postEditAddress(list);
    }
    stopLoading();
}

QString AddressBookBase::addPath() const
{
    return AddressBookMessages::addPath(addressType);
}

QString AddressBookBase::editPath() const
{
    return kPathRoot + (addressType == 0 ? QStringLiteral("f30") : QStringLiteral("f50"));
}

QString AddressBookBase::deletePath() const
{
    return AddressBookMessages::deletePath(addressType);
}

QString AddressBookBase::templatePath() const
{
    return kPathRoot + (addressType == 0 ? QStringLiteral("f32") : QStringLiteral("f44"));
}

void AddressBookBase::postNewAddress(QList<sAddressInfo> &records)
{
    if (records.isEmpty())
        return;
    QJsonArray array;
    QString log = addressType == 0 ? QStringLiteral("新增寄件人，寄件人信息：")
                                   : QStringLiteral("新增收件人，收件人信息：");
    for (const sAddressInfo &info : qAsConst(records)) {
        array.append(
            AddressBookMessages::addressObject(info, addressType, AddressBookMessages::Form::Add));
        log += AddressBookMessages::logEntry(info);
    }
    CLIENT_LOG("运行", LogModule::kSettings, log);
    records.clear();
    requestObject->sendRequest(GlobalData::hostUrl() + addPath(), QJsonDocument(array).toJson(),
                               true, true, AddRequest);
    requestType = AddRequest;
}

void AddressBookBase::postEditAddress(QList<sAddressInfo> &records)
{
    if (records.isEmpty())
        return;
    const sAddressInfo &info = records.first();
    QString entry = AddressBookMessages::logEntry(info);
    entry.chop(1);
    CLIENT_LOG("运行", LogModule::kSettings,
               (addressType == 0 ? QStringLiteral("更新寄件人信息，更新信息")
                                 : QStringLiteral("更新收件人信息，更新信息"))
                   + entry);
    const QJsonObject object =
        AddressBookMessages::addressObject(info, addressType, AddressBookMessages::Form::Edit);
    requestObject->sendRequest(GlobalData::hostUrl() + editPath(), QJsonDocument(object).toJson(),
                               true, true, EditRequest);
    requestType = EditRequest;
}

void AddressBookBase::handleAddReply(const QByteArray &body)
{
    QString message;
    const AddSettled settled = settleAddAnswer(body, message);
    if (settled == AddSettled::Stored)
        sendPendingEdits();
    if (openDialog) {
        openDialog->hideBusy();
        if (settled == AddSettled::Stored)
            openDialog->accept();
        else
            message_box::information(openDialog, tr("错误"), message, tr("确定"));
    }
    refreshList(addressType);
}

void AddressBookBase::handleEditReply(const QByteArray &body)
{
    QString message;
    const bool ok = AddressBookJsonParse::instance()->parseEditReply(body, message);
    if (openDialog) {
        openDialog->hideBusy();
        if (ok) {
            sAddressInfo record = openDialog->addressInfo();
            record.operate_type = 0;
            if (db)
                db->clearUserFileWriteError();
            if (db && !db->updateAddress(record.seq_id, record)) {
                // The gateway holds the change and the file refused it (held
                // by another program, a full disk): the clerk hears so, the
                // dialog closes (nothing is sent again) and a synchronisation
                // brings the gateway's copy once the file takes it.
                message_box::information(openDialog, tr("错误"),
                                         db->refusalText(tr("已保存到服务器，写入本地失败。")),
                                         tr("确定"));
                if (Controller *controller = GlobalData::instance()->addressBookController)
                    controller->requestSyncRun();
            }
            openDialog->accept();
        } else {
            message_box::information(openDialog, tr("错误"), message, tr("确定"));
        }
    } else if (defaultRowId > 0) {
        // The default mark of a synced entry is stored once the gateway took it.
        if (ok && db) {
            db->clearUserFileWriteError();
            if (!db->setAddressDefault(defaultRowId, true))
                message_box::information(this, tr("错误"),
                                         db->refusalText(tr("已保存到服务器，写入本地失败。")),
                                         tr("确定"));
        } else if (!ok)
            message_box::information(this, tr("错误"), message, tr("确定"));
        defaultRowId = -1;
    }
    refreshList(addressType);
}

bool AddressBookBase::mayChange(const sAddressInfo &record, const QString &title,
                                const QString &text)
{
    GlobalData *data = GlobalData::instance();
    if (data->accountType != 2 || data->hasDataPermission(11) || !db)
        return true;
    sUserInfo user;
    db->loadCurrentUser(user);
    if (record.order_user_id == user.userId)
        return true;
    message_box::question(this, title, text, tr("取消"), tr("确定"));
    return false;
}

void AddressBookBase::setDefaultAddress(int row)
{
    auto *model = view->addressModel();
    if (!model || !db)
        return;
    const int seq = model->record(row).value(QStringLiteral("seq_id")).toInt();
    std::unique_ptr<sAddressInfo> record = db->loadAddress(seq);
    if (!record)
        return;
    record->address_type = addressType;
    if (record->is_default)
        return;
    if (!mayChange(*record, addressType == 0 ? tr("提示") : tr("警告"),
                   tr("不能编辑不属于自己的数据！")))
        return;
    runBetweenPages([this, seq] { markDefault(seq); });
}

void AddressBookBase::requeueUnsentEdits()
{
    if (!db)
        return;
    // A pass over the entries never uploaded: many of them off the GUI thread.
    const bool counted = m_lastSteps[AddressBookReader::CountRead] <= guiReadSteps;
    if (writeHere(counted, [this](const DatabaseOperator::BookReadLimit &limit) {
            return db->requeueUnsentAddressEdits(limit);
        }))
        return;
    DatabaseOperator *database = db;
    runLong(
        [database](const std::function<bool(qint64, qint64)> &) {
            // Refused, the entries keep waiting as they were; the next page
            // puts them back in the queue.
            refusalChangesNothing(database->requeueUnsentAddressEdits());
        },
        {}, false);
}

void AddressBookBase::stopLoading()
{
    callMainWindow("slot_stopLoading");
}

void AddressBookBase::slotPraseJsonData(int kind, const QByteArray &body)
{
    QString failure;
    AddressBookJsonParse::instance()->parseResult(body, failure);
    if (openDialog)
        openDialog->hideBusy();
    switch (kind) {
    case EditRequest:
        handleEditReply(body);
        break;
    case AddRequest:
        handleAddReply(body);
        break;
    case TemplateRequest:
        saveTemplateAs(this, AddressBookJsonParse::instance()->objText(body), addressType != 0);
        break;
    case ErrorWorkbookRequest:
        QDir().mkpath(AppPaths::appDir() + QStringLiteral("/excel"));
        downloadFile(AddressBookJsonParse::instance()->objText(body),
                     AppPaths::appDir() + QStringLiteral("/excel/addressbooks_error.xls"));
        break;
    default:
        break;
    }
    if (addressType == 0 && (kind == EditRequest || kind == AddRequest))
        requestType = 1;
}

void AddressBookBase::slotSetJsonFailed(int kind, const QString &text)
{
    callMainWindow("slot_stopLoading");
    if (openDialog)
        openDialog->hideBusy();
    if (kind == EditRequest && !openDialog)
        defaultRowId = -1;
    // The gateway may have taken the request: a synchronisation settles it.
    if (kind == AddRequest)
        leaveAddUnanswered();
    else if (kind == EditRequest && GlobalData::instance()->addressBookController)
        GlobalData::instance()->addressBookController->requestSyncRun();
    CLIENT_LOG("错误", LogModule::kSettings, text);
    message_box::information(this, tr("错误"), tr("网络错误，请检查网络设置！"), tr("确定"));
    if (addressType == 0)
        requestType = 0;
}

// ---------------------------------------------------------------- upload

void AddressBookBase::followBackgroundWork()
{
    GlobalData *data = GlobalData::instance();
    if (AddressBookUploader *upload = data->addressUploader) {
        connect(upload, &AddressBookUploader::progressChanged, this,
                &AddressBookBase::slotUploadProgress,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        // An answer may have given an entry with a kept change its id.
        connect(upload, &AddressBookUploader::pageAnswered, this,
                &AddressBookBase::sendPendingEdits,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        connect(upload, &AddressBookUploader::cycleEnded, this, &AddressBookBase::sendPendingEdits,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        const AddressBookUploader::Progress now = upload->progress(addressType);
        slotUploadProgress(addressType, now.sent, now.total, now.running);
    }
    if (Controller *controller = data->addressBookController) {
        connect(controller, &Controller::syncRunEnded, this, &AddressBookBase::slotSyncRunEnded,
                Qt::UniqueConnection);
        connect(controller, &Controller::syncRunEnded, this,
                &AddressBookBase::sendPendingEditsAfterSync, Qt::UniqueConnection);
        bool complete = true;
        int withoutId = 0;
        if (controller->lastSyncRun(complete, withoutId))
            slotSyncRunEnded(complete, withoutId);
        connect(controller, &Controller::uploadsAtGateway, this,
                &AddressBookBase::slotUploadsAtGateway, Qt::UniqueConnection);
        // A run may have given such entries their ids after all.
        connect(controller, &Controller::syncRunEnded, this,
                &AddressBookBase::slotUploadsAtGateway, Qt::UniqueConnection);
    }
    sendPendingEdits();
    slotUploadsAtGateway();
}

void AddressBookBase::slotUploadsAtGateway()
{
    const int rows = db ? db->uploadsAtGateway(addressType) : 0;
    if (rows <= 0) {
        atGatewayLabel->clear();
        atGatewayLabel->hide();
        return;
    }
    atGatewayLabel->setText(
        tr("%n条地址服务器提示已存在，但未能同步到其服务器数据，不再上传，请核对", nullptr, rows));
    atGatewayLabel->show();
}

void AddressBookBase::slotUploadProgress(int type, int sent, int total, bool running)
{
    if (type != addressType)
        return;
    const int left = total - sent;
    if (running && total > 0) {
        uploadLabel->setText(tr("后台上传中：已上传%1条，共%2条").arg(sent).arg(total));
        uploadLabel->show();
    } else if (!running && left > 0) {
        uploadLabel->setText(tr("后台上传未完成：%1条待上传，稍后自动继续").arg(left));
        uploadLabel->show();
    } else {
        uploadLabel->clear();
        uploadLabel->hide();
    }
}

void AddressBookBase::slotSyncRunEnded(bool complete, int withoutId)
{
    if (complete && withoutId <= 0) {
        syncLabel->clear();
        syncLabel->hide();
        return;
    }
    // The file refused what the gateway listed: why, so that room is made.
    QString refusal;
    if (const Controller *controller = GlobalData::instance()->addressBookController)
        refusal = controller->lastSyncRefusal();
    syncLabel->setText(syncUnfinishedText(refusal, withoutId));
    syncLabel->show();
}

QString AddressBookBase::syncUnfinishedText(const QString &refusal, int withoutId)
{
    QStringList sentences{tr("通讯录同步未完成，下次同步时重新获取。"), refusal};
    if (withoutId > 0)
        sentences << tr("%n条数据缺少编号，未保存。", nullptr, withoutId);
    return joinSentences(sentences);
}

bool AddressBookBase::runBetweenPages(std::function<void()> work)
{
    return runBetweenPagesThen([work = std::move(work)](std::function<void()> finished) {
        work();
        finished();
    });
}

bool AddressBookBase::runBetweenPagesThen(std::function<void(std::function<void()> finished)> work)
{
    const QPointer<AddressBookUploader> upload = GlobalData::instance()->addressUploader;
    if (!upload) {
        work([] {});
        return true;
    }
    // Held for the work's length; its end starts a cycle for what is unsent.
    upload->hold();
    const auto release = [upload] {
        if (upload && upload == GlobalData::instance()->addressUploader)
            upload->release();
    };
    const QPointer<AddressBookBase> self(this);
    const auto done = std::make_shared<bool>(false);
    const auto waitId = std::make_shared<quint64>(0); // the wait shown for it, if any
    // reached: the wait ended (the page answered, or its time-out passed);
    // else the clerk gave it up and nothing of the work is done.
    const auto go = [self, release, done, waitId, work](bool reached) {
        if (*done)
            return;
        *done = true;
        if (self && *waitId != 0)
            self->endUploadWait(*waitId);
        if (!self || !reached) {
            release();
            return;
        }
        // Also when the work never ends (the page went meanwhile).
        const auto once = std::make_shared<ReleaseOnce>(release);
        work([once] { once->now(); });
    };
    if (upload->isHeldIdle()) {
        go(true);
        return true;
    }
    // The answer comes on this thread, also when the page has gone meanwhile
    // (the hold then ends without the work). The wait ends when no page is
    // out any more, or at the first time-out of a page out (the cycle ends
    // then): a reply that comes later is still written back by the upload,
    // and what it settles is read afresh by the work.
    auto *receiver = new QObject(QCoreApplication::instance());
    const QPointer<QObject> waiting(receiver);
    const auto ended = [go, waiting](bool reached) {
        if (waiting)
            waiting->deleteLater();
        go(reached);
    };
    connect(
        upload, &AddressBookUploader::held, receiver, [ended] { ended(true); },
        Qt::QueuedConnection);
    connect(
        upload, &AddressBookUploader::cycleEnded, receiver, [ended] { ended(true); },
        Qt::QueuedConnection);
    // The session's upload went (the session ended): nothing to wait for.
    connect(upload, &QObject::destroyed, receiver, [ended] { ended(false); });
    // The hold may have been reached, or the page's time-out passed, before
    // the connections were made.
    if (upload->isHeldIdle() || (upload->isSending() && !upload->isCycleRunning())) {
        delete receiver;
        go(true);
        return true;
    }
    *waitId = beginUploadWait([ended] { ended(false); });
    return false;
}

WaitLoadingWidget *AddressBookBase::waitOverlay()
{
    if (openDialog)
        return openDialog->busyOverlay();
    return WaitLoadingWidget::forPage(this, m_ownOverlay);
}

quint64 AddressBookBase::beginUploadWait(std::function<void()> cancel)
{
    endUploadWait(m_waitId);
    const quint64 id = ++m_waitId;
    WaitLoadingWidget *overlay = waitOverlay();
    m_uploadWait = overlay;
    m_cancelWait = std::move(cancel);
    overlay->beginWait(tr("正在等待地址上传的回复…"));
    m_waitCancelled =
        connect(overlay, &WaitLoadingWidget::cancelled, this, &AddressBookBase::cancelUploadWait);
    if (overlay == m_ownOverlay) {
        overlay->setGeometry(rect());
    } else if (!openDialog || overlay != openDialog->busyOverlay()) {
        callMainWindow("slot_startLoading");
        return id;
    } else {
        overlay->setGeometry(0, 0, openDialog->width(), openDialog->height());
    }
    overlay->raise();
    overlay->show();
    overlay->startAnimation();
    return id;
}

void AddressBookBase::endUploadWait(quint64 id)
{
    if (id != m_waitId)
        return; // a later wait took the layer over
    disconnect(m_waitCancelled);
    m_cancelWait = {};
    const QPointer<WaitLoadingWidget> overlay = std::exchange(m_uploadWait, {});
    if (!overlay)
        return;
    overlay->endWait();
    if (overlay == m_ownOverlay) {
        overlay->stopAnimation();
        overlay->hide();
    } else if (!openDialog || overlay != openDialog->busyOverlay()) {
        stopLoading();
    }
}

void AddressBookBase::cancelUploadWait()
{
    const std::function<void()> cancel = std::exchange(m_cancelWait, {});
    if (!cancel)
        return;
    CLIENT_LOG("运行", LogModule::kAddressBook, QStringLiteral("取消等待地址上传的回复"));
    const QPointer<AddressUserInfoDlgBase> dialog = openDialog;
    const bool onDialog = dialog && m_uploadWait == dialog->busyOverlay();
    cancel();
    // The entry dialog stays open with what the clerk typed.
    if (onDialog && dialog)
        dialog->hideBusy();
}

bool AddressBookBase::isWaitingForUpload() const
{
    return !m_uploadWait.isNull();
}

// ---------------------------------------------------------------- identity

int AddressBookBase::checkIdentity(bool smsOnly)
{
    requestType = 0;
    if (identityCheck)
        return identityCheck(smsOnly);
    ExportAuthSettings settings = ExportAuthSettings::forAddressBook();
    settings.hidePasswordChoice = smsOnly;
    QWidget *parent = GlobalData::instance()->dialogParent();
    const int result = runExportAuthorization(parent ? parent : this, db, settings);
    requestType = result == 1 ? 1 : 0;
    return result;
}

void AddressBookBase::setMaskEnabled(bool on)
{
    if (checkIdentity(false) != 1)
        return;
    if (AddressModel *model = view->addressModel()) {
        model->maskEnabled = on;
        refreshList(addressType);
    }
}
