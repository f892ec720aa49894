#include "Startup.h"

#include "CManager.h"
#include "WaitWindow.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/message_box.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/CrashHandler.h"
#include "platform/DialogAnswers.h"
#include "platform/ModalHooks.h"
#include "platform/SingleInstance.h"
#include "platform/sqlcipher/CryptoLibrary.h"
#include "printer/PrintJobFolder.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QTextCodec>
#include <QThreadPool>
#include <QTimer>
#include <QTranslator>

#ifdef __GLIBC__
#include <QCoreApplication>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

const char *const kSingleInstanceName = "wyr_tamoge_unique_owner";

bool dumpCallback(const char *, const char *, void *, bool succeeded)
{
    if (succeeded)
        qDebug("Create dump file success");
    else
        qDebug("Create dump file failed");
    return succeeded;
}

// The save dialog and the information box that the logic libraries ask for.
static void installModalHooks()
{
    const auto parentWidget = [](ModalHooks::Parent parent) -> QWidget * {
        return parent == ModalHooks::Parent::MainWindow ? GlobalData::instance()->dialogParent() : nullptr;
    };
    ModalHooks::setSaveFileName([parentWidget](ModalHooks::Parent parent, const QString &caption,
                                               const QString &dir, const QString &filter) {
        return FileDialogs::getSaveFileName(parentWidget(parent), caption, dir, filter);
    });
    ModalHooks::setInformation([parentWidget](ModalHooks::Parent parent, const QString &title,
                                              const QString &text, const QString &buttonText) {
        return message_box::information(parentWidget(parent), title, text, buttonText);
    });
}

// The first text laid out in a font loads its faces and fallback fonts. Done
// before the login dialog is built, the dialog finds them loaded: the client
// font and the 12 px of its style sheets.
static void prepareFonts(const QFont &font)
{
    for (const int pixels : {14, 12}) {
        QFont sized = font;
        sized.setPixelSize(pixels);
        QFontMetrics(sized).boundingRect(QStringLiteral("登录用户名手机号密码验证码 Login 0123"));
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define NQP_MEMORY_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NQP_MEMORY_CHECKED 1
#endif
#endif

// The first touch of a memory page costs the touching thread a fault, and on
// virtual machines those faults are what a start spends most on after its
// own work. So all threads share one heap, blocks of a window's size (window
// images, decoded pictures) come from it, and freed ones stay there for the
// next. The heap the start grows into is reserved at once, and a worker makes
// its pages present meanwhile: populated for writing, then read once, which
// leaves nothing for the first touch of the GUI thread or of the start's
// other workers. Reading freed memory is what a memory checker reports, so a
// checked build leaves that part out.
static void prepareStartHeap()
{
#ifdef __GLIBC__
    constexpr size_t kLargeBlock = 16 * 1024 * 1024;
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    mallopt(M_TRIM_THRESHOLD, 4 * kLargeBlock);
#if defined(MADV_POPULATE_WRITE) && !defined(NQP_MEMORY_CHECKED)
    // Below the threshold, or the block would be mapped on its own.
    constexpr size_t kStartHeap = 14 * 1024 * 1024;
    static_assert(kStartHeap < kLargeBlock, "the start's heap must come from the heap");
    void *block = malloc(kStartHeap);
    if (!block)
        return;
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + kStartHeap) & ~(page - 1);
    free(block); // the top of the heap, below the trim threshold: it stays
    QThreadPool::globalInstance()->start([begin, end, page] {
        if (madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE) != 0)
            return; // a kernel before 5.14: the GUI thread takes its faults
        for (uintptr_t at = begin; at < end; at += page)
            (void)__atomic_load_n(reinterpret_cast<const char *>(at), __ATOMIC_RELAXED);
    });
#endif
#endif
}

EndingClientWait waitForEndingClient(SingleInstance &instance)
{
    SingleInstance::Holder holder = instance.holder();
    if (!holder.isEnding())
        return EndingClientWait::Running;
    QDateTime bound = holder.endsBy.addMSecs(kEndingGraceMs);
    if (Clock::now() >= bound)
        return EndingClientWait::Running;
    EndingClientWait result = EndingClientWait::Running;
    QEventLoop loop;
    WaitWindow window(QCoreApplication::translate("Startup", "提示"),
                      QCoreApplication::translate("Startup", "客户端正在退出，请稍候…"),
                      QCoreApplication::translate("Startup", "取消"));
    const auto showBound = [&window, &bound] {
        const qint64 left = qMax<qint64>(0, Clock::now().msecsTo(bound));
        window.setDetail(QCoreApplication::translate("Startup", "退出后将自动启动，最多再等%1秒。")
                             .arg((left + 999) / 1000));
    };
    QObject::connect(&window, &WaitWindow::buttonClicked, &loop, [&] {
        result = EndingClientWait::Cancelled;
        loop.quit();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (instance.tryAcquire()) {
            result = EndingClientWait::Started;
            loop.quit();
            return;
        }
        holder = instance.holder();
        if (holder.isEnding()) {
            bound = holder.endsBy.addMSecs(kEndingGraceMs);
        } else if (holder.pid != 0) {
            // Another client took the name meanwhile and runs.
            result = EndingClientWait::Running;
            loop.quit();
            return;
        }
        if (Clock::now() >= bound) {
            result = EndingClientWait::Running;
            loop.quit();
            return;
        }
        showBound();
    });
    showBound();
    window.showCentred(1); // below the window of the client that is ending
    poll.start(kEndingPollMs);
    loop.exec();
    window.hide();
    return result;
}

int runClient(int argc, char *argv[])
{
    if (!CryptoLibrary::keepUntilTheProcessEnds())
        qWarning("the crypto library could not be set up before its first use");
    prepareStartHeap();
    CrashHandler crashHandler(QStringLiteral("."), dumpCallback, nullptr);

    int exitCode = 0;
    {
        QApplication app(argc, argv);
        DialogAnswers::loadFromEnvironment();
        installModalHooks();

        JsonConfig::instance()->load(AppPaths::appDir() + QStringLiteral("/config.json"));
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        QCoreApplication::addLibraryPath(QStringLiteral("./plugins"));
        // The workers read the fonts and derive the system files' keys while
        // this thread gets on with the rest of the start.
        CManager::prepareStart();
        auto *baseTranslator = new QTranslator(&app);
        if (baseTranslator->load(QStringLiteral("./widgets_zh_cn.qm")))
            QCoreApplication::installTranslator(baseTranslator);

        // Held until the process ends: the lock is released by the system then.
        static SingleInstance instance(QString::fromLatin1(kSingleInstanceName));
        if (!instance.tryAcquire()) {
            // The start's workers end before a window uses the fonts and
            // before the application object goes.
            QThreadPool::globalInstance()->waitForDone();
            const EndingClientWait wait = waitForEndingClient(instance);
            if (wait == EndingClientWait::Cancelled)
                return 0;
            if (wait == EndingClientWait::Running) {
                message_box::information(nullptr, QCoreApplication::translate("Startup", "提示"),
                                         QCoreApplication::translate("Startup", "客户端正在运行中！"),
                                         QCoreApplication::translate("Startup", "确定"));
                return 0;
            }
            // The last client has gone: this one starts as usual.
        }

        // Only now: another copy's jobs may still be in the folder.
        PrintJobFolder::prepare(AppPaths::appDir());
        qInstallMessageHandler(logMessageHandler);

        CManager *manager = CManager::instance();
        // The log and the system files open while a worker reads the fonts;
        // the login dialog is the first to need them.
        bool fontSet = false;
        const auto setClientFont = [&fontSet] {
            if (fontSet)
                return;
            fontSet = true;
            CManager::waitForFontDatabase();
            QFont font = QApplication::font();
            font.setPixelSize(14);
            font.setFamily(QStringLiteral("Microsoft YaHei"));
            QApplication::setFont(font);
            prepareFonts(font);
        };
        manager->setBeforeLoginDialog(setClientFont);
        const bool started = manager->init();
        manager->setBeforeLoginDialog({});
        if (started) {
            CLIENT_LOG("运行", "窗口主体", QStringLiteral("程序启动成功！"));
            exitCode = app.exec();
        } else {
            const QString error = manager->errorText();
            setClientFont(); // a start that failed before the login dialog
            if (!error.isEmpty())
                message_box::information(nullptr, QCoreApplication::translate("Startup", "提示"),
                                         error, QCoreApplication::translate("Startup", "确定"));
            exitCode = 0;
        }
        // From here on the client shows no window of its own, yet it may
        // wait for replies a while: a start meanwhile waits for it, as long
        // as the wait may last.
        instance.noteEnding(
            Clock::now().addMSecs(CManager::kSessionEndLimitMs + kEndingGraceMs));
        manager->setExitBoundObserver([](qint64 ms) {
            instance.noteEnding(Clock::now().addMSecs(ms + kEndingGraceMs));
        });
        // Workers and windows end while the application object still exists.
        manager->shutdown();
    }
    return exitCode;
}
