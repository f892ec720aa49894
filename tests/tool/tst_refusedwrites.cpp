// What the user's file refuses to record, on a real small disk (a tmpfs of
// its own) that has no room, as the clerk meets it: identity pictures the
// gateway took are not told as uploaded, are held and recorded once there is
// room, and go to the gateway once in all, also when a logout or an exit
// comes before the room; 业务维护's list that cannot be
// stored, or read, is told so and not shown as "共有:0", as is every other
// list of the toolbox the file cannot read.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "SmallDisk.h"
#include "support/WeighingFixture.h"

#include "common/GlobalData.h"
#include "communication/GatewayClock.h"
#include "communication/HttpThread.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "platform/SteadyClock.h"
#include "tool/IdCardUpload.h"
#include "tool/IdPictureHolds.h"
#include "tool/WeighingBusiness.h"
#include "tool/WeighingPage.h"
#include "tool/WeighingReview.h"

using namespace WeighingTest;

namespace {

constexpr qint64 kDiskBytes = 16 * 1024 * 1024;
const QString kList = QStringLiteral("/kx_nqp_toolbox/customsClearanceService/f10");
const QString kUpload = QStringLiteral("/kx_nqp_toolbox/customsClearanceService/f20");
const QString kStates = QStringLiteral(
    "select ser_seq_id, submit_status from tb_id_picture_upload order by ser_seq_id");
const QString kConfigurations = QStringLiteral("/kx_nqp_toolbox/weightService/f16/1/50");

QString refusal(const QString &text)
{
    return QStringLiteral("提示|") + text + QLatin1Char('\n') + DatabaseOperator::diskFullText();
}

QString waybill(int i)
{
    return QStringLiteral("KX3%1").arg(i, 9, 10, QLatin1Char('0'));
}

QString phone(int i)
{
    return QStringLiteral("8526%1").arg(i, 7, 10, QLatin1Char('0'));
}

// A shipment as the gateway lists it, ordered two hours ago, not uploaded.
QJsonObject shipment(int i)
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch() - qint64(2) * 3600000;
    return QJsonObject{{"seqId", QString::number(7000 + i)},
                       {"waybillNo", waybill(i)},
                       {"orderId", QStringLiteral("LT%1").arg(7000 + i)},
                       {"deArea", "CN"},
                       {"reArea", "852"},
                       {"uploadStatus", 0},
                       {"customerCode", "7551234567"},
                       {"certType", "ID"},
                       {"certNo", QStringLiteral("H0%1").arg(i)},
                       {"reContact", QStringLiteral("收件人%1").arg(i)},
                       {"phone", phone(i)},
                       {"orderTime", QString::number(ms)},
                       {"uploadTime", QJsonValue()},
                       {"remark", "待上传证件"}};
}

// Stands in for the main window's loading overlay.
class LoadingOverlay : public QObject
{
    Q_OBJECT
public slots:
    void slot_startLoading() {}
    void slot_stopLoading() {}
};

} // namespace

class RefusedWritesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    ManualSteadyClock m_steady;
    LoadingOverlay m_overlay;

    // The log copied into the file and cut to nothing, so that the next
    // write has to grow it; then the disk filled.
    void fillDisk()
    {
        QSqlQuery checkpoint(m_f->database()->userDatabase());
        QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        QVERIFY(m_f->disk()->fill());
    }

    QStringList rows(const QString &sql)
    {
        QStringList out;
        for (const QList<QVariant> &row : m_f->database()->query(sql, false)) {
            QStringList values;
            for (const QVariant &v : row)
                values << v.toString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    void start(qint64 diskBytes)
    {
        if (diskBytes > 0 && !SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
        m_f.reset(new WeighingFixture(diskBytes));
        QVERIFY(m_f->isValid());
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
    }

    void setShipments()
    {
        m_f->gateway().state("customs").insert(
            WeighingFixture::kUser,
            QJsonObject{{"shipments", QJsonArray{shipment(1), shipment(2)}},
                        {"pictures", QJsonObject()},
                        {"refuse", QJsonArray()}});
    }

    void showPage(QKXIDCardUpload &page)
    {
        page.resize(1500, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }

    // The two shipments listed by 查询, then their pictures (written into
    // folder, *files) uploaded with the disk full: the gateway takes both,
    // the file records neither. The result says so (not 上传成功), and the
    // page holds them.
    void uploadOnAFullDisk(QKXIDCardUpload &page, const QTemporaryDir &folder, QStringList *files)
    {
        showPage(page);
        QTest::mouseClick(child<QPushButton>(&page, "queryButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);
        QTRY_VERIFY(!page.requestThread()->isRunning());
        QCOMPARE(rows(kStates), (QStringList{"7001|未提交", "7002|未提交"}));

        QList<IdPictures::Candidate> candidates;
        for (int i = 1; i <= 2; ++i) {
            QImage image(120, 80, QImage::Format_RGB32);
            image.fill(i == 1 ? Qt::red : Qt::blue);
            *files << folder.filePath(waybill(i) + ".jpg");
            QVERIFY(image.save(files->last()));
            candidates << IdPictures::Candidate{QString::number(7000 + i), waybill(i),
                                               QStringLiteral("收件人%1").arg(i), phone(i)};
        }
        fillDisk();
        QString told;
        ModalSteps steps;
        steps.add([&](QWidget *w) {
            auto *dialog = qobject_cast<QKXResultDialog *>(w);
            QVERIFY(dialog);
            told = dialog->textLabel->text();
            QTest::mouseClick(dialog->doneButton, Qt::LeftButton);
        });
        page.matchAndUpload(candidates, *files);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);
        QCOMPARE(steps.remaining(), 0);
        QCOMPARE(told, QStringLiteral("上传结果：\n1、上传图片成功运单数量：0条\n2、上传失败数量：0条\n"
                                      "3、服务器已收到、本机未能记录结果数量：2条\n"
                                      "（不会再次上传，本机可写入后记录）\n")
                           + DatabaseOperator::diskFullText());
        QCOMPARE(page.lastResult(), qMakePair(0, 0));
        QCOMPARE(page.lastUnrecorded(), 2);
        QCOMPARE(m_f->gateway().requests(kUpload).size(), 1);
        QCOMPARE(rows(kStates), (QStringList{"7001|未提交", "7002|未提交"}));
        QCOMPARE(page.heldRows(), (QStringList{"7001", "7002"}));
    }

    // With room, 批量上传 records what the gateway holds and finds nothing
    // left to upload: the gateway got each picture once.
    void roomAgain(QKXIDCardUpload &page)
    {
        m_f->disk()->unfill();
        DialogAnswers::clear();
        answerBoxes(1, 0);
        QTest::mouseClick(child<QPushButton>(&page, "batchButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);
        QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|没有需要上传的运单")});
        QCOMPARE(rows(kStates), (QStringList{"7001|已提交", "7002|已提交"}));
        QVERIFY(page.heldRows().isEmpty());
        QCOMPARE(m_f->gateway().requests(kUpload).size(), 1);
        const QJsonObject held =
            m_f->gateway().state("customs").value(WeighingFixture::kUser).toObject();
        QCOMPARE(held.value("pictures").toObject().keys(), (QStringList{"7001", "7002"}));
    }

private slots:
    void init()
    {
        GlobalData::instance()->countries = {{"中国大陆", "CN"}, {"中国香港", "HK"}};
        SteadyClock::install(&m_steady);
        GatewayClock::forget();
        GlobalData::instance()->mainWindow = &m_overlay;
    }

    void cleanup()
    {
        m_f.reset();
        IdPictureHolds::instance().clear();
        GlobalData::instance()->mainWindow = nullptr;
        SteadyClock::install(nullptr);
    }

    // 证件上传's 查询 on a full disk: the gateway's whole list is refused
    // in one transaction, the rows stay as they were before the 查询 (both
    // still waiting for their pictures), told; with room the list takes
    // their place once.
    void idPictureListOnAFullDisk()
    {
        start(kDiskBytes);
        setShipments();
        QKXIDCardUpload page(m_f->database());
        showPage(page);
        const auto query = [&] {
            QTest::mouseClick(child<QPushButton>(&page, "queryButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);
            QTRY_VERIFY(!page.requestThread()->isRunning());
        };
        query();
        const QStringList before = rows(kStates);
        QCOMPARE(before, (QStringList{"7001|未提交", "7002|未提交"}));
        QJsonArray now;
        for (int i = 3; i <= 80; ++i)
            now.append(shipment(i));
        m_f->gateway().state("customs").insert(
            WeighingFixture::kUser,
            QJsonObject{{"shipments", now}, {"pictures", QJsonObject()}, {"refuse", QJsonArray()}});
        fillDisk();
        answerBoxes(1, 0);
        query();
        QCOMPARE(shownBoxes(),
                 QStringList{refusal(QStringLiteral("查询结果未能保存到本机，列表仍是查询前的内容。"))});
        QCOMPARE(rows(kStates), before);
        QCOMPARE(child<QLabel>(&page, "countLabel")->text(), QStringLiteral("共有:2  已选:0  "));

        m_f->disk()->unfill();
        DialogAnswers::clear();
        const int asked = m_f->gateway().requestCount(kList + "/2/50");
        query();
        QCOMPARE(shownBoxes(), QStringList());
        QCOMPARE(m_f->gateway().requestCount(kList + "/2/50"), asked + 1);
        QCOMPARE(rows(kStates).size(), 78);
        QCOMPARE(rows(kStates).first(), QStringLiteral("7003|未提交"));
        QCOMPARE(child<QLabel>(&page, "countLabel")->text(), QStringLiteral("共有:78  已选:0  "));
    }

    // The result of an upload whose "待核对" note the file refused: the
    // advice follows what the file said, a busy or read-only file is never
    // told to free space.
    void heldNoteAdviceFollowsTheReason_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << DatabaseOperator::diskFullText();
        QTest::newRow("busy file") << DatabaseOperator::busyText();
        QTest::newRow("read-only file") << DatabaseOperator::readOnlyText();
    }

    void heldNoteAdviceFollowsTheReason()
    {
        QFETCH(QString, reason);
        QKXResultDialog dialog(0, 0, 1, 0, reason, 1);
        const QString text = dialog.textLabel->text();
        QVERIFY2(text.endsWith(QStringLiteral("其中1条未能记录到本机：程序退出前再次上传仍会先核对，"
                                              "退出后不再记得。本机可以写入后请点击“查询”，以便本机记录。\n")
                               + reason),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("腾出空间")), qPrintable(text));
    }

    // 证件上传 with the disk full while the pictures go: the rows are held,
    // and nothing goes again; with room, the next 批量上传 records them
    // first and finds nothing left to upload.
    void idPicturesTakenOnAFullDisk()
    {
        start(kDiskBytes);
        setShipments();
        QKXIDCardUpload page(m_f->database());
        QTemporaryDir pictures;
        QStringList files;
        uploadOnAFullDisk(page, pictures, &files);
        if (QTest::currentTestFailed())
            return;

        // Still full: nothing is asked or sent, and the clerk hears why.
        answerBoxes(2, 0);
        QTest::mouseClick(child<QPushButton>(&page, "batchButton"), Qt::LeftButton);
        QCOMPARE(shownBoxes(),
                 QStringList{refusal(QStringLiteral("本机未能记录2条运单的上传结果，暂不能查询或上传。"))});
        QTest::mouseClick(child<QPushButton>(&page, "queryButton"), Qt::LeftButton);
        QCOMPARE(shownBoxes().size(), 2);
        QCOMPARE(m_f->gateway().requests(kUpload).size(), 1);

        roomAgain(page);
    }

    void idPicturesTakenBeforeTheSessionEnds_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("logout and login") << false;
        QTest::newRow("exit and start") << true;
    }

    // The same, and the page goes with its session (a logout, or an exit and
    // a new start on the same files) before there is room. After a logout
    // the process still holds them: the new page sends nothing and tells
    // why. After an exit the file still lists both not uploaded and the new
    // page holds nothing of them: it asks the gateway before any of them
    // goes, and holds what it hears. One upload in all.
    void idPicturesTakenBeforeTheSessionEnds()
    {
        QFETCH(bool, restart);
        start(kDiskBytes);
        setShipments();
        QTemporaryDir pictures;
        QStringList files;
        {
            QKXIDCardUpload page(m_f->database());
            uploadOnAFullDisk(page, pictures, &files);
            if (QTest::currentTestFailed())
                return;
        }
        if (restart) {
            // What the process held ends with it.
            IdPictureHolds::instance().clear();
            QVERIFY(m_f->restart());
        } else {
            QVERIFY(m_f->database()->openUserDatabase(WeighingFixture::kUser));
        }
        QKXIDCardUpload page(m_f->database());
        showPage(page);
        // The last list stays: the file refuses to empty it.
        QCOMPARE(rows(kStates), (QStringList{"7001|未提交", "7002|未提交"}));
        if (!restart) {
            // Held over the logout: neither goes, nor is asked for.
            QCOMPARE(page.heldRows(), (QStringList{"7001", "7002"}));
            QVERIFY(page.uncheckedRows().isEmpty());
            const int lists = m_f->gateway().requestCount(kList + "/1/50");
            answerBoxes(1, 0);
            QTest::mouseClick(child<QPushButton>(&page, "batchButton"), Qt::LeftButton);
            QCOMPARE(shownBoxes(), QStringList{refusal(
                                       QStringLiteral("本机未能记录2条运单的上传结果，暂不能查询或上传。"))});
            QCOMPARE(m_f->gateway().requestCount(kList + "/1/50"), lists);
            QCOMPARE(m_f->gateway().requests(kUpload).size(), 1);
            roomAgain(page);
            return;
        }
        QCOMPARE(page.uncheckedRows(), (QStringList{"7001", "7002"}));
        QVERIFY(page.heldRows().isEmpty());

        // 批量上传 while the disk is still full. No picture is chosen or sent
        // (the steps stay unused): the gateway's list is asked first.
        const QString list = kList + "/1/50";
        const auto batch = [&] {
            ModalSteps steps;
            steps.add(ModalSteps::click("uploadButton"));
            steps.add(ModalSteps::click("doneButton"));
            DialogAnswers::queueFileNames(files);
            answerBoxes(1, 0);
            const int lists = m_f->gateway().requestCount(list);
            QTest::mouseClick(child<QPushButton>(&page, "batchButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);
            QTRY_VERIFY(!page.requestThread()->isRunning());
            QCOMPARE(m_f->gateway().requests(kUpload).size(), 1);
            QCOMPARE(steps.remaining(), 2);
            QCOMPARE(m_f->gateway().requestCount(list), lists + 1);
        };
        // The list does not answer: the rows stay unchecked.
        m_f->gateway().setFault(list, SandboxFault::httpStatus(500).times(1));
        batch();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shownBoxes(),
                 QStringList{QStringLiteral(
                     "提示|本机列表中有2条运单未能向服务器核对上传状态，请先点击“查询”。")});
        QCOMPARE(page.uncheckedRows(), (QStringList{"7001", "7002"}));
        // It says the gateway holds both; the file refuses it, so the page
        // holds them and tells why.
        DialogAnswers::clear();
        batch();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shownBoxes(),
                 QStringList{refusal(QStringLiteral("本机未能记录2条运单的上传结果，暂不能查询或上传。"))});
        QCOMPARE(page.heldRows(), (QStringList{"7001", "7002"}));
        QVERIFY(page.uncheckedRows().isEmpty());
        QCOMPARE(rows(kStates), (QStringList{"7001|未提交", "7002|未提交"}));

        roomAgain(page);
    }

    // 证件上传: an upload held on its way gets no answer, and the full disk
    // refuses its "待核对" note. The result tells it with the full disk, and
    // that the program keeps it until it exits only. A logout and a login
    // (the disk still full): the new page holds it; 批量上传 sends nothing
    // and says why. With room the note is written and the gateway asked;
    // while the held request may still be taken the picture does not go
    // again, and once the gateway lists it taken it is recorded. One upload
    // in all.
    void unconfirmedUploadOverALogout()
    {
        start(kDiskBytes);
        setShipments();
        QTemporaryDir pictures;
        const QString file = pictures.filePath(waybill(1) + ".jpg");
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(file));
        const QString list = kList + "/1/50";
        const QString note = QStringLiteral("未收到应答，上传结果待核对");
        {
            QKXIDCardUpload page(m_f->database());
            showPage(page);
            QTest::mouseClick(child<QPushButton>(&page, "queryButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);
            QTRY_VERIFY(!page.requestThread()->isRunning());
            QCOMPARE(rows(kStates), (QStringList{"7001|未提交", "7002|未提交"}));
            page.requestThread()->setTimeout(3000);
            m_f->gateway().setFault(kUpload, SandboxFault::actLate(3600 * 1000).times(1));
            fillDisk();
            QString told;
            ModalSteps steps;
            steps.add([&](QWidget *w) {
                auto *dialog = qobject_cast<QKXResultDialog *>(w);
                QVERIFY(dialog);
                told = dialog->textLabel->text();
                QTest::mouseClick(dialog->doneButton, Qt::LeftButton);
            });
            page.matchAndUpload({IdPictures::Candidate{"7001", waybill(1),
                                                       QStringLiteral("收件人1"), phone(1)}},
                                {file});
            QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy() && steps.remaining() == 0, 20000);
            QCOMPARE(told, QStringLiteral("上传结果：\n1、上传图片成功运单数量：0条\n2、上传失败数量：0条\n"
                                          "3、未收到应答、结果未确认数量：1条\n"
                                          "（再次上传前先向服务器核对）\n"
                                          "其中1条未能记录到本机：程序退出前再次上传仍会先核对，"
                                          "退出后不再记得。本机可以写入后请点击“查询”，以便本机记录。\n")
                               + DatabaseOperator::diskFullText());
            QCOMPARE(page.lastUnconfirmedHeld(), 1);
            QCOMPARE(page.unconfirmedRows(), QStringList{"7001"});
            QCOMPARE(m_f->gateway().requests(kUpload).size(), 1);
        }
        QCOMPARE(rows("select ser_seq_id, operation_msg from tb_id_picture_upload "
                      "where ser_seq_id = '7001'"),
                 QStringList{QStringLiteral("7001|待上传证件")});

        // The logout and the login; the disk still full.
        QVERIFY(m_f->database()->openUserDatabase(WeighingFixture::kUser));
        QKXIDCardUpload page(m_f->database());
        showPage(page);
        QCOMPARE(page.unconfirmedRows(), QStringList{"7001"});
        const auto batch = [&](const QStringList &told) {
            DialogAnswers::clear();
            DialogAnswers::setScripted(true);
            ModalSteps steps;
            steps.add(ModalSteps::click("uploadButton"));
            DialogAnswers::queueFileNames({file});
            answerBoxes(1, 0);
            QTest::mouseClick(child<QPushButton>(&page, "batchButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!page.isBusy(), 20000);
            QTRY_VERIFY(!page.requestThread()->isRunning());
            QCOMPARE(shownBoxes(), told);
            QCOMPARE(m_f->gateway().requests(kUpload).size(), 1);
        };
        const int listsBefore = m_f->gateway().requestCount(list);
        batch({refusal(QStringLiteral("本机未能记录1条运单的上传结果，暂不能查询或上传。"))});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_f->gateway().requestCount(list), listsBefore);

        // Room: the note is written, the gateway asked; nine minutes on it
        // lists the picture not taken yet, and it stays unconfirmed.
        m_f->disk()->unfill();
        m_steady.advanceSecs(9 * 60);
        batch({});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_f->gateway().requestCount(list), listsBefore + 1);
        QCOMPARE(page.unconfirmedRows(), QStringList{"7001"});
        QVERIFY(page.heldRows().isEmpty());
        QCOMPARE(rows("select ser_seq_id, operation_msg from tb_id_picture_upload "
                      "where ser_seq_id = '7001'"),
                 QStringList{"7001|" + note});

        // The held request is taken: the gateway lists the picture.
        QJsonObject state = m_f->gateway().state("customs").value(WeighingFixture::kUser).toObject();
        QJsonArray listed = state.value("shipments").toArray();
        QJsonObject taken = listed.at(0).toObject();
        taken["uploadStatus"] = 1;
        taken["remark"] = QStringLiteral("已上传");
        listed[0] = taken;
        state["shipments"] = listed;
        m_f->gateway().state("customs").insert(WeighingFixture::kUser, state);
        batch({});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(page.unconfirmedRows().isEmpty());
        QCOMPARE(rows(kStates), (QStringList{"7001|已提交", "7002|未提交"}));
        QCOMPARE(m_f->gateway().requests(kUpload).size(), 1);
    }

    // 业务维护 ▸ 查询 on a full disk: the gateway's list cannot be stored;
    // the clerk is told so, and the counter does not say "共有:0". With
    // room, the same 查询 stores and counts it.
    void configurationListOnAFullDisk()
    {
        start(kDiskBytes);
        m_f->setAccount({{"configurations",
                          QJsonArray{QJsonObject{{"seqId", "4001"},
                                                 {"name", QStringLiteral("南山仓")},
                                                 {"customerCode", "7550000001"},
                                                 {"sourceDeptCode", "755A"},
                                                 {"employee", "01234567"},
                                                 {"remark", ""}}}}});
        QKXWeightBussiness page(m_f->database());
        auto *counter = child<QLabel>(&page, "counterLabel");
        QCOMPARE(counter->text(), QStringLiteral("共有:0  已选:0  "));
        fillDisk();
        answerBoxes(1, 0);
        QTest::mouseClick(child<QPushButton>(&page, "queryButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kConfigurations), 1);
        QTRY_VERIFY(!page.isBusy());
        QCOMPARE(shownBoxes(),
                 QStringList{refusal(QStringLiteral(
                     "服务器的业务配置未能保存到本机，列表仍是本机原有的配置。"))});
        QCOMPARE(counter->text(), QStringLiteral("服务器的业务配置未能保存到本机。"));

        m_f->disk()->unfill();
        DialogAnswers::clear();
        QTest::mouseClick(child<QPushButton>(&page, "queryButton"), Qt::LeftButton);
        QTRY_COMPARE(m_f->gateway().requestCount(kConfigurations), 2);
        QTRY_VERIFY(!page.isBusy());
        QCOMPARE(shownBoxes(), QStringList());
        QCOMPARE(counter->text(), QStringLiteral("共有:1  已选:0  "));
        QCOMPARE(page.model()->rowCount(), 1);
    }

    // A list the file cannot read is told, not shown as none.
    void unreadableConfigurationList()
    {
        start(0);
        QVERIFY(m_f->database()->exec(QStringLiteral("drop table tb_weight_bussiness")));
        QKXWeightBussiness page(m_f->database());
        QCOMPARE(child<QLabel>(&page, "counterLabel")->text(),
                 QStringLiteral("本机的业务配置无法读取。"));
    }

    // The other lists of the toolbox read from the file: one the file cannot
    // read is told so, not counted as none.
    void unreadableLists_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("told");
        QTest::newRow("证件上传") << "tb_id_picture_upload" << 0
                              << QStringLiteral("本机的证件上传列表无法读取。");
        QTest::newRow("称重") << "tb_weight_data_review" << 1
                            << QStringLiteral("本机的称重记录无法读取。");
        QTest::newRow("数据复核") << "tb_weight_data_review" << 2
                              << QStringLiteral("本机的称重记录无法读取。");
    }

    void unreadableLists()
    {
        QFETCH(QString, table);
        QFETCH(int, page);
        QFETCH(QString, told);
        start(0);
        QVERIFY(m_f->database()->exec(QStringLiteral("drop table ") + table));
        std::unique_ptr<QWidget> widget;
        if (page == 0)
            widget.reset(new QKXIDCardUpload(m_f->database()));
        else if (page == 1)
            widget.reset(new QKXWeightAction(m_f->database()));
        else
            widget.reset(new QKXDataReview(m_f->database()));
        QCOMPARE(child<QLabel>(widget.get(), "countLabel")->text(), told);
    }
};

NQP_SMALL_DISK_TEST_MAIN(RefusedWritesTest)
#include "tst_refusedwrites.moc"
