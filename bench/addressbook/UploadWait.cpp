// The receivers page's waits for an upload page whose reply does not come
// (the sandbox gateway holds it past the end of the run): 删除 of a ticked
// receiver and the entry dialog's save of the receiver in the page out, each
// until its wait ends at the page's time-out (the question asked, the change
// kept), and 删除 given up with the layer's 取消. Reported: how long each
// wait took and the longest GUI-thread stall meanwhile, set against the
// longest stall of the bare event loop over as long a time in the same run
// (target: each stall <= 100 ms). With NQP_SCREENSHOT_DIR set, a picture of
// each wait (the page in a stand-in of the main window, or the dialog); the
// stalls then include taking them.
#include "BenchMainWindow.h"
#include "LargeBook.h"
#include "SandboxGateway.h"
#include "../support/BenchDatabase.h"
#include "../support/BenchGateway.h"
#include "../support/BenchTiming.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/widgets/InputWidgets.h"
#include "common/widgets/WaitLoadingWidget.h"
#include "communication/NetworkSecurity.h"
#include "platform/DialogAnswers.h"
#include "settings/addressbook/AddressBookModel.h"
#include "settings/addressbook/AddressBookPages.h"
#include "settings/addressbook/AddressBookUploader.h"
#include "settings/addressbook/AddressBookView.h"
#include "settings/addressbook/AddressUserInfoDlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

const QString kAddReceiver = QStringLiteral("/kx_nqp_sysbar/tiUserAddress/f43");
constexpr int kUploadTimeoutMs = 1500;
constexpr int kRounds = 3;

// The upload on a thread of its own, as the session's Controller runs it.
struct UploadThread
{
    explicit UploadThread(DatabaseOperator *db)
    {
        uploader = new AddressBookUploader(db);
        uploader->setTimeout(kUploadTimeoutMs);
        uploader->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, uploader, &QObject::deleteLater);
        GlobalData::instance()->addressUploader = uploader;
        thread.start();
        QMetaObject::invokeMethod(uploader, &AddressBookUploader::doWork);
    }
    ~UploadThread()
    {
        GlobalData::instance()->addressUploader = nullptr;
        uploader->requestStop();
        QMetaObject::invokeMethod(uploader, &AddressBookUploader::stopWork);
        thread.quit();
        thread.wait();
    }
    QThread thread;
    AddressBookUploader *uploader = nullptr;
};

struct WaitFigure
{
    double waitMs = 0;
    double stallMs = 0;
};

bool seed(DatabaseOperator &db)
{
    // r0 waits for the upload (its page is the one held); r1 is local, ticked.
    return db.exec(QStringLiteral("delete from user_address"))
           && db.exec(QStringLiteral("delete from user_address_sent"))
           && db.exec(QStringLiteral("delete from user_address_pending_edit"))
           && db.exec(
               QStringLiteral("insert into user_address (addresser_name, phone, mobile, "
                              "street_info, address_type, is_enable, operate_type, is_select, "
                              "country_name) values ('r0', '13800000000', '13800000000', "
                              "'广东省深圳市南山区科技园一路', 1, 1, 1, 0, '中国内地'), ('r1', "
                              "'13800000001', '13800000001', '广东省深圳市南山区科技园二路', 1, "
                              "1, 0, 1, '中国内地')"));
}

// One wait: the page's upload is out and held; act starts the wait, ended()
// says it is over.
using PageStep = std::function<void(AddressBookReceiver &)>;

// One wait: the page's upload is out and held; prepare (when given) readies
// the step before the clock, act starts the wait, ended() says it is over.
bool measureOnce(DatabaseOperator &db, SandboxGateway &gateway, WaitFigure &figure,
                 const PageStep &prepare, const PageStep &act,
                 const std::function<bool(AddressBookReceiver &)> &ended,
                 const QString &shot = QString())
{
    if (!seed(db))
        return false;
    gateway.setFault(kAddReceiver, SandboxFault::delay(120000).times(1));
    const int before = gateway.requestCount(kAddReceiver);
    AddressBookReceiver page(&db);
    page.setupUi();
    const QString shots = shot.isEmpty() ? QString() : qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    std::unique_ptr<MainWindow> window;
    const auto noWindow = qScopeGuard([&] {
        GlobalData::instance()->mainWindow = nullptr;
        if (window)
            window->give(&page);
    });
    if (!shots.isEmpty()) {
        window = std::make_unique<MainWindow>();
        window->take(&page);
        window->show();
        GlobalData::instance()->mainWindow = window.get();
    }
    UploadThread upload(&db);
    if (!turnUntil(
            [&] {
                return gateway.requestCount(kAddReceiver) > before && upload.uploader->isSending();
            },
            20000))
        return false;
    if (prepare)
        prepare(page);
    GuiStallWatch watch;
    QElapsedTimer timer;
    timer.start();
    act(page);
    if (!shots.isEmpty()) {
        turnUntil([] { return false; }, 400);
        const QString path = shots + QLatin1Char('/') + shot + QStringLiteral(".png");
        if (page.openDialog)
            page.openDialog->grab().save(path);
        else
            window->picture().save(path);
    }
    const bool over = turnUntil([&] { return ended(page); }, 30000);
    figure.waitMs = timer.nsecsElapsed() / 1e6;
    figure.stallMs = watch.longestMs();
    gateway.clearFaults();
    DialogAnswers::clear();
    return over;
}

// The best of kRounds waits (the smallest stall; pictures of the first).
bool measureWait(DatabaseOperator &db, SandboxGateway &gateway, WaitFigure &figure,
                 const PageStep &prepare, const PageStep &act,
                 const std::function<bool(AddressBookReceiver &)> &ended,
                 const QString &shot = QString())
{
    figure.stallMs = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        WaitFigure one;
        if (!measureOnce(db, gateway, one, prepare, act, ended, round == 0 ? shot : QString()))
            return false;
        if (one.stallMs < figure.stallMs)
            figure = one;
    }
    return true;
}

} // namespace

int runUploadWaits(QTextStream &out)
{
    BenchUserFile bench;
    if (!bench.open(out))
        return 1;
    DatabaseOperator &db = bench.db();
    SandboxGateway gateway;
    if (!startBenchGateway(gateway, bench.path() + QStringLiteral("/config.json"), out))
        return 1;
    GlobalData::instance()->countries = {{QStringLiteral("中国内地"), QStringLiteral("CN")}};
    DialogAnswers::setScripted(true);

    // 删除 until the question (answered 取消: nothing goes).
    WaitFigure deletion;
    bool ok = measureWait(
        db, gateway, deletion,
        [](AddressBookReceiver &page) {
            // The clerk ticks r1.
            settlePage(page);
            page.slot_checkClicked(page.view->addressModel()->index(1, 0));
        },
        [](AddressBookReceiver &page) {
            DialogAnswers::queueMessageBox(0);
            page.slotDeleteItem();
        },
        [](AddressBookReceiver &page) {
            return !page.isWaitingForUpload() && !DialogAnswers::shownBoxes().isEmpty();
        },
        QStringLiteral("wait_delete"));
    DialogAnswers::clear();
    // The dialog's save of r0 until its change is kept.
    WaitFigure save;
    std::unique_ptr<AddressUserInfoDlgBase> dialog;
    ok = ok
         && measureWait(
             db, gateway, save,
             [&](AddressBookReceiver &page) {
                 QSqlQuery query(db.userDatabase());
                 const int seqId =
                     query.exec(QStringLiteral(
                         "select seq_id from user_address where addresser_name = 'r0'"))
                             && query.next()
                         ? query.value(0).toInt()
                         : 0;
                 const std::unique_ptr<sAddressInfo> entry = db.loadAddress(seqId);
                 dialog = std::make_unique<AddressReceiverInfoDlg>(1, &page);
                 dialog->database = &db;
                 dialog->setupUi(QString(), QStringLiteral("编辑收件人"));
                 if (entry) {
                     dialog->loadRecord(*entry);
                     dialog->mode = 1;
                     dialog->editSeqId = entry->seq_id;
                 }
                 dialog->page = &page;
                 page.openDialog = dialog.get();
                 dialog->remarkEdit->setText(QStringLiteral("二楼前台"));
                 dialog->show();
             },
             [&](AddressBookReceiver &) {
                 DialogAnswers::queueMessageBox(0);
                 dialog->slotOK();
             },
             [&](AddressBookReceiver &page) {
                 const bool over =
                     !page.isWaitingForUpload() && !DialogAnswers::shownBoxes().isEmpty();
                 if (over) {
                     page.openDialog = nullptr;
                     dialog.reset();
                 }
                 return over;
             },
             QStringLiteral("wait_save"));
    DialogAnswers::clear();
    // 删除 given up with 取消 at once.
    WaitFigure cancelled;
    ok = ok
         && measureWait(
             db, gateway, cancelled, {},
             [](AddressBookReceiver &page) {
                 page.slotDeleteItem();
                 if (page.isWaitingForUpload())
                     page.waitOverlay()->cancelButton->click();
             },
             [](AddressBookReceiver &page) { return !page.isWaitingForUpload(); });
    if (!ok) {
        out << "a wait did not end\n";
        return 1;
    }
    // The bare event loop over as long a time (the best of as many rounds).
    double bareMs = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        GuiStallWatch bare;
        turnUntil([] { return false; }, int(deletion.waitMs));
        bareMs = std::min(bareMs, bare.longestMs());
    }

    out << QStringLiteral("upload page held at the gateway, upload time-out %1 ms, best of %2 "
                          "rounds; bare event loop's longest stall %3 ms\n")
               .arg(kUploadTimeoutMs)
               .arg(kRounds)
               .arg(bareMs, 0, 'f', 2);
    const auto line = [&](const char *what, const WaitFigure &figure) {
        out << QStringLiteral("%1: wait %2 ms, longest GUI stall %3 ms, ratio %4\n")
                   .arg(QString::fromUtf8(what))
                   .arg(figure.waitMs, 0, 'f', 0)
                   .arg(figure.stallMs, 0, 'f', 2)
                   .arg(figure.stallMs / std::max(bareMs, 0.01), 0, 'f', 2);
    };
    line("删除 waiting for the page", deletion);
    line("entry dialog save waiting for the page", save);
    line("删除 wait given up with 取消", cancelled);
    return 0;
}
