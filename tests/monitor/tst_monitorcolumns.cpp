// The monitoring page's list after "显示设置" ▸ 确定 showed more columns, under
// each interface language: the newly shown titles are whole, as are the
// phone numbers (the longest the phone fields take), the times and the
// waybill numbers of the rows; and the dialog's two packaging boxes say which
// column each one shows. The date-range fields above the list and in the
// change records show their whole dates and times in the client's font, and
// the change records' list its whole waybill numbers and change times.
#include <QCheckBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include "CatalogueScope.h"
#include "CellTexts.h"
#include "HeaderTitles.h"
#include "ModalSteps.h"
#include "TestSupport.h"
#include "support/MonitorFixture.h"

#include "common/GlobalData.h"
#include "common/widgets/DateTimeCouple.h"
#include "database/BusinessTypes.h"
#include "database/DatabaseOperator.h"
#include "monitor/MonitorResultViewer.h"
#include "monitor/MonitorWidget.h"
#include "monitor/QKXChangeLogWidget.h"
#include "print/show_setting.h"

namespace {

const QString kLongestPhone = QStringLiteral("0755-81000000-1234/13800000000");

// Boxes ticked in the dialog (off by default) and the columns they show:
// 代收卡号, (标准)包装服务, (个性化)包装服务, 签回单号, 是否超长超重服务, 是否签收确认.
const QList<int> kTickedBoxes{27, 28, 29, 34, 40, 48};
const QList<int> kShownColumns{28, 29, 30, 35, 41, 49};
// Shown by default: 运单号, 寄方电话, 收方电话, 提交时间, 路由更新时间.
const QList<int> kDefaultColumns{2, 5, 8, 11, 14};

} // namespace

class TestMonitorColumns : public QObject
{
    Q_OBJECT

private slots:
    void columnsWholeAfterSettings_data();
    void columnsWholeAfterSettings();
    void dateRangeWhole_data();
    void dateRangeWhole();
    void changeRecordsWhole_data();
    void changeRecordsWhole();
};

void TestMonitorColumns::columnsWholeAfterSettings_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("中文简体") << 0;
    QTest::newRow("中文繁体") << 1;
    QTest::newRow("English") << 2;
}

void TestMonitorColumns::columnsWholeAfterSettings()
{
    QFETCH(int, language);
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    const CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    GlobalData::instance()->routeDisplayFlags.clear();
    QVERIFY(fx.db()->insertMonitorRecords(MonitorFixture::sampleRecords(3)));
    QVERIFY(fx.db()->exec(
        QStringLiteral("update logistics_monitor set de_tel = ?, reTel = ?, commit_time = ?, "
                       "update_time = ?, return_tracking_no = ?, standard_pack = '12.50', "
                       "individuality_pack = '8.00', is_cod = 1, cod_card_no = '6228480000000008'"),
        {kLongestPhone, QStringLiteral("0755-81000000"), QStringLiteral("2026-12-15 17:30:00"),
         QStringLiteral("2026-12-15 18:45:00"), QStringLiteral("KX5100000000000")}));

    MonitorWidget page(fx.db());
    page.resize(1400, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    MonitorResultViewer *viewer = page.resultViewer();
    viewer->queryPage(0, 0, QString(), 0);
    QKXMontionView *view = viewer->view();
    QCOMPARE(view->model()->rowCount(), 3);
    for (const int column : kShownColumns)
        QVERIFY(view->isColumnHidden(column));

    QStringList boxes;
    ModalSteps steps;
    steps.add([&boxes](QWidget *w) {
        auto *dialog = qobject_cast<show_settingRoute *>(w);
        QVERIFY(dialog);
        for (const int box : kTickedBoxes) {
            boxes << dialog->boxes().at(box)->text();
            dialog->boxes().at(box)->setChecked(true);
        }
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    page.slotShowSettingclicked();
    QCOMPARE(steps.remaining(), 0);

    for (const int column : kShownColumns)
        QVERIFY2(!view->isColumnHidden(column), qPrintable(QString::number(column)));
    QStringList cut = cutColumns(view, kShownColumns + kDefaultColumns);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    cut = cutPaintedTitles(view->horizontalHeader(), 1, {QKXMonitorResultModel::kRouteColumn});
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));

    // The two packaging boxes: one title in the program's own words, the
    // list's titles of their columns (standard_pack, individuality_pack) in
    // the others.
    QCOMPARE(boxes.size(), kTickedBoxes.size());
    if (language == 0) {
        QCOMPARE(boxes.at(1), QStringLiteral("包装服务"));
        QCOMPARE(boxes.at(2), QStringLiteral("包装服务"));
    } else {
        QVERIFY(boxes.at(1) != boxes.at(2));
        QCOMPARE(boxes.at(1), view->model()->headerData(29, Qt::Horizontal).toString());
        QCOMPARE(boxes.at(2), view->model()->headerData(30, Qt::Horizontal).toString());
    }

    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QVERIFY(page.grab().save(dir + QStringLiteral("/monitor-columns-%1.png").arg(language)));
        view->scrollTo(view->model()->index(0, 49));
        QVERIFY(page.grab().save(dir + QStringLiteral("/monitor-columns-%1-right.png").arg(language)));
    }
}

void TestMonitorColumns::dateRangeWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("changeRecords");
    for (const auto &[name, language] :
         {std::pair<const char *, int>{"中文简体", 0}, {"中文繁体", 1}, {"English", 2}}) {
        QTest::addRow("%s, search bar", name) << language << false;
        QTest::addRow("%s, change records", name) << language << true;
    }
}

// The start and the end field show the range of the last three days, and a
// date picked in the calendar, whole: the text in the field's font within the
// field's contents.
void TestMonitorColumns::dateRangeWhole()
{
    QFETCH(int, language);
    QFETCH(bool, changeRecords);
    ClientFontScope font;
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    const CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    std::unique_ptr<QWidget> window;
    if (changeRecords)
        window = std::make_unique<QKXChangeLogWidget>(fx.db());
    else
        window = std::make_unique<MonitorWidget>(fx.db());
    window->resize(1400, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QList<DateTimeEditLine *> fields = window->findChildren<DateTimeEditLine *>();
    QCOMPARE(fields.size(), 2);
    const QString format = QString::fromLatin1(DateTimeEditLine::kFormat);
    for (DateTimeEditLine *field : fields) {
        QVERIFY(field->isVisible());
        QCOMPARE(field->text(), field->dateTime().toString(format));
        QString cut = cutLineEditText(field);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        field->takeDateTime(QDateTime(QDate(2026, 8, 28), QTime(8, 58)));
        QCOMPARE(field->text(), QStringLiteral("2026-08-28 08:58"));
        cut = cutLineEditText(field);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    // The quick ranges beside them ("30 days") show their whole text, with
    // room on either side.
    for (const int days : {30, 15, 7, 3}) {
        auto *button = window->findChild<QPushButton *>(QStringLiteral("days%1").arg(days));
        if (!button)
            continue; // the change records have none
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(textWidth + 8 <= button->width(),
                 qPrintable(QStringLiteral("%1: %2 px in %3 px")
                                .arg(button->text())
                                .arg(textWidth)
                                .arg(button->width())));
    }
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(window->grab().save(dir
                                    + QStringLiteral("/monitor-dates-%1%2.png")
                                          .arg(language)
                                          .arg(changeRecords ? "-changes" : "")));
}

void TestMonitorColumns::changeRecordsWhole_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("中文简体") << 0;
    QTest::newRow("中文繁体") << 1;
    QTest::newRow("English") << 2;
}

// The change records' waybill numbers, service types, change times, services
// and deal statuses are whole in the list, as are the titles, in the client's
// font.
void TestMonitorColumns::changeRecordsWhole()
{
    QFETCH(int, language);
    ClientFontScope font;
    MonitorFixture fx;
    QVERIFY(fx.isValid());
    const CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    QList<ChangeLogRecord> records;
    for (int k = 0; k < 3; ++k) {
        ChangeLogRecord r;
        r.waybillNo = MonitorFixture::sandboxNumber(188 + k);
        r.expressType = QStringLiteral("1");
        r.serviceCode = k == 1 ? QStringLiteral("2") : QStringLiteral("1");
        r.sourceReContact = QStringLiteral("吴佳怡");
        r.sourceReTel = QStringLiteral("13800001111");
        r.sourceReAddress = QStringLiteral("深圳市示范路10号");
        r.standardAddress = QStringLiteral("广东省广州市天河区体育西路8号");
        r.newReContact = QStringLiteral("何静");
        r.newReTel = QStringLiteral("13900002222");
        r.newReAddress = QStringLiteral("广州市天河区体育西路8号");
        r.fee = 12.5;
        r.dealStatus = QString::number(10 * (k + 2)); // 处理中, 已完成, 撤销
        r.createTime = QStringLiteral("2026-12-08 08:58:%1").arg(40 + k);
        r.updateTime = r.createTime;
        r.cusId = QStringLiteral("0755A10086");
        records << r;
    }
    QVERIFY(fx.db()->insertChangeRecords(records));
    {
        QMutexLocker lock(&businessTypesMutex);
        orderBusinessTypes = {{1, QStringLiteral("标准快递")}};
    }
    QSqlQuery english(fx.db()->systemDatabase());
    QVERIFY(english.exec(QStringLiteral("insert into express_business_table (prd_id, business_name, "
                                        "business_en_name) values (1, '标准快递', 'Standard Express')")));
    QKXChangeLogWidget window(fx.db());
    window.resize(1027, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView *view = window.view();
    QCOMPARE(view->model()->rowCount(), 3);
    QCOMPARE(view->model()->index(0, 4).data().toString(),
             language == 2 ? QStringLiteral("Standard Express") : QStringLiteral("标准快递"));
    QStringList cut = cutColumns(view, {2, 4, 5, 6, 7});
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    cut = cutPaintedTitles(view->horizontalHeader(), 1);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(window.grab().save(dir + QStringLiteral("/change-records-%1.png").arg(language)));
    QMutexLocker lock(&businessTypesMutex);
    orderBusinessTypes.clear();
}

NQP_TEST_MAIN(TestMonitorColumns)
#include "tst_monitorcolumns.moc"
