// Two lists the gateway sends in pages that take the place of stored rows,
// against the sandbox gateway: 证件上传's 查询 (three pages of 50) and the
// volume presets (体积预设, two pages of 20), with their later page lost
// (the connection closed), never answered (held past the page's time-out),
// answered with HTTP 500 or refused ("success": false), or accepted with an
// empty "obj", without its list or a row short. The stored rows stay
// as they were before (an order still waiting for its picture among them),
// the page shows them, and one box says that the list was not refreshed,
// after what the gateway said. Answered, the whole list takes their place,
// each page asked for once.
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <memory>

#include "CatalogueScope.h"
#include "WaitBounds.h"
#include "support/WeighingFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/PageJumper.h"
#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "tool/IdCardUpload.h"
#include "tool/WeighingTables.h"
#include "tool/WeighingVolume.h"

using namespace WeighingTest;

namespace {

const QString kList = QStringLiteral("/kx_nqp_toolbox/customsClearanceService/f10/%1/50");
const QString kPresetList = QStringLiteral("/kx_nqp_toolbox/weightService/f11/%1/20");
// The lists' request time-out: a page held back ends there, and the pages
// answered come well within it on a busy machine.
constexpr int kTimeOutMs = 3000;

QJsonObject shipment(int i)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() - qint64(2) * 3600000;
    return QJsonObject{{"seqId", QString::number(7000 + i)},
                       {"waybillNo", QStringLiteral("KX3%1").arg(i, 9, 10, QLatin1Char('0'))},
                       {"orderId", QStringLiteral("LT%1").arg(7000 + i)},
                       {"deArea", "CN"},
                       {"reArea", "852"},
                       {"uploadStatus", 0},
                       {"customerCode", "7551234567"},
                       {"certType", "ID"},
                       {"certNo", QStringLiteral("H0%1").arg(i)},
                       {"reContact", QStringLiteral("收件人%1").arg(i)},
                       {"phone", QStringLiteral("8526%1").arg(i, 7, 10, QLatin1Char('0'))},
                       {"orderTime", double(ms)},
                       {"uploadTime", QJsonValue()},
                       {"remark", "待上传证件"}};
}

QJsonArray shipments(int from, int to)
{
    QJsonArray out;
    for (int i = from; i <= to; ++i)
        out.append(shipment(i));
    return out;
}

QJsonArray presets(int n, int firstId, const QString &name)
{
    QJsonArray out;
    for (int i = 1; i <= n; ++i)
        out.append(QJsonObject{{"seqId", QString::number(firstId + i)},
                               {"itemName", name.arg(i)},
                               {"itemLength", 10 + i},
                               {"itemWidth", 20},
                               {"itemHeight", 15}});
    return out;
}

} // namespace

class WholeListsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;

    DatabaseOperator *db() { return m_f->database(); }

    QStringList column(const QString &sql)
    {
        QStringList out;
        for (const QList<QVariant> &row : db()->query(sql, false)) {
            QStringList values;
            for (const QVariant &v : row)
                values << v.toString();
            out << values.join('|');
        }
        return out;
    }

    void setShipments(const QJsonArray &list)
    {
        m_f->gateway().state("customs").insert(
            WeighingFixture::kUser,
            QJsonObject{{"shipments", list}, {"pictures", QJsonObject()}, {"refuse", QJsonArray()}});
    }

    static void query(QKXIDCardUpload *page)
    {
        QTest::mouseClick(child<QPushButton>(page, "queryButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 30000);
        QTRY_VERIFY(!page->requestThread()->isRunning());
    }

    // The later page's fault and what the gateway says in the box before
    // the list's own words.
    static void faults()
    {
        QTest::addColumn<SandboxFault>("fault");
        QTest::addColumn<QString>("said");
        QTest::newRow("lost") << SandboxFault::dropConnection() << QString();
        QTest::newRow("never answered") << SandboxFault::delay(WaitBounds::kHeldBackMs) << QString();
        QTest::newRow("HTTP 500") << SandboxFault::httpStatus(500) << QString();
        QTest::newRow("refused") << SandboxFault::failure("0999", QStringLiteral("系统繁忙"))
                                 << QStringLiteral("系统繁忙\n");
        // Accepted, but not the page: an empty "obj", one without its list,
        // one with a row fewer than it says it holds.
        QTest::newRow("obj {}") << SandboxFault::rewritten([](QJsonObject &reply) {
            reply["obj"] = QJsonObject();
        }) << QString();
        QTest::newRow("without its list") << SandboxFault::rewritten([](QJsonObject &reply) {
            QJsonObject obj = reply.value("obj").toObject();
            obj.remove("lists");
            reply["obj"] = obj;
        }) << QString();
        QTest::newRow("a row short") << SandboxFault::rewritten([](QJsonObject &reply) {
            QJsonObject obj = reply.value("obj").toObject();
            QJsonArray lists = obj.value("lists").toArray();
            lists.removeLast();
            obj["lists"] = lists;
            reply["obj"] = obj;
        }) << QString();
    }

private slots:
    void init()
    {
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
        GlobalData::instance()->countries = {
            {"中国大陆", "CN"}, {"中国香港", "HK"}, {"中国澳门", "MO"}, {"中国台湾", "TW"}};
    }

    void cleanup()
    {
        DialogAnswers::clear();
        m_f.reset();
    }

    void idPictureListLaterPage_data() { faults(); }

    void idPictureListLaterPage()
    {
        QFETCH(SandboxFault, fault);
        QFETCH(QString, said);
        setShipments(shipments(1, 120));
        QKXIDCardUpload page(db());
        page.resize(1500, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.requestThread()->setTimeout(kTimeOutMs);
        query(&page);
        QCOMPARE(shownBoxes(), QStringList());
        const QString sql = QStringLiteral(
            "select ser_seq_id, operation_msg, submit_status from tb_id_picture_upload "
            "order by ser_seq_id");
        const QStringList before = column(sql);
        QCOMPARE(before.size(), 120);
        QCOMPARE(before.at(109), QStringLiteral("7110|待上传证件|未提交"));

        // The gateway's list now: 7101..7120 gone, 7121..7140 come; its
        // second page fails.
        QJsonArray now = shipments(1, 100);
        for (const QJsonValue &v : shipments(121, 140))
            now.append(v);
        setShipments(now);
        m_f->gateway().setFault(kList.arg(2), fault.times(1));
        answerBoxes(1, 0);
        query(&page);
        QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|") + said + listNotRefreshedText()});
        QCOMPARE(column(sql), before);
        QCOMPARE(m_f->gateway().requestCount(kList.arg(3)), 1); // the first query's
        QCOMPARE(page.model()->rowCount(), 50);
        QCOMPARE(page.pager()->totalPages(), 3u);
        QCOMPARE(child<QLabel>(&page, "countLabel")->text(), QStringLiteral("共有:120  已选:0  "));

        // Answered: the gateway's whole list in place of the rows, each page
        // asked for once.
        m_f->gateway().clearFaults();
        DialogAnswers::clear();
        QList<int> asked;
        for (int p = 1; p <= 3; ++p)
            asked << m_f->gateway().requestCount(kList.arg(p));
        query(&page);
        QCOMPARE(shownBoxes(), QStringList());
        for (int p = 1; p <= 3; ++p)
            QCOMPARE(m_f->gateway().requestCount(kList.arg(p)), asked.at(p - 1) + 1);
        QStringList expected;
        for (int i = 1; i <= 140; ++i)
            if (i <= 100 || i > 120)
                expected << QStringLiteral("%1|待上传证件|未提交").arg(7000 + i);
        QCOMPARE(column(sql), expected);
        QCOMPARE(child<QLabel>(&page, "countLabel")->text(), QStringLiteral("共有:120  已选:0  "));
    }

    // The box in the clerk's language, the earlier list kept.
    void idPictureListInTheClerksLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("told");
        QTest::newRow("English") << 2
                                 << QStringLiteral("Not all of the server's list came; the list was "
                                                   "not refreshed and still shows what it showed before.");
        QTest::newRow("中文繁体") << 1
                              << QStringLiteral("伺服器的列表沒有全部收到，列表沒有重新整理，仍是原來的內容。");
    }

    void idPictureListInTheClerksLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, told);
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        setShipments(shipments(1, 60));
        QKXIDCardUpload page(db());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        query(&page);
        QCOMPARE(db()->query(QStringLiteral("select count(*) from tb_id_picture_upload"), false)
                     .value(0)
                     .value(0)
                     .toInt(),
                 60);
        setShipments(shipments(1, 70));
        m_f->gateway().setFault(kList.arg(2), SandboxFault::dropConnection().times(1));
        answerBoxes(1, 0);
        query(&page);
        QCOMPARE(shownBoxes().size(), 1);
        QVERIFY2(shownBoxes().first().endsWith(QLatin1Char('|') + told),
                 qPrintable(shownBoxes().first()));
        QCOMPARE(db()->query(QStringLiteral("select count(*) from tb_id_picture_upload"), false)
                     .value(0)
                     .value(0)
                     .toInt(),
                 60);
    }

    void presetsLaterPage_data() { faults(); }

    void presetsLaterPage()
    {
        QFETCH(SandboxFault, fault);
        QFETCH(QString, said);
        m_f->setAccount({{"configurations", QJsonArray()},
                         {"presets", presets(23, 3000, QStringLiteral("纸箱%1号"))},
                         {"nextId", 9000}});
        const QString sql =
            QStringLiteral("select ser_seq_id, cargo_name from tb_weight_volume order by ser_seq_id");
        {
            QKXVolume dialog(db());
            QTRY_COMPARE(m_f->gateway().requestCount(kPresetList.arg(2)), 1);
            QTRY_VERIFY(!dialog.isBusy());
        }
        QCOMPARE(shownBoxes(), QStringList());
        const QStringList before = column(sql);
        QCOMPARE(before.size(), 23);

        // The gateway's presets now: others, and their second page fails.
        m_f->setAccount({{"configurations", QJsonArray()},
                         {"presets", presets(25, 5000, QStringLiteral("木箱%1号"))},
                         {"nextId", 9000}});
        // The network layer sends a GET once more after its connection
        // closed without a reply: the second is lost too.
        m_f->gateway().setFault(kPresetList.arg(2), fault.times(fault.closeWithoutReply ? 2 : 1));
        answerBoxes(1, 0);
        {
            QKXVolume dialog(db());
            dialog.requestThread()->setTimeout(kTimeOutMs);
            QTRY_VERIFY_WITH_TIMEOUT(!shownBoxes().isEmpty(), 30000);
            QTRY_VERIFY(!dialog.isBusy());
            QCOMPARE(shownBoxes(),
                     QStringList{QStringLiteral("提示|") + said + listNotRefreshedText()});
            QCOMPARE(column(sql), before);
            QCOMPARE(dialog.model()->rowCount(), 10);
            QCOMPARE(dialog.pager()->totalPages(), 3u);
        }

        // Answered: the gateway's presets in place of the stored ones.
        m_f->gateway().clearFaults();
        DialogAnswers::clear();
        const int asked = m_f->gateway().requestCount(kPresetList.arg(2));
        {
            QKXVolume dialog(db());
            QTRY_COMPARE(m_f->gateway().requestCount(kPresetList.arg(2)), asked + 1);
            QTRY_VERIFY(!dialog.isBusy());
        }
        QCOMPARE(shownBoxes(), QStringList());
        QStringList expected;
        for (int i = 1; i <= 25; ++i)
            expected << QStringLiteral("%1|木箱%2号").arg(5000 + i).arg(i);
        QCOMPARE(column(sql), expected);
    }
};

QTEST_MAIN(WholeListsTest)
#include "tst_wholelists.moc"
