// 打印核对 after a run whose record SysConfig.db did not take (another
// connection holds its write lock, its disk is full, or both files' disk is
// full): the window the order list opens after the run lists this run's
// labels and counts, read with the parts SysConfig.db still owes, never the
// newest run SysConfig.db holds (an earlier one); its export writes those
// labels; and once the record is written the window shows the same run from
// SysConfig.db alone. Real encrypted files, a layer under SQLite that refuses
// growth as a full disk does, and a print queue that takes labels one by one.

#include "CatalogueScope.h"
#include "DiskBudget.h"
#include "NamedConnection.h"
#include "OtherProgramLock.h"
#include "PrintRunFixture.h"
#include "WaitBounds.h"

#include "common/libxl_controller.h"
#include "common/widgets/PageJumper.h"
#include "database/DatabaseOperator.h"
#include "platform/DialogAnswers.h"
#include "print/PrintTheDelivery.h"
#include "print/QCheckPrintResult.h"
#include "printer/PrintJobWatch.h"
#include "printer/UnbookedPrints.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Prints each label of a batch and records its result, asking before each
// label but the first whether to go on. The numbers that came out, in order.
class QueuePrinter : public ns_print::CBasePrinter
{
public:
    QueuePrinter(const QString &name, QStringList *out) : CBasePrinter(name), m_out(out) {}
    void print(QList<PrintRecord> &records, bool) override
    {
        for (int i = 0; i < records.size(); ++i) {
            if (i > 0 && !betweenLabels())
                break;
            const PrintRecord &r = records.at(i);
            *m_out << QString(r.waybillNo).remove(QLatin1Char(' '));
            recordPrintResult(printKind(r), true, r.waybillNo);
        }
    }

private:
    QStringList *m_out;
};

} // namespace

// The main window's busy overlay, as far as the page calls it by name.
class CheckMainWindow : public QWidget
{
    Q_OBJECT
public slots:
    void slot_startLoading() {}
    void slot_stopLoading() {}
    void slot_startBackground() {}
};

class TestPrintCheckOwed : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrintRunFixture> fx;
    QStringList m_out;

    int scalar(const QString &sql, bool system = false) { return fx->scalar(sql, system); }

    // What the window shows: its summary, and the numbers of its labels on
    // every page.
    struct Shown
    {
        QString summary;
        QStringList labels;
    };
    static Shown shown(QCheckPrintResult *check)
    {
        Shown out;
        out.summary = check->summaryLabel()->text();
        const uint pages = check->pager()->totalPages();
        for (uint page = 0; page < qMax(1u, pages); ++page) {
            check->showPage(page);
            for (int row = 0; row < check->model()->rowCount(); ++row)
                out.labels << check->model()->index(row, 4).data().toString();
        }
        check->showPage(0);
        return out;
    }

    // The numbers in the waybill column of an exported workbook.
    static QStringList exported(const QString &path)
    {
        QList<QVariantList> rows;
        if (!libxl_controller::importRows(path, rows) || rows.isEmpty())
            return {QStringLiteral("(no workbook)")};
        QStringList numbers;
        for (int r = 1; r < rows.size(); ++r)
            numbers << rows.at(r).value(3).toString();
        return numbers;
    }

private slots:
    void initTestCase()
    {
        // Before any file opens: every connection goes through it.
        DiskBudget::install();
    }
    void init()
    {
        fx = std::make_unique<PrintRunFixture>();
        QVERIFY(fx->isValid());
        m_out.clear();
        ns_print::setPrinterFactory([this](const QString &name, int) -> ns_print::CBasePrinter * {
            return new QueuePrinter(name, &m_out);
        });
        DialogAnswers::setScripted(true);
        DialogAnswers::clear();
    }
    void cleanup()
    {
        DiskBudget::lift();
        QVERIFY(PrintJobWatch::instance()->stopAndWait(4 * int(WaitBounds::kBusyTimeoutMs)));
        UnbookedPrints::instance()->clear();
        DialogAnswers::clear();
        fx.reset();
    }

    void windowShowsThisRun_data();
    void windowShowsThisRun();
};

void TestPrintCheckOwed::windowShowsThisRun_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("summary"); // %1: the labels of the run
    const QString chinese = QStringLiteral("本次将共打印<b style='color:red'>%1</b>张面单");
    const QString english = QStringLiteral("Labels in this run: <b style='color:red'>%1</b>");
    for (const char *refusal : {"held", "full", "both full"}) {
        QTest::newRow(qPrintable(QStringLiteral("简体, SysConfig.db %1").arg(refusal)))
            << 0 << refusal << chinese;
        QTest::newRow(qPrintable(QStringLiteral("English, SysConfig.db %1").arg(refusal)))
            << 2 << refusal << english;
    }
}

// An earlier run of 20 orders is in SysConfig.db. The next run's record is
// refused: held (another connection holds the file's write lock), full (the
// disk holding it is; the user's file has room in its log), or both full
// (the user's file refuses the first booking too: the run stops after the
// label that came out, held in the process with its part of the record).
void TestPrintCheckOwed::windowShowsThisRun()
{
    QFETCH(int, language);
    QFETCH(QString, refusal);
    QFETCH(QString, summary);
    const CatalogueScope catalogue(language);
    QVERIFY(catalogue.isValid());
    QVERIFY(fx->addTemplate("一联单", 4, {}, true) > 0);
    const QList<int> earlier = fx->addOrders(20);
    const QList<int> later = fx->addOrders(2, {}, QStringLiteral("order_waybill"), 20);
    {
        auto first = fx->dialog(earlier);
        first->onPrintClicked();
    }
    QCOMPARE(m_out.size(), 20);
    QCOMPARE(scalar("select count(*) from print_check_table", true), 20);
    m_out.clear();

    // Another program holds SysConfig.db (a process of its own: a lock of
    // this process's is its own, waited for as long as the busy time-out).
    std::unique_ptr<OtherProgramLock> holder;
    if (refusal == QLatin1String("held")) {
        holder = std::make_unique<OtherProgramLock>();
        QVERIFY2(holder->hold(fx->db()->systemDatabase().databaseName(), fx->db()->databaseKey()),
                 qPrintable(holder->why()));
    } else {
        if (refusal == QLatin1String("full")) {
            // The user's file's log long and started again: its bookings
            // need no room.
            QSqlQuery pad(fx->db()->userDatabase());
            QVERIFY(pad.exec("create table pad (x)"));
            QVERIFY(pad.exec("insert into pad values (randomblob(1000000))"));
            QVERIFY(pad.exec("drop table pad"));
            QVERIFY(pad.exec("pragma wal_checkpoint(restart)") && pad.next());
            QCOMPARE(pad.value(0).toInt(), 0);
        }
        // The run file's log starts empty: its record needs room of its own.
        QSqlQuery query(fx->db()->systemDatabase());
        QVERIFY(query.exec("pragma wal_checkpoint(truncate)") && query.next());
        QCOMPARE(query.value(0).toInt(), 0);
        query.finish();
        DiskBudget::limitTo(0);
    }

    auto dialog = fx->dialog(later);
    DialogAnswers::queueMessageBox(0); // what the run tells
    dialog->onPrintClicked();
    QVERIFY(!m_out.isEmpty());
    if (refusal == QLatin1String("both full"))
        QVERIFY(!UnbookedPrints::instance()->labels(fx->db()).isEmpty());
    else
        QCOMPARE(m_out.size(), 2);
    // Nothing of it is in SysConfig.db: its newest run is the earlier one.
    QCOMPARE(scalar("select count(*) from print_history_table", true), 1);
    const QStringList thisRun = m_out;

    // The window the order list opens after the run, and its export.
    const QTemporaryDir exports;
    QVERIFY(exports.isValid());
    CheckMainWindow mainWindow;
    PrintTheDelivery page(fx->db(), &mainWindow);
    Shown atTheEnd;
    QStringList written;
    bool opened = false;
    QTimer::singleShot(0, &page, [&] {
        QCheckPrintResult *check = page.printCheckDialog();
        if (!check)
            return;
        opened = true;
        atTheEnd = shown(check);
        DialogAnswers::queueFileName(exports.filePath(QStringLiteral("run.xlsx")));
        DialogAnswers::queueMessageBox(0);
        QTest::mouseClick(check->findChild<QPushButton *>(QStringLiteral("exportButton")),
                          Qt::LeftButton);
        written = exported(exports.filePath(QStringLiteral("run.xlsx")));
        QTest::mouseClick(check->findChild<QPushButton *>(QStringLiteral("doneButton")),
                          Qt::LeftButton);
    });
    page.resultCheckWdt(dialog->tally(), dialog->runKey()); // returns when its modal run ends
    QVERIFY(opened);
    QVERIFY2(atTheEnd.summary.startsWith(summary.arg(thisRun.size())),
             qPrintable(atTheEnd.summary));
    QCOMPARE(atTheEnd.labels, thisRun);
    QCOMPARE(written, thisRun);

    // The file takes the record: the same run, from SysConfig.db alone.
    DiskBudget::lift();
    if (holder)
        QVERIFY(holder->release());
    holder.reset();
    QVERIFY(UnbookedPrints::instance()->book(fx->db()));
    QCOMPARE(scalar("select count(*) from print_history_table", true), 2);
    QCOMPARE(scalar("select count(*) from print_check_table", true), 20 + thisRun.size());
    QCheckPrintResult again(fx->db(), &mainWindow);
    QVERIFY(again.initUiForRun(dialog->runKey()));
    const Shown afterwards = shown(&again);
    QVERIFY2(afterwards.summary.startsWith(summary.arg(thisRun.size())),
             qPrintable(afterwards.summary));
    QCOMPARE(afterwards.labels, thisRun);
}

NQP_TEST_MAIN(TestPrintCheckOwed)
#include "tst_printcheckowed.moc"
