// The address book after "提交打印": the sender and the receiver of each
// order the sandbox gateway accepted are filed under their own country. The
// order rows hold the country code the submission sent ("JP"); the address
// book holds the country's name, and a country the session does not know is
// filed under no country rather than under the mainland.
#include "support/SubmitRun.h"

#include "common/GlobalData.h"

#include <QJsonDocument>
#include <QTest>

using namespace SubmitRun;

class TestSubmitAddressBook : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { GlobalData::instance()->resetForTest(); }

    void countriesOfTheEntries_data()
    {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("senderCountry"); // as the order row holds it
        QTest::addColumn<QString>("receiverCountry");
        QTest::addColumn<QStringList>("senderEntries"); // country_name of the entries
        QTest::addColumn<QStringList>("receiverEntries");

        const QString mainland = QStringLiteral("中国内地");
        QTest::newRow("international, receiver in Japan")
            << 2 << "CN" << "JP" << QStringList{mainland} << QStringList{"日本"};
        QTest::newRow("international, sender in Hong Kong")
            << 2 << "HK" << "US" << QStringList{"中国香港"} << QStringList{"美国"};
        QTest::newRow("Hmt, both codes") << 1 << "MO" << "TW" << QStringList{"中国澳门"}
                                         << QStringList{"中国台湾"};
        QTest::newRow("names as older rows hold them")
            << 2 << "中国香港" << "日本" << QStringList{"中国香港"} << QStringList{"日本"};
        QTest::newRow("mainland without country")
            << 0 << "" << "" << QStringList{mainland} << QStringList{mainland};
        QTest::newRow("receiver country unknown to the session")
            << 2 << "CN" << "ZZ" << QStringList{mainland} << QStringList{};
    }

    void countriesOfTheEntries()
    {
        QFETCH(int, flow);
        QFETCH(QString, senderCountry);
        QFETCH(QString, receiverCountry);
        QFETCH(QStringList, senderEntries);
        QFETCH(QStringList, receiverEntries);

        DeliveryFixture fx;
        QVERIFY(fx.isValid());
        QVERIFY(addTemplate(fx));
        GlobalData *global = GlobalData::instance();
        global->setBusinessConfig(QByteArray(R"({"isSaveReceiverInfo":1})"));
        global->accountType = 1;
        // The country list of the session, as the gateway's reference data gives it.
        global->countries = {{QStringLiteral("中国内地"), QStringLiteral("CN")},
                             {QStringLiteral("中国香港"), QStringLiteral("HK")},
                             {QStringLiteral("中国澳门"), QStringLiteral("MO")},
                             {QStringLiteral("中国台湾"), QStringLiteral("TW")},
                             {QStringLiteral("美国"), QStringLiteral("US")},
                             {QStringLiteral("日本"), QStringLiteral("JP")}};

        const int id = addUnsubmitted(fx, 1);
        QVERIFY(id > 0);
        QVERIFY(fx.db()->exec(QStringLiteral("update order_waybill set waybill_order_flow = %1, "
                                             "de_country = '%2', re_country = '%3', "
                                             "re_postcode = '1600023' where seq_id = %4")
                                  .arg(flow)
                                  .arg(senderCountry, receiverCountry)
                                  .arg(id)));
        Submission run(fx);
        run.submitAll(fx);
        QTRY_COMPARE_WITH_TIMEOUT(run.printRuns, 1, 20000);
        QCOMPARE(fx.orderCount("order_status = '1' and waybill_no like 'KX%'"), 1);
        // The submission sent the codes as the row holds them.
        const QJsonObject sent = QJsonDocument::fromJson(fx.gateway().lastRequest(kSubmitPath).body)
                                     .array()
                                     .first()
                                     .toObject();
        QCOMPARE(sent.value("reCountry").toString(), receiverCountry);

        QCOMPARE(fx.column("select country_name from user_address where address_type = 0"),
                 senderEntries);
        QCOMPARE(fx.column("select country_name from user_address where address_type = 1"),
                 receiverEntries);
        if (!receiverEntries.isEmpty())
            QCOMPARE(fx.column("select post_code from user_address where address_type = 1"),
                     QStringList{"1600023"});
    }
};

QTEST_MAIN(TestSubmitAddressBook)
#include "tst_submitaddressbook.moc"
