// The destination provinces window and the group string it edits.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>

#include "TestSupport.h"
#include "support/DeliveryFixture.h"

#include "print/ProvinceGroups.h"
#include "print/QDestinationProvinceWidget.h"

namespace {

// Drives the destination provinces window with real mouse clicks and compares the group string it
// publishes, such as "华北:北京市+天津市;境外:海外", with what each case expects. Clicks go to check boxes
// found by their shown text, the modal name dialog is answered by a step queued beforehand, and a
// signal spy catches the string sent out. Answers to message boxes must also be queued before the
// click that opens them. Each test builds its own window, but queued answers and installed
// translators outlive it, so the tests that use them clean up at the end.
QKXCheckBox *box(QDestinationProvinceWidget &w, const QString &name)
{
    for (QKXCheckBox *b : w.provinceBoxes)
        if (b->text() == name)
            return b;
    return w.overseasBox->text() == name ? w.overseasBox : nullptr;
}

void click(QDestinationProvinceWidget &w, const QString &name)
{
    QKXCheckBox *b = box(w, name);
    // A failed check returns from this helper only, not from the test that called it. It keeps a
    // null box from being used below, and the test is still marked as failed.
    QVERIFY2(b, qPrintable(name));
    // Sent as a mouse event near the left edge at mid-height, so a disabled box ignores it as it
    // would for a user. The exclusivity checks depend on that; setting the state directly would
    // bypass it.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// Answers the name dialog: types the name and clicks "确定", or "取消" for null.
ModalSteps::Step nameStep(const QString &name)
{
    // The name is captured by value because the step runs after this function has returned.
    return [name](QWidget *w) {
        auto *dialog = qobject_cast<QKXMessageBoxEx *>(w);
        QVERIFY(dialog);
        // Null and empty differ here: "" is typed and confirmed, which brings up the empty-name
        // message, while QString() cancels.
        if (name.isNull()) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            return;
        }
        typeInto(dialog->edit(), name);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    };
}

// English names of a few regions, as the English catalogue gives them.
class EnglishRegions : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        // A null string tells Qt that this translator has no entry, so texts of other classes keep
        // their source wording.
        if (qstrcmp(context, "QDestinationProvinceWidget") != 0)
            return QString();
        static const QHash<QString, QString> names{{QStringLiteral("北京市"), "Beijing"},
                                                   {QStringLiteral("天津市"), "Tianjin"},
                                                   {QStringLiteral("海外"), "Overseas"}};
        // A region missing from the table, such as 上海市, gives a null string too and so is shown
        // under its source name.
        return names.value(QString::fromUtf8(source));
    }
    // The base class reports empty when no catalogue was loaded, and installTranslator() then
    // returns false, which would fail the check in the test that installs it.
    bool isEmpty() const override { return false; }
};

} // namespace

// A slot ending in _data supplies the rows for the test of the same name, which runs once for each
// row.
class TestProvinceGroups : public QObject
{
    Q_OBJECT

private slots:
    void parseAndSerialise_data();
    void parseAndSerialise();
    void exclusivity();
    void addGroups_data();
    void addGroups();
    void deleteGroup();
    void closeUnticks();
    void englishNamesStoreSourceNames();
    void groupLineFollowsTheLanguage_data();
    void groupLineFollowsTheLanguage();
};

void TestProvinceGroups::parseAndSerialise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("groups"); // name=provinces in map order
    QTest::addColumn<QString>("serialised");
    // Split at the semicolons, the empty part is dropped, "b:" is kept as a group with no
    // provinces, and "c:x:y" is dropped for its second colon.
    QTest::newRow("malformed parts skipped")
        << "a:北京市;;b:;c:x:y" << QStringList{"a=北京市", "b="} << "a:北京市;b:";
    QTest::newRow("map order") << "b:天津市;a:北京市" << QStringList{"a=北京市", "b=天津市"}
                               << "a:北京市;b:天津市";
    QTest::newRow("later entry wins")
        << "a:北京市;a:上海市" << QStringList{"a=上海市"} << "a:上海市";
    QTest::newRow("empty") << "" << QStringList{} << "";
    QTest::newRow("several provinces")
        << "华北:北京市+天津市;境外:海外" << QStringList{"华北=北京市+天津市", "境外=海外"}
        << "华北:北京市+天津市;境外:海外";
}

void TestProvinceGroups::parseAndSerialise()
{
    QFETCH(QString, text);
    QFETCH(QStringList, groups);
    QFETCH(QString, serialised);
    const QMap<QString, QString> map = ProvinceGroups::parse(text);
    QStringList actual;
    // QMap iterates in key order, so this list checks the order of the groups as well as their
    // contents.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        actual << it.key() + "=" + it.value();
    QCOMPARE(actual, groups);
    QCOMPARE(ProvinceGroups::serialise(map), serialised);

    // The window keeps what it parses and publishes the same string.
    TestAppDir app;
    QDestinationProvinceWidget window;
    QSignalSpy published(&window, &QDestinationProvinceWidget::updateProvinceData);
    window.setProvinceGroups(text);
    // The spy was connected before the groups were set, so a count of zero shows that loading a
    // string does not publish it.
    QCOMPARE(published.count(), 0);
    QCOMPARE(window.groupMap, map);
    window.publishGroups();
    QCOMPARE(published.count(), 1);
    QCOMPARE(published.first().at(0).toString(), serialised);
}

void TestProvinceGroups::exclusivity()
{
    TestAppDir app;
    QDestinationProvinceWidget window;
    window.show();
    QCOMPARE(window.provinceBoxes.size(), 34);
    QCOMPARE(window.overseasBox->text(), QStringLiteral("海外"));

    click(window, "北京市");
    click(window, "海外"); // disabled: nothing happens
    QVERIFY(!window.overseasBox->isChecked());
    QVERIFY(!window.overseasBox->isEnabled());
    click(window, "上海市");
    click(window, "北京市");
    QVERIFY(!window.overseasBox->isEnabled()); // 上海市 is still ticked
    click(window, "上海市");
    QVERIFY(window.overseasBox->isEnabled());

    click(window, "天津市");
    // Forces a state that clicks alone cannot reach: a province ticked while overseas can still be
    // clicked. Ticking overseas must then untick 天津市 as well as disable the provinces.
    window.overseasBox->setEnabled(true); // as after a rebuild of the list
    click(window, "海外");
    QVERIFY(window.overseasBox->isChecked());
    for (QKXCheckBox *b : window.provinceBoxes) {
        QVERIFY(!b->isChecked());
        QVERIFY(!b->isEnabled());
    }
    click(window, "海外");
    for (QKXCheckBox *b : window.provinceBoxes)
        QVERIFY(b->isEnabled());
}

void TestProvinceGroups::addGroups_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("ticks"); // in click order
    QTest::addColumn<QString>("name");      // null: "取消"
    QTest::addColumn<QString>("published"); // null: nothing published
    QTest::addColumn<QStringList>("boxes"); // message boxes shown

    // 天津市 is clicked first, yet 北京市 comes first in the result: the order is the window's own, not
    // that of the clicks.
    QTest::newRow("table order") << "" << QStringList{"天津市", "北京市"} << "华北"
                                 << "华北:北京市+天津市" << QStringList{};
    // The new provinces take the place of the old ones under that name and are not added to them,
    // so 河北省 is gone.
    QTest::newRow("replace an existing name")
        << "a:上海市;华北:河北省" << QStringList{"北京市"} << "华北"
        << "a:上海市;华北:北京市" << QStringList{};
    QTest::newRow("overseas") << "" << QStringList{"海外"} << "境外"
                              << "境外:海外" << QStringList{};
    QTest::newRow("nothing ticked") << "" << QStringList{} << QString() << QString()
                                    << QStringList{"提示|请至少选择一个省市！"};
    QTest::newRow("empty name") << "" << QStringList{"北京市"} << "" << QString()
                                << QStringList{"提示|请至少输入一个字符！"};
    QTest::newRow("cancelled") << "" << QStringList{"北京市"} << QString() << QString()
                               << QStringList{};
    // The colon and semicolon are the separators of the group string. Stored as "a:b:北京市", the
    // group would have two colons and be skipped by the next parse.
    QTest::newRow("name with a colon") << "" << QStringList{"北京市"} << "a:b" << QString()
                                       << QStringList{"提示|编组名称不能包含“:”或“;”！"};
    QTest::newRow("name with a semicolon") << "" << QStringList{"北京市"} << "a;b" << QString()
                                           << QStringList{"提示|编组名称不能包含“:”或“;”！"};
}

void TestProvinceGroups::addGroups()
{
    QFETCH(QString, start);
    QFETCH(QStringList, ticks);
    QFETCH(QString, name);
    QFETCH(QString, published);
    QFETCH(QStringList, boxes);

    TestAppDir app;
    DialogAnswers::clear();
    QDestinationProvinceWidget window;
    window.setProvinceGroups(start);
    window.show();
    for (const QString &tick : ticks)
        click(window, tick);
    QSignalSpy spy(&window, &QDestinationProvinceWidget::updateProvinceData);
    ModalSteps steps;
    // With nothing ticked the name dialog is not expected, and a step queued for it would be left
    // over and fail the remaining() check.
    if (!ticks.isEmpty())
        steps.add(nameStep(name));
    // One answer for each expected message box, queued first because the boxes open while the
    // click is being handled.
    for (int i = 0; i < boxes.size(); ++i)
        DialogAnswers::queueMessageBox(0);
    QTest::mouseClick(window.addButton(), Qt::LeftButton);
    QCOMPARE(steps.remaining(), 0);
    QCOMPARE(shownBoxes(), boxes);
    QCOMPARE(spy.count(), published.isNull() ? 0 : 1);
    if (!published.isNull())
        QCOMPARE(spy.first().at(0).toString(), published);
    for (QKXCheckBox *b : window.provinceBoxes + QList<QKXCheckBox *>{window.overseasBox})
        QVERIFY2(!b->isChecked(),
                 qPrintable(b->text())); // the ticks are cleared before the name is asked
    DialogAnswers::clear();
}

void TestProvinceGroups::deleteGroup()
{
    TestAppDir app;
    DialogAnswers::clear();
    QDestinationProvinceWidget window;
    window.setProvinceGroups("a:北京市;b:天津市");
    window.rebuildGroupButtons();
    window.show();
    // Buttons follow the map's key order, so index 0 is group a.
    QList<QLabelPushButton *> buttons = window.groupButtons();
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("a:北京市"));
    QSignalSpy spy(&window, &QDestinationProvinceWidget::updateProvinceData);

    DialogAnswers::queueMessageBox(0); // "取消"
    QTest::mouseClick(buttons.at(0)->deleteButton(), Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    DialogAnswers::queueMessageBox(1); // "确定"
    QTest::mouseClick(buttons.at(0)->deleteButton(), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("b:天津市"));
    QCOMPARE(shownBoxes(), (QStringList{"删除|确定要删除这项？", "删除|确定要删除这项？"}));
    // A name of no group deletes nothing.
    window.deleteGroup("x:y:z");
    window.deleteGroup("zz:北京市");
    // Still one: an unknown or malformed name does not even publish the unchanged string again.
    QCOMPARE(spy.count(), 1);

    window.rebuildGroupButtons();
    QTest::qWait(0);
    // Runs pending deferred deletes now, so a button released with deleteLater() is not counted
    // below. The list is fetched again because the earlier pointers may no longer be valid.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.groupButtons().size(), 1);
    DialogAnswers::clear();
}

void TestProvinceGroups::closeUnticks()
{
    TestAppDir app;
    QDestinationProvinceWidget window;
    window.show();
    click(window, "海外");
    QTest::mouseClick(window.closeButton(), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QVERIFY(!window.overseasBox->isChecked());
    for (QKXCheckBox *b : window.provinceBoxes)
        QVERIFY(!b->isEnabled()); // until the list is rebuilt
    window.rebuildGroupButtons();
    for (QKXCheckBox *b : window.provinceBoxes)
        QVERIFY(b->isEnabled());
}

// Under English the boxes show English names; the group the gateway gets and
// the filter matches still names the regions as stored.
void TestProvinceGroups::englishNamesStoreSourceNames()
{
    TestAppDir app;
    DialogAnswers::clear();
    EnglishRegions english;
    // Installed before the window is built, so its boxes get their English texts from the start.
    QVERIFY(QCoreApplication::installTranslator(&english));
    {
        QDestinationProvinceWidget window;
        window.show();
        // The lookup goes by shown text, so the source name finds no box once it is translated.
        QVERIFY(!box(window, "北京市"));
        QCOMPARE(window.overseasBox->text(), QStringLiteral("Overseas"));
        QCOMPARE(window.overseasBox->region(), QStringLiteral("海外"));
        QCOMPARE(box(window, "上海市")->region(), QStringLiteral("上海市")); // no English name
        click(window, "Tianjin");
        click(window, "Beijing");
        QVERIFY(!window.overseasBox->isEnabled()); // provinces and overseas still exclude
        QSignalSpy spy(&window, &QDestinationProvinceWidget::updateProvinceData);
        ModalSteps steps;
        steps.add(nameStep("North"));
        QTest::mouseClick(window.addButton(), Qt::LeftButton);
        QCOMPARE(steps.remaining(), 0);
        QCOMPARE(spy.count(), 1);
        // The typed group name is stored as it is, and the regions go out under their source names
        // in table order, though Tianjin was clicked first.
        QCOMPARE(spy.first().at(0).toString(), QStringLiteral("North:北京市+天津市"));
    }
    // The window is already destroyed here, so it sees no language change. Left installed, the
    // translator would break lookups by Chinese name.
    QCoreApplication::removeTranslator(&english);
    DialogAnswers::clear();
}

// The list of groups shows the regions in the interface's language, with the
// program's own catalogues; deleting a group still sends the stored names.
void TestProvinceGroups::groupLineFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("line");
    QTest::newRow("中文简体") << "" << "南方:广东省+台湾省";
    // Only the regions are translated; the group name 南方 is the user's own text and stays as
    // typed.
    QTest::newRow("中文繁体") << "zh_ch.qm" << "南方:廣東省+台灣省";
    QTest::newRow("English") << "en_us.qm" << "南方:Guangdong+Taiwan";
}
void TestProvinceGroups::groupLineFollowsTheLanguage()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, line);
    TestAppDir app;
    DialogAnswers::clear();
    QTranslator translator;
    if (!catalogue.isEmpty()) {
        QVERIFY(translator.load(QStringLiteral(NQP_APP_DIR "/") + catalogue));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    {
        QDestinationProvinceWidget window;
        window.setProvinceGroups(QStringLiteral("南方:广东省+台湾省;北方:北京市+天津市"));
        window.rebuildGroupButtons();
        window.show();
        const QList<QLabelPushButton *> buttons = window.groupButtons();
        QCOMPARE(buttons.size(), 2);
        // 南方 is first in the string but second in the list, because the map sorts by character
        // code and 北 (U+5317) comes before 南 (U+5357).
        QCOMPARE(buttons.at(1)->text(), line);
        QSignalSpy spy(&window, &QDestinationProvinceWidget::updateProvinceData);
        DialogAnswers::queueMessageBox(1); // "确定"
        // Deletes 北方, so the string published is the remaining group, with its stored names
        // whatever the catalogue.
        QTest::mouseClick(buttons.at(0)->deleteButton(), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().at(0).toString(), QStringLiteral("南方:广东省+台湾省"));
    }
    // For the row without a catalogue nothing was installed, and the call then just returns false.
    QCoreApplication::removeTranslator(&translator);
    DialogAnswers::clear();
}

NQP_TEST_MAIN(TestProvinceGroups)
#include "tst_provincegroups.moc"
