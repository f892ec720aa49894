/*
 * Drives the GlobalData singleton through its setters and checks what it stores, ignores, converts
 * and clears. All tests work on that one instance, so init and cleanup reset it around each of
 * them; otherwise values stored by one test would reach the next. Local widgets and hooks take the
 * place of the real main window and pages. The token test is different: it puts g_sessionToken, a
 * global of its own, under load from several threads and clears it at the end.
 */
#include "support/GatewayFixture.h"

#include <QComboBox>

#include <atomic>
#include <thread>
#include <vector>

#include "common/GlobalData.h"

class GlobalDataTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { data()->resetForTest(); }
    void cleanup() { data()->resetForTest(); }

    void featureSwitchesIgnoreIndicesPastTheLast()
    {
        // Valid indices run from 0 to 10. Setting 11 or -1 must neither grow the list nor switch
        // on another entry, so the size stays 11 with a single true.
        data()->setFeature(10, true);
        data()->setFeature(11, true);
        data()->setFeature(-1, true);
        QVERIFY(data()->hasFeature(10));
        QVERIFY(!data()->hasFeature(11));
        QVERIFY(!data()->hasFeature(-1));
        QCOMPARE(data()->features.size(), 11);
        QCOMPARE(data()->features.count(true), 1);
    }

    void permissionStrings_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        // A text shorter than 12 is ignored as a whole, so the twelve zeros left by the reset in
        // init remain.
        QTest::newRow("11 characters change nothing") << "11111111111" << "000000000000";
        QTest::newRow("12 characters") << "100000000011" << "100000000011";
        QTest::newRow("13 characters: first 12 count") << "0000000000011" << "000000000001";
    }

    void permissionStrings()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        data()->setDataPermissions(given);
        QCOMPARE(data()->dataPermissions, stored);
        // Character i decides permission i: "100000000011" grants 0, 10 and 11 and nothing else.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(data()->hasDataPermission(i), stored.at(i) == '1');
        data()->dataPermissions = QString(13, '1'); // even a longer string: 12 is never granted
        QVERIFY(!data()->hasDataPermission(12));

        // Three characters are too few for the four buttons, so the stored "0000" stays.
        data()->setButtonPermissions("011");
        QCOMPARE(data()->buttonPermissions, QStringLiteral("0000"));
        // Only the first four characters count: "0101" grants 1 and 3, and the fifth, though a
        // '1', grants nothing.
        data()->setButtonPermissions("01011");
        QVERIFY(data()->hasButtonPermission(1));
        QVERIFY(data()->hasButtonPermission(3));
        QVERIFY(!data()->hasButtonPermission(4));
        QVERIFY(!data()->hasButtonPermission(0));
    }

    void listTexts()
    {
        data()->setPrintTemplateKeys("a,,b");
        QCOMPARE(data()->printTemplateKeys, QStringList({"a", "", "b"}));
        // An empty text is ignored here and the three keys set before remain. The client codes
        // below behave differently: an empty text there replaces the list with one empty entry.
        data()->setPrintTemplateKeys("");
        QCOMPARE(data()->printTemplateKeys.size(), 3);
        data()->setLastClientCodes("");
        QCOMPARE(data()->lastClientCodes(), QStringList({""}));
        data()->setLastClientCodes("c1,c2");
        QCOMPARE(data()->lastClientCodes(), QStringList({"c1", "c2"}));
    }

    // Gives both kinds of field a value that differs from its default, so that a field wrongly
    // kept or wrongly cleared shows up. Who the user is, the language and the last directory
    // outlive the session; permissions, caches, cards, departments and phone data do not. A new
    // field should be added to one of the two groups of checks.
    void resetSessionClearsOnlyTheSessionPart()
    {
        MainWindow window;
        data()->mainWindow = &window;
        data()->setUserName("alice");
        data()->accountType = 2;
        data()->grayFlag = true;
        data()->language = 2;
        data()->setFeature(5, true);
        data()->setDataPermissions("111111111111");
        data()->setButtonPermissions("1111");
        data()->countries.insert("美国", "US");
        data()->setMonthlyCards({"7551234567"});
        data()->setBusinessConfig("{}");
        data()->setCachedItems("7551234567", {{1, "标准快递"}});
        data()->setDepartments({DepartmentRecord{"D1", "部", {}}});
        data()->setBindPhoneFlag("1");
        data()->setBoundPhone("13800000000");
        data()->accountUpgraded = true;
        data()->setLastDirectory("/home/x");

        data()->resetSession();
        QVERIFY(!data()->mainWindow);
        QCOMPARE(data()->userName(), QStringLiteral("alice"));
        QCOMPARE(data()->accountType, 2);
        QVERIFY(data()->grayFlag);
        QCOMPARE(data()->language, 2);
        QCOMPARE(data()->lastDirectory(), QStringLiteral("/home/x"));
        QCOMPARE(data()->features, QVector<bool>(11, false));
        QCOMPARE(data()->dataPermissions, QStringLiteral("000000000000"));
        QCOMPARE(data()->buttonPermissions, QStringLiteral("0000"));
        QVERIFY(data()->countries.isEmpty());
        QVERIFY(data()->monthlyCards().isEmpty());
        QVERIFY(data()->businessConfig().isEmpty());
        QVERIFY(!data()->hasCachedItems("7551234567"));
        QVERIFY(data()->departments().isEmpty());
        QCOMPARE(data()->bindPhoneFlag(), QStringLiteral("0"));
        QCOMPARE(data()->resetPwdFlag(), QStringLiteral("0"));
        QVERIFY(data()->boundPhone().isEmpty());
        QVERIFY(!data()->accountUpgraded);
    }

    void expressTypeCacheKeepsTheFirstList()
    {
        // The entry put in beforehand shows that a miss leaves the caller's list untouched.
        ExpressTypeItems out{{9, "keep"}};
        QVERIFY(!data()->cachedItems("card", out));
        QCOMPARE(out.size(), 1);
        data()->setCachedItems("card", {{1, "标准快递"}});
        // The second list for the same card is dropped. The hit below returns the first one, and
        // it replaces the caller's old entry instead of adding to it.
        data()->setCachedItems("card", {{2, "特快专递"}, {5, "经济快递"}});
        QVERIFY(data()->hasCachedItems("card"));
        QVERIFY(data()->cachedItems("card", out));
        QCOMPARE(out, ExpressTypeItems({{1, "标准快递"}}));
    }

    void signBackConversions_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("one name twice") << "a.jpg,a.jpg" << QStringList{"K1"};
        QTest::newRow("full-width commas") << "a.jpg，b.png" << QStringList{"K1", "K2"};
        QTest::newRow("folder path") << "D:\\pics\\b.png" << QStringList{"K2"};
        // Only blanks at the ends of the whole text are removed. The one before the comma stays
        // part of the first name, so "a.jpg " matches no picture and only b.png yields its key.
        QTest::newRow("spaces collapsed") << "  a.jpg ,b.png " << QStringList{"K2"};
        QTest::newRow("no match") << "z.gif" << QStringList{};
        QTest::newRow("empty parts name nothing") << "a.jpg,,"  << QStringList{"K1"};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void signBackConversions()
    {
        QFETCH(QString, files);
        QFETCH(QStringList, keys);
        data()->setSignBackImages({{"C:\\app\\signback\\a.jpg", "K1"}, {"C:\\app\\signback\\b.png", "K2"}});
        // Without SkipEmptyParts an empty answer would split into one empty string and never equal
        // the empty list of the "no match" rows. Sorting keeps the test independent of the order
        // of the keys.
        QStringList got = data()->signbackKeysFromFiles(files).split(',', Qt::SkipEmptyParts);
        got.sort();
        QCOMPARE(got, keys);
    }

    void filesFromKeys()
    {
        data()->setSignBackImages({{"C:\\app\\signback\\a.jpg", "K1"}, {"C:\\app\\signback\\b.png", "K2"}});
        // K2 is asked for twice but its file is named once.
        QStringList got = data()->signbackFilesFromKeys("K2,K1,K2").split(',');
        got.sort();
        QCOMPARE(got, QStringList({"a.jpg", "b.png"}));
        // Unlike the file names above, keys are not split at a full-width comma: the whole text
        // counts as one key, which no picture has.
        QCOMPARE(data()->signbackFilesFromKeys("K1，K2"), QString());
        QCOMPARE(data()->signbackFilesFromKeys("nope"), QString());
        // The puller's pictures carry "/" paths: the name is still the file name.
        data()->setSignBackImages({{"/app/images/a.jpg", "K1"}, {"/app/images/sub\\b.png", "K2"}});
        got = data()->signbackFilesFromKeys("K1,K2").split(',');
        got.sort();
        QCOMPARE(got, QStringList({"a.jpg", "b.png"}));
        // Pictures are matched by file name alone, so another folder still finds K1.
        QCOMPARE(data()->signbackKeysFromFiles("/other/a.jpg"), QString("K1"));
    }

    void marksHigherExpressItems()
    {
        QComboBox box;
        box.addItem("标准快递", 1);
        box.addItem("特快专递", 2);
        box.addItem("文本", "2");
        data()->markHigherExpressItems(&box); // nothing marked yet
        QVERIFY(box.itemIcon(1).isNull());
        // The match goes by the item's data, not its row: type 2 marks row 1. Type 99 is on no
        // item and is passed over.
        data()->setHigherExpressTypes({2, 99});
        data()->markHigherExpressItems(&box);
        QVERIFY(box.itemIcon(0).isNull());
        QVERIFY(!box.itemIcon(1).isNull());
    }

    void addressBookFlagsReachTheMainWindow()
    {
        data()->setAddressBookLoaded(true); // no main window: nothing to call
        MainWindow window;
        data()->mainWindow = &window;
        data()->setAddressBookLoaded(false);
        QCOMPARE(window.stops, 1);
        // Committing stops the loading display once more and also closes the window, whereas the
        // loaded flag alone only stopped it.
        data()->setAddressBookCommitted(true);
        QCOMPARE(window.stops, 2);
        QCOMPARE(window.closes, 1);

        QWidget other; // not a "MainWindow"
        data()->mainWindow = &other;
        data()->setAddressBookCommitted(false);
        QCOMPARE(window.closes, 1);
    }

    void dialogParentIsTheMainWindowWidget()
    {
        QVERIFY(!data()->dialogParent());
        MainWindow window;
        data()->mainWindow = &window;
        QCOMPARE(data()->dialogParent(), static_cast<QWidget *>(&window));
        // The field takes any QObject, but only a widget can be a dialog's parent, so this one
        // gives null.
        QObject notAWidget;
        data()->mainWindow = &notAWidget;
        QVERIFY(!data()->dialogParent());
        data()->mainWindow = nullptr;
    }

    void pageQuestionsGoThroughHooks()
    {
        QVERIFY(!data()->isBackgroundSyncRunning());
        QVERIFY(!data()->isAddressBookThreadRunning());
        // A made-up address is enough, because the hooks only compare the pointer and never follow
        // it.
        auto *sender = reinterpret_cast<AddressBookSender *>(quintptr(0x10));
        data()->senderBookPage = sender;
        bool running = true;
        int stopped = 0;
        data()->hooks.senderRequestThreadRunning = [&](AddressBookSender *p) { return p == sender && running; };
        data()->hooks.stopSenderRequestThread = [&](AddressBookSender *) { ++stopped; };
        QVERIFY(data()->isAddressBookThreadRunning());
        data()->stopAddressBookThreads();
        QCOMPARE(stopped, 1);
        running = false;
        // The stop hook is called only while the running hook says yes, so the count stays at 1.
        data()->stopAddressBookThreads();
        QCOMPARE(stopped, 1);
        // The hooks hold references to this method's locals and must be gone before those end.
        data()->senderBookPage = nullptr;
        data()->hooks = GlobalDataHooks();
    }

    // The GUI thread writes the token while request threads read it: each
    // read gives one whole token that was written.
    void sessionTokenIsReadWholeWhileWritten()
    {
        constexpr int kReaders = 4;
        constexpr int kWrites = 40000;
        QStringList tokens;
        for (int i = 0; i < 6; ++i)
            tokens << QStringLiteral("token-%1-").arg(i) + QString(48, QChar('a' + i));
        // Each write takes a text of its own, so that it releases the one before.
        const auto fresh = [&](int i) {
            // Building from the raw characters makes a real copy. Returning t itself would only
            // share its data with the list, and no write would ever free a buffer under a reader.
            const QString &t = tokens.at(i % tokens.size());
            return QString(t.constData(), t.size());
        };
        // Set before the readers start: an empty token is not in the list and would be counted as
        // torn.
        g_sessionToken = fresh(0);

        std::atomic_bool done{false};
        std::atomic_int reads{0};
        std::atomic_int torn{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < kReaders; ++r) {
            readers.emplace_back([&] {
                while (!done.load()) {
                    const QByteArray header = g_sessionToken.toUtf8(); // as the request threads read it
                    const QString text = g_sessionToken;
                    // A write may fall between the two reads, so each is looked up in the list on
                    // its own and they are not compared with each other.
                    if (!tokens.contains(QString::fromUtf8(header)) || !tokens.contains(text))
                        ++torn;
                    ++reads;
                }
            });
        }
        // Waits for 40 reads in all, so that the readers are at work when the writing begins; the
        // later check for more than 40 shows that they went on reading.
        while (reads.load() < kReaders * 10)
            std::this_thread::yield();
        for (int i = 1; i <= kWrites; ++i)
            g_sessionToken = fresh(i);
        done.store(true);
        // The readers use this method's locals by reference, so they must be joined before the
        // counters are judged and before a failing check can leave the method.
        for (std::thread &t : readers)
            t.join();
        QCOMPARE(torn.load(), 0);
        QVERIFY(reads.load() > kReaders * 10);
        const QString last = g_sessionToken;
        // 40000 % 6 is 4, so the last write was the token made of 'e's.
        QCOMPARE(last, tokens.at(kWrites % tokens.size()));
        g_sessionToken.clear();
        QVERIFY(g_sessionToken.isEmpty());
    }

private:
    static GlobalData *data() { return GlobalData::instance(); }
};

NQP_TEST_MAIN(GlobalDataTest)
#include "tst_globaldata.moc"
