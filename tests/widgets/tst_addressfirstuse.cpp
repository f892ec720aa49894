#include "TestSupport.h"

#include "widgets/address/AddressParser.h"

#include <QSemaphore>
#include <QThread>

// The GUI thread and an import worker may both be the first to parse an
// address. Nothing in this process touches the base data before this test, so
// the threads below race for its creation.
class TestAddressFirstUse : public QObject
{
    Q_OBJECT

private slots:
    void firstUseFromSeveralThreadsAtOnce();
};

void TestAddressFirstUse::firstUseFromSeveralThreadsAtOnce()
{
    TestAppDir app;
    app.write("citybasedata_v3.config",
              readAll(QStringLiteral(NQP_SOURCE_DIR "/resources/citybasedata_v3.config")));

    constexpr int kThreads = 6;
    QSemaphore ready;
    QSemaphore go;
    QVector<QStringList> results(kThreads);
    QVector<const CityBaseData *> instances(kThreads);
    QVector<const NameTrie *> tries(kThreads);
    QList<QThread *> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads << QThread::create([&, i] {
            ready.release();
            go.acquire();
            splitAddressRegions(QStringLiteral("广东省深圳市南山区科技园"), results[i]);
            instances[i] = &CityBaseData::instance();
            tries[i] = &cityNameTrie();
        });
        threads.last()->start();
    }
    ready.acquire(kThreads);
    go.release(kThreads); // all start together
    for (QThread *thread : qAsConst(threads)) {
        QVERIFY(thread->wait(60000));
        delete thread;
    }

    const QStringList expected{"广东省", "深圳市", "南山区"};
    for (int i = 0; i < kThreads; ++i) {
        QCOMPARE(results.at(i), expected);
        QCOMPARE(instances.at(i), &CityBaseData::instance());
        QCOMPARE(tries.at(i), &cityNameTrie());
    }
    // Read once: the records were not built twice into the one instance.
    QCOMPARE(CityBaseData::instance().idIndex.value(440305).size(), 2);
}

NQP_TEST_MAIN(TestAddressFirstUse)
#include "tst_addressfirstuse.moc"
