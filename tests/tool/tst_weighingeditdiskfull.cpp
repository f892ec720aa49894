// The weighing tool's local saves of what the clerk wrote, with the user's
// file on a real small disk (a tmpfs of its own) that has no room: 数据审核 ▸
// 编辑 ▸ 保存 / 保存并提交, and 称重操作 with 需人工确认. The refused store is
// told with the full disk, the clerk's values stay where they were typed,
// nothing goes to the gateway; with room again the same button stores them
// once. A volume preset or business configuration the gateway saved and the
// file refused is told as saved on the gateway only, and the next list
// brings it.
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include "SmallDisk.h"
#include "support/WeighingFixture.h"

#include "database/DatabaseOperator.h"
#include "database/WeighingsOut.h"
#include "monitor/MonitorSearchWidget.h"
#include "platform/DialogAnswers.h"
#include "tool/WeighingBusiness.h"
#include "tool/WeighingPage.h"
#include "tool/WeighingRecordEdit.h"
#include "tool/WeighingReview.h"
#include "tool/WeighingTables.h"
#include "tool/WeighingVolume.h"

using namespace WeighingTest;

namespace {

constexpr qint64 kDiskBytes = 16 * 1024 * 1024;
const QString kSubmit = QStringLiteral("/kx_nqp_toolbox/weightService/f19");

QString waybill(int i)
{
    return QStringLiteral("KX%1").arg(i, 10, 10, QLatin1Char('0'));
}

QString refusal(const QString &text)
{
    return QStringLiteral("提示|") + text + QLatin1Char('\n') + DatabaseOperator::diskFullText();
}

// Rows of a query as "a|b|c".
QStringList rows(DatabaseOperator *db, const QString &sql)
{
    QStringList out;
    for (const QList<QVariant> &row : db->query(sql, false)) {
        QStringList values;
        for (const QVariant &v : row)
            values << v.toString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class WeighingEditDiskFullTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;

    // The log copied into the file and cut to nothing, so that the next
    // write has to grow it; then the disk filled.
    void fillDisk()
    {
        QSqlQuery checkpoint(m_f->database()->userDatabase());
        QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        QVERIFY(m_f->disk()->fill());
    }

    // The weighing route fills the disk as it answers (*filled: it did):
    // the answer is on its way when the disk has no room.
    void fillOnAnswer(bool *filled)
    {
        QVERIFY(m_f->gateway().wrapRoute("POST", kSubmit, [this, filled](SandboxGateway::Handler inner) {
            return [this, filled, inner](const SandboxRequest &request, SandboxGateway &gateway) {
                const SandboxResponse answer = inner(request, gateway);
                QSqlQuery checkpoint(m_f->database()->userDatabase());
                *filled = checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))
                          && m_f->disk()->fill();
                return answer;
            };
        }));
    }

private slots:
    void init()
    {
        if (!SmallDisk::available())
            QSKIP("mounting a tmpfs needs root");
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        m_f.reset(new WeighingFixture(kDiskBytes));
        QVERIFY(m_f->isValid());
        DialogAnswers::clear();
        DialogAnswers::setScripted(true);
    }

    void cleanup() { m_f.reset(); }

    // 数据审核 ▸ 编辑 on a failed record: the refused 保存 (or 保存并提交)
    // keeps the dialog open with the clerk's card and weight; the same
    // button once there is room stores them (and submits them) once.
    void reviewEditKeepsTheClerksValues_data()
    {
        QTest::addColumn<bool>("submit");
        QTest::addColumn<QString>("told");
        QTest::newRow("保存") << false << QStringLiteral("称重数据保存失败。");
        QTest::newRow("保存并提交") << true << QStringLiteral("称重数据保存失败，没有提交。");
    }

    void reviewEditKeepsTheClerksValues()
    {
        QFETCH(bool, submit);
        QFETCH(QString, told);
        QVERIFY(m_f->addRecords(2, QStringLiteral("0")));
        QVERIFY(m_f->database()->exec(
            "update tb_weight_data_review set select_status = 1 where waybill_no = ?",
            {waybill(2)}));
        QKXDataReview page(m_f->database());
        page.resize(1400, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QStringList before = m_f->records("waybill_no,customer_code,actual_weight,submit_status");
        fillDisk();

        bool refused = false;
        bool stored = false;
        ModalSteps steps;
        steps.add([&](QWidget *w) {
            auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
            QVERIFY(dialog);
            QPushButton *button = submit ? dialog->saveSubmitButton : dialog->saveButton;
            dialog->cardEdit->setText(QStringLiteral("7559876543"));
            dialog->weightEdit->setText(QStringLiteral("3.75"));
            answerBoxes(1, 0);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(shownBoxes(), QStringList{refusal(told)});
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->cardEdit->text(), QStringLiteral("7559876543"));
            QCOMPARE(dialog->weightEdit->text(), QStringLiteral("3.75"));
            QCOMPARE(m_f->records("waybill_no,customer_code,actual_weight,submit_status"), before);
            QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
            refused = true;

            m_f->disk()->unfill();
            DialogAnswers::clear();
            QTest::mouseClick(button, Qt::LeftButton);
            stored = !dialog->isVisible();
        });
        QTest::mouseClick(child<QPushButton>(&page, "editButton"), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
        QVERIFY(refused);
        QVERIFY(stored);
        QCOMPARE(m_f->count("tb_weight_data_review"), 2);
        QCOMPARE(m_f->records("waybill_no,customer_code,actual_weight").last(),
                 waybill(2) + "|7559876543|3.75");
        if (submit) {
            QTRY_COMPARE(m_f->gateway().requestCount(kSubmit), 1);
            QTRY_VERIFY(!page.runOnItsWay());
            const QJsonArray sent =
                QJsonDocument::fromJson(m_f->gateway().lastRequest(kSubmit).body).array();
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().toObject().value("actualWeight").toString(),
                     QStringLiteral("3.75"));
        } else {
            QCOMPARE(m_f->records("submit_status").last(), QStringLiteral("2"));
            QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
        }
        QCOMPARE(shownBoxes(), QStringList());
    }

    // 数据审核 ▸ 编辑 ▸ 保存并提交, and 称重操作's 提交: the disk fills as the
    // gateway takes the weighing, so its answer comes and the file refuses
    // it. The box names the full disk and what the gateway said, nothing is
    // asked or sent again, and the weighing stays out. 数据审核 opened on the
    // still full disk looks at the gateway's record and tells the same; with
    // room again it stores that record, and nothing went twice.
    void answerRefusedByTheFullDisk_data()
    {
        QTest::addColumn<bool>("review");  // 数据审核's edit, else the weighing page
        QTest::addColumn<QString>("weight"); // the gateway takes up to 500 kg
        QTest::addColumn<QString>("said");   // what the gateway said, as the box tells it
        QTest::addColumn<QString>("stored"); // the record once there is room: state|reason
        const QString taken = QStringLiteral("称重成功");
        const QString refused = QStringLiteral("称重失败（重量超出上限500kg）");
        QTest::newRow("review, taken") << true << "3.75" << taken << "1|";
        QTest::newRow("review, refused") << true << "600" << refused << "0|重量超出上限500kg";
        QTest::newRow("weighing page, taken") << false << "3.75" << taken << "1|";
        QTest::newRow("weighing page, refused")
            << false << "600" << refused << "0|重量超出上限500kg";
    }

    void answerRefusedByTheFullDisk()
    {
        QFETCH(bool, review);
        QFETCH(QString, weight);
        QFETCH(QString, said);
        QFETCH(QString, stored);
        const QString search = QStringLiteral("/kx_nqp_toolbox/weightService/f20/1/100");
        const QString number = waybill(review ? 1 : 7);
        bool filled = false;
        fillOnAnswer(&filled);
        std::unique_ptr<QKXDataReview> reviewPage;
        std::unique_ptr<QKXWeightAction> weighingPage;
        answerBoxes(1, 0);
        if (review) {
            QVERIFY(m_f->addRecords(1, QStringLiteral("0")));
            QVERIFY(m_f->database()->exec(
                "update tb_weight_data_review set select_status = 1 where waybill_no = ?",
                {number}));
            reviewPage = std::make_unique<QKXDataReview>(m_f->database());
            reviewPage->show();
            QVERIFY(QTest::qWaitForWindowExposed(reviewPage.get()));
            ModalSteps steps;
            steps.add([&](QWidget *w) {
                auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
                QVERIFY(dialog);
                dialog->weightEdit->setText(weight);
                QTest::mouseClick(dialog->saveSubmitButton, Qt::LeftButton);
            });
            QTest::mouseClick(child<QPushButton>(reviewPage.get(), "editButton"), Qt::LeftButton);
            QCOMPARE(steps.remaining(), 0);
            QTRY_VERIFY(!reviewPage->runOnItsWay());
        } else {
            QVERIFY(m_f->addConfiguration("1001", QStringLiteral("南山仓日常件"), "7551234567",
                                          "755A", "01234567"));
            weighingPage = std::make_unique<QKXWeightAction>(m_f->database());
            weighingPage->show();
            QVERIFY(QTest::qWaitForWindowExposed(weighingPage.get()));
            child<QComboBox>(weighingPage.get(), "weighWayBox")->setCurrentIndex(2);
            child<QLineEdit>(weighingPage.get(), "weightEdit")->setText(weight);
            child<QLineEdit>(weighingPage.get(), "waybillEdit")->setText(number);
            QTest::mouseClick(child<QPushButton>(weighingPage.get(), "submitButton"),
                              Qt::LeftButton);
            QTRY_VERIFY(!weighingPage->weighingsOnTheirWay());
        }
        QVERIFY(filled);
        const QString advice = QStringLiteral(
            "请勿重复提交。本机可以写入后，打开数据审核或点击“查询”，服务器上的结果会保存到本机。");
        const QString gatewaySaid = QStringLiteral("运单%1：%2").arg(number, said);
        QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|服务器已答复1条称重，但答复没能保存到本机：\n")
                                           + gatewaySaid + QLatin1Char('\n')
                                           + DatabaseOperator::diskFullText() + QLatin1Char('\n')
                                           + advice});
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
        QCOMPARE(m_f->gateway().requestCount(search), 0);
        const auto marked = [&] {
            QStringList out;
            for (const OutWeighing &w : WeighingsOut::load(m_f->database()->userDatabase()))
                out << w.waybill;
            return out;
        };
        QCOMPARE(marked(), QStringList{number});

        // The look of 数据审核 opened on the still full disk.
        DialogAnswers::clear();
        answerBoxes(1, 0);
        {
            QKXDataReview look(m_f->database());
            QTRY_COMPARE(m_f->gateway().requestCount(search), 1);
            QTRY_VERIFY(!look.settler()->isBusy());
            QCOMPARE(shownBoxes(),
                     QStringList{QStringLiteral("提示|已向服务器查询1条称重的提交结果：\n"
                                                "服务器已收到1条，但结果没能保存到本机：\n")
                                 + gatewaySaid + QLatin1Char('\n')
                                 + DatabaseOperator::diskFullText() + QLatin1Char('\n') + advice});
            QCOMPARE(marked(), QStringList{number});
        }

        // With room, the next look stores the gateway's record.
        m_f->disk()->unfill();
        DialogAnswers::clear();
        answerBoxes(1, 0);
        QKXDataReview settled(m_f->database());
        QTRY_COMPARE(m_f->gateway().requestCount(search), 2);
        QTRY_VERIFY(!settled.settler()->isBusy());
        QCOMPARE(marked(), QStringList());
        QCOMPARE(m_f->records("waybill_no,actual_weight,submit_status,operation_msg"),
                 QStringList{number + QLatin1Char('|') + weight + QLatin1Char('|') + stored});
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
    }

    // 数据审核 ▸ 保存并提交 whose answer the full disk refused sends the
    // clerk to 查询 (or 搜索): on the still full disk the gateway's list is
    // refused too. The clerk is told so with the full disk, the rows and the
    // weighing's mark stay as they were (nothing of the list half-stored);
    // with room the same button stores the gateway's record once and
    // settles the weighing.
    void reviewListOnAFullDisk_data()
    {
        QTest::addColumn<bool>("search");
        QTest::newRow("查询") << false;
        QTest::newRow("搜索") << true;
    }

    void reviewListOnAFullDisk()
    {
        QFETCH(bool, search);
        const QString number = waybill(1);
        QVERIFY(m_f->addRecords(2, QStringLiteral("0")));
        QVERIFY(m_f->database()->exec(
            "update tb_weight_data_review set select_status = 1 where waybill_no = ?", {number}));
        bool filled = false;
        fillOnAnswer(&filled);
        QKXDataReview page(m_f->database());
        page.resize(1400, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ModalSteps steps;
        steps.add([&](QWidget *w) {
            auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
            QVERIFY(dialog);
            dialog->weightEdit->setText(QStringLiteral("3.75"));
            QTest::mouseClick(dialog->saveSubmitButton, Qt::LeftButton);
        });
        answerBoxes(1, 0);
        QTest::mouseClick(child<QPushButton>(&page, "editButton"), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
        QTRY_VERIFY(!page.runOnItsWay());
        QVERIFY(filled);
        QCOMPARE(shownBoxes().size(), 1);
        QVERIFY(shownBoxes().first().startsWith(
            QStringLiteral("提示|服务器已答复1条称重，但答复没能保存到本机：")));
        const auto marked = [&] {
            QStringList out;
            for (const OutWeighing &w : WeighingsOut::load(m_f->database()->userDatabase()))
                out << w.waybill;
            return out;
        };
        QCOMPARE(marked(), QStringList{number});
        const QString columns = QStringLiteral("waybill_no,actual_weight,submit_status,operation_msg");
        const QStringList before = m_f->records(columns);
        QCOMPARE(before.size(), 2);

        const auto list = [&] {
            DialogAnswers::clear();
            answerBoxes(1, 0);
            if (search) {
                page.searchBox()->lineEdit()->setText(number + QLatin1Char(',') + waybill(2));
                QTest::mouseClick(page.searchBox()->searchButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(child<QPushButton>(&page, "queryButton"), Qt::LeftButton);
            }
            QTRY_VERIFY(!page.runOnItsWay());
            QTRY_VERIFY(!page.isBusy());
        };
        // Still full: told, nothing of the list stored.
        list();
        QCOMPARE(shownBoxes(),
                 QStringList{QStringLiteral("提示|服务器的称重记录没能保存到本机，列表仍是本机原有的记录。\n")
                             + DatabaseOperator::diskFullText()
                             + QStringLiteral("\n本机可以写入后，再次查询或搜索，服务器上的记录会保存到本机。")});
        QCOMPARE(m_f->records(columns), before);
        QCOMPARE(marked(), QStringList{number});

        // With room: the gateway's record stored once, the weighing settled.
        m_f->disk()->unfill();
        list();
        QCOMPARE(shownBoxes(), QStringList());
        QCOMPARE(marked(), QStringList());
        QCOMPARE(m_f->records(columns).filter(number),
                 QStringList{number + QStringLiteral("|3.75|1|")});
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
    }

    // 数据审核 ▸ 编辑 ▸ 保存并提交 turned down by the busy gateway while the
    // disk fills: the box says the gateway's refusal and that the file could
    // not keep it, not that the record was kept; the weighing stays out, and
    // is looked for before it goes again.
    void refusalRefusedByTheFullDisk()
    {
        const QString number = waybill(1);
        QVERIFY(m_f->addRecords(1, QStringLiteral("0")));
        QVERIFY(m_f->database()->exec("update tb_weight_data_review set select_status = 1"));
        QJsonObject account = m_f->account();
        account["busy"] = 1;
        m_f->setAccount(account);
        bool filled = false;
        fillOnAnswer(&filled);
        QKXDataReview page(m_f->database());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ModalSteps steps;
        steps.add([&](QWidget *w) {
            auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
            QVERIFY(dialog);
            dialog->weightEdit->setText(QStringLiteral("3.75"));
            QTest::mouseClick(dialog->saveSubmitButton, Qt::LeftButton);
        });
        answerBoxes(1, 0);
        QTest::mouseClick(child<QPushButton>(&page, "editButton"), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
        QTRY_VERIFY(!page.runOnItsWay());
        QVERIFY(filled);
        QCOMPARE(shownBoxes(),
                 QStringList{QStringLiteral("提示|服务器没有接受这次提交：系统繁忙，请稍后再试\n"
                                            "这个结果没能保存到本机：")
                             + DatabaseOperator::diskFullText()
                             + QStringLiteral("\n本机可以写入后，再次提交前会先向服务器核对这次提交。")});
        QStringList marked;
        for (const OutWeighing &w : WeighingsOut::load(m_f->database()->userDatabase()))
            marked << w.waybill;
        QCOMPARE(marked, QStringList{number});
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 1);
    }

    // 数据审核's ticks on the full disk: a tick the file refuses is told and
    // drawn as the file holds it (one click, or check-all); with room again
    // 编辑 and 删除 act on the row drawn ticked, and on no other.
    void refusedTickDrawnAsStored()
    {
        QVERIFY(m_f->addRecords(2, QStringLiteral("2")));
        QVERIFY(m_f->database()->exec(
            "update tb_weight_data_review set select_status = 1 where waybill_no = ?",
            {waybill(1)}));
        QKXDataReview page(m_f->database());
        page.resize(1400, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *table = child<QKXTableView>(&page, "reviewTable");
        const auto rowOf = [&](const QString &number) {
            for (int r = 0; r < page.model()->rowCount(); ++r)
                if (page.model()->record(r).value(5).toString() == number)
                    return r;
            return -1;
        };
        const auto drawn = [&] {
            QStringList ticked;
            for (const QString &number : {waybill(1), waybill(2)})
                if (page.model()->isRowTicked(rowOf(number)))
                    ticked << number;
            return ticked;
        };
        const auto stored = [&] {
            return rows(m_f->database(), "select waybill_no from tb_weight_data_review where "
                                         "select_status = 1 order by waybill_no");
        };
        QCOMPARE(drawn(), QStringList{waybill(1)});
        fillDisk();

        // The clerk unticks the first and ticks the second.
        const QString told = refusal(QStringLiteral("勾选没有保存，列表显示的是保存的勾选。"));
        for (const QString &number : {waybill(1), waybill(2)}) {
            answerBoxes(1, 0);
            const QRect cell = table->visualRect(page.model()->index(rowOf(number), 0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(shownBoxes().last(), told);
            QCOMPARE(drawn(), QStringList{waybill(1)});
        }
        // 全选 in the header.
        answerBoxes(1, 0);
        page.on_headerView_checkBox_clicked(true);
        QCOMPARE(shownBoxes(), (QStringList{told, told, told}));
        QCOMPARE(drawn(), QStringList{waybill(1)});
        QCOMPARE(stored(), QStringList{waybill(1)});

        m_f->disk()->unfill();
        DialogAnswers::clear();
        ModalSteps steps;
        steps.add([](QWidget *w) {
            auto *dialog = qobject_cast<QKXDataReviewEdit *>(w);
            QVERIFY(dialog);
            QCOMPARE(dialog->waybillEdit->text(), waybill(1));
            dialog->reject();
        });
        QTest::mouseClick(child<QPushButton>(&page, "editButton"), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
        answerBoxes(1);
        QTest::mouseClick(child<QPushButton>(&page, "deleteButton"), Qt::LeftButton);
        QCOMPARE(shownBoxes(), QStringList{QStringLiteral("提示|确定删除1条数据？")});
        QCOMPARE(m_f->records("waybill_no"), QStringList{waybill(2)});
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
    }

    // 体积预设 and 业务配置: a new or changed row the gateway saved while the
    // disk filled is told as saved there only and leaves the local list as it
    // was; with room, the next list brings it.
    void gatewaySavedLocalRefused_data()
    {
        QTest::addColumn<bool>("preset");
        QTest::addColumn<bool>("edit");
        QTest::newRow("preset added") << true << false;
        QTest::newRow("preset changed") << true << true;
        QTest::newRow("configuration added") << false << false;
        QTest::newRow("configuration changed") << false << true;
    }

    void gatewaySavedLocalRefused()
    {
        QFETCH(bool, preset);
        QFETCH(bool, edit);
        m_f->setAccount(
            {{"configurations",
              QJsonArray{QJsonObject{{"seqId", "4001"},
                                     {"name", QStringLiteral("南山仓")},
                                     {"customerCode", "7550000001"},
                                     {"sourceDeptCode", "755A"},
                                     {"employee", "01234567"},
                                     {"remark", ""}}}},
             {"presets",
              QJsonArray{QJsonObject{{"seqId", "3001"},
                                     {"itemName", QStringLiteral("纸箱1号")},
                                     {"itemLength", 35},
                                     {"itemWidth", 20},
                                     {"itemHeight", 15}}}},
             {"nextId", 9000}});
        const QString sql = preset ? QStringLiteral("select ser_seq_id, cargo_name from "
                                                    "tb_weight_volume order by ser_seq_id")
                                   : QStringLiteral("select ser_seq_id, bussiness_name from "
                                                    "tb_weight_bussiness order by ser_seq_id");
        const QString id = edit ? QString::fromLatin1(preset ? "3001" : "4001") : QStringLiteral("9000");
        const QString name = preset ? QStringLiteral("大纸箱") : QStringLiteral("龙华仓");
        const QString path = QStringLiteral("/kx_nqp_toolbox/weightService/")
                             + (preset ? (edit ? "f12" : "f10") : (edit ? "f17" : "f15"));
        std::unique_ptr<QKXVolume> presets;
        std::unique_ptr<QKXWeightBussiness> configurations;
        // The page as opened, its list downloaded.
        const auto open = [&] {
            if (preset) {
                presets = std::make_unique<QKXVolume>(m_f->database());
            } else {
                configurations = std::make_unique<QKXWeightBussiness>(m_f->database());
                QTest::mouseClick(configurations->findChild<QPushButton *>("queryButton"),
                                  Qt::LeftButton);
            }
        };
        const auto busy = [&] { return preset ? presets->isBusy() : configurations->isBusy(); };
        open();
        QTRY_COMPARE(m_f->count(preset ? "tb_weight_volume" : "tb_weight_bussiness"), 1);
        QTRY_VERIFY(!busy());
        const QStringList before = rows(m_f->database(), sql);

        const QStringList texts =
            preset ? QStringList{name, "60", "50", "40"}
                   : QStringList{name, "7559998888", "755LH", "0099", QString()};
        if (preset)
            edit ? presets->sendEdit(id, texts) : presets->sendAdd(texts);
        else
            QVERIFY(edit ? configurations->sendEdit(id, texts) : configurations->sendAdd(texts));
        // The disk fills while the request is out (its reply is handled on
        // this thread, after this).
        fillDisk();
        answerBoxes(1, 0);
        QTRY_COMPARE(m_f->gateway().requestCount(path), 1);
        QTRY_VERIFY(!busy());
        QCOMPARE(shownBoxes(), QStringList{refusal(QStringLiteral("已保存到服务器，写入本地失败。"))});
        QCOMPARE(rows(m_f->database(), sql), before);

        m_f->disk()->unfill();
        DialogAnswers::clear();
        // A configuration's change, noted before it went, could not be
        // crossed off on the full disk: the next list settles it.
        if (!preset)
            answerBoxes(1, 0);
        presets.reset();
        configurations.reset();
        open();
        QTRY_VERIFY(rows(m_f->database(), sql).contains(id + QLatin1Char('|') + name));
        QTRY_VERIFY(!busy());
        if (preset) {
            QCOMPARE(shownBoxes(), QStringList());
        } else {
            QCOMPARE(shownBoxes().size(), 1);
            QVERIFY(shownBoxes().first().endsWith(QStringLiteral("服务器已完成，列表已更新。")));
        }
    }

    // 称重操作 with 需人工确认: the weighing kept for review, refused, leaves
    // the waybill and the weight typed; with room it is stored once.
    void manualWeighingKeepsTheInputs()
    {
        QKXWeightAction page(m_f->database());
        page.resize(1400, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        child<QComboBox>(&page, "weighWayBox")->setCurrentIndex(2);
        auto *weight = child<QLineEdit>(&page, "weightEdit");
        auto *number = child<QLineEdit>(&page, "waybillEdit");
        weight->setText(QStringLiteral("4.5"));
        number->setText(waybill(7));
        QTest::mouseClick(child<QCheckBox>(&page, "manualCheckBox"), Qt::LeftButton);
        QVERIFY(child<QCheckBox>(&page, "manualCheckBox")->isChecked());
        fillDisk();

        answerBoxes(1, 0);
        QTest::mouseClick(child<QPushButton>(&page, "submitButton"), Qt::LeftButton);
        QCOMPARE(shownBoxes(), QStringList{refusal(QStringLiteral("称重数据保存失败。"))});
        QCOMPARE(number->text(), waybill(7));
        QCOMPARE(weight->text(), QStringLiteral("4.5"));
        QCOMPARE(m_f->count("tb_weight_data_review"), 0);

        m_f->disk()->unfill();
        DialogAnswers::clear();
        QTest::mouseClick(child<QPushButton>(&page, "submitButton"), Qt::LeftButton);
        QCOMPARE(shownBoxes(), QStringList());
        QCOMPARE(m_f->records("waybill_no,actual_weight,submit_status"),
                 QStringList{waybill(7) + "|4.5|2"});
        QVERIFY(number->text().isEmpty());
        QCOMPARE(m_f->gateway().requestCount(kSubmit), 0);
    }
};

NQP_SMALL_DISK_TEST_MAIN(WeighingEditDiskFullTest)
#include "tst_weighingeditdiskfull.moc"
