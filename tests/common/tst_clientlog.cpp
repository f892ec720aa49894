/*
 * Exercises the client log from end to end: CLIENT_LOG entries go through Qt's message handling to
 * logMessageHandler, which appends them to the file that ClientLog::openLogFile opened, and the
 * tests compare the bytes found there. Each test gets its own directory and a clock that moves
 * only when told, so whole entries, time included, can be predicted. The log file, the installed
 * clock and the message handler are process-wide state, so each test has to undo what it sets.
 * Formatting and URL shortening are checked by direct calls, without a file.
 */
#include "TestSupport.h"

#include "common/ClientLog.h"
#include "platform/Clock.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QTextCodec>

#include <thread>
#include <vector>

namespace {

// Routes the process's messages to the log handler while it lives.
class HandlerInstalled
{
public:
    // The handler being replaced is kept and put back because Qt Test installs one of its own
    // while tests run. A guard object restores it even when a failed QCOMPARE returns early from
    // the test.
    HandlerInstalled() : m_previous(qInstallMessageHandler(logMessageHandler)) {}
    ~HandlerInstalled() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous;
};

// Month, day, hour, minute and second are all single digits, so a missing zero pad shows up in
// every expected entry.
const QDateTime kNow(QDate(2026, 3, 5), QTime(8, 4, 9));

// Builds the bytes expected for one entry logged at kNow from this source file. The line number is
// padded to at least four digits and never cut: 7 gives 0007, 12345 stays 12345. The leading line
// break belongs to the entry; nothing follows the text.
QByteArray entry(int line, const char *level, const char *module, const char *text)
{
    return QByteArray("\n2026/03/05 08:04:09 [mivo] tst_clientlog.cpp:")
           + QByteArray::number(line).rightJustified(4, '0') + '[' + level + "][" + module + ']'
           + text;
}

} // namespace

class ClientLogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void format_data();
    void format();
    void entriesAreAppendedInCallOrder();
    void textIsWrittenAsUtf8WhateverTheLocaleCodec();
    void otherDebugMessagesPassUnchanged();
    void nonDebugMessagesAreIgnored_data();
    void nonDebugMessagesAreIgnored();
    void nothingIsWrittenWithoutAnOpenFile();
    void sizeRuleAtOpen_data();
    void sizeRuleAtOpen();
    void entriesFromManyThreadsStayWhole();
    void loggableUrl_data();
    void loggableUrl();

private:
    TestAppDir *m_dir = nullptr;
    ManualClock *m_clock = nullptr;
};

// Qt Test runs this before each test function and each data row, so no row sees a log file left by
// another.
void ClientLogTest::init()
{
    m_dir = new TestAppDir;
    m_clock = new ManualClock(kNow);
    Clock::install(m_clock);
}

void ClientLogTest::cleanup()
{
    // The order matters: the log is closed before its directory goes, and the clock is uninstalled
    // before it is deleted, so the process never holds a pointer to a dead clock. Qt Test also
    // runs this after a failed test.
    ClientLog::closeLogFile();
    Clock::install(nullptr);
    delete m_clock;
    m_clock = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

void ClientLogTest::format_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unix path") << kNow << QByteArray("/work/main/src/common/JsonConfig.cpp") << 7
                               << "\n2026/03/05 08:04:09 [mivo] JsonConfig.cpp:0007[错误][窗口主体]文本";
    // Only a forward slash separates directories here: the cut comes after the last one, so
    // main\CManager.cpp is kept with its backslash.
    QTest::newRow("backslash path stays whole")
        << kNow << QByteArray("/build/src/main\\CManager.cpp") << 120
        << "\n2026/03/05 08:04:09 [mivo] main\\CManager.cpp:0120[错误][窗口主体]文本";
    QTest::newRow("bare file name, five-digit line")
        << QDateTime(QDate(2027, 12, 31), QTime(23, 59, 59)) << QByteArray("a.cpp") << 12345
        << "\n2027/12/31 23:59:59 [mivo] a.cpp:12345[错误][窗口主体]文本";
    // 999 ms past midnight still gives 00:00:00; the fraction is cut, not rounded up.
    QTest::newRow("milliseconds dropped")
        << QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0, 999)) << QByteArray("x/y/z.cpp") << 1
        << "\n2026/01/02 00:00:00 [mivo] z.cpp:0001[错误][窗口主体]文本";
}

void ClientLogTest::format()
{
    QFETCH(QDateTime, when);
    QFETCH(QByteArray, source);
    QFETCH(int, line);
    QFETCH(QString, expected);

    QCOMPARE(ClientLog::format(when, source.constData(), line, QStringLiteral("错误"),
                               QStringLiteral("窗口主体"), QStringLiteral("文本")),
             expected);
}

void ClientLogTest::entriesAreAppendedInCallOrder()
{
    const QString path = ClientLog::logFilePath();
    QCOMPARE(path, m_dir->file("NQPClient.log"));
    QVERIFY(ClientLog::openLogFile(path));
    HandlerInstalled handler;

    // __LINE__ and CLIENT_LOG must share one source line, since the entry records the line of the
    // macro call. Splitting them would put the expected number off by one.
    const int first = __LINE__; CLIENT_LOG("运行", "用户登录", "first");
    const int second = __LINE__; CLIENT_LOG("错误", "打印发货", QStringLiteral("second ends in a blank "));

    // A new file starts with an empty line; the last entry has no line end.
    QCOMPARE(readAll(path), entry(first, "运行", "用户登录", "first")
                                + entry(second, "错误", "打印发货", "second ends in a blank "));

    // The next run appends to the same file.
    ClientLog::closeLogFile();
    QVERIFY(ClientLog::openLogFile(path));
    // One hour turns 08:04:09 into 09:04:09, which shows that the time is taken for each entry and
    // not once when the file is opened.
    m_clock->advanceSecs(3600);
    const int third = __LINE__; CLIENT_LOG("警告", "工具箱", "third");
    QVERIFY(readAll(path).endsWith(
        "\n2026/03/05 09:04:09 [mivo] tst_clientlog.cpp:" + QByteArray::number(third).rightJustified(4, '0')
        + "[警告][工具箱]third"));
    // Three entries bring one line break each; a reopen that wrote its own would make four.
    QCOMPARE(readAll(path).count('\n'), 3);
}

void ClientLogTest::textIsWrittenAsUtf8WhateverTheLocaleCodec()
{
    const QString path = ClientLog::logFilePath();
    QVERIFY(ClientLog::openLogFile(path));
    HandlerInstalled handler;

    QTextCodec *utf8 = QTextCodec::codecForLocale();
    // Latin-1 has neither the Chinese characters nor the euro sign, so text passed through the
    // locale codec would be damaged.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const int line = __LINE__; CLIENT_LOG("运行", "通讯录", QStringLiteral("同步完成 €"));
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // Latin-1 set for the later tests.
    QTextCodec::setCodecForLocale(utf8);

    const QByteArray text = "\xe5\x90\x8c\xe6\xad\xa5\xe5\xae\x8c\xe6\x88\x90 \xe2\x82\xac";
    QCOMPARE(readAll(path), QByteArray("\n2026/03/05 08:04:09 [mivo] tst_clientlog.cpp:")
                                + QByteArray::number(line).rightJustified(4, '0')
                                + "[\xe8\xbf\x90\xe8\xa1\x8c][\xe9\x80\x9a\xe8\xae\xaf\xe5\xbd\x95]"
                                + text);
}

void ClientLogTest::otherDebugMessagesPassUnchanged()
{
    const QString path = ClientLog::logFilePath();
    QVERIFY(ClientLog::openLogFile(path));
    HandlerInstalled handler;
    qDebug("Create dump file success");
    qDebug("%s", "100% done");
    // The two messages run together because the handler adds neither prefix nor line break, and
    // the percent sign arrives as plain text.
    QCOMPARE(readAll(path), QByteArray("Create dump file success100% done"));
}

void ClientLogTest::nonDebugMessagesAreIgnored_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("info") << int(QtInfoMsg);
    QTest::newRow("warning") << int(QtWarningMsg);
    QTest::newRow("critical") << int(QtCriticalMsg);
    QTest::newRow("fatal") << int(QtFatalMsg); // the handler itself never aborts
}

void ClientLogTest::nonDebugMessagesAreIgnored()
{
    QFETCH(int, type);
    const QString path = ClientLog::logFilePath();
    QVERIFY(ClientLog::openLogFile(path));
    const QMessageLogContext context;
    // The handler is called directly because qFatal() would abort the process once the handler
    // returned.
    logMessageHandler(QtMsgType(type), context, QStringLiteral("not recorded"));
    QCOMPARE(readAll(path), QByteArray());
    // A debug message through the same context shows that the empty file above comes from the
    // message type and not from a log that writes nothing.
    logMessageHandler(QtDebugMsg, context, QStringLiteral("recorded"));
    QCOMPARE(readAll(path), QByteArray("recorded"));
}

void ClientLogTest::nothingIsWrittenWithoutAnOpenFile()
{
    const QString path = ClientLog::logFilePath();
    QVERIFY(g_logFile == nullptr);
    {
        HandlerInstalled handler;
        CLIENT_LOG("运行", "窗口主体", "before the file is open");
        // Calls the handler without the macro, so the handler itself has to cope with a null
        // g_logFile.
        logMessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("direct"));
    }
    QVERIFY(!QFile::exists(path));

    QVERIFY(ClientLog::openLogFile(path));
    QVERIFY(g_logFile != nullptr);
    // Still empty after opening: entries made earlier are dropped, not held back for later.
    QCOMPARE(readAll(path), QByteArray());
    {
        HandlerInstalled handler;
        const int line = __LINE__; CLIENT_LOG("运行", "窗口主体", "after");
        ClientLog::closeLogFile();
        CLIENT_LOG("运行", "窗口主体", "after close");
        QCOMPARE(readAll(path), entry(line, "运行", "窗口主体", "after"));
    }
}

void ClientLogTest::sizeRuleAtOpen_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("kept");
    // The limit is 20 * 1024 * 1024 = 20,971,520 bytes, and a file of exactly that size is still
    // appended to. One byte more and the old content is discarded at open.
    QTest::newRow("20,971,520 bytes stay") << qint64(20971520) << true;
    QTest::newRow("20,971,521 bytes go") << qint64(20971521) << false;
    QTest::newRow("small file stays") << qint64(10) << true;
}

void ClientLogTest::sizeRuleAtOpen()
{
    QFETCH(qint64, size);
    QFETCH(bool, kept);

    const QString path = ClientLog::logFilePath();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("OLD");
        QVERIFY(file.resize(size)); // sparse: no 20 MiB written
    }
    QCOMPARE(QFileInfo(path).size(), size);

    QVERIFY(ClientLog::openLogFile(path));
    logMessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("\nnew entry"));
    ClientLog::closeLogFile();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (kept) {
        // The new entry is 10 bytes, a line break and nine characters, so the largest kept file
        // ends at 20,971,530. OLD at the start and the entry at the old end show that nothing was
        // overwritten.
        QCOMPARE(file.size(), size + 10);
        QCOMPARE(file.read(3), QByteArray("OLD"));
        QVERIFY(file.seek(size));
    } else {
        QCOMPARE(file.size(), qint64(10));
    }
    QCOMPARE(file.readAll(), QByteArray("\nnew entry"));
}

void ClientLogTest::entriesFromManyThreadsStayWhole()
{
    const QString path = ClientLog::logFilePath();
    QVERIFY(ClientLog::openLogFile(path));
    HandlerInstalled handler;

    constexpr int kThreads = 4;
    constexpr int kPerThread = 400;
    // Each thread repeats its own character, 100 to 399 times depending on n: n = 42 gives 394, n
    // = 43 gives 101. The text holds no line break, so splitting the file on line breaks yields
    // exactly one entry per piece.
    auto payload = [](int thread, int n) {
        // Long, mixed-width texts make a torn or interleaved write visible.
        return QString(QChar(u'甲' + thread)).repeated(100 + (n * 7) % 300) + QString::number(n);
    };

    // Starts at zero, so the workers wait until all four have been created and then write at the
    // same time.
    QSemaphore start;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            start.acquire();
            for (int n = 0; n < kPerThread; ++n)
                CLIENT_LOG("运行", "通讯录",
                           QStringLiteral("worker %1 entry %2 ").arg(t).arg(n) + payload(t, n));
        });
    }
    start.release(kThreads);
    for (std::thread &worker : workers)
        worker.join();
    // Closed only after every worker is joined, so no entry is lost to a closed file.
    ClientLog::closeLogFile();

    const QStringList lines = QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'));
    // 4 * 400 entries each start with a line break, which gives 1,601 pieces, the first of them
    // empty.
    QCOMPARE(lines.size(), kThreads * kPerThread + 1);
    QCOMPARE(lines.first(), QString());

    // The worker number is matched as a single digit, so kThreads can't go above 10 without
    // changing this pattern.
    const QRegularExpression shape(QStringLiteral(
        "^2026/03/05 08:04:09 \\[mivo\\] tst_clientlog\\.cpp:\\d{4}\\[运行\\]\\[通讯录\\]"
        "worker (\\d) entry (\\d+) (.*)$"));
    // Holds, for each thread, the entry number that must come next; a lost, repeated or swapped
    // entry breaks the count.
    QVector<int> next(kThreads, 0);
    for (int i = 1; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = shape.match(lines.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(i).left(120)));
        const int t = match.captured(1).toInt();
        const int n = match.captured(2).toInt();
        // Checked before t is used as an index into next.
        QVERIFY(t < kThreads);
        QCOMPARE(n, next[t]); // each thread's entries in its own call order
        QCOMPARE(match.captured(3), payload(t, n));
        ++next[t];
    }
    QCOMPARE(next, QVector<int>(kThreads, kPerThread));
}

void ClientLogTest::loggableUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("logged");
    QTest::newRow("query with token")
        << "https://gw.test/user/auth/logout?token=secret" << "https://gw.test/user/auth/logout";
    // Scheme, host and port stay; user info, query and fragment go.
    QTest::newRow("port, fragment, user info")
        << "https://user:pw@gw.test:8443/a/b?x=1#part" << "https://gw.test:8443/a/b";
    QTest::newRow("plain") << "http://gw.test/kx_nqp_sysbar/f10" << "http://gw.test/kx_nqp_sysbar/f10";
    const QString digest = QStringLiteral("0123456789abcdef0123456789abcdef");
    QTest::newRow("password digest")
        << "https://gw.test/kx_nqp_sysbar/tiUserCore/f10/" + digest << "https://gw.test/kx_nqp_sysbar/tiUserCore/f10";
    QTest::newRow("SMS code of the order export")
        << "https://gw.test:8443/kx_nqp_deliver/sendOrderWaybill/f81/246810?x=1"
        << "https://gw.test:8443/kx_nqp_deliver/sendOrderWaybill/f81";
    // The marked path is found below a base path too, and everything after f60 goes, not just the
    // next segment.
    QTest::newRow("SMS code of the address book, below a base path")
        << "https://gw.test/api/kx_nqp_sysbar/tiUserAddress/f60/135790/more"
        << "https://gw.test/api/kx_nqp_sysbar/tiUserAddress/f60";
    // Case is ignored when matching but kept in the result. The encoded slash %2F inside the code
    // must not let its tail through.
    QTest::newRow("code percent-encoded, marker in other case")
        << "https://gw.test/KX_NQP_DELIVER/sendorderwaybill/F81/%32%34%36%2F810"
        << "https://gw.test/KX_NQP_DELIVER/sendorderwaybill/F81";
    // %66%31%30 is f10, so the match has to work on the decoded path.
    QTest::newRow("marker percent-encoded")
        << "https://gw.test/kx_nqp_sysbar/tiUserCore/%66%31%30/" + digest << "https://gw.test/kx_nqp_sysbar/tiUserCore/f10";
    QTest::newRow("empty code") << "https://gw.test/kx_nqp_deliver/sendOrderWaybill/f81/"
                                << "https://gw.test/kx_nqp_deliver/sendOrderWaybill/f81";
    QTest::newRow("same paths without a segment stay")
        << "https://gw.test/kx_nqp_deliver/sendOrderWaybill/f80" << "https://gw.test/kx_nqp_deliver/sendOrderWaybill/f80";
    // f11 is not a marked path, so the segment after it is kept.
    QTest::newRow("other path with a similar name stays")
        << "https://gw.test/kx_nqp_sysbar/tiUserCore/f11/page" << "https://gw.test/kx_nqp_sysbar/tiUserCore/f11/page";
}

void ClientLogTest::loggableUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, logged);
    QCOMPARE(ClientLog::loggableUrl(QUrl(url)), logged);
}

// The class is declared in a .cpp file, so moc's output has to be included here, after the
// declaration.
NQP_TEST_MAIN(ClientLogTest)
#include "tst_clientlog.moc"
