// The export of the weighing data review against the sandbox gateway: the
// record-to-row mapping, the identity check run through its real dialogs,
// and the workbook as an independent reader (python3-xlrd) sees it: the
// template's title row kept and the records from row 2, a new workbook
// without the template, a file already there replaced, and that file left as
// it was when the disk fills up during the write.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>

#include <csignal>
#include <sys/resource.h>

#include "CatalogueScope.h"
#include "common/GlobalData.h"
#include "database/DatabaseOperator.h"
#include "ModalSteps.h"
#include "support/WeighingFixture.h"
#include "tool/WeighingReview.h"
#include "tool/WeighingReviewRules.h"

using namespace WeighingTest;

namespace {

// Typed through stepFor as "type:" plus this text. The identity rows use other values, "wrong" and
// "135790", to get the refusals.
const QString kPassword = QStringLiteral("Parent#2024"); // the sandbox's second-level password
const QString kCode = QStringLiteral("246810");          // the sandbox's SMS code
const QString kSubmit = QStringLiteral("/kx_nqp_toolbox/weightService/f19");

// One step per modal dialog: "password", "phone", "close" answer the choice;
// "type:<text>" and "back" answer the input box.
ModalSteps::Step stepFor(const QString &action)
{
    // The action is captured by value because the step runs later, when its dialog opens, and by
    // then the caller's string may be gone. An action that matches no branch presses nothing.
    return [action](QWidget *w) {
        if (action == "password")
            QTest::mouseClick(w->findChild<QPushButton *>("passwordButton"), Qt::LeftButton);
        else if (action == "phone")
            QTest::mouseClick(w->findChild<QPushButton *>("phoneButton"), Qt::LeftButton);
        else if (action == "close")
            QTest::mouseClick(w->findChild<QPushButton *>("closeButton"), Qt::LeftButton);
        else if (action == "back")
            QTest::mouseClick(w->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        else if (action.startsWith("type:")) {
            // "type:" is five characters, so mid(5) leaves just the text to enter: "type:246810"
            // types 246810.
            QTest::keyClicks(w->findChild<QLineEdit *>("inputEdit"), action.mid(5));
            QTest::mouseClick(w->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        }
    };
}

// The first sheet as python3-xlrd reads it: rows of texts.
QJsonArray readBack(const QString &path)
{
    // The path goes in as a program argument rather than inside the script text, so no character
    // in it needs quoting. str(v) turns each cell into text, so a cell stored as a number comes
    // back in Python's form, such as 2.0.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json,sys,xlrd\n"
                            "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                            "print(json.dumps([[str(v) for v in s.row_values(r)] for r in "
                            "range(s.nrows)]))"),
             path});
    // A reader that fails or takes over 20 seconds gives an empty array, so the callers' row
    // counts fail and the reader's own error stands in the log.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// A value that is not an array gives an empty list, so a missing row shows up as a failed
// comparison.
QStringList texts(const QJsonValue &row)
{
    QStringList out;
    for (const QJsonValue &v : row.toArray())
        out << v.toString();
    return out;
}

} // namespace

// Each test puts its records in the fixture's database, builds the page over it, presses a real
// button and then looks at the boxes, the file or the stored rows. Fixture, page and output folder
// are new for each test function and each data row.
class WeighingExportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<WeighingFixture> m_f;
    std::unique_ptr<QKXDataReview> m_page;
    std::unique_ptr<QTemporaryDir> m_out;

    QKXDataReview *page() { return m_page.get(); }

    // Called once the test's records and marks are in the database, so the page opens on them. The
    // window has to be exposed before the tests click its buttons.
    void makePage()
    {
        m_page.reset(new QKXDataReview(m_f->database()));
        m_page->resize(1400, 800);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    }

    QString templatePath() { return m_f->appDir().file(QStringLiteral("excel/weight.xls")); }

    // Authorises with the password and saves at path.
    void exportTo(const QString &path)
    {
        // Everything the click will ask for is queued before it: the two modal dialogs in order,
        // the file name, and the answer to the closing message. The dialogs run inside the click,
        // so nothing could be supplied after it, and the check that no step remains can follow at
        // once.
        ModalSteps steps;
        steps.add(stepFor("password"));
        steps.add(stepFor("type:" + kPassword));
        DialogAnswers::queueFileName(path);
        answerBoxes(1);
        QTest::mouseClick(page()->findChild<QPushButton *>("exportButton"), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
    }

private slots:
    void init()
    {
        m_f.reset(new WeighingFixture);
        QVERIFY(m_f->isValid());
        DialogAnswers::setScripted(true);
        // QFile::copy does not create missing directories, so the folder has to exist before the
        // template is copied into it.
        QDir().mkpath(m_f->appDir().file(QStringLiteral("excel")));
        QVERIFY(QFile::copy(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/weight.xls"),
                            templatePath()));
        m_out.reset(new QTemporaryDir);
        // The last directory is held in a process-wide object, so it is pointed at this test's own
        // folder instead of keeping the one a former test used.
        GlobalData::instance()->setLastDirectory(m_out->path());
        // Tooltips belong to the whole application. One left by an earlier test could otherwise
        // satisfy the wait in emptyTableTips.
        QToolTip::hideText();
    }

    void cleanup()
    {
        // The page goes first because it was given the fixture's database pointer and must not
        // outlive it.
        m_page.reset();
        m_f.reset();
        m_out.reset();
    }

    void rowMapping_data()
    {
        QTest::addColumn<QStringList>("values"); // the 18 columns the export reads
        QTest::addColumn<QStringList>("row");
        // A row is put together as state, these nine values, the volumetric flag, five sizes,
        // weighing way and type: 1 + 9 + 1 + 5 + 2 = 18. So the note is column 1, the waybill
        // column 4 and the way column 16, the positions the workbook tests read.
        const QStringList middle{"备注",
                                 "2026-12-01 10:00:00",
                                 "2026-12-01 09:59:00",
                                 "KX0000000001",
                                 "KX0000000002",
                                 "2",
                                 "1.5",
                                 "01234567",
                                 "755A"};
        const QStringList sizes{"0.500", "10.00", "20.00", "15.00", "3000.00"};
        QTest::newRow("failed, volumetric, scale, known type")
            << (QStringList{"0"} + middle + QStringList{"1"} + sizes + QStringList{"0", "9"})
            << (QStringList{"称重失败"} + middle + QStringList{"是"} + sizes
                + QStringList{"电子秤称重", "高铁急送"});
        QTest::newRow("succeeded, not volumetric, default weight")
            << (QStringList{"1"} + middle + QStringList{"0"} + sizes + QStringList{"1", "1"})
            << (QStringList{"称重成功"} + middle + QStringList{"否"} + sizes
                + QStringList{"默认重量", "标准快递"});
        // An empty volumetric flag counts as yes; in these rows only "0" gives no. An empty type
        // stays an empty cell.
        QTest::newRow("kept, empty volumetric, typed, no type")
            << (QStringList{"2"} + middle + QStringList{""} + sizes + QStringList{"2", ""})
            << (QStringList{"未提交"} + middle + QStringList{"是"} + sizes
                + QStringList{"手工录入", ""});
        // Values outside the known ones fall back: state 7 reads as not submitted, way 5 as typed
        // by hand, and type 5 has no name among the page's business names, so its cell is empty.
        QTest::newRow("unknown state and way, type not weighed")
            << (QStringList{"7"} + middle + QStringList{"0"} + sizes + QStringList{"5", "5"})
            << (QStringList{"未提交"} + middle + QStringList{"否"} + sizes
                + QStringList{"手工录入", ""});
    }

    void rowMapping()
    {
        QFETCH(QStringList, values);
        QFETCH(QStringList, row);
        makePage();
        QList<QVariant> in;
        for (const QString &v : values)
            in << v;
        QStringList out;
        // The type names come from the page, which is why a mapping test needs one at all.
        for (const QVariant &v : WeighingReview::exportRow(in, page()->businessNames()))
            out << v.toString();
        QCOMPARE(out, row);
    }

    void emptyTableTips()
    {
        makePage();
        QTest::mouseClick(page()->findChild<QPushButton *>("exportButton"), Qt::LeftButton);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("没有数据可以导出！"));
        // No request and no box: an empty table is turned down before the identity check begins.
        QCOMPARE(m_f->gateway().requestCount(), 0);
        QVERIFY(shownBoxes().isEmpty());
    }

    void identity_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("box"); // a refusal shown, or ""
        QTest::addColumn<bool>("written");
        QTest::newRow("password") << QStringList{"password", "type:" + kPassword} << "" << true;
        QTest::newRow("sms code") << QStringList{"phone", "type:" + kCode} << "" << true;
        // Going back from the password box returns to the choice, so the script needs a second
        // choice step. Going back from the SMS box ends the export, so that row has none.
        QTest::newRow("password box cancelled, asked again")
            << QStringList{"password", "back", "password", "type:" + kPassword} << "" << true;
        QTest::newRow("password box cancelled, then choice closed")
            << QStringList{"password", "back", "close"} << "" << false;
        QTest::newRow("sms box cancelled ends") << QStringList{"phone", "back"} << "" << false;
        QTest::newRow("choice closed") << QStringList{"close"} << "" << false;
        QTest::newRow("wrong password")
            << QStringList{"password", "type:wrong"} << "错误|二级密码错误" << false;
        QTest::newRow("wrong code")
            << QStringList{"phone", "type:135790"} << "错误|验证码错误或已失效" << false;
    }

    void identity()
    {
        QFETCH(QStringList, script);
        QFETCH(QString, box);
        QFETCH(bool, written);
        QVERIFY(m_f->addRecords(2));
        makePage();
        ModalSteps steps;
        for (const QString &action : script)
            steps.add(stepFor(action));
        const QString path = m_out->filePath("weights.xls");
        // Answers are queued only for the boxes a row expects: one for a refusal, one for the
        // success message. The file name is queued only when the export should get as far as
        // saving.
        if (!box.isEmpty())
            answerBoxes(1);
        if (written) {
            DialogAnswers::queueFileName(path);
            answerBoxes(1);
        }
        QTest::mouseClick(page()->findChild<QPushButton *>("exportButton"), Qt::LeftButton);
        // A leftover step would mean the dialogs ended sooner than the script says, even if the
        // file and the boxes happened to match.
        QCOMPARE(steps.remaining(), 0);
        QCOMPARE(QFile::exists(path), written);
        QStringList expected;
        if (!box.isEmpty())
            expected << box;
        if (written)
            expected << "称重导出|称重信息导出成功!";
        QCOMPARE(shownBoxes(), expected);
    }

    // Marked rows only, into the template's copy below its title row.
    void workbookKeepsTemplateRow()
    {
        QVERIFY(m_f->addRecords(3, QStringLiteral("0")));
        // Of the three records, KX0000000001 and KX0000000003 are marked and the second is left as
        // addRecords stored it, so two must reach the workbook.
        QVERIFY(m_f->database()->exec("update tb_weight_data_review set select_status = 1 where "
                                      "waybill_no != ?",
                                      {QStringLiteral("KX0000000002")}));
        makePage();
        const QString path = m_out->filePath("weights.xls");
        exportTo(path);
        QCOMPARE(shownBoxes(), QStringList{"称重导出|称重信息导出成功!"});
        QCOMPARE(GlobalData::instance()->lastDirectory(), m_out->path());
        const QJsonArray rows = readBack(path);
        QCOMPARE(rows.size(), 3);
        // The title row is compared cell by cell with the template's. The next check pins its
        // first title, so two unreadable or empty rows cannot pass as equal.
        QCOMPARE(texts(rows.at(0)), texts(readBack(templatePath()).at(0)));
        QCOMPARE(texts(rows.at(0)).first(), QStringLiteral("提交状态"));
        // Sorted because the order of the exported records is not what is tested here.
        QStringList waybills{texts(rows.at(1)).value(4), texts(rows.at(2)).value(4)};
        waybills.sort();
        QCOMPARE(waybills, (QStringList{"KX0000000001", "KX0000000003"}));
        QCOMPARE(texts(rows.at(1)).first(), QStringLiteral("称重失败"));
        QCOMPARE(texts(rows.at(1)).value(16), QStringLiteral("手工录入"));
        QCOMPARE(texts(rows.at(1)).size(), 18);
        // Hidden files are listed too, so a temporary file left beside the workbook would be
        // noticed.
        QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"weights.xls"});
    }

    // A note the page wrote under English (a submission whose answer was
    // lost, its look failing too) is stored in Chinese and exported so,
    // while the list reads it in English.
    void notesExportedAsStoredUnderEnglish()
    {
        // The English catalogue has to stay in force until the export is done, so this object
        // lives to the end of the test.
        const CatalogueScope english(2);
        QVERIFY(english.isValid());
        QVERIFY(m_f->addRecords(1, QStringLiteral("2")));
        QVERIFY(m_f->database()->exec("update tb_weight_data_review set select_status = 1"));
        makePage();
        const QString search = QStringLiteral("/kx_nqp_toolbox/weightService/f20/1/100");
        // Each fault applies once: the submission loses its connection, then the search that looks
        // for its outcome gets a 500. With both gone the page cannot tell whether the weighing
        // arrived.
        m_f->gateway().setFault(kSubmit, SandboxFault::dropConnection().times(1));
        m_f->gateway().setFault(search, SandboxFault::httpStatus(500, "<html>500</html>").times(1));
        answerBoxes(1);
        QTest::mouseClick(page()->findChild<QPushButton *>("submitButton"), Qt::LeftButton);
        // Waiting for the search request first proves the look has started; the idle check after
        // it then waits for its end, when the note has been written.
        QTRY_COMPARE(m_f->gateway().requestCount(search), 1);
        QTRY_VERIFY(!page()->runOnItsWay() && !page()->settler()->isBusy());
        const QString note = QStringLiteral("提交结果未知，请稍后查询，勿重复提交");
        QCOMPARE(m_f->records("operation_msg"), QStringList{note});
        // The same note sits in column 3 of the list but in column 1 of the workbook.
        QCOMPARE(page()->model()->index(0, 3).data().toString(),
                 QStringLiteral("Outcome unknown: query it later, and do not submit it again"));

        const QString path = m_out->filePath("weights.xls");
        exportTo(path);
        const QJsonArray rows = readBack(path);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(texts(rows.at(1)).value(4), QStringLiteral("KX0000000001"));
        QCOMPARE(texts(rows.at(1)).value(1), note);
    }

    void withoutTemplateNewBook()
    {
        QVERIFY(QFile::remove(templatePath()));
        QVERIFY(m_f->addRecords(2));
        makePage();
        const QString path = m_out->filePath("weights.xls");
        exportTo(path);
        const QJsonArray rows = readBack(path);
        // Two records give two rows here, against three with the template: a new workbook gets no
        // title row, and its first cell is already a record's state.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(texts(rows.at(0)).first(), QStringLiteral("称重成功"));
    }

    // A file at the chosen path is replaced; when the disk fills up while
    // the workbook is written, that file stays as it was.
    void existingFileReplacedOrKept()
    {
        QVERIFY(m_f->addRecords(2));
        makePage();
        const QString path = m_out->filePath("weights.xls");
        // Starts from a different workbook, so the three rows read back later, title and two
        // records, can only come from the export.
        QVERIFY(
            QFile::copy(QStringLiteral(NQP_SOURCE_DIR "/resources/excel/address_book.xls"), path));
        // QFile::copy carries the permissions over, and a read-only source would leave a target
        // that is not writable.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        exportTo(path);
        QCOMPARE(shownBoxes(), QStringList{"称重导出|称重信息导出成功!"});
        QCOMPARE(readBack(path).size(), 3);
        const QByteArray before = readAll(path);

        // Now a large export that does not fit.
        QList<QVariantList> rows;
        // 3000 rows of 18 cells make 54,000 texts, all different, so sharing equal strings cannot
        // shrink them. Even at one byte each they exceed the 40,000 byte limit set below.
        for (int i = 0; i < 3000; ++i) {
            QVariantList row;
            for (int c = 0; c < 18; ++c)
                row << QStringLiteral("很长的内容%1-%2").arg(i).arg(c);
            rows << row;
        }
        rlimit old{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
        // A write past the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with an error, as on a full disk.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered; the hard one stays, so the process may raise it again
        // afterwards.
        small.rlim_cur = 40000;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const bool ok = WeighingReview::writeWorkbook(path, templatePath(), rows);
        // The limit and the signal handler apply to the whole process, so both are put back before
        // the result is checked: a failing check returns at once and would leave them in place for
        // later tests.
        QVERIFY(setrlimit(RLIMIT_FSIZE, &old) == 0);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!ok);
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"weights.xls"});
    }
};

NQP_TEST_MAIN(WeighingExportTest)
#include "tst_weighingexport.moc"
