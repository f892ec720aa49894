/*
 * Checks the settings navigation tree by driving a real, shown TreeWidget with mouse events and
 * reading back its signals, its current item and its painted pixels. A fresh tree is built before
 * each test function run and deleted afterwards. Entries are addressed by their position in the
 * items list, where 1 is the address book and 2 and 3 are its children. Language and latest
 * version live in the shared GlobalData, so they have to be put back between tests.
 */
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "common/widgets/TreeWidget.h"

#include <QHeaderView>
#include <QSignalSpy>

// The settings navigation tree.
class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void itemsAsBuilt();
    void pressEmitsEntrySignal_data();
    void pressEmitsEntrySignal();
    void addressBookPressTogglesExpansion();
    void markerBarOnAddressBookRowForChild();
    void updateDot_data();
    void updateDot();
    void englishWidth();

private:
    // The row's rectangle is looked up again for the release, because the press itself may expand
    // or collapse a branch. An item under a collapsed parent has no rectangle to aim at, so the
    // parent must be expanded before a child is pressed.
    void press(QTreeWidgetItem *item)
    {
        QTest::mousePress(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          m_tree->visualItemRect(item).center());
        QTest::mouseRelease(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                            m_tree->visualItemRect(item).center());
    }
    static bool isMarkerBlue(const QColor &c) { return c == QColor(QStringLiteral("#2583d8")); }

    TreeWidget *m_tree = nullptr;
};

void TestNavigation::init()
{
    m_tree = new TreeWidget;
    m_tree->resize(180, 500);
    m_tree->show();
    // Row rectangles and grabs are only meaningful once the window has been laid out, so the tests
    // start after exposure.
    QVERIFY(QTest::qWaitForWindowExposed(m_tree));
}

void TestNavigation::cleanup()
{
    delete m_tree;
    // GlobalData outlives the tree; without these resets an English or "new version" state would
    // leak into the next test.
    GlobalData::instance()->language = 0;
    GlobalData::instance()->setLatestVersion(QString());
}

void TestNavigation::itemsAsBuilt()
{
    QCOMPARE(m_tree->items.size(), 7);
    const QList<int> types{1009, 1002, 1003, 1004, 1007, 1008, 1012};
    const QStringList texts{QStringLiteral("月结卡号管理"), QStringLiteral("通讯录"), QStringLiteral("     寄件人"),
                            QStringLiteral("     收件人"), QStringLiteral("批量导入模板"),
                            QStringLiteral("面单打印模板"), QStringLiteral("系统设置")};
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(m_tree->items.at(i)->type(), types.at(i));
        QCOMPARE(m_tree->items.at(i)->text(1), texts.at(i));
        QVERIFY(m_tree->items.at(i)->text(0).isEmpty());
    }
    // Seven entries less the two children at 2 and 3 leave five top-level rows.
    QCOMPARE(m_tree->topLevelItemCount(), 5);
    QCOMPARE(m_tree->items.at(2)->parent(), m_tree->items.at(1));
    QCOMPARE(m_tree->width(), 180);
    QVERIFY(m_tree->header()->isHidden());
}

void TestNavigation::pressEmitsEntrySignal_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("monthly cards") << 0 << QByteArray(SIGNAL(manager_monthly()));
    QTest::newRow("sender") << 2 << QByteArray(SIGNAL(book_sender()));
    QTest::newRow("receiver") << 3 << QByteArray(SIGNAL(book_receiver()));
    QTest::newRow("import templates") << 4 << QByteArray(SIGNAL(template_import()));
    QTest::newRow("print templates") << 5 << QByteArray(SIGNAL(template_bill_print()));
    QTest::newRow("system") << 6 << QByteArray(SIGNAL(changedSystem()));
}

void TestNavigation::pressEmitsEntrySignal()
{
    QFETCH(int, item);
    QFETCH(QByteArray, signal);
    // Rows 2 and 3 can only be hit while their parent is open; for the other rows this does no
    // harm.
    m_tree->items.at(1)->setExpanded(true);
    QSignalSpy wanted(m_tree, signal.constData());
    // One spy per entry signal: a total of 1 together with one wanted signal proves that no other
    // entry signal fired.
    QList<QSignalSpy *> all;
    for (const char *s : {SIGNAL(manager_monthly()), SIGNAL(book_sender()), SIGNAL(book_receiver()),
                          SIGNAL(template_import()), SIGNAL(template_bill_print()), SIGNAL(changedSystem())})
        all.append(new QSignalSpy(m_tree, s));
    press(m_tree->items.at(item));
    QCOMPARE(wanted.count(), 1);
    int total = 0;
    for (QSignalSpy *spy : qAsConst(all))
        total += spy->count();
    qDeleteAll(all);
    QCOMPARE(total, 1);
    QCOMPARE(m_tree->currentItem(), m_tree->items.at(item));
}

void TestNavigation::addressBookPressTogglesExpansion()
{
    QTreeWidgetItem *book = m_tree->items.at(1);
    QVERIFY(!book->isExpanded());
    QList<QSignalSpy *> all;
    for (const char *s : {SIGNAL(manager_monthly()), SIGNAL(book_sender()), SIGNAL(book_receiver()),
                          SIGNAL(template_import()), SIGNAL(template_bill_print()), SIGNAL(changedSystem())})
        all.append(new QSignalSpy(m_tree, s));
    // The first press opens the branch and the second closes it, and neither may emit an entry
    // signal, hence the expected total of 0.
    press(book);
    QVERIFY(book->isExpanded());
    QCOMPARE(m_tree->currentItem(), book);
    // The branch picture follows: painting records the expanded state.
    m_tree->viewport()->grab();
    QVERIFY(m_tree->addressBookExpanded);
    press(book);
    QVERIFY(!book->isExpanded());
    m_tree->viewport()->grab();
    QVERIFY(!m_tree->addressBookExpanded);
    int total = 0;
    for (QSignalSpy *spy : qAsConst(all))
        total += spy->count();
    qDeleteAll(all);
    QCOMPARE(total, 0);
}

void TestNavigation::markerBarOnAddressBookRowForChild()
{
    QTreeWidgetItem *book = m_tree->items.at(1);
    press(book);
    press(m_tree->items.at(2));
    QCOMPARE(m_tree->currentItem(), m_tree->items.at(2));
    const QImage image = m_tree->viewport()->grab().toImage();
    const QRect bookRow = m_tree->visualItemRect(book);
    const QRect childRow = m_tree->visualItemRect(m_tree->items.at(2));
    // Samples 2 px inside the left edge of column 0, where the marker bar is painted.
    const int x = m_tree->header()->sectionViewportPosition(0) + 2;
    // The current item is the child, yet the bar shows on the parent's row and not on the child's
    // own.
    QVERIFY(isMarkerBlue(QColor(image.pixel(x, bookRow.center().y()))));
    QVERIFY(!isMarkerBlue(QColor(image.pixel(x, childRow.center().y()))));

    // A plain entry carries its own bar.
    press(m_tree->items.at(5));
    const QImage after = m_tree->viewport()->grab().toImage();
    QVERIFY(isMarkerBlue(QColor(after.pixel(x, m_tree->visualItemRect(m_tree->items.at(5)).center().y()))));
    // bookRow can be reused here, since the branch is still open and the row has not moved.
    QVERIFY(!isMarkerBlue(QColor(after.pixel(x, bookRow.center().y()))));
}

void TestNavigation::updateDot_data()
{
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("dot");
    QTest::newRow("2.5.7") << QStringLiteral("2.5.7") << true;
    // Needs a numeric comparison by part: 10 is above 6, whereas as plain text "2.5.10" sorts
    // before "2.5.6".
    QTest::newRow("2.5.10 is newer") << QStringLiteral("2.5.10") << true;
    QTest::newRow("same") << QStringLiteral("2.5.6") << false;
    QTest::newRow("older") << QStringLiteral("2.4.9") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestNavigation::updateDot()
{
    QFETCH(QString, latest);
    QFETCH(bool, dot);
    GlobalData::instance()->setLatestVersion(latest);
    m_tree->viewport()->update();
    QCOMPARE(m_tree->showsUpdateDot(), dot);
    const QImage image = m_tree->viewport()->grab().toImage();
    QTreeWidgetItem *system = m_tree->items.at(6);
    const QRect row = m_tree->visualItemRect(system);
    // Last pixel column of column 1, hence the minus 1; the dot is sampled 58 px to its left and
    // 18 px below the row's top.
    const int right = m_tree->header()->sectionViewportPosition(1) + m_tree->header()->sectionSize(1) - 1;
    const QColor centre(image.pixel(right - 58, row.top() + 18));
    // Compared in both directions, so a dot painted without a newer version fails as well.
    QCOMPARE(centre == QColor(Qt::red), dot);
}

void TestNavigation::englishWidth()
{
    // Set before construction, because the width is read straight after it; the fixture's tree was
    // already built in language 0.
    GlobalData::instance()->language = 2;
    TreeWidget english;
    QCOMPARE(english.width(), 300);
}

NQP_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
