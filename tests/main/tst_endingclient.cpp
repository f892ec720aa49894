#include "TestSupport.h"

#include "Startup.h"
#include "WaitWindow.h"
#include "platform/Clock.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QString kName = QStringLiteral("nqp_ending_owner");

// The wait window shown now, if any.
WaitWindow *shownWaitWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<WaitWindow *>(w); window && window->isVisible())
            return window;
    return nullptr;
}

} // namespace

// A start while another client holds the single-instance name. A client that
// runs is refused at once, as ever ("客户端正在运行中！"). A client that is
// ending (its windows gone, replies still out) noted so: the start waits for
// it with a small window, then starts; the clerk may give the wait up; a
// client that does not go by the end it noted is refused after all.
// Both clients live in this process here: the lock is one per open file.
class EndingClientTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_lockDir;
    std::unique_ptr<ManualClock> m_clock;

private slots:
    void init()
    {
        QVERIFY(m_lockDir.isValid());
        SingleInstance::setLockFolder(m_lockDir.path());
        m_clock = std::make_unique<ManualClock>(
            QDateTime(QDate(2026, 12, 10), QTime(9, 0), Qt::LocalTime));
        Clock::install(m_clock.get());
    }

    void cleanup()
    {
        Clock::install(nullptr);
        m_clock.reset();
        SingleInstance::setLockFolder(QString());
    }

    void runningClientIsRefusedAtOnce()
    {
        SingleInstance running(kName);
        QVERIFY(running.tryAcquire());
        SingleInstance start(kName);
        QVERIFY(!start.tryAcquire());
        bool windowShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { windowShown |= shownWaitWindow() != nullptr; });
        watch.start(5);
        QCOMPARE(waitForEndingClient(start), EndingClientWait::Running);
        QVERIFY(!windowShown);
        QVERIFY(!start.isOwner());
    }

    void startWaitsForEndingClient_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("outcome");
        QTest::newRow("the ending client goes")
            << "goes" << int(EndingClientWait::Started);
        QTest::newRow("the clerk cancels") << "cancel" << int(EndingClientWait::Cancelled);
        QTest::newRow("it stays past its end")
            << "stays" << int(EndingClientWait::Running);
        QTest::newRow("another client takes the name first")
            << "taken" << int(EndingClientWait::Running);
    }

    void startWaitsForEndingClient()
    {
        QFETCH(QString, what);
        QFETCH(int, outcome);

        auto ending = std::make_unique<SingleInstance>(kName);
        QVERIFY(ending->tryAcquire());
        QVERIFY(ending->noteEnding(Clock::now().addSecs(40)));
        std::unique_ptr<SingleInstance> other;
        SingleInstance start(kName);
        QVERIFY(!start.tryAcquire());

        // What the clerk sees, and what happens meanwhile (once the window
        // has shown).
        QString text;
        QString detail;
        bool acted = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            WaitWindow *window = shownWaitWindow();
            if (!window || acted)
                return;
            acted = true;
            text = window->text();
            detail = window->detail();
            if (what == "goes") {
                ending.reset();
            } else if (what == "cancel") {
                QTest::mouseClick(window->button(), Qt::LeftButton);
            } else if (what == "stays") {
                m_clock->advanceSecs(40 + kEndingGraceMs / 1000);
            } else {
                ending.reset();
                other = std::make_unique<SingleInstance>(kName);
                QVERIFY(other->tryAcquire());
            }
        });
        watch.start(5);
        const EndingClientWait result = waitForEndingClient(start);
        watch.stop();

        QCOMPARE(int(result), outcome);
        QCOMPARE(start.isOwner(), result == EndingClientWait::Started);
        QCOMPARE(text, QStringLiteral("客户端正在退出，请稍候…"));
        QCOMPARE(detail, QStringLiteral("退出后将自动启动，最多再等%1秒。")
                             .arg(40 + kEndingGraceMs / 1000));
        QVERIFY(!shownWaitWindow()); // gone with the wait
        if (result == EndingClientWait::Cancelled)
            QVERIFY(ending && ending->isOwner()); // the ending client is left alone
    }
};

NQP_TEST_MAIN(EndingClientTest)
#include "tst_endingclient.moc"
