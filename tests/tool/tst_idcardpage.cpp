// The identity-picture upload page offscreen on temporary encrypted files,
// against the sandbox gateway over HTTPS: the list query with its body, all
// server pages appended, masking and region names, the header sort, the
// date range, the counters; the upload of matched pictures two at a time,
// the pictures as the gateway decodes them, the rows the replies update, the
// result dialog, a refused reply, and the refusals before any request; the
// uploads without an answer, settled by the list query and never sent again
// while they may still arrive; and a screenshot. The range and the order
// times asked for are China time: ctest runs this file in China time, UTC and
// New York time.
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTranslator>

#include "common/GlobalData.h"
#include "common/widgets/PageJumper.h"
#include "communication/GatewayClock.h"
#include "communication/HttpThread.h"
#include "communication/ListPage.h"
#include "database/DatabaseOperator.h"
#include "platform/ChinaTime.h"
#include "platform/Clock.h"
#include "platform/SteadyClock.h"
#include "CatalogueScope.h"
#include "HeaderTitles.h"
#include "ModalSteps.h"
#include "support/ToolFixture.h"
#include "support/WeighingFixture.h"
#include "tool/IdCardUpload.h"

using namespace WeighingTest;

namespace {

const QString kList = QStringLiteral("/kx_nqp_toolbox/customsClearanceService/f10");
const QString kUpload = QStringLiteral("/kx_nqp_toolbox/customsClearanceService/f20");
// The page's request time-out where an answer is to come after it: short, and
// still long enough for an answer the gateway does not hold (the list query
// held for the busy overlay included) on a busy machine. An answer held past
// it is held several times as long.
constexpr int kTimeOutMs = 3000;

const QString kDay = QStringLiteral("yyyy-MM-dd");
const QString kTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// An edit's value as it reads.
QString text(const QDateTime &value)
{
    return value.toString(kTime);
}

// A China time of December 2026.
QDateTime chinaTime(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::OffsetFromUTC, 8 * 3600);
}

QString waybill(int i)
{
    return QStringLiteral("KX3%1").arg(i, 9, 10, QLatin1Char('0'));
}

// A shipment as the gateway lists it, ordered `hours` ago.
QJsonObject shipment(int i, int hours = 2, int uploaded = 0)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() - qint64(hours) * 3600000;
    return QJsonObject{
        {"seqId", QString::number(7000 + i)},
        {"waybillNo", waybill(i)},
        {"orderId", QStringLiteral("LT%1").arg(7000 + i)},
        {"deArea", "CN"},
        {"reArea", i % 2 ? "852" : "886"},
        {"uploadStatus", uploaded},
        {"customerCode", "7551234567"},
        {"certType", i % 3 ? "ID" : "PASSPORT"},
        {"certNo", QStringLiteral("H0%1").arg(i)},
        {"reContact", QStringLiteral("收件人%1").arg(i)},
        {"phone", QStringLiteral("8526%1").arg(i, 7, 10, QLatin1Char('0'))},
        {"orderTime", i % 2 ? QJsonValue(double(ms)) : QJsonValue(QString::number(ms))},
        {"uploadTime", QJsonValue()},
        {"remark", "待上传证件"}};
}

// English for the list's texts, as the catalogue gives them.
class EnglishListTexts : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        static const QHash<QString, QString> english{{"未提交", "Not submitted"},
                                                     {"已提交", "Submitted"},
                                                     {"身份证", "ID card"},
                                                     {"护照", "Passport"},
                                                     {"此条未匹配到数据", "No matching picture"}};
        if (qstrcmp(context, "IdPictures") != 0)
            return QString();
        return english.value(QString::fromUtf8(sourceText));
    }
    bool isEmpty() const override { return false; }
};

// Stands in for the main window's loading overlay, which the page shows and
// hides by the slots' names.
class LoadingOverlay : public QObject
{
    Q_OBJECT
public:
    bool shown = false;
public slots:
    void slot_startLoading() { shown = true; }
    void slot_stopLoading() { shown = false; }
};

} // namespace

class IdCardPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    std::unique_ptr<QKXIDCardUpload> m_page;
    std::unique_ptr<QTemporaryDir> m_dir;
    ManualSteadyClock m_steady;
    LoadingOverlay m_overlay;

    QKXIDCardUpload *page() { return m_page.get(); }

    void makePage()
    {
        m_page.reset(new QKXIDCardUpload(m_f->database()));
        m_page->resize(1500, 800);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void setShipments(const QJsonArray &list, const QJsonArray &refuse = {})
    {
        m_f->gateway().state("customs").insert(
            WeighingFixture::kUser,
            QJsonObject{{"shipments", list}, {"pictures", QJsonObject()}, {"refuse", refuse}});
    }

    QJsonObject customs()
    {
        return m_f->gateway().state("customs").value(WeighingFixture::kUser).toObject();
    }

    void query()
    {
        QTest::mouseClick(child<QPushButton>(page(), "queryButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy(), 20000);
        QTRY_VERIFY(!page()->requestThread()->isRunning());
    }

    QStringList rows(const QString &columns)
    {
        QStringList out;
        for (const QList<QVariant> &row : m_f->database()->query(
                 QStringLiteral("select %1 from tb_id_picture_upload order by ser_seq_id")
                     .arg(columns),
                 false)) {
            QStringList values;
            for (const QVariant &v : row)
                values << v.toString();
            out << values.join('|');
        }
        return out;
    }

    QString picture(const QString &name, QColor colour, QSize size = QSize(120, 80))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir->filePath(name);
        image.save(path);
        return path;
    }

private slots:
    void init()
    {
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
        DialogAnswers::setScripted(true);
        GlobalData::instance()->countries = {
            {"中国大陆", "CN"}, {"中国香港", "HK"}, {"中国澳门", "MO"}, {"中国台湾", "TW"}};
        m_dir.reset(new QTemporaryDir);
        SteadyClock::install(&m_steady);
        // Nothing heard of the gateway's clock before this case's requests.
        GatewayClock::forget();
        m_overlay.shown = false;
        GlobalData::instance()->mainWindow = &m_overlay;
    }

    void cleanup()
    {
        m_page.reset();
        m_f.reset();
        m_dir.reset();
        GlobalData::instance()->mainWindow = nullptr;
        SteadyClock::install(nullptr);
        Clock::install(nullptr);
        sandboxSetClockOffset(0);
    }

    void emptiedAtCreationWithCounters()
    {
        QStringList values;
        for (int i = 0; i < 14; ++i)
            values << QStringLiteral("x");
        QVERIFY(m_f->database()->insertIdPictureUpload({values}));
        makePage();
        QAbstractItemModelTester tester(page()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(m_f->count("tb_id_picture_upload"), 0);
        QCOMPARE(child<QLabel>(page(), "countLabel")->text(), QStringLiteral("共有:0  已选:0  "));
        QCOMPARE(page()->pager()->totalPages(), 1u);
        QCOMPARE(page()->model()->columnCount(), 17);
        QCOMPARE(page()->sortText(), QStringLiteral("ser_seq_id DESC"));
    }

    // 120 shipments: three server pages in turn, all appended.
    void allServerPagesAppended()
    {
        QJsonArray list;
        for (int i = 1; i <= 120; ++i)
            list.append(shipment(i));
        list.append(shipment(121, 24 * 10)); // ordered before the range
        setShipments(list);
        makePage();
        query();
        for (int p = 1; p <= 3; ++p)
            QCOMPARE(m_f->gateway().requestCount(kList + QStringLiteral("/%1/50").arg(p)), 1);
        QCOMPARE(m_f->gateway().requestCount(kList + "/4/50"), 0);
        QCOMPARE(m_f->count("tb_id_picture_upload"), 120);
        QCOMPARE(page()->model()->rowCount(), 50);
        QCOMPARE(page()->pager()->totalPages(), 3u);
        QCOMPARE(child<QLabel>(page(), "countLabel")->text(), QStringLiteral("共有:120  已选:0  "));
        QCOMPARE(rows("receiver_address,id_type,submit_status,receiver_name").first(),
                 QStringLiteral("中国香港|身份证|未提交|收件人1"));
        QCOMPARE(rows("receiver_address,id_type").at(1), QStringLiteral("中国台湾|身份证"));
        QCOMPARE(rows("id_type").at(2), QStringLiteral("护照"));
        // Both kinds of time arrive as the same local text.
        QCOMPARE(rows("create_time").first().size(), 19);
        QVERIFY(!rows("create_time").at(1).startsWith("1970"));
    }

    void queryBodyFromFilters_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("values");
        QTest::addColumn<QJsonValue>("uploadStatus");
        QTest::newRow("waybills by blanks, 全部")
            << 0 << waybill(1) + "  " + waybill(2) << 0 << "waybillNo"
            << QJsonValue(QJsonArray{waybill(1), waybill(2)}) << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("orders by commas, 已上传")
            << 1 << "LT7001, LT7002" << 1 << "orderId"
            << QJsonValue(QJsonArray{"LT7001", " LT7002"}) << QJsonValue("1");
        QTest::newRow("commas only, 未上传")
            << 3 << ",," << 2 << "certNo" << QJsonValue(QJsonValue::Undefined) << QJsonValue("0");
    }

    void queryBodyFromFilters()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(QString, key);
        QFETCH(QJsonValue, values);
        QFETCH(QJsonValue, uploadStatus);
        setShipments({shipment(1), shipment(2, 2, 1)});
        makePage();
        child<QComboBox>(page(), "fieldBox")->setCurrentIndex(field);
        child<QLineEdit>(page(), "searchEdit")->setText(text);
        child<QComboBox>(page(), "statusBox")->setCurrentIndex(status);
        query();
        const QJsonObject body =
            QJsonDocument::fromJson(m_f->gateway().lastRequest(kList + "/1/50").body).object();
        QCOMPARE(body.value(key), values);
        QCOMPARE(body.value("uploadStatus"), uploadStatus);
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        QCOMPARE(body.value("startTime").toString(),
                 child<QDateTimeEdit>(page(), "startEdit")->dateTime().toString(format));
        QCOMPARE(body.value("endTime").toString(),
                 child<QDateTimeEdit>(page(), "endEdit")->dateTime().toString(format));
    }

    void maskedReceivers_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "123"
                              << "收件人1|85260000001";
        QTest::newRow("name") << "4"
                              << "***|85260000001";
        QTest::newRow("both") << "45"
                              << "***|***********";
    }

    void maskedReceivers()
    {
        QFETCH(QString, digits);
        QFETCH(QString, expected);
        GlobalData::instance()->setChildEncrypt(digits);
        setShipments({shipment(1)});
        makePage();
        query();
        QCOMPARE(rows("receiver_name,receiver_tel"), QStringList{expected});
    }

    void refusedQueryAsks()
    {
        makePage();
        m_f->gateway().setFault(kList + "/1/50", SandboxFault::failure("0101", "查询条件有误"));
        answerBoxes(1);
        query();
        QCOMPARE(shownBoxes(), QStringList{"提示|查询条件有误\n" + listNotRefreshedText()});
    }

    void headerSortText_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("text");
        QTest::newRow("waybill ascending") << 4 << int(Qt::AscendingOrder) << "waybill_no ASC ";
        QTest::newRow("order time descending")
            << 14 << int(Qt::DescendingOrder) << "create_time DESC ";
    }

    void headerSortText()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QString, text);
        QJsonArray list;
        for (int i = 1; i <= 3; ++i)
            list.append(shipment(i, 10 - i));
        setShipments(list);
        makePage();
        query();
        page()->model()->sort(column, Qt::SortOrder(order));
        QCOMPARE(page()->sortText(), text);
        const QString first = page()->model()->index(0, 4).data().toString();
        QCOMPARE(first, order == int(Qt::AscendingOrder) ? waybill(1) : waybill(3));
    }

    // The order times are asked for as China time: the edits show China's
    // dates (today is China's today).
    void dateRangeRules()
    {
        makePage();
        auto *start = child<QDateTimeEdit>(page(), "startEdit");
        auto *end = child<QDateTimeEdit>(page(), "endEdit");
        const QDate today = ChinaTime::now().date();
        QCOMPARE(text(end->dateTime()), today.toString(kDay) + " 23:59:59");
        QCOMPARE(text(start->dateTime()), today.addDays(-3).toString(kDay) + " 00:00:00");
        QCOMPARE(start->minimumDateTime().date(), today.addMonths(-3).addDays(1));
        QCOMPARE(text(end->maximumDateTime()), today.toString(kDay) + " 23:59:59");
        const QDateTime earlier = start->dateTime().addDays(-1);
        end->setDateTime(earlier);
        QCOMPARE(start->dateTime(), earlier);
        child<QLineEdit>(page(), "searchEdit")->setText("x");
        child<QComboBox>(page(), "statusBox")->setCurrentIndex(2);
        QTest::mouseClick(child<QPushButton>(page(), "resetButton"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(page(), "searchEdit")->text(), QString());
        QCOMPARE(child<QComboBox>(page(), "statusBox")->currentIndex(), 0);
        QCOMPARE(text(start->dateTime()), today.addDays(-3).toString(kDay) + " 00:00:00");
        QCOMPARE(m_f->gateway().requestCount(), 0);
    }

    // The page made at 23:50 China time and left open past China's
    // midnight: the next 查询 asks up to the end of China's new today, so a
    // shipment ordered since that midnight is listed; 重置 sets China's
    // dates. In every zone of this machine (the dates of UTC and New York
    // are still the day before).
    void rangeMovesOnPastChinasMidnight()
    {
        const QDateTime evening = chinaTime(15, 23, 50);
        ManualClock clock(evening);
        Clock::install(&clock);
        sandboxSetClockOffset(evening.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
        QJsonObject before = shipment(1);
        before["orderTime"] = double(chinaTime(15, 23, 0).toMSecsSinceEpoch());
        QJsonObject after = shipment(2);
        after["orderTime"] = double(chinaTime(16, 0, 10).toMSecsSinceEpoch());
        setShipments({before, after});
        makePage();
        auto *start = child<QDateTimeEdit>(page(), "startEdit");
        auto *end = child<QDateTimeEdit>(page(), "endEdit");
        QCOMPARE(text(start->dateTime()), QStringLiteral("2026-12-12 00:00:00"));
        QCOMPARE(text(end->dateTime()), QStringLiteral("2026-12-15 23:59:59"));
        QCOMPARE(text(start->minimumDateTime()), QStringLiteral("2026-09-16 23:50:00"));
        query();
        QCOMPARE(rows("ser_seq_id"), QStringList{"7001"});

        clock.advanceSecs(40 * 60);
        m_steady.advanceSecs(40 * 60);
        sandboxSetClockOffset(clock.now().toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch());
        query();
        const QJsonObject asked = m_f->gateway().lastRequest(kList + "/1/50").jsonBody();
        QCOMPARE(asked.value("startTime").toString(), QStringLiteral("2026-12-12 00:00:00"));
        QCOMPARE(asked.value("endTime").toString(), QStringLiteral("2026-12-16 23:59:59"));
        QCOMPARE(rows("ser_seq_id"), (QStringList{"7001", "7002"}));
        QCOMPARE(text(end->maximumDateTime()), QStringLiteral("2026-12-16 23:59:59"));
        QCOMPARE(text(start->minimumDateTime()), QStringLiteral("2026-09-17 00:30:00"));
        // The create times are shown in this machine's zone.
        QCOMPARE(rows("create_time").last(),
                 QDateTime::fromMSecsSinceEpoch(chinaTime(16, 0, 10).toMSecsSinceEpoch())
                     .toString(kTime));

        QTest::mouseClick(child<QPushButton>(page(), "resetButton"), Qt::LeftButton);
        QCOMPARE(text(start->dateTime()), QStringLiteral("2026-12-13 00:00:00"));
        QCOMPARE(text(end->dateTime()), QStringLiteral("2026-12-16 23:59:59"));
    }

    // Three rows with pictures: two requests, the pictures decode at the
    // gateway, the replies update the rows, the result dialog counts them
    // (the row that matched no picture among the failures).
    void threeRowsTwoRequests()
    {
        QJsonArray list;
        for (int i = 1; i <= 4; ++i)
            list.append(shipment(i));
        setShipments(list, QJsonArray{"7003"});
        makePage();
        query();
        const QStringList files{picture(waybill(1) + ".jpg", Qt::red),
                                picture(waybill(2) + "-2.png", Qt::blue),
                                picture(waybill(2) + "-1.png", Qt::green),
                                picture("收件人3+85260000003.png", Qt::yellow)};
        ModalSteps steps;
        steps.add([](QWidget *w) {
            auto *dialog = qobject_cast<QKXResultDialog *>(w);
            QVERIFY(dialog);
            QCOMPARE(
                dialog->textLabel->text(),
                QStringLiteral("上传结果：\n1、上传图片成功运单数量：2条\n2、上传失败数量：2条"));
            QTest::mouseClick(dialog->doneButton, Qt::LeftButton);
        });
        QList<IdPictures::Candidate> candidates;
        for (int i = 1; i <= 4; ++i)
            candidates << IdPictures::Candidate{
                QString::number(7000 + i), waybill(i), QStringLiteral("收件人%1").arg(i),
                QStringLiteral("8526%1").arg(i, 7, 10, QLatin1Char('0'))};
        page()->matchAndUpload(candidates, files);
        QVERIFY(page()->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy(), 20000);
        QCOMPARE(steps.remaining(), 0);
        // The refused picture and the row without one.
        QCOMPARE(page()->lastResult(), qMakePair(2, 2));
        const QList<SandboxRequest> sent = m_f->gateway().requests(kUpload);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(QJsonDocument::fromJson(sent.at(0).body).array().size(), 2);
        QCOMPARE(QJsonDocument::fromJson(sent.at(1).body).array().size(), 1);
        const QJsonObject pictures = customs().value("pictures").toObject();
        QCOMPARE(pictures.keys(), (QStringList{"7001", "7002"}));
        const QImage joined = QImage::fromData(
            QByteArray::fromBase64(pictures.value("7002").toString().toLatin1()), "JPEG");
        QCOMPARE(joined.size(), QSize(250, 80));
        QVERIFY(qRed(joined.pixel(20, 20)) < 60 && qGreen(joined.pixel(20, 20)) > 200);
        QCOMPARE(
            rows("ser_seq_id,submit_status,operation_msg"),
            (QStringList{"7001|已提交|上传成功", "7002|已提交|上传成功",
                         "7003|未提交|证件信息与收件人不一致", "7004|未提交|此条未匹配到数据"}));
        QCOMPARE(rows("submit_time").first().size(), 19);
    }

    void unansweredUploadIsSettledByTheQuery_data()
    {
        QTest::addColumn<SandboxFault>("fault"); // on the first of the two uploads
        QTest::addColumn<bool>("takenFirst");    // before the settling query
        QTest::newRow("reply lost") << SandboxFault::dropConnection() << true;
        QTest::newRow("an empty obj") << SandboxFault::rawBody(R"({"obj":{}})") << true;
        QTest::newRow("http 500") << SandboxFault::httpStatus(500) << true;
        QTest::newRow("answer after the time-out") << SandboxFault::delay(3 * kTimeOutMs) << true;
        QTest::newRow("an answer naming no row") << SandboxFault::rewritten([](QJsonObject &reply) {
            reply["obj"] = QJsonArray();
        }) << true;
        QTest::newRow("taken after the settling query") << SandboxFault::actLate(3 * kTimeOutMs) << false;
    }

    // The first of two uploads gets no answer the page can use; the gateway
    // takes its pictures (one of them refused) before the list query for its
    // two rows, sent at once, or only after it. A row the list shows
    // uploaded counts so; one it shows not uploaded may still arrive: it
    // stays not confirmed with its note, and the next 批量上传 asks the
    // gateway first, finds the late picture, and sends nothing again.
    void unansweredUploadIsSettledByTheQuery()
    {
        QFETCH(SandboxFault, fault);
        QFETCH(bool, takenFirst);
        setShipments({shipment(1), shipment(2), shipment(3), shipment(4)}, QJsonArray{"7002"});
        makePage();
        query();
        page()->requestThread()->setTimeout(kTimeOutMs);
        const QString list = kList + "/1/50";
        const int listsBefore = m_f->gateway().requestCount(list);
        m_f->gateway().setFault(kUpload, fault.times(1));
        // The settling query is held a while: the page shows it is busy.
        m_f->gateway().setFault(list, SandboxFault::delay(300).times(1));
        QString shown;
        ModalSteps steps;
        steps.add([&shown](QWidget *w) {
            auto *dialog = qobject_cast<QKXResultDialog *>(w);
            QVERIFY(dialog);
            shown = dialog->textLabel->text();
            QTest::mouseClick(dialog->doneButton, Qt::LeftButton);
        });
        QList<IdPictures::Candidate> candidates;
        QStringList files;
        for (int i = 1; i <= 4; ++i) {
            candidates << IdPictures::Candidate{QString::number(7000 + i), waybill(i), "", ""};
            files << picture(waybill(i) + ".png", Qt::gray);
        }
        page()->matchAndUpload(candidates, files);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(list), listsBefore + 1, 20000);
        QVERIFY(page()->isBusy());
        QVERIFY(m_overlay.shown);
        QTRY_VERIFY_WITH_TIMEOUT(steps.remaining() == 0, 20000);
        QTRY_VERIFY(!page()->isBusy());
        QVERIFY(!m_overlay.shown);
        const int open = takenFirst ? 1 : 2;
        QCOMPARE(shown, QStringLiteral("上传结果：\n1、上传图片成功运单数量：%1条\n2、上传失败数量：0条\n"
                                       "3、未收到应答、结果未确认数量：%2条\n（再次上传前先向服务器核对）")
                            .arg(4 - open)
                            .arg(open));
        QCOMPARE(page()->lastResult(), qMakePair(4 - open, 0));
        QCOMPARE(page()->lastUnconfirmed(), open);
        QCOMPARE(m_f->gateway().requestCount(kUpload), 2);
        QCOMPARE(m_f->gateway().requestCount(list), listsBefore + 1);
        const QJsonObject asked = m_f->gateway().lastRequest(list).jsonBody();
        QCOMPARE(asked.value("waybillNo").toArray(), (QJsonArray{waybill(1), waybill(2)}));
        QVERIFY(!asked.contains("uploadStatus"));
        const QString waiting = QStringLiteral("未提交|未收到应答，上传结果待核对");
        QCOMPARE(rows("ser_seq_id,submit_status,operation_msg"),
                 (QStringList{takenFirst ? "7001|已提交|已上传" : "7001|" + waiting, "7002|" + waiting,
                              "7003|已提交|上传成功", "7004|已提交|上传成功"}));
        QCOMPARE(page()->unconfirmedRows().size(), open);

        // The gateway has both now (7002's refused). 批量上传 asks for the
        // rows first: 7001 is uploaded, 7002 still not and may arrive yet.
        QTRY_VERIFY_WITH_TIMEOUT(customs().value("pictures").toObject().contains("7001"), 20000);
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(page(), "batchButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownBoxes().isEmpty(), 20000);
        QCOMPARE(shownBoxes(), QStringList{"提示|没有需要上传的运单"});
        QTRY_VERIFY(!page()->isBusy());
        QCOMPARE(m_f->gateway().requestCount(kUpload), 2);
        QCOMPARE(m_f->gateway().requestCount(list), listsBefore + 2);
        QCOMPARE(rows("ser_seq_id,submit_status,operation_msg"),
                 (QStringList{"7001|已提交|已上传", "7002|" + waiting, "7003|已提交|上传成功",
                              "7004|已提交|上传成功"}));
        QCOMPARE(page()->unconfirmedRows(), QStringList{"7002"});
    }

    // An upload that reaches the gateway only long after: its row stays not
    // confirmed through 查询 and a new page (as after a restart), gets no
    // picture again, and the clerk is told to wait. Ten minutes on the
    // steady clock after the sending, the list showing it not uploaded
    // settles it: its note says it may be uploaded again, and it is.
    void unconfirmedRowWaitsOutItsTime()
    {
        setShipments({shipment(1), shipment(2)});
        makePage();
        query();
        page()->requestThread()->setTimeout(kTimeOutMs);
        m_f->gateway().setFault(kUpload, SandboxFault::actLate(3600 * 1000).times(1));
        ModalSteps steps;
        steps.add(ModalSteps::click("doneButton"));
        page()->matchAndUpload({IdPictures::Candidate{"7001", waybill(1), "", ""}},
                               {picture(waybill(1) + ".png", Qt::gray)});
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy() && steps.remaining() == 0, 20000);
        QCOMPARE(page()->lastUnconfirmed(), 1);
        const QString waiting = QStringLiteral("7001|未提交|未收到应答，上传结果待核对");
        const QString sentAt = rows("submit_time").first();
        QCOMPARE(sentAt.size(), 19);

        query();
        QCOMPARE(rows("ser_seq_id,submit_status,operation_msg"),
                 (QStringList{waiting, "7002|未提交|待上传证件"}));
        m_page.reset();
        makePage();
        QCOMPARE(rows("ser_seq_id,submit_status,operation_msg,submit_time"),
                 QStringList{waiting + "|" + sentAt});
        QCOMPARE(page()->unconfirmedRows(), QStringList{"7001"});
        QCOMPARE(page()->model()->rowCount(), 1);

        // Nine minutes on: the list shows it not uploaded yet.
        m_steady.advanceSecs(9 * 60);
        const QString list = kList + "/1/50";
        const int listsBefore = m_f->gateway().requestCount(list);
        const QModelIndex link = page()->model()->index(0, QKXIDCardUpload::kLinkColumn);
        answerBoxes(1);
        page()->slotRowUpload(link);
        QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 20000);
        QCOMPARE(shownBoxes().first(),
                 QStringLiteral("提示|该运单上次上传未收到应答，服务器上的结果尚未确认，请稍后再试。"));
        QTRY_VERIFY(!page()->isBusy());
        QCOMPARE(m_f->gateway().requestCount(list), listsBefore + 1);
        QCOMPARE(m_f->gateway().requestCount(kUpload), 1);
        QCOMPARE(rows("ser_seq_id,submit_status,operation_msg"), QStringList{waiting});

        // Ten: settled as not uploaded; the picture goes again, the page
        // busy until its answer.
        m_steady.advanceSecs(60);
        QString noteAtChoice;
        bool overlayAtChoice = true;
        steps.add([&](QWidget *w) {
            noteAtChoice = rows("operation_msg").first();
            overlayAtChoice = m_overlay.shown;
            ModalSteps::click("uploadButton")(w);
        });
        steps.add(ModalSteps::click("doneButton"));
        DialogAnswers::queueFileNames({picture(waybill(1) + ".jpg", Qt::red)});
        m_f->gateway().setFault(kUpload, SandboxFault::delay(300).times(1));
        page()->slotRowUpload(link);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kUpload), 2, 20000);
        QVERIFY(page()->isBusy());
        QVERIFY(m_overlay.shown);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy() && steps.remaining() == 0, 20000);
        QCOMPARE(noteAtChoice, QStringLiteral("未收到应答，服务器显示未提交，可重新上传"));
        QVERIFY(!overlayAtChoice);
        QVERIFY(!m_overlay.shown);
        QCOMPARE(m_f->gateway().requestCount(list), listsBefore + 2);
        QCOMPARE(rows("ser_seq_id,submit_status,operation_msg"),
                 QStringList{"7001|已提交|上传成功"});
        QVERIFY(page()->unconfirmedRows().isEmpty());
        QCOMPARE(shownBoxes().size(), 1);
    }

    void restartWithTheClockAheadEndsNoWait_data()
    {
        QTest::addColumn<bool>("takenLate"); // the gateway takes the picture meanwhile
        QTest::newRow("the list settles it") << true;
        QTest::newRow("ten minutes of the next run") << false;
    }

    // An upload held on its way, then the program killed; it starts again
    // with the wall clock an hour ahead and a steady clock of its own. The
    // row stays not confirmed and its 上传 stays closed, also nine minutes
    // on, until the list shows the picture taken (nothing goes again), or
    // ten minutes of this run have passed (it may go again).
    void restartWithTheClockAheadEndsNoWait()
    {
        QFETCH(bool, takenLate);
        setShipments({shipment(1), shipment(2)});
        makePage();
        query();
        page()->requestThread()->setTimeout(kTimeOutMs);
        m_f->gateway().setFault(kUpload, SandboxFault::actLate(3600 * 1000).times(1));
        {
            ModalSteps steps;
            steps.add(ModalSteps::click("doneButton"));
            page()->matchAndUpload({IdPictures::Candidate{"7001", waybill(1), "", ""}},
                                   {picture(waybill(1) + ".png", Qt::gray)});
            QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy() && steps.remaining() == 0, 20000);
        }
        QCOMPARE(page()->lastUnconfirmed(), 1);
        m_page.reset();

        ManualSteadyClock nextRun(5000);
        SteadyClock::install(&nextRun);
        AheadClock ahead(3600);
        Clock::install(&ahead);
        const auto restoreClocks = qScopeGuard([this] {
            m_page.reset();
            Clock::install(nullptr);
            SteadyClock::install(&m_steady);
        });
        makePage();
        const QString waiting = QStringLiteral("7001|未提交|未收到应答，上传结果待核对");
        QCOMPARE(rows("ser_seq_id,submit_status,operation_msg"), QStringList{waiting});
        const QString list = kList + "/1/50";
        const QModelIndex link = page()->model()->index(0, QKXIDCardUpload::kLinkColumn);
        const QString wait =
            QStringLiteral("提示|该运单上次上传未收到应答，服务器上的结果尚未确认，请稍后再试。");
        for (int minutes : {0, 9}) {
            nextRun.advanceSecs(minutes * 60);
            const int listsBefore = m_f->gateway().requestCount(list);
            // The picture's choice must not open.
            ModalSteps steps;
            steps.add([](QWidget *w) { w->close(); });
            answerBoxes(1);
            page()->slotRowUpload(link);
            QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 20000);
            QCOMPARE(shownBoxes().first(), wait);
            QTRY_VERIFY(!page()->isBusy());
            QCOMPARE(steps.remaining(), 1);
            QCOMPARE(m_f->gateway().requestCount(list), listsBefore + 1);
            QCOMPARE(rows("ser_seq_id,submit_status,operation_msg"), QStringList{waiting});
            QCOMPARE(page()->unconfirmedRows(), QStringList{"7001"});
            DialogAnswers::clear();
            DialogAnswers::setScripted(true);
        }

        if (takenLate) {
            // The held upload arrives: the gateway lists the picture taken.
            QJsonObject state = customs();
            QJsonArray listed = state.value("shipments").toArray();
            QJsonObject taken = listed.at(0).toObject();
            taken["uploadStatus"] = 1;
            taken["remark"] = QStringLiteral("已上传");
            listed[0] = taken;
            state["shipments"] = listed;
            m_f->gateway().state("customs").insert(WeighingFixture::kUser, state);
            answerBoxes(1);
            page()->slotRowUpload(link);
            QTRY_COMPARE_WITH_TIMEOUT(shownBoxes().size(), 1, 20000);
            QCOMPARE(shownBoxes().first(), QStringLiteral("提示|已上传成功运单不需要再次提交"));
            QTRY_VERIFY(!page()->isBusy());
            QCOMPARE(rows("ser_seq_id,submit_status"), QStringList{"7001|已提交"});
            QVERIFY(page()->unconfirmedRows().isEmpty());
            QCOMPARE(m_f->gateway().requestCount(kUpload), 1);
            return;
        }
        // Ten minutes of this run: not taken, the picture may go again.
        nextRun.advanceSecs(61);
        ModalSteps steps;
        steps.add(ModalSteps::click("uploadButton"));
        steps.add(ModalSteps::click("doneButton"));
        DialogAnswers::queueFileNames({picture(waybill(1) + ".jpg", Qt::red)});
        page()->slotRowUpload(link);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->gateway().requestCount(kUpload), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy() && steps.remaining() == 0, 20000);
        QCOMPARE(rows("ser_seq_id,submit_status,operation_msg"),
                 QStringList{"7001|已提交|上传成功"});
    }

    // The query cannot settle them either: the result tells the rows as not
    // confirmed, they keep a note, and no picture of theirs goes again
    // before the next upload has asked the gateway for them.
    void unsettledRowsAreAskedForBeforeTheNextUpload()
    {
        setShipments({shipment(1), shipment(2)});
        makePage();
        query();
        m_f->gateway().setFault(kUpload, SandboxFault::dropConnection().times(1));
        m_f->gateway().setFault(kList + "/1/50", SandboxFault::httpStatus(500).times(1));
        QString shown;
        ModalSteps steps;
        steps.add([&shown](QWidget *w) {
            auto *dialog = qobject_cast<QKXResultDialog *>(w);
            QVERIFY(dialog);
            shown = dialog->textLabel->text();
            // the third line is shown whole
            QVERIFY(dialog->textLabel->width() >= dialog->textLabel->sizeHint().width());
            QVERIFY(dialog->rect().contains(dialog->textLabel->geometry()));
            const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                QVERIFY(dialog->grab().save(dir + "/id-picture-result-unconfirmed.png"));
            QTest::mouseClick(dialog->doneButton, Qt::LeftButton);
        });
        page()->matchAndUpload({IdPictures::Candidate{"7001", waybill(1), "", ""},
                                IdPictures::Candidate{"7002", waybill(2), "", ""}},
                               {picture(waybill(1) + ".png", Qt::gray),
                                picture(waybill(2) + ".png", Qt::gray)});
        QTRY_VERIFY_WITH_TIMEOUT(steps.remaining() == 0, 20000);
        QTRY_VERIFY(!page()->isBusy());
        QCOMPARE(shown, QStringLiteral("上传结果：\n1、上传图片成功运单数量：0条\n2、上传失败数量：0条\n"
                                       "3、未收到应答、结果未确认数量：2条\n（再次上传前先向服务器核对）"));
        QCOMPARE(page()->lastUnconfirmed(), 2);
        QCOMPARE(page()->unconfirmedRows(), (QStringList{"7001", "7002"}));
        QCOMPARE(rows("ser_seq_id,submit_status,operation_msg"),
                 (QStringList{"7001|未提交|未收到应答，上传结果待核对",
                              "7002|未提交|未收到应答，上传结果待核对"}));

        // 批量上传: the rows are asked for first; the gateway holds both
        // pictures, so nothing is left to upload.
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(page(), "batchButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!shownBoxes().isEmpty(), 20000);
        QCOMPARE(shownBoxes(), QStringList{"提示|没有需要上传的运单"});
        QTRY_VERIFY(!page()->isBusy());
        QCOMPARE(m_f->gateway().requestCount(kUpload), 1);
        QCOMPARE(rows("ser_seq_id,submit_status"), (QStringList{"7001|已提交", "7002|已提交"}));
        QVERIFY(page()->unconfirmedRows().isEmpty());
    }

    void refusedUploadShownOnce()
    {
        setShipments({shipment(1), shipment(2), shipment(3)});
        makePage();
        query();
        m_f->gateway().setFault(kUpload, SandboxFault::failure("0109", "证件服务维护中"));
        answerBoxes(1);
        ModalSteps steps;
        steps.add(ModalSteps::click("doneButton"));
        QList<IdPictures::Candidate> candidates;
        QStringList files;
        for (int i = 1; i <= 3; ++i) {
            candidates << IdPictures::Candidate{QString::number(7000 + i), waybill(i), "", ""};
            files << picture(waybill(i) + ".png", Qt::gray);
        }
        page()->matchAndUpload(candidates, files);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy(), 20000);
        QTRY_COMPARE(steps.remaining(), 0);
        QCOMPARE(m_f->gateway().requestCount(kUpload), 2);
        QCOMPARE(shownBoxes(), QStringList{"提示|证件服务维护中"});
        QCOMPARE(page()->lastResult(), qMakePair(0, 0));
        QCOMPARE(rows("submit_status"), (QStringList{"未提交", "未提交", "未提交"}));
    }

    void resultIdShapes_data()
    {
        QTest::addColumn<QString>("shape"); // of "seqId" in the upload's result
        QTest::addColumn<bool>("named");    // the result names shipment 7001
        QTest::newRow("text") << "text" << true;
        QTest::newRow("number") << "number" << true;
        QTest::newRow("null") << "null" << false;
        QTest::newRow("empty text") << "empty" << false;
        QTest::newRow("object") << "object" << false;
        QTest::newRow("array") << "array" << false;
        QTest::newRow("another shipment") << "another" << false;
        QTest::newRow("named twice") << "twice" << true;
    }

    // The upload's result names its shipment by "seqId" as the gateway may.
    // A result that names none marks no row, not even a listed row that has
    // no server id itself; so does a result for a listed shipment the upload
    // did not send, and a second result for one it did. Such results count
    // for no row: the row sent and not named is asked for by the list query,
    // which finds its picture at the gateway.
    void resultIdShapes()
    {
        QFETCH(QString, shape);
        QFETCH(bool, named);
        QJsonObject withoutId = shipment(5);
        withoutId["seqId"] = QJsonValue::Null;
        setShipments({shipment(1), shipment(2), withoutId});
        QJsonObject state = customs();
        state["idsAsNumbers"] = shape == "number";
        m_f->gateway().state("customs").insert(WeighingFixture::kUser, state);
        makePage();
        query();
        QCOMPARE(rows("ser_seq_id,submit_status"),
                 (QStringList{"|未提交", "7001|未提交", "7002|未提交"}));
        const QHash<QString, QJsonValue> other{{"null", QJsonValue::Null},
                                               {"empty", QString()},
                                               {"object", QJsonObject{{"id", 7001}}},
                                               {"array", QJsonArray{7001}},
                                               {"another", "7002"}};
        if (other.contains(shape)) {
            const QJsonValue id = other.value(shape);
            m_f->gateway().setFault(kUpload, SandboxFault::rewritten([id](QJsonObject &reply) {
                                        QJsonArray results = reply.value("obj").toArray();
                                        QJsonObject first = results.at(0).toObject();
                                        first["seqId"] = id;
                                        results[0] = first;
                                        reply["obj"] = results;
                                    }));
        } else if (shape == "twice") {
            m_f->gateway().setFault(kUpload, SandboxFault::rewritten([](QJsonObject &reply) {
                                        QJsonArray results = reply.value("obj").toArray();
                                        results.append(results.at(0));
                                        reply["obj"] = results;
                                    }));
        }
        const int listsBefore = m_f->gateway().requestCount(kList + "/1/50");
        ModalSteps steps;
        steps.add(ModalSteps::click("doneButton"));
        page()->matchAndUpload({IdPictures::Candidate{"7001", waybill(1), "", ""}},
                               {picture(waybill(1) + ".png", Qt::gray)});
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy(), 20000);
        QTRY_COMPARE(steps.remaining(), 0);
        QCOMPARE(m_f->gateway().requestCount(kUpload), 1);
        QCOMPARE(page()->lastResult(), qMakePair(1, 0));
        QCOMPARE(page()->lastUnconfirmed(), 0);
        // the query that settled the row not named, and only that one
        QCOMPARE(m_f->gateway().requestCount(kList + "/1/50"), named ? listsBefore : listsBefore + 1);
        if (!named)
            QCOMPARE(m_f->gateway().lastRequest(kList + "/1/50").jsonBody().value("waybillNo").toArray(),
                     QJsonArray{waybill(1)});
        QCOMPARE(rows("ser_seq_id,submit_status"),
                 (QStringList{"|未提交", "7001|已提交", "7002|未提交"}));
    }

    void batchRefusals_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("box");
        QTest::newRow("51 files") << 51 << "提示|所选择的图片不能超过50张";
        QTest::newRow("dialog cancelled") << 0 << "";
    }

    // 51 files change nothing; a cancelled file dialog marks every
    // candidate as unmatched and sends nothing.
    void batchRefusals()
    {
        QFETCH(int, files);
        QFETCH(QString, box);
        setShipments({shipment(1), shipment(2), shipment(3, 2, 1)});
        makePage();
        query();
        ModalSteps steps;
        steps.add(ModalSteps::click("uploadButton"));
        QStringList paths;
        for (int i = 0; i < files; ++i)
            paths << picture(waybill(1) + QStringLiteral("-%1.jpg").arg(i), Qt::red, QSize(8, 8));
        DialogAnswers::queueFileNames(paths);
        if (!box.isEmpty())
            answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(page(), "batchButton"), Qt::LeftButton);
        QTRY_VERIFY(!page()->isBusy());
        QCOMPARE(steps.remaining(), 0);
        QCOMPARE(shownBoxes(), box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(rows("operation_msg"),
                 files ? (QStringList{"待上传证件", "待上传证件", "待上传证件"})
                       : (QStringList{"此条未匹配到数据", "此条未匹配到数据", "待上传证件"}));
        QCOMPARE(m_f->gateway().requestCount(kUpload), 0);
    }

    void rowLink()
    {
        setShipments({shipment(1), shipment(2, 2, 1)});
        makePage();
        query();
        // Newest server id first: row 0 is the uploaded one.
        answerBoxes(1);
        page()->slotRowUpload(page()->model()->index(0, QKXIDCardUpload::kLinkColumn));
        QCOMPARE(shownBoxes(), QStringList{"提示|已上传成功运单不需要再次提交"});
        ModalSteps steps;
        // Three pictures for one row change nothing.
        steps.add(ModalSteps::click("uploadButton"));
        const QString third = picture(waybill(1) + ".png", Qt::gray);
        DialogAnswers::queueFileNames({third, third, third});
        answerBoxes(1);
        page()->slotRowUpload(page()->model()->index(1, QKXIDCardUpload::kLinkColumn));
        QCOMPARE(shownBoxes().last(), QStringLiteral("提示|每条运单最多选择2张图片"));
        QCOMPARE(rows("operation_msg").first(), QStringLiteral("待上传证件"));
        QVERIFY(!page()->isBusy());
        steps.add(ModalSteps::click("uploadButton"));
        steps.add(ModalSteps::click("doneButton"));
        DialogAnswers::queueFileNames(
            {picture(waybill(1) + "-1.jpg", Qt::red), picture(waybill(1) + "-2.jpg", Qt::blue)});
        page()->slotRowUpload(page()->model()->index(1, QKXIDCardUpload::kLinkColumn));
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy() && steps.remaining() == 0, 20000);
        QCOMPARE(rows("submit_status"), (QStringList{"已提交", "已提交"}));
        QCOMPARE(m_f->gateway().requestCount(kUpload), 1);
        QCOMPARE(GlobalData::instance()->lastDirectory(), m_dir->path());
    }

    // The marks shown are the shipments the upload takes, after a header
    // sort and a page jump too: a mark clicked away on the second page
    // keeps that shipment out of the batch.
    void ticksFollowSortAndPageJump()
    {
        QJsonArray list;
        for (int i = 1; i <= 60; ++i)
            list.append(shipment(i));
        setShipments(list);
        makePage();
        query();
        auto *table = child<QTableView>(page(), "idTable");
        auto clickTick = [table](int row) {
            const QRect cell = table->visualRect(table->model()->index(row, 0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        };
        // What is shown ticked, by waybill, and what the table holds.
        auto shown = [this] {
            QStringList out;
            for (int row = 0; row < page()->model()->rowCount(); ++row)
                if (page()->model()->isRowTicked(row))
                    out << page()->model()->index(row, 4).data().toString();
            return out;
        };
        auto stored = [this] {
            QStringList out;
            for (const QList<QVariant> &row : m_f->database()->query(
                     QStringLiteral("select waybill_no from tb_id_picture_upload where "
                                    "select_status = 1 order by waybill_no"),
                     false))
                out << row.value(0).toString();
            return out;
        };
        // Newest server id first: rows 0 and 2 are shipments 60 and 58.
        clickTick(0);
        clickTick(2);
        QCOMPARE(shown(), (QStringList{waybill(60), waybill(58)}));
        QCOMPARE(stored(), (QStringList{waybill(58), waybill(60)}));
        QCOMPARE(child<QLabel>(page(), "countLabel")->text(), QStringLiteral("共有:60  已选:2  "));

        table->sortByColumn(4, Qt::AscendingOrder);
        QCOMPARE(page()->sortText(), QStringLiteral("waybill_no ASC "));
        QCOMPARE(page()->model()->index(0, 4).data().toString(), waybill(1));
        QCOMPARE(shown(), QStringList());

        QTest::mouseClick(child<QPushButton>(page()->pager(), "nextButton"), Qt::LeftButton);
        QCOMPARE(page()->pager()->currentPage(), 1u);
        QCOMPARE(page()->model()->index(0, 4).data().toString(), waybill(51));
        QCOMPARE(shown(), (QStringList{waybill(58), waybill(60)}));
        clickTick(7); // shipment 58: its mark goes
        clickTick(4); // shipment 55
        QCOMPARE(shown(), (QStringList{waybill(55), waybill(60)}));
        QCOMPARE(stored(), (QStringList{waybill(55), waybill(60)}));

        ModalSteps steps;
        steps.add(ModalSteps::click("uploadButton"));
        steps.add(ModalSteps::click("doneButton"));
        DialogAnswers::queueFileNames(
            {picture(waybill(1) + ".jpg", Qt::red), picture(waybill(55) + ".jpg", Qt::green),
             picture(waybill(58) + ".jpg", Qt::blue), picture(waybill(60) + ".png", Qt::gray)});
        QTest::mouseClick(child<QPushButton>(page(), "batchButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy() && steps.remaining() == 0, 20000);
        QCOMPARE(customs().value("pictures").toObject().keys(), (QStringList{"7055", "7060"}));
        QCOMPARE(page()->lastResult(), qMakePair(2, 0));
    }

    // "继续上传" opens the next batch once the reply handling has returned.
    void continueStartsNextBatch()
    {
        setShipments({shipment(1), shipment(2)});
        makePage();
        query();
        ModalSteps steps;
        steps.add(ModalSteps::click("uploadButton"));
        steps.add(ModalSteps::click("continueButton"));
        steps.add([](QWidget *w) { static_cast<QDialog *>(w)->reject(); }); // the next rules dialog
        DialogAnswers::queueFileNames({picture(waybill(1) + ".jpg", Qt::red)});
        QTest::mouseClick(child<QPushButton>(page(), "batchButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(steps.remaining() == 0, 20000);
        QCOMPARE(steps.seen(), (QStringList{"QKXDialog", "QKXResultDialog", "QKXDialog"}));
        QVERIFY(!page()->isBusy());
        QCOMPARE(rows("submit_status"), (QStringList{"已提交", "未提交"}));
    }

    // Under English the list shows the status, ID type and note translated,
    // while the table keeps the source texts the page compares with: a row
    // stored as "已提交" is still refused, the unmatched one still uploads.
    void englishShownStoredKept()
    {
        EnglishListTexts english;
        QVERIFY(QCoreApplication::installTranslator(&english));
        setShipments({shipment(1), shipment(3, 2, 1)});
        makePage();
        query();
        QCOMPARE(rows("ser_seq_id,submit_status,id_type"),
                 (QStringList{"7001|未提交|身份证", "7003|已提交|护照"}));
        QKXIDQueryModel *model = page()->model();
        const auto shown = [model](int row, int column) {
            return model->index(row, column).data().toString();
        };
        // Newest server id first.
        QCOMPARE(shown(0, 2), QStringLiteral("7003"));
        QCOMPARE(shown(0, 8), QStringLiteral("Submitted"));
        QCOMPARE(shown(0, 10), QStringLiteral("Passport"));
        QCOMPARE(shown(1, 8), QStringLiteral("Not submitted"));
        QCOMPARE(shown(1, 10), QStringLiteral("ID card"));
        // A note from the server is shown as it came.
        QCOMPARE(shown(1, 3), QStringLiteral("待上传证件"));
        QCOMPARE(shown(1, 4), waybill(1));

        answerBoxes(1);
        page()->slotRowUpload(model->index(0, QKXIDCardUpload::kLinkColumn));
        QCOMPARE(shownBoxes().last(), QStringLiteral("提示|已上传成功运单不需要再次提交"));
        QCOMPARE(m_f->gateway().requestCount(kUpload), 0);

        // No picture matches: nothing is sent, the row gets the local note.
        page()->matchAndUpload({IdPictures::Candidate{"7001", waybill(1), QStringLiteral("收件人1"),
                                                      QStringLiteral("85260000001")}},
                               {picture("unrelated.jpg", Qt::red)});
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy(), 20000);
        QCOMPARE(m_f->gateway().requestCount(kUpload), 0);
        QCOMPARE(rows("ser_seq_id,submit_status,operation_msg").first(),
                 QStringLiteral("7001|未提交|此条未匹配到数据"));
        QCOMPARE(shown(1, 3), QStringLiteral("No matching picture"));
        QVERIFY(QCoreApplication::removeTranslator(&english));
        QCOMPARE(shown(1, 8), QStringLiteral("未提交"));
    }

    // The numbers a clerk reads off the list are shown whole in the client's
    // font: a 12-digit Taiwan phone, the waybill, the order time.
    void numbersShownWhole()
    {
        ClientFontScope font;
        QJsonObject taiwan = shipment(1);
        taiwan["phone"] = QStringLiteral("886912345678");
        setShipments({taiwan, shipment(2)});
        makePage();
        query();
        // The view's own measure of a column's widest cell and caption.
        QAbstractItemView *table = child<QTableView>(page(), "idTable");
        auto *view = child<QTableView>(page(), "idTable");
        QCOMPARE(page()->model()->rowCount(), 2);
        QCOMPARE(page()->model()->index(1, 13).data().toString(), QStringLiteral("886912345678"));
        for (int column : {4, 13, 14})
            QVERIFY2(view->columnWidth(column) >= table->sizeHintForColumn(column),
                     qPrintable(QStringLiteral("column %1: %2 < %3")
                                    .arg(column)
                                    .arg(view->columnWidth(column))
                                    .arg(table->sizeHintForColumn(column))));
    }

    void titlesWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 2;
        QTest::newRow("中文繁体") << 1;
    }

    // Under the catalogues every shown column of the list is as wide as its
    // title needs (English titles are long).
    void titlesWhole()
    {
        QFETCH(int, language);
        ClientFontScope font;
        const CatalogueScope catalogue(language);
        QVERIFY(catalogue.isValid());
        setShipments({shipment(1), shipment(2)});
        makePage();
        query();
        QCoreApplication::processEvents();
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(page()->grab().save(dir + QStringLiteral("/id-picture-upload-%1.png").arg(language)));
        QTableView *table = nullptr;
        for (QTableView *view : page()->findChildren<QTableView *>())
            if (view->model() == page()->model())
                table = view;
        QVERIFY(table);
        // The first column shows the tick-all box, not its title.
        const QStringList cut = cutHeaderTitles(table->horizontalHeader(), 1);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1String(", "))));
    }

    void screenshot()
    {
        ClientFontScope font;
        QJsonArray list;
        for (int i = 1; i <= 12; ++i)
            list.append(shipment(i, i, i == 4 ? 1 : 0));
        setShipments(list);
        makePage();
        query();
        page()->on_headerView_checkBox_clicked(false);
        QVERIFY(m_f->database()->exec(
                    "update tb_id_picture_upload set operation_msg = ? where ser_seq_id = ?",
                    {QStringLiteral("此条未匹配到数据"), QStringLiteral("7005")}));
        page()->refreshList();
        QCoreApplication::processEvents();
        const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(page()->grab().save(dir + "/id-picture-upload.png"));
        // The "上传" links of the last column.
        auto *table = child<QTableView>(page(), "idTable");
        table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
        QCoreApplication::processEvents();
        if (!dir.isEmpty())
            QVERIFY(page()->grab().save(dir + "/id-picture-upload-links.png"));
        QCOMPARE(page()->model()->rowCount(), 12);
    }
};

NQP_TEST_MAIN(IdCardPageTest)
#include "tst_idcardpage.moc"
