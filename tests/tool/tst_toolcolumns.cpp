// The toolbox's order lists (grab, child waybills, scan-print) after their
// "显示设置" ▸ 确定 showed more columns, under each interface language: every
// newly shown title is whole, and so are the phone numbers, times and waybill
// numbers of the rows listed. And the names the toolbox gives its pages agree
// across the catalogues, and the weighing page's child-waybill field and the
// child waybills page's fields show their whole hints in the client's font.
#include "support/GrabFixture.h"
#include "support/ToolFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include "CatalogueScope.h"
#include "CellTexts.h"
#include "HeaderTitles.h"
#include "ModalSteps.h"

#include "common/widgets/OrderHeaderView.h"
#include "database/DisplaySettings.h"
#include "platform/Clock.h"
#include "print/SqlTableModel.h"
#include "print/TableView.h"
#include "print/show_setting.h"
#include "tool/ChildPrintWidget.h"
#include "tool/GrabOrdersWidget.h"
#include "tool/ScanPrintWidget.h"
#include "tool/ToolTiles.h"
#include "tool/WeighingPage.h"

#include <QLineEdit>

namespace {

// The longest phone text the phone fields take (30 characters).
const QString kLongestPhone = QStringLiteral("0755-81000000-1234/13800000000");

// Entries of the dialog ticked (all off by default) and the columns they show:
// 提交时间, 寄件人电话, 打印时间, the two 包装服务费, 签回单号, 是否超长超重,
// 超长超重服务费.
const QList<int> kTickedEntries{7, 10, 20, 32, 33, 37, 40, 41};
const QList<int> kShownColumns{11, 24, 13, 75, 77, 86, 93, 94};
// Shown by default: 运单号, 子单号, 创建时间, 收件人电话.
const QList<int> kDefaultColumns{9, 10, 16, 35};

// One row of an order table with the widest values of its kinds of column.
bool addRow(DatabaseOperator *db, const QString &table)
{
    const QSqlRecord fields = db->userDatabase().record(table);
    const QString now = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QMap<int, QVariant> values{
        {9, QStringLiteral("KX5100000000000")},  {10, QStringLiteral("KX5100000000000")},
        {11, now},                               {13, now},
        {16, now + QStringLiteral(".888")},      {24, kLongestPhone},
        {35, QStringLiteral("0755-81000000")},   {75, QStringLiteral("12.50")},
        {77, QStringLiteral("8.00")},            {86, QStringLiteral("KX5100000000001")},
        {94, QStringLiteral("30.00")},           {34, QStringLiteral("林晓雯")},
        {4, 1},                                  {12, 1},
        {6, QStringLiteral("GO-1")}};
    QStringList names;
    QStringList marks;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        names << fields.fieldName(it.key());
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db->userDatabase());
    if (!q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

// Ticks the entries and clicks 确定 in the dialog that opens.
void tickAndAccept(ModalSteps &steps)
{
    steps.add([](QWidget *w) {
        auto *dialog = qobject_cast<show_setting *>(w);
        QVERIFY(dialog);
        for (const int entry : kTickedEntries) {
            QCheckBox *box = dialog->columnBoxes().at(entry);
            QVERIFY(!box->isChecked());
            box->setChecked(true);
        }
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
}

// What is cut in the list after the dialog: titles and cells.
void checkWhole(TableView *table, int rows)
{
    QTRY_COMPARE(table->model()->rowCount(), rows);
    for (const int column : kShownColumns)
        QVERIFY2(!table->isColumnHidden(column), qPrintable(QString::number(column)));
    QStringList cut = cutColumns(table, kShownColumns + kDefaultColumns);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    cut = cutPaintedTitles(table->horizontalHeader(), 1, {OrderHeaderView::kOperationSection});
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

// The page, and again with its list scrolled to the last column shown.
void saveShots(QWidget *w, TableView *table, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QVERIFY(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    table->scrollTo(table->model()->index(0, 94));
    QVERIFY(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral("-right.png")));
}

} // namespace

class TestToolColumns : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        displayColumnFlags.clear();
        displayColumnMap.clear();
    }
    void cleanup()
    {
        displayColumnFlags.clear();
        displayColumnMap.clear();
    }
    void grabColumnsWholeAfterSettings_data() { languages(); }
    void grabColumnsWholeAfterSettings();
    void childColumnsWholeAfterSettings_data() { languages(); }
    void childColumnsWholeAfterSettings();
    void scanColumnsWholeAfterSettings_data() { languages(); }
    void scanColumnsWholeAfterSettings();
    void childReprintHasOneName_data();
    void childReprintHasOneName();
    void weighingHintWhole_data() { languages(); }
    void weighingHintWhole();
    void childHintsWhole_data() { languages(); }
    void childHintsWhole();

private:
    static void languages()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("中文简体") << 0;
        QTest::newRow("中文繁体") << 1;
        QTest::newRow("English") << 2;
    }
};

void TestToolColumns::grabColumnsWholeAfterSettings()
{
    QFETCH(int, language);
    GrabFixture f;
    QVERIFY(f.isValid());
    const CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    QVERIFY(addRow(f.db(), QStringLiteral("grab_order_waybill")));
    GrabOrdersWidget page(f.db());
    QTRY_VERIFY_WITH_TIMEOUT(page.ruleCombo->count() > 0, 20000);
    page.resize(1400, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.refreshView();
    ModalSteps steps;
    tickAndAccept(steps);
    page.slotShowSettings();
    QCOMPARE(steps.remaining(), 0);
    checkWhole(page.table, 1);
    saveShots(&page, page.table, QStringLiteral("grab-columns-%1").arg(language));
}

void TestToolColumns::childColumnsWholeAfterSettings()
{
    QFETCH(int, language);
    PrintRunFixture f;
    QVERIFY(f.isValid());
    const CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    QVERIFY(addRow(f.db(), QStringLiteral("tb_child_print")));
    ChildPrintWidget page(f.db());
    page.resize(1400, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    ModalSteps steps;
    tickAndAccept(steps);
    page.slotShowSettings();
    QCOMPARE(steps.remaining(), 0);
    checkWhole(page.tableView(), 1);
    saveShots(&page, page.tableView(), QStringLiteral("child-columns-%1").arg(language));
}

void TestToolColumns::scanColumnsWholeAfterSettings()
{
    QFETCH(int, language);
    PrintRunFixture f;
    QVERIFY(f.isValid());
    const CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    ScanPrintWidget page(f.db()); // starts with an empty list
    QVERIFY(addRow(f.db(), QStringLiteral("scan_order_waybill")));
    page.resize(1400, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.refreshTable();
    ModalSteps steps;
    tickAndAccept(steps);
    page.slotShowSettings();
    QCOMPARE(steps.remaining(), 0);
    checkWhole(page.tableView(), 1);
    saveShots(&page, page.tableView(), QStringLiteral("scan-columns-%1").arg(language));
}

void TestToolColumns::childReprintHasOneName_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::newRow("中文简体") << 0 << "补打子单";
    QTest::newRow("中文繁体") << 1 << "補印子單";
    QTest::newRow("English") << 2 << "Reprint Child Waybills";
}

// 补打子单 is one page: its tile, its title and the order source of the rows it
// adds read alike in every language.
void TestToolColumns::childReprintHasOneName()
{
    QFETCH(int, language);
    QFETCH(QString, name);
    const CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    const ToolTiles::TileSpec &tile = ToolTiles::spec(ToolTiles::ChildPrint);
    QCOMPARE(QCoreApplication::translate("ToolWidget", tile.title), name);
    QCOMPARE(QCoreApplication::translate("ChildPrintWidget", "补打子单"), name);
    QCOMPARE(QCoreApplication::translate("OrderWaybillOperator", "补打子单"), name);
}

// The field for child waybill numbers says, before anything is typed, how
// to list them; the hint is whole, the text in the field's font within its
// contents.
void TestToolColumns::weighingHintWhole()
{
    QFETCH(int, language);
    ClientFontScope font;
    PrintRunFixture f;
    QVERIFY(f.isValid());
    const CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    QKXWeightAction page(f.db());
    page.resize(1400, 800);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *field = page.findChild<QLineEdit *>(QStringLiteral("childEdit"));
    QVERIFY(field);
    QVERIFY(field->text().isEmpty());
    QCOMPARE(field->placeholderText(),
             QCoreApplication::translate("QKXWeightAction", "请用逗号或者空格隔开,回车添加到列表"));
    const QString cut = cutLineEditText(field);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(page.grab().save(dir + QStringLiteral("/weighing-hint-%1.png").arg(language)));
}

// The child waybills page's three fields say, before anything is typed,
// what goes in them; each hint is whole in the client's font.
void TestToolColumns::childHintsWhole()
{
    QFETCH(int, language);
    ClientFontScope font;
    PrintRunFixture f;
    QVERIFY(f.isValid());
    const CatalogueScope scope(language);
    QVERIFY(scope.isValid());
    ChildPrintWidget page(f.db());
    page.resize(1400, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QList<QPair<QLineEdit *, const char *>> fields{
        {page.numbersEdit(), "请输入正确的母单号, 多个用逗号隔开"},
        {page.countEdit(), "请输入需要增加的子单数量"},
        {page.clientCodeBox()->lineEdit(), "若非捷寄下单编码请输入下单编码"}};
    for (const auto &field : fields) {
        QVERIFY(field.first->text().isEmpty());
        QCOMPARE(field.first->placeholderText(),
                 QCoreApplication::translate("ChildPrintWidget", field.second));
        const QString cut = cutLineEditText(field.first);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(page.grab().save(dir + QStringLiteral("/child-hints-%1.png").arg(language)));
}

NQP_TEST_MAIN(TestToolColumns)
#include "tst_toolcolumns.moc"
