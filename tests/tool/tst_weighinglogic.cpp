// The weighing rules without a page, and the scale on a pseudo terminal: the
// reader of both line formats, the weighing object sent to the gateway, the
// reply elements as stored records, and the page reading an emulated scale
// through socat (opening, following, closing, reopening, a missing port, the
// one read of a submission, the scale unplugged and back, a "nan" reading).
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QTimer>

#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "support/WeighingFixture.h"
#include "tool/WeighingLogic.h"
#include "tool/WeighingPage.h"

namespace {

// Writes the scale's lines into its end of the pty pair every 100 ms, as a
// scale at 9600 baud sends its readings.
class ScaleEmulator : public QObject
{
public:
    // The timer is only set up here; start() sets it going once the file is open. A line goes out
    // on each tick, so nothing is sent unless the test runs its event loop, and until setLine() is
    // called each tick would write an empty array, which is no bytes at all.
    explicit ScaleEmulator(const QString &path) : m_file(path)
    {
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_file.isOpen())
                m_file.write(m_line);
        });
    }
    bool start()
    {
        // Unbuffered, so that each write reaches the pty at once; in QFile's own buffer the short
        // lines would pile up and the page would see them late and in lumps.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        m_timer.start();
        return true;
    }
    // Takes effect from the next tick. Lines already written stay queued in the pty, so a reader
    // may still get the old reading ahead of the new one.
    void setLine(const QByteArray &line) { m_line = line; }

private:
    // Declared before the timer, so it is destroyed after it: the ticks end first, then the file
    // closes. Destroying the emulator is thus how a test lets go of its end of the pair.
    QFile m_file;
    QTimer m_timer;
    QByteArray m_line;
};

} // namespace

// The data-driven tests call the Weighing functions directly and use none of the members. The pty
// tests share them: each makes its own fixture and socat pair, keeps its page as a local, and
// leaves the taking down to cleanup().
class WeighingLogicTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    // One directory serves the whole run, so each pair is made under the same two names.
    QTemporaryDir m_ptyDir;
    // One process object is reused for each pair. QProcess refuses to start while its process
    // runs, so the old socat must have finished before startPtyPair() is called again.
    QProcess m_socat;
    QString m_scalePath; // the end the page opens
    QString m_emulatorPath;

    // Starts socat, which passes bytes between two ptys and gives each a fixed name by a link.
    // Returns false when socat does not start or a name does not appear, so callers check it
    // before opening either end.
    bool startPtyPair()
    {
        m_scalePath = m_ptyDir.filePath("scale");
        m_emulatorPath = m_ptyDir.filePath("emulator");
        // raw and echo=0 keep the terminal layer from changing line ends or sending bytes back.
        // The reader counts the CR as part of a line, so a CR turned into another character would
        // spoil the readings.
        m_socat.start(QStringLiteral("socat"),
                      {QStringLiteral("pty,raw,echo=0,b9600,link=") + m_scalePath,
                       QStringLiteral("pty,raw,echo=0,b9600,link=") + m_emulatorPath});
        if (!m_socat.waitForStarted(5000))
            return false;
        // A started process has not yet made its links, so their names are polled for up to 100 x
        // 50 ms = 5 s.
        for (int i = 0; i < 100 && !(QFile::exists(m_scalePath) && QFile::exists(m_emulatorPath));
             ++i)
            QTest::qWait(50);
        return QFile::exists(m_scalePath) && QFile::exists(m_emulatorPath);
    }

    // setCurrentIndex() signals only when the index changes, so choosing the entry already shown
    // does nothing. The tests therefore go by way of another entry when they want a port opened
    // again.
    void choosePort(QKXWeightAction &page, const QString &name)
    {
        auto *box = page.findChild<QComboBox *>("portBox");
        const int index = box->findText(name);
        // findText() gives -1 for a name the box does not hold, and setting -1 would clear the
        // choice instead of failing. The message names the entry that was looked for.
        QVERIFY2(index >= 0, qPrintable(name));
        box->setCurrentIndex(index);
    }

private slots:
    // Runs after each test function and each data row, after a failed one too. By then the page, a
    // local of the test, is gone, so the fixture whose database it used can be released last.
    void cleanup()
    {
        ScalePorts::setExtraNames({});
        // The process is already down in the tests without a pty and can be after a kill.
        // Otherwise it is given up to 3 s to end, so that the next test can start it again.
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.terminate();
            m_socat.waitForFinished(3000);
        }
        m_f.reset();
    }

    // Lines are told apart by length, counted up to the LF with the CR included. "ww0001.250kg"
    // plus CR is 13 and is read as format A; "ST,GS,+  1.250kg" plus CR is 17 and is read as
    // format B. In rows with read = false the weight column is not compared.
    void scaleText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("weight");
        QTest::newRow("A: 13 characters with the CR")
            << QByteArray("ww0001.250kg\r\n") << true << "1.250";
        QTest::newRow("A: 12 characters are dropped")
            << QByteArray("ww0001.250kg\n") << false << "";
        // The text left to convert is no number, yet the line counts as read: the result is 0.000
        // and true, not a refusal.
        QTest::newRow("A: wn keeps its letters")
            << QByteArray("wn0001.250kg\r\n") << true << "0.000";
        // 1250.0 / 1000 gives 1.250; format A writes its result with three decimals.
        QTest::newRow("A: lb divided by 1000") << QByteArray("ww+01250.0lb\r\n") << true << "1.250";
        QTest::newRow("A: several lines, the last counts")
            << QByteArray("ww0001.000kg\r\nww0002.000kg\r\nww0003.500kg\r\n") << true << "3.500";
        // The unfinished "ww0004.0" is passed over and the last whole line stands. The port can
        // hand over bytes in the middle of a line, so this is an everyday case.
        QTest::newRow("A: a partial last line")
            << QByteArray("ww0002.000kg\r\nww0004.0") << true << "2.000";
        // The length must be given, since QByteArray would otherwise stop at the zero byte and the
        // row would test nothing. 30 is 14 for the first line, 1 for the zero, 14 for the second
        // line and 1 for the literal's own end.
        QTest::newRow("A: text after a zero byte is not read")
            << QByteArray("ww0001.500kg\r\n\0ww0009.000kg\r\n", 30) << true << "1.500";
        QTest::newRow("B: 17 characters, text as it is")
            << QByteArray("ST,GS,+  1.250kg\r\n") << true << "1.250";
        QTest::newRow("B: 15 characters are dropped")
            << QByteArray("ST,GS,+  2.5kg\r\n") << false << "";
        // One short of the 17 that are read: seven characters up to the sign, two blanks, "12.5",
        // "kg" and the CR.
        QTest::newRow("B: 16 characters are dropped")
            << QByteArray("ST,GS,+  12.5kg\r\n") << false << "";
        // This line has 18 characters with its CR, so 17 is not the only length read as format B.
        // 2500.0 / 1000 gives 2.500.
        QTest::newRow("B: lb divided by 1000")
            << QByteArray("ST,GS,+  2500.0lb\r\n") << true << "2.500";
        // Format B hands its text on without converting it, so a word can reach the weight field.
        // Turning it down is the work of weightMissing(), which counts "OVERLOAD" as missing.
        QTest::newRow("B: a text that is no number stays")
            << QByteArray("US,NT,  OVERLOAD!\r\n") << true << "OVERLOAD!";
        QTest::newRow("B: several lines and a partial one")
            << QByteArray("ST,GS,+  1.000kg\r\nST,GS,+  7.125kg\r\nST,GS") << true << "7.125";
        QTest::newRow("empty") << QByteArray() << false << "";
        // Qt's conversion accepts "nan" and "inf" as numbers, so a successful conversion is not
        // enough: a value that is not finite must be turned into 0 before it is written out.
        QTest::newRow("A: nan reads as 0") << QByteArray("ww   nan  kg\r\n") << true << "0.000";
        QTest::newRow("A: inf reads as 0") << QByteArray("ww  +inf   kg\r\n") << true << "0.000";
        QTest::newRow("A: nan lb reads as 0") << QByteArray("ww+    nanlb\r\n") << true << "0.000";
        QTest::newRow("B: nan lb reads as 0")
            << QByteArray("ST,GS,+     nanlb\r\n") << true << "0.000";
        // Without the division for lb nothing is converted, so the text passes through.
        // scaleNanRefused() follows this same reading to the submission, where it is refused.
        QTest::newRow("B: nan stays as text")
            << QByteArray("ST,GS,+    nan kg\r\n") << true << "nan";
    }

    void scaleText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        QFETCH(QString, weight);
        // The preset text shows whether the output was touched: when readScaleText() returns false
        // it must leave the caller's string as it was.
        QString got = QStringLiteral("unchanged");
        QCOMPARE(Weighing::readScaleText(bytes, &got), read);
        QCOMPARE(got, read ? weight : QStringLiteral("unchanged"));
    }

    // The full-width comma, the plain comma and the blank all separate numbers.
    void childNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("full-width comma and blank") << "P，Q R" << QStringList{"P", "Q", "R"};
        // Two separators in a row give an empty piece that keeps its place, so the list has three
        // entries, not two.
        QTest::newRow("empty piece stays") << "P,,Q" << QStringList{"P", "", "Q"};
        QTest::newRow("one number") << "KX0000000001" << QStringList{"KX0000000001"};
        // Splitting an empty QString gives one empty piece, so this case needs its own handling.
        // The difference matters where children are counted: requestBody() sends their number plus
        // one, and an empty piece would count as a parcel.
        QTest::newRow("empty text") << "" << QStringList{};
    }

    void childNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, numbers);
        QCOMPARE(Weighing::splitChildNumbers(text), numbers);
    }

    // A weight is judged as it looks with two decimals: 0.004 becomes 0.00 and is missing, 0.005
    // becomes 0.01 and is not. Text that is no number and values that are not finite are missing
    // as well.
    void numbers_data()
    {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<bool>("missing");
        QTest::newRow("0.004 is 0.00") << "0.004" << true;
        QTest::newRow("0.005 rounds up") << "0.005" << false;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("no number") << "OVERLOAD" << true;
        QTest::newRow("1.250") << "1.250" << false;
        QTest::newRow("nan") << "nan" << true;
        QTest::newRow("-nan") << "-nan" << true;
        QTest::newRow("inf") << "inf" << true;
        // Beyond the range of a double, which ends near 1.8e308, so no finite weight comes of it.
        QTest::newRow("1e999") << "1e999" << true;
    }

    void numbers()
    {
        QFETCH(QString, weight);
        QFETCH(bool, missing);
        QCOMPARE(Weighing::weightMissing(weight), missing);
        // These checks do not use the row and simply run again with each one. 10 x 20 x 30 =
        // 6000.00; divided by 6000 that is 1.000, by 12000 it is 0.500.
        QCOMPARE(Weighing::volumeText("10", "20", "30"), QStringLiteral("6000.00"));
        QCOMPARE(Weighing::volumetricWeight("6000.00", 6000), QStringLiteral("1.000"));
        QCOMPARE(Weighing::volumetricWeight("6000.00", 12000), QStringLiteral("0.500"));
        // The limit itself is allowed: a sum of 300 passes and 300.01 is too large.
        QVERIFY(!Weighing::sizeSumTooLarge("100", "100", "100"));
        QVERIFY(Weighing::sizeSumTooLarge("100", "100", "100.01"));
    }

    // Each row names the exact set of keys, so a key too many fails just like a missing one. The
    // port goes only with way 0, allChildWbNo only with children, the size keys only with light
    // throw, and expressType only when it is not empty.
    void requestBody_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QString>("express");
        QTest::addColumn<QStringList>("keys");
        const QStringList always{"actualWeight",   "custCode",       "employee",  "inputOpDate",
                                 "parcelQuantity", "sourceZoneCode", "waybillNo", "weightType"};
        // The spelling "Volumn" belongs to the names sent to the gateway; correcting it here or in
        // the body would change the message.
        const QStringList lightKeys{"cargoHeight", "cargoLength",    "cargoVolume",
                                    "cargoWidth",  "isVolumnWeight", "volumnWeight"};
        QTest::newRow("scale, nothing else")
            << 0 << false << QStringList{} << "" << (always + QStringList{"port"});
        QTest::newRow("default weight, children") << 1 << false << QStringList{"C1", "C2"} << ""
                                                  << (always + QStringList{"allChildWbNo"});
        QTest::newRow("typed, light throw, express type")
            << 2 << true << QStringList{} << "2"
            << (always + lightKeys + QStringList{"expressType"});
    }

    void requestBody()
    {
        QFETCH(int, way);
        QFETCH(bool, light);
        QFETCH(QStringList, children);
        QFETCH(QString, express);
        QFETCH(QStringList, keys);
        // Port, sizes, volume and light weight are filled in for all rows, also where the row
        // expects them left out. Their absence from the body then comes from the rules and not
        // from empty input.
        Weighing::Input in;
        in.weight = "1.25";
        in.waybill = "KX0000000001";
        in.children = children;
        in.card = "7551234567";
        in.employee = "01234567";
        in.outlet = "755A";
        in.port = "ttyS0";
        in.weighWay = way;
        in.light = light;
        in.lightWeight = "1.000";
        in.length = "10";
        in.width = "20";
        in.height = "30";
        in.volume = "6000.00";
        in.expressType = express;
        in.inputTime = "2026-12-13 10:00:00";
        const QJsonDocument doc = QJsonDocument::fromJson(Weighing::requestBody(in));
        QVERIFY(doc.isArray());
        QCOMPARE(doc.array().size(), 1);
        const QJsonObject o = doc.array().first().toObject();
        // QJsonObject gives its keys in sorted order, so only the expected list has to be sorted
        // before the two are compared.
        QStringList got = o.keys();
        std::sort(keys.begin(), keys.end());
        QCOMPARE(got, keys);
        // Numbers and flags too must go out as JSON strings; a bare 3 for parcelQuantity would
        // fail here.
        for (const QString &key : got)
            QVERIFY2(o.value(key).isString(), qPrintable(key));
        // The main waybill counts as a parcel: children C1 and C2 give "3", no children give "1".
        QCOMPARE(o.value("parcelQuantity").toString(), QString::number(children.size() + 1));
        QCOMPARE(o.value("weightType").toString(), QString::number(way));
        if (!children.isEmpty())
            QCOMPARE(o.value("allChildWbNo").toString(), QStringLiteral("C1,C2"));
    }

    // The flag decides which time becomes value 10: opDate for true, inputOpDate for false. Value
    // 19 comes from clientOpDate. Times are milliseconds since 1970 and are expected at UTC+8, so
    // 1700000000000 reads 2023-11-15 06:13:20 and a missing time, taken as 0, reads 1970-01-01
    // 08:00:00.
    void replyMapping_data()
    {
        QTest::addColumn<QJsonObject>("element");
        QTest::addColumn<bool>("fromSucceeded");
        QTest::addColumn<QStringList>("expected"); // values 1,2,3,10,11,15..19 (1-based)
        const QJsonObject base{{"seqId", "S1"},
                               {"waybillNo", "KX0000000001"},
                               {"custCode", "7551234567"},
                               {"parcelQuantity", 2},
                               {"cargoLength", 10},
                               {"cargoWidth", 20.5},
                               {"cargoHeight", 30},
                               {"cargoVolume", 6150},
                               {"clientOpDate", 1700000000000.0}};
        QJsonObject ok = base;
        // A remark of "0000" is stored as empty, whatever the result: the row "failure with 0000"
        // expects the same with opResult 0.
        ok["opResult"] = 1;
        ok["opRemark"] = "0000";
        ok["opDate"] = 1700000000000.0;
        QTest::newRow("success, remark 0000")
            << ok << true
            << QStringList{"S1",    "",      "1",       "2023-11-15 06:13:20", "2", "10.00",
                           "20.50", "30.00", "6150.00", "2023-11-15 06:13:20"};
        QJsonObject refused = base;
        refused["opResult"] = 0;
        refused["opRemark"] = QStringLiteral("运单号不存在");
        // A time sent as text is still read; it lies 60000 ms after the base time, hence 06:14:20.
        // The height sent as text below is not read and becomes 0.00, so the two kinds of field
        // are not handled alike.
        refused["inputOpDate"] = "1700000060000";
        refused["cargoHeight"] = "30";
        QTest::newRow("failure with remark, time as text, height as text")
            << refused << false << QStringList{"S1",      QStringLiteral("运单号不存在"),
                                               "0",       "2023-11-15 06:14:20",
                                               "2",       "10.00",
                                               "20.50",   "0.00",
                                               "6150.00", "2023-11-15 06:13:20"};
        QJsonObject zero = base;
        zero["opResult"] = 0;
        zero["opRemark"] = "0000";
        zero.remove("clientOpDate");
        QTest::newRow("failure with 0000, times missing")
            << zero << true
            << QStringList{"S1",    "",      "0",       "1970-01-01 08:00:00", "2", "10.00",
                           "20.50", "30.00", "6150.00", "1970-01-01 08:00:00"};
        // A result other than 0 and 1 is kept as it is. With the flag true and no opDate, value 10
        // falls back to the start of 1970 although clientOpDate is there.
        QJsonObject other = base;
        other["opResult"] = 3;
        other["parcelQuantity"] = "2";
        QTest::newRow("another result, count as text")
            << other << true
            // The count as text "2" reads as 2.
            << QStringList{"S1",    "",      "3",       "1970-01-01 08:00:00", "2", "10.00",
                           "20.50", "30.00", "6150.00", "2023-11-15 06:13:20"};
    }

    void replyMapping()
    {
        QFETCH(QJsonObject, element);
        QFETCH(bool, fromSucceeded);
        QFETCH(QStringList, expected);
        const QStringList v = Weighing::replyValues(element, fromSucceeded);
        // Checked before the picks, because at() on a shorter list would abort the run instead of
        // failing the test.
        QCOMPARE(v.size(), 22);
        // The positions here count from 0, so at(9) is value 10 of the data columns.
        const QStringList picked{v.at(0),  v.at(1),  v.at(2),  v.at(9),  v.at(10),
                                 v.at(14), v.at(15), v.at(16), v.at(17), v.at(18)};
        QCOMPARE(picked, expected);
        QCOMPARE(v.at(3), QStringLiteral("KX0000000001"));
        QCOMPARE(v.at(6), QStringLiteral("7551234567"));
    }

    // One page goes through the whole sequence, and each step starts from the state the last one
    // left: port open, closed, open again, timer stopped, then the missing port. A step moved or
    // removed changes what the later ones prove.
    void ptyScale()
    {
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
        QVERIFY(m_ptyDir.isValid());
        QVERIFY2(startPtyPair(), "socat made no pty pair");
        // The page's end stays open here too: a pty pair ends when the last
        // holder of one side closes it, and the page closes and reopens.
        QFile holder(m_scalePath);
        QVERIFY(holder.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        ScaleEmulator scale(m_emulatorPath);
        QVERIFY(scale.start());
        scale.setLine("ww0001.250kg\r\n");

        // Nothing is ever made under "missing", so the box can offer a port whose opening is sure
        // to fail. The names are set before the page is built, as choosePort() must find them in
        // its box.
        ScalePorts::setExtraNames({m_scalePath, m_ptyDir.filePath("missing")});
        QKXWeightAction page(m_f->database());
        auto *weight = page.findChild<QLineEdit *>("weightEdit");
        auto *timer = page.findChild<QTimer *>("readTimer");
        QVERIFY(!timer->isActive());

        choosePort(page, m_scalePath);
        QVERIFY(page.port());
        QVERIFY(timer->isActive());
        // The reading passes through the emulator's timer, socat and the page's read timer, so it
        // is awaited by QTRY, which keeps events running, and not compared at once.
        QTRY_COMPARE(weight->text(), QStringLiteral("1.250"));
        // The format changes while the port stays open: the page tells A from B by each line and
        // needs no setting.
        scale.setLine("ST,GS,+  2.500kg\r\n");
        QTRY_COMPARE(weight->text(), QStringLiteral("2.500"));

        // "-----" closes the port and stops reading.
        choosePort(page, "-----");
        QVERIFY(!page.port());
        QVERIFY(!timer->isActive());
        scale.setLine("ww0003.000kg\r\n");
        // About four emulator ticks pass with a new value on the line. A page that went on reading
        // would show 3.000 by then.
        QTest::qWait(400);
        QCOMPARE(weight->text(), QStringLiteral("2.500"));

        // The same port opens again.
        choosePort(page, m_scalePath);
        QVERIFY(page.port());
        QTRY_COMPARE(weight->text(), QStringLiteral("3.000"));

        // After 重置 the box shows the port still open.
        page.slotReset();
        QCOMPARE(page.findChild<QComboBox *>("portBox")->currentText(), m_scalePath);
        QVERIFY(page.port());

        // A submission with an empty weight field reads the scale once.
        QVERIFY(m_f->addConfiguration("1001", QStringLiteral("南山仓日常件"), "7551234567", "755A",
                                      "01234567"));
        // The page was built before this configuration was stored, so it has to load the list
        // again. The other pty tests store theirs first and need no such call.
        page.refreshConfigurations();
        // With the timer running the field would fill by itself, and the submission's own read
        // would not be what is tested.
        timer->stop();
        scale.setLine("ww0004.750kg\r\n");
        QTest::qWait(350); // readings wait on the port
        weight->clear();
        auto *autoBox = page.findChild<QCheckBox *>("autoSubmitBox");
        QTest::mouseClick(autoBox, Qt::LeftButton);
        QVERIFY(autoBox->isChecked());
        auto *waybill = page.findChild<QLineEdit *>("waybillEdit");
        QTest::keyClicks(waybill, "KX0000000042");
        QTest::keyClick(waybill, Qt::Key_Return);
        const QString path = "/kx_nqp_toolbox/weightService/f19";
        // The count must be exactly 1: pressing Return with automatic submission on sends one
        // request, not one per reading that was waiting.
        QTRY_COMPARE(m_f->gateway().requestCount(path), 1);
        const QJsonObject sent = QJsonDocument::fromJson(m_f->gateway().lastRequest(path).body)
                                     .array()
                                     .first()
                                     .toObject();
        // Older 3.000 lines may still lie ahead in the queue; the one read takes the last whole
        // line, hence 4.750.
        QCOMPARE(sent.value("actualWeight").toString(), QStringLiteral("4.750"));
        QCOMPARE(sent.value("port").toString(), m_scalePath);
        QTRY_COMPARE(m_f->records("waybill_no,submit_status"), QStringList{"KX0000000042|1"});

        // A port that cannot be opened.
        WeighingTest::answerBoxes(1);
        choosePort(page, m_ptyDir.filePath("missing"));
        QCOMPARE(WeighingTest::shownBoxes().last(), QStringLiteral("提示|串口打开失败！"));
        QVERIFY(!page.port());
        // After a failed opening the box keeps the chosen name though no port is open. A port lost
        // while in use goes back to "-----" instead, as scaleUnplugged() checks.
        QCOMPARE(page.findChild<QComboBox *>("portBox")->currentText(),
                 m_ptyDir.filePath("missing"));
    }

    // The scale unplugged (the pty's other end gone): the port closes at
    // once instead of signalling errors without end, the clerk is told, the
    // last reading is no longer offered, and the port opens again once the
    // scale is back.
    void scaleUnplugged()
    {
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
        QVERIFY(m_ptyDir.isValid());
        QVERIFY2(startPtyPair(), "socat made no pty pair");
        // Held by pointer, unlike in ptyScale(), because this test must let go of the first pair
        // in its middle and open a second one.
        auto holder = std::make_unique<QFile>(m_scalePath);
        QVERIFY(holder->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        auto scale = std::make_unique<ScaleEmulator>(m_emulatorPath);
        QVERIFY(scale->start());
        scale->setLine("ww0001.250kg\r\n");

        ScalePorts::setExtraNames({m_scalePath});
        QVERIFY(m_f->addConfiguration("1001", QStringLiteral("南山仓日常件"), "7551234567", "755A",
                                      "01234567"));
        QKXWeightAction page(m_f->database());
        auto *weight = page.findChild<QLineEdit *>("weightEdit");
        auto *timer = page.findChild<QTimer *>("readTimer");
        auto *portBox = page.findChild<QComboBox *>("portBox");
        choosePort(page, m_scalePath);
        QVERIFY(page.port());
        QTRY_COMPARE(weight->text(), QStringLiteral("1.250"));
        // Counts the errors the port signals from here on. NoError is left out, as QSerialPort
        // sends it too when its error state is cleared.
        int errors = 0;
        connect(page.port(), &QSerialPort::errorOccurred, this,
                [&errors](QSerialPort::SerialPortError e) {
                    if (e != QSerialPort::NoError)
                        ++errors;
                });

        WeighingTest::answerBoxes(1);
        scale.reset();
        // kill() leaves socat no chance to close down in order, which is what makes this a pulled
        // cable rather than a normal end.
        m_socat.kill(); // the adapter pulled out: its end goes without a word
        QVERIFY(m_socat.waitForFinished(5000));
        // Loss of the port is waited for first; the timer, the weight field and the box are
        // compared at once afterwards, so they must be settled together with it and the message.
        QTRY_VERIFY_WITH_TIMEOUT(!page.port(), 5000);
        QTRY_COMPARE(
            WeighingTest::shownBoxes(),
            QStringList{QStringLiteral("提示|电子秤串口已断开，请检查连接后重新选择串口号！")});
        QVERIFY(!timer->isActive());
        QVERIFY(weight->text().isEmpty());
        // Back on "-----", the box sees the later choice of the same port as a change, so the
        // clerk can open it again directly.
        QCOMPARE(portBox->currentText(), QStringLiteral("-----"));
        // At least one error shows that the port itself reported the loss; the upper bound allows
        // a few repeats but not an endless run of them.
        QVERIFY2(errors > 0 && errors < 10, qPrintable(QString::number(errors)));
        // Nothing keeps signalling once the port is closed.
        QTest::qWait(300);
        QVERIFY2(errors < 10, qPrintable(QString::number(errors)));

        // The stale reading is not submitted: the scale gives nothing now.
        auto *waybill = page.findChild<QLineEdit *>("waybillEdit");
        QTest::keyClicks(waybill, "KX0000000043");
        WeighingTest::answerBoxes(1);
        // With the field emptied and no port to read, the submission stops at the message and no
        // request goes out. Had the 1.250 stayed in the field, it would have been sent for a
        // parcel that was never weighed.
        QTest::mouseClick(page.findChild<QPushButton *>("submitButton"), Qt::LeftButton);
        QCOMPARE(WeighingTest::shownBoxes().last(), QStringLiteral("提示|没有读取到数据。"));
        QCOMPARE(m_f->gateway().requestCount("/kx_nqp_toolbox/weightService/f19"), 0);

        // The scale back on the same name: chosen again, it is read again.
        holder.reset();
        QFile::remove(m_scalePath);
        QFile::remove(m_emulatorPath);
        QVERIFY2(startPtyPair(), "socat made no second pty pair");
        holder = std::make_unique<QFile>(m_scalePath);
        QVERIFY(holder->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        scale = std::make_unique<ScaleEmulator>(m_emulatorPath);
        QVERIFY(scale->start());
        scale->setLine("ww0002.750kg\r\n");
        choosePort(page, m_scalePath);
        QVERIFY(page.port());
        QVERIFY(timer->isActive());
        QTRY_COMPARE(weight->text(), QStringLiteral("2.750"));
    }

    // A scale that sends "nan": no weight, nothing sent, nothing stored; the
    // scanned waybill stays in its field for the next try.
    void scaleNanRefused_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("format A") << QByteArray("ww   nan  kg\r\n") << "0.000";
        QTest::newRow("format B") << QByteArray("ST,GS,+    nan kg\r\n") << "nan";
    }

    // Both formats must end in the same refusal though the field shows different texts: "0.000" is
    // missing because it rounds to 0.00, "nan" because it is not finite.
    void scaleNanRefused()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, shown);
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
        QVERIFY2(startPtyPair(), "socat made no pty pair");
        QFile holder(m_scalePath);
        QVERIFY(holder.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        ScaleEmulator scale(m_emulatorPath);
        QVERIFY(scale.start());
        scale.setLine(line);
        ScalePorts::setExtraNames({m_scalePath});
        QVERIFY(m_f->addConfiguration("1001", QStringLiteral("南山仓日常件"), "7551234567", "755A",
                                      "01234567"));
        QKXWeightAction page(m_f->database());
        auto *weight = page.findChild<QLineEdit *>("weightEdit");
        choosePort(page, m_scalePath);
        QTRY_COMPARE(weight->text(), shown);
        auto *autoBox = page.findChild<QCheckBox *>("autoSubmitBox");
        QTest::mouseClick(autoBox, Qt::LeftButton);
        QVERIFY(autoBox->isChecked());
        auto *waybill = page.findChild<QLineEdit *>("waybillEdit");
        QTest::keyClicks(waybill, "KX0000000044");
        WeighingTest::answerBoxes(1);
        QTest::keyClick(waybill, Qt::Key_Return);
        QCOMPARE(WeighingTest::shownBoxes(), QStringList{QStringLiteral("提示|没有读取到数据。")});
        QCOMPARE(waybill->text(), QStringLiteral("KX0000000044"));
        // Leaves time for a request sent late to arrive; a count of 0 taken at once would prove
        // little.
        QTest::qWait(200);
        QCOMPARE(m_f->gateway().requestCount("/kx_nqp_toolbox/weightService/f19"), 0);
        QCOMPARE(m_f->count("tb_weight_data_review"), 0);
    }
};

// The class with Q_OBJECT stands in this .cpp, so its moc output has to be included here, or its
// meta-object code would be missing at link time.
NQP_TEST_MAIN(WeighingLogicTest)
#include "tst_weighinglogic.moc"
