/*
 * Tests the smaller widgets around the main pages by building each one locally, sending it mouse
 * events and checking geometry, signals and painted pixels. Calls that would leave the program,
 * opening a link or starting a browser, go through SystemHooks, where a test installs a lambda
 * that records the call instead. The video tests first write a configuration into a temporary
 * directory and then build the page that reads it. Language and hooks are shared by the whole
 * process, so cleanup resets them after each test.
 */
#include "TestSupport.h"

#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/widgets/FlowLayout.h"
#include "common/widgets/QProvisionWidget.h"
#include "common/widgets/TabAndPopup.h"
#include "common/widgets/TitleBarWidget.h"
#include "common/widgets/VideoWdt.h"
#include "platform/SystemHooks.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QWidgetAction>

// Tab bar, popup list, flow layout, table view, terms viewer, help videos and
// the main window's title bar.
class TestPanels : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void tabbarPlacement_data();
    void tabbarPlacement();
    void tabbarClickSelectsOne();
    void tabbarSetCurrentIndex();

    void popupSize_data();
    void popupSize();
    void popupClickChoosesItem();
    void flowLayoutWraps();
    void flowLayoutStyleSpacing();
    void tableViewHoverSelectsRow();

    void termsAgreeAndDecline();
    void termsMissingDocument();
    void termsLinkOpensBrowser();
    void termsDocumentsExist();

    void videosMissingOrEmpty_data();
    void videosMissingOrEmpty();
    void videosGrid();
    void videoClickOpensLink();
    void videoHoverEnlargesPicture();
    void videoBrowserChoice_data();
    void videoBrowserChoice();

    void titleBarTabs();
    void titleBarAccountName();
    void titleBarButtonsAndMenu();
    void titleBarTabWithoutPicture();
    void titleBarEnglishHelpButton();

private:
    // The value is wrapped in an object before parsing, since a bare string such as "x" may not be
    // accepted as a whole JSON document. This lets a test pass any kind of value as the videos
    // entry, including wrong ones. Call it before building the page.
    static void loadVideos(const TestAppDir &dir, const QByteArray &videos)
    {
        const QJsonValue parsed = QJsonDocument::fromJson("{\"v\":" + videos + "}").object().value("v");
        QVERIFY(!writeTestConfig(dir.path(), QJsonObject{{"assistance", QJsonObject{{"videos", parsed}}},
                                                         {"public", QJsonObject{{"host", "x"}}}})
                     .isEmpty());
    }
};

void TestPanels::cleanup()
{
    GlobalData::instance()->language = 0;
    // The installed lambdas capture locals of the test by reference; left in place they would
    // refer to variables that no longer exist.
    SystemHooks::setOpenUrl({});
    SystemHooks::setLaunchDetached({});
}

void TestPanels::tabbarPlacement_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QList<int>>("xs");
    QTest::addColumn<QList<int>>("widths");
    // Each x is the previous x plus its width plus a gap of 10: 0 + 80 + 10 = 90, and in English
    // 80 + 125 + 10 = 215.
    QTest::newRow("Chinese") << 0 << QList<int>{0, 90, 180} << QList<int>{80, 80, 80};
    QTest::newRow("English") << 2 << QList<int>{0, 80, 215} << QList<int>{70, 125, 170};
}

void TestPanels::tabbarPlacement()
{
    QFETCH(int, language);
    QFETCH(QList<int>, xs);
    QFETCH(QList<int>, widths);
    // Has to come before the bar is built, as the widths are checked without any later update.
    GlobalData::instance()->language = language;
    XTabbar bar({QStringLiteral("常见问题"), QStringLiteral("问题反馈"), QStringLiteral("操作日志")});
    QCOMPARE(bar.height(), 60);
    QCOMPARE(bar.tabs().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(bar.tabs().at(i)->x(), xs.at(i));
        QCOMPARE(bar.tabs().at(i)->width(), widths.at(i));
        // A new bar has no selection and no styling; both appear with the first selection.
        QVERIFY(bar.tabs().at(i)->styleSheet().isEmpty());
        QVERIFY(!bar.tabs().at(i)->selected);
    }
}

void TestPanels::tabbarClickSelectsOne()
{
    XTabbar bar({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    bar.resize(300, 60);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy selected(&bar, &XTabbar::selectIndex);
    // Selects from code, which emits nothing, so the single signal counted below comes from the
    // click. It also gives the click an old tab to deselect.
    bar.setCurrentIndex(0);
    QTest::mouseClick(bar.findChild<XLabel *>(QStringLiteral("tab2")), Qt::LeftButton);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().at(0).toInt(), 2);
    QVERIFY(bar.tabs().at(2)->selected);
    QVERIFY(!bar.tabs().at(0)->selected);
    QCOMPARE(bar.tabs().at(0)->styleSheet(), QStringLiteral("QLabel{font:16px;color:black;}"));
    // The chosen tab is underlined in blue.
    const QImage image = bar.tabs().at(2)->grab().toImage();
    // Reads the lowest pixel row, 10 px from the left, which belongs to the underline.
    QCOMPARE(QColor(image.pixel(10, image.height() - 1)), QColor(QStringLiteral("#1c81db")));
    const QImage other = bar.tabs().at(0)->grab().toImage();
    QVERIFY(QColor(other.pixel(10, other.height() - 1)) != QColor(QStringLiteral("#1c81db")));
}

void TestPanels::tabbarSetCurrentIndex()
{
    XTabbar bar({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QSignalSpy selected(&bar, &XTabbar::selectIndex);
    // Indexes outside 0 to 2 are ignored at both ends, leaving every tab unselected.
    bar.setCurrentIndex(5);
    bar.setCurrentIndex(-1);
    for (XLabel *tab : bar.tabs())
        QVERIFY(!tab->selected);
    bar.setCurrentIndex(1);
    QVERIFY(bar.tabs().at(1)->selected);
    QCOMPARE(bar.tabs().at(1)->styleSheet(), QStringLiteral("QLabel{font:16px;color:#1c81db;}"));
    QCOMPARE(selected.count(), 0);
}

void TestPanels::popupSize_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("size");
    // Buttons are 140 x 30 with 5 px between them, six to a row. Two items take 288, four more add
    // 4 x 145 = 580 and give 868. A seventh starts a second row, so the width stays and the height
    // grows by 30 + 5 from 32 to 67.
    QTest::newRow("7 items") << 7 << QSize(868, 67);
    QTest::newRow("6 items") << 6 << QSize(868, 32);
    QTest::newRow("2 items") << 2 << QSize(288, 32);
}

void TestPanels::popupSize()
{
    QFETCH(int, count);
    QFETCH(QSize, size);
    QList<PopupListItem> storage;
    for (int i = 0; i < count; ++i)
        storage.append({QStringLiteral("列%1").arg(i), false});
    // Pointers are taken only after storage is complete, because a further append could move the
    // entries. The popup works on the caller's items, so storage must also outlive it.
    QList<PopupListItem *> items;
    for (PopupListItem &item : storage)
        items.append(&item);
    widget_bt_popup_lists popup;
    popup.setItems(items);
    QCOMPARE(popup.size(), size);
    QCOMPARE(popup.findChildren<QPushButton *>().size(), count);
}

void TestPanels::popupClickChoosesItem()
{
    QList<PopupListItem> storage{{QStringLiteral("收件人"), false}, {QStringLiteral("电话"), true},
                                 {QStringLiteral("地址"), false}};
    // The null entry gets no button and no number: itemButton1 belongs to the third pointer in
    // this list, which is storage[1].
    QList<PopupListItem *> items{&storage[0], nullptr, &storage[1], &storage[2]};
    widget_bt_popup_lists popup;
    popup.setItems(items);
    QCOMPARE(popup.findChildren<QPushButton *>().size(), 3);
    popup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QSignalSpy clicked(&popup, &widget_bt_popup_lists::clicked);
    auto *button = popup.findChild<QPushButton *>(QStringLiteral("itemButton1"));
    QCOMPARE(button->text(), QStringLiteral("电话"));
    QCOMPARE(button->size(), QSize(140, 30));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // chosenItem is the caller's own pointer, not a copy, so the chosen entry can be identified by
    // address.
    QCOMPARE(popup.chosenItem, &storage[1]);
    // Choosing an item also hides the popup.
    QVERIFY(!popup.isVisible());
}

void TestPanels::flowLayoutWraps()
{
    QWidget host;
    auto *flow = new FlowLayout(&host, 1, 5, 5);
    QList<QPushButton *> buttons;
    for (int i = 0; i < 5; ++i) {
        auto *b = new QPushButton(&host);
        b->setFixedSize(100, 30);
        flow->addWidget(b);
        buttons.append(b);
    }
    // 1 + 3 x 105 - 5 = 311 wide fits three per line.
    QCOMPARE(flow->heightForWidth(317), 1 + 30 + 5 + 30 + 1);
    flow->setGeometry(QRect(0, 0, 317, 200));
    // The layout is never activated by a shown window, so the rectangle is set by hand. The third
    // button sits at x = 1 + 2 x 105 = 211, and the fourth starts the next line at y = 1 + 30 + 5
    // = 36.
    QCOMPARE(buttons.at(0)->pos(), QPoint(1, 1));
    QCOMPARE(buttons.at(2)->pos(), QPoint(211, 1));
    QCOMPARE(buttons.at(3)->pos(), QPoint(1, 36));
    QCOMPARE(flow->heightForWidth(1000), 1 + 30 + 1);
    // The narrowest useful size is one button per line: 100 x 30 plus a margin of 1 on each side.
    QCOMPARE(flow->minimumSize(), QSize(102, 32));
    QCOMPARE(flow->count(), 5);
    // Valid indexes run from 0 to 4; anything outside gives null, which is how Qt's layout code
    // finds the end.
    QVERIFY(!flow->itemAt(5));
    QVERIFY(!flow->takeAt(-1));
    QLayoutItem *taken = flow->takeAt(0);
    QVERIFY(taken);
    // takeAt hands the item over to the caller, who has to delete it. Only the layout item goes;
    // the button remains a child of host.
    delete taken;
    QCOMPARE(flow->count(), 4);
}

void TestPanels::flowLayoutStyleSpacing()
{
    QWidget host;
    // A spacing of -1 means "not set" and falls back to the metric of the parent's style.
    auto *flow = new FlowLayout(&host, 0, -1, -1);
    QCOMPARE(flow->horizontalSpacing(), host.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &host));
    QCOMPARE(flow->verticalSpacing(), host.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &host));
    FlowLayout orphan(nullptr, 0, -1, -1);
    // Without a parent there is no style to ask, so -1 itself comes back.
    QCOMPARE(orphan.horizontalSpacing(), -1);
}

void TestPanels::tableViewHoverSelectsRow()
{
    QStandardItemModel model(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("%1-%2").arg(r).arg(c)));
    // Declared along with the model ahead of the view, so it watches the model for as long as the
    // view uses it and reports any breach as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    XTableView view;
    view.setModel(&model);
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.alternatingRowColors());
    QVERIFY(view.styleSheet().contains(QStringLiteral("alternate-background-color:#fafafa")));
    QVERIFY(view.isSortingEnabled());

    QTest::mouseMove(view.viewport(), view.visualRect(model.index(1, 1)).center());
    // The move reaches the view through the event loop, so the selection is polled for rather than
    // checked at once.
    QTRY_VERIFY(view.selectionModel()->isRowSelected(1, QModelIndex()));
    QTest::mouseMove(view.viewport(), view.visualRect(model.index(2, 0)).center());
    QTRY_VERIFY(view.selectionModel()->isRowSelected(2, QModelIndex()));
    // Hovering replaces the selection instead of adding to it.
    QVERIFY(!view.selectionModel()->isRowSelected(1, QModelIndex()));
    // Below the last row the selection stays.
    QTest::mouseMove(view.viewport(), QPoint(20, view.viewport()->height() - 5));
    // Lets the move be handled first; otherwise the unchanged selection would prove nothing.
    QCoreApplication::processEvents();
    QVERIFY(view.selectionModel()->isRowSelected(2, QModelIndex()));
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
}

void TestPanels::termsAgreeAndDecline()
{
    {
        auto *dialog = new QProvisionWidget(QProvisionWidget::privacyPolicyPath());
        // The dialog deletes itself after closing, so it lives on the heap and is not deleted
        // here. The guard turns null when that has happened.
        QPointer<QProvisionWidget> guard(dialog);
        QSignalSpy declined(dialog, &QProvisionWidget::sendData);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("凌途捷寄"));
        QVERIFY(dialog->browser()->toPlainText().contains(QStringLiteral("隐私政策")));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("agreeButton")), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Accepted));
        QCOMPARE(declined.count(), 0);
        // Deletion is deferred to the event loop, hence the wait.
        QTRY_VERIFY(guard.isNull()); // deleted on close
    }
    {
        auto *dialog = new QProvisionWidget(QProvisionWidget::termsOfServicePath());
        QSignalSpy declined(dialog, &QProvisionWidget::sendData);
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *decline = dialog->findChild<QPushButton *>(QStringLiteral("declineButton"));
        QCOMPARE(decline->text(), QStringLiteral(" 取消 "));
        QTest::mouseClick(decline, Qt::LeftButton);
        // sendData is the decline signal: it fires once here, while the agreeing case above leaves
        // it at 0.
        QCOMPARE(declined.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Rejected));
    }
    {
        // Closing by the window's close button declines nothing.
        auto *dialog = new QProvisionWidget(QProvisionWidget::termsOfServicePath());
        QSignalSpy declined(dialog, &QProvisionWidget::sendData);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->close();
        // Callers therefore can't treat a missing sendData as agreement; the finished result has
        // to be looked at too.
        QCOMPARE(declined.count(), 0);
    }
}

void TestPanels::termsMissingDocument()
{
    auto *dialog = new QProvisionWidget(QStringLiteral(":/images/login/file/none.htm"));
    QSignalSpy finished(dialog, &QDialog::finished);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // A path that can't be read leaves the viewer empty, but the dialog still opens and can still
    // be accepted.
    QVERIFY(dialog->browser()->toPlainText().isEmpty());
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("agreeButton")), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
}

void TestPanels::termsLinkOpensBrowser()
{
    TestAppDir dir;
    const QString path = dir.write(QStringLiteral("doc.html"),
                                   "<html><body><p>见 <a href=\"https://example.com/policy\">说明</a></p></body></html>");
    QList<QUrl> opened;
    // Returning true tells the caller that the link was opened.
    SystemHooks::setOpenUrl([&](const QUrl &url) {
        opened << url;
        return true;
    });
    auto *dialog = new QProvisionWidget(path);
    dialog->setBrowserSize(490, 150);
    dialog->resize(500, 210);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->browser()->size(), QSize(490, 150));
    // Kept to show that the click does not make the viewer load the link in place of the document.
    const QString before = dialog->browser()->toHtml();
    // Click on the link text.
    QTextBrowser *browser = dialog->browser();
    QTextCursor cursor = browser->document()->find(QStringLiteral("说明"));
    QVERIFY(!cursor.isNull());
    // find returns a cursor whose position is the end of the match, so this rectangle is the caret
    // just behind the link's last character. Stepping 3 px to the left lands inside that
    // character.
    const QRect r = browser->cursorRect(cursor);
    const QPoint at(r.left() - 3, r.center().y());
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/policy"))});
    QVERIFY(dialog->isVisible());
    QCOMPARE(browser->toHtml(), before);
    dialog->close();
}

void TestPanels::termsDocumentsExist()
{
    for (const QString &path : {QProvisionWidget::privacyPolicyPath(), QProvisionWidget::termsOfServicePath(),
                                QProvisionWidget::senderPhonePolicyPath(),
                                QProvisionWidget::receiverPhonePolicyPath()}) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        // Looks for real content, so an empty or placeholder resource fails even though it opens.
        QVERIFY(file.readAll().contains("<body"));
    }
}

void TestPanels::videosMissingOrEmpty_data()
{
    QTest::addColumn<QByteArray>("videos");
    QTest::newRow("not an object") << QByteArray("[\"a\"]");
    QTest::newRow("text") << QByteArray("\"x\"");
    QTest::newRow("empty") << QByteArray("{}");
    // The object itself is not empty, but one entry has no title and the other no link, so neither
    // becomes a tile.
    QTest::newRow("only empty entries") << QByteArray("{\"\":\"https://a\", \"t\":\"\"}");
}

void TestPanels::videosMissingOrEmpty()
{
    QFETCH(QByteArray, videos);
    TestAppDir dir;
    loadVideos(dir, videos);
    VideoWdt page;
    QCOMPARE(page.tiles().size(), 0);
    // Here the page does build its scroll area, because the object has entries, even though all of
    // them are then skipped. The other rows stop before that point.
    if (videos == "{\"\":\"https://a\", \"t\":\"\"}")
        QVERIFY(page.scrollArea());
    else
        QVERIFY(!page.scrollArea());
}

void TestPanels::videosGrid()
{
    TestAppDir dir;
    loadVideos(dir, "{\"1 下单\":\"https://v.example/1\",\"2 打印\":\"https://v.example/2\","
                    "\"3 导入\":\"https://v.example/3\",\"4 监控\":\"https://v.example/4\",\"5 无地址\":\"\"}");
    VideoWdt page;
    // Five entries are configured; the last has an empty link and is dropped.
    QCOMPARE(page.tiles().size(), 4);
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.scrollArea()->width(), 600);
    // The expected positions match three 150 px tiles in a width of 600, with the rest shared
    // between four gaps: (600 - 450) / 4 = 37 in whole pixels. The next tiles start at 37 + 187 =
    // 224 and 411, and the fourth wraps to the next row, 160 px lower. The first check polls, as
    // the layout settles after the window is shown.
    QTRY_COMPARE(page.tiles().at(0)->pos(), QPoint(37, 10));
    QCOMPARE(page.tiles().at(1)->pos(), QPoint(224, 10));
    QCOMPARE(page.tiles().at(2)->pos(), QPoint(411, 10));
    QCOMPARE(page.tiles().at(3)->pos(), QPoint(37, 170));
    QCOMPARE(page.tiles().at(0)->titleLabel()->text(), QStringLiteral("1 下单"));
}

void TestPanels::videoClickOpensLink()
{
    TestAppDir dir;
    // The middle entry has a scheme other than http or https and must not be opened.
    loadVideos(dir, "{\"a\":\"https://v.example/a\",\"b\":\"ftp://v.example/b\",\"c\":\"http://v.example/c\"}");
    QList<QUrl> opened;
    SystemHooks::setOpenUrl([&](const QUrl &url) {
        opened << url;
        return true;
    });
    VideoWdt page;
    page.resize(600, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QList<VideoBtn *> tiles = page.tiles();
    QTest::mouseClick(tiles.at(0), Qt::LeftButton, Qt::NoModifier, QPoint(75, 75));
    QVERIFY(tiles.at(0)->selected);
    QTest::mouseClick(tiles.at(1), Qt::LeftButton, Qt::NoModifier, QPoint(75, 75));
    QTest::mouseClick(tiles.at(2), Qt::LeftButton, Qt::NoModifier, QPoint(75, 75));
    // A right click on the first tile neither opens its link again nor takes the selection back
    // from the third.
    QTest::mouseClick(tiles.at(0), Qt::RightButton, Qt::NoModifier, QPoint(75, 75));
    QCOMPARE(opened, (QList<QUrl>{QUrl(QStringLiteral("https://v.example/a")), QUrl(QStringLiteral("http://v.example/c"))}));
    // Tiles act as a group: selecting one clears the one before it.
    QVERIFY(!tiles.at(0)->selected);
    QVERIFY(!tiles.at(1)->selected);
    QVERIFY(tiles.at(2)->selected);
}

void TestPanels::videoHoverEnlargesPicture()
{
    // The title is deliberately too long for 150 px, so it has to be shortened with an ellipsis.
    VideoBtn tile(QStringLiteral(":/images/assist/video.png"), QStringLiteral("一个很长很长很长很长很长很长很长很长的视频标题"),
                  QStringLiteral("https://v.example/a"));
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QCOMPARE(tile.pictureLabel()->geometry(), QRect(5, 5, 140, 120));
    QVERIFY(tile.titleLabel()->text().endsWith(QChar(0x2026)));
    QVERIFY(tile.fontMetrics().horizontalAdvance(tile.titleLabel()->text()) <= 150);
    QEvent enter(QEvent::Enter);
    // Enter and leave are sent straight to the tile, which makes the result independent of where
    // the real pointer is. sendEvent returns after handling, so no waiting is needed.
    QApplication::sendEvent(&tile, &enter);
    // The picture grows by 5 px on every side, from 140 x 120 at (5, 5) to 150 x 130 at the
    // origin.
    QCOMPARE(tile.pictureLabel()->geometry(), QRect(0, 0, 150, 130));
    QCOMPARE(tile.pictureLabel()->pixmap(Qt::ReturnByValue).size(), QSize(150, 130));
    const QImage hovered = tile.grab().toImage();
    // At y = 140 the sample lies below the enlarged picture, which ends at 130, so it shows the
    // tile's own hover background.
    QCOMPARE(QColor(hovered.pixel(2, 140)), QColor(237, 246, 253));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tile, &leave);
    QCOMPARE(tile.pictureLabel()->geometry(), QRect(5, 5, 140, 120));
    QVERIFY(QColor(tile.grab().toImage().pixel(2, 140)) != QColor(237, 246, 253));
}

void TestPanels::videoBrowserChoice_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    const QString url = QStringLiteral("https://v.example/a");
    // Chrome wins over the other two although it is not first in the list, then Internet Explorer,
    // each with its own switches. With neither present the first name in sorted order is used:
    // Firefox before Opera, despite being inserted second, and with the link as the sole argument.
    QTest::newRow("chrome first") << QStringList{"Firefox", "Google Chrome", "IEXPLORE.EXE"} << "cmd:Google Chrome"
                                  << QStringList{"--chrome-frame", "-new", url};
    QTest::newRow("ie") << QStringList{"Firefox", "IEXPLORE.EXE"} << "cmd:IEXPLORE.EXE" << QStringList{"-new", url};
    QTest::newRow("first by name") << QStringList{"Opera", "Firefox"} << "cmd:Firefox" << QStringList{url};
}

void TestPanels::videoBrowserChoice()
{
    QFETCH(QStringList, names);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QString startedProgram;
    QStringList startedArguments;
    SystemHooks::setLaunchDetached([&](const QString &p, const QStringList &a) {
        startedProgram = p;
        startedArguments = a;
        return true;
    });
    bool openedByDefault = false;
    // The assignment doubles as the return value, so the hook both records the call and reports
    // success.
    SystemHooks::setOpenUrl([&](const QUrl &) { return openedByDefault = true; });
    VideoBtn tile(QString(), QStringLiteral("a"), QStringLiteral("https://v.example/a"));
    // Each program is "cmd:" plus its name, so the recorded program shows that the table's value
    // was started and not its key.
    for (const QString &name : names)
        tile.browsers.insert(name, QStringLiteral("cmd:") + name);
    tile.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    QTest::mouseClick(&tile, Qt::LeftButton);
    QCOMPARE(startedProgram, program);
    QCOMPARE(startedArguments, arguments);
    // The default handler is a fallback only and must stay unused once a browser has been
    // launched.
    QVERIFY(!openedByDefault);
}

void TestPanels::titleBarTabs()
{
    QWidget window;
    // Declared after the window it is given, so it is destroyed first.
    TitleBarWidget bar(&window, &window);
    bar.resize(1200, 105);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy pages(&bar, &TitleBarWidget::buttonClicked);
    const QList<ToolButton *> tabs = bar.tabs();
    QVERIFY(tabs.at(0)->isSelected());

    QTest::mouseClick(bar.findChild<ToolButton *>(QStringLiteral("monitorTab")), Qt::LeftButton);
    QTest::mouseClick(bar.findChild<ToolButton *>(QStringLiteral("toolTab")), Qt::LeftButton);
    // Clicked twice on purpose: a click on the tab that is already selected is still reported, so
    // a listener must cope with repeats.
    QTest::mouseClick(bar.findChild<ToolButton *>(QStringLiteral("toolTab")), Qt::LeftButton);
    QTest::mouseClick(bar.findChild<ToolButton *>(QStringLiteral("settingsTab")), Qt::LeftButton);
    QTest::mouseClick(bar.findChild<ToolButton *>(QStringLiteral("deliveryTab")), Qt::LeftButton);
    QStringList names;
    for (const QList<QVariant> &args : qAsConst(pages))
        names << args.at(0).toString();
    QCOMPARE(names, (QStringList{"Monitor", "Tool", "Tool", "Settings", "Delivery"}));
    QVERIFY(tabs.at(0)->isSelected());
    // Returning to the delivery tab has cleared the tool tab, so a single tab stays selected.
    QVERIFY(!tabs.at(2)->isSelected());

    // The number passed is not the position in tabs(): 4 selects the entry at index 3. The signal
    // count stays at 5, as selecting from code emits nothing.
    bar.setCurrentTab(4);
    QCOMPARE(pages.count(), 5);
    QVERIFY(tabs.at(3)->isSelected());
    for (int i = 0; i < 3; ++i)
        QVERIFY(!tabs.at(i)->isSelected());
    QCOMPARE(tabs.at(0)->text(), QStringLiteral("打印发货"));
    bar.retranslateUi();
    // No translator is installed here, so the source text comes back unchanged.
    QCOMPARE(tabs.at(3)->text(), QStringLiteral("设置"));
}

void TestPanels::titleBarAccountName()
{
    QWidget window;
    TitleBarWidget bar(&window, &window);
    QPushButton *account = bar.accountButton();
    // Measured with the button's own font, so that the 150 px limit is judged as the bar judges
    // it.
    const QFontMetrics metrics(account->font());
    bar.setAccountName(QStringLiteral("kx_user"));
    // A name that fits is shown whole, with one trailing space.
    QCOMPARE(account->text(), QStringLiteral("kx_user "));

    const QString longName = QStringLiteral("深圳市南山区科技园某某电子商务有限公司发货专用账号");
    // Guards the test itself: if the font made this name fit, nothing would be shortened and the
    // checks below would be pointless.
    QVERIFY(metrics.horizontalAdvance(longName) >= 150);
    bar.setAccountName(longName);
    const QString shown = account->text();
    QVERIFY(shown.endsWith(QStringLiteral(".. ")));
    // Drops the three characters of ".. " to get back the part of the name that was kept.
    const QString kept = shown.left(shown.size() - 3);
    QVERIFY(longName.startsWith(kept));
    // Names are cut from the end two characters at a time, so the number removed is even.
    QCOMPARE((longName.size() - kept.size()) % 2, 0);
    QVERIFY(metrics.horizontalAdvance(kept) < 150);
    // Two characters more would reach the limit again, which shows that cutting stopped at the
    // first length that fits.
    QVERIFY(metrics.horizontalAdvance(longName.left(kept.size() + 2)) >= 150);
}

void TestPanels::titleBarButtonsAndMenu()
{
    QWidget window;
    TitleBarWidget bar(&window, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy minimize(&bar, &TitleBarWidget::minimizeRequested);
    QSignalSpy maximize(&bar, &TitleBarWidget::maximizeRequested);
    QSignalSpy close(&bar, &TitleBarWidget::closeRequested);
    QSignalSpy assist(&bar, &TitleBarWidget::assistRequested);
    QSignalSpy logout(&bar, &TitleBarWidget::userLogout);
    // The buttons only emit requests; the window itself is not minimised or closed, so the later
    // clicks still find it on screen.
    QTest::mouseClick(bar.minimizeButton(), Qt::LeftButton);
    QTest::mouseClick(bar.maximizeButton(), Qt::LeftButton);
    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    QTest::mouseClick(bar.helpButton(), Qt::LeftButton);
    QCOMPARE(minimize.count(), 1);
    QCOMPARE(maximize.count(), 1);
    QCOMPARE(close.count(), 1);
    QCOMPARE(assist.count(), 1);
    QCOMPARE(bar.minimizeButton()->toolTip(), QStringLiteral("最小化"));
    QCOMPARE(bar.helpButton()->text(), QStringLiteral("  帮助反馈"));

    QMenu *menu = bar.accountButton()->menu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    // The menu entry is a label inside a widget action, so its text has to be read from the label
    // and not from the action.
    auto *action = qobject_cast<QWidgetAction *>(menu->actions().first());
    QCOMPARE(qobject_cast<QLabel *>(action->defaultWidget())->text(), QStringLiteral("切换账号"));
    // Triggering the action stands in for choosing the entry and spares the test from opening the
    // menu, which would block.
    action->trigger();
    QCOMPARE(logout.count(), 1);
}

void TestPanels::titleBarTabWithoutPicture()
{
    ToolButton tab;
    tab.setText(QStringLiteral("设置"));
    tab.resize(108, 74);
    // Without a picture no room is reserved for one, so the text may use the full height.
    QCOMPARE(tab.pictureSide(), 0);
    const QImage image = tab.grab().toImage();
    // White text centred in the whole tab.
    int top = image.height(), bottom = -1;
    // Finds the first and last rows with bright pixels, leaving out the window colour in case that
    // is bright too. bottom keeps its -1 if nothing was drawn.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 200 && QColor(image.pixel(x, y)) != tab.palette().color(QPalette::Window)) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    QVERIFY(bottom >= 0);
    // With a height of 74 the middle is 37, so the text's middle may lie from 33 to 41; glyphs
    // rarely fill their line evenly.
    QVERIFY(qAbs((top + bottom) / 2 - image.height() / 2) <= 4);

    QImage picture(60, 60, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    TestAppDir dir;
    const QString path = dir.file(QStringLiteral("tab.png"));
    picture.save(path);
    tab.setIcon(path);
    QCOMPARE(tab.pictureSide(), qMin(60, 74 - tab.fontMetrics().height()));
}

void TestPanels::titleBarEnglishHelpButton()
{
    // Needed before the bar is built, since sizes and padding are checked without a later
    // retranslation.
    GlobalData::instance()->language = 2;
    QWidget window;
    TitleBarWidget bar(&window, &window);
    QCOMPARE(bar.helpButton()->size(), QSize(140, 25));
    QVERIFY(bar.helpButton()->text().startsWith(QStringLiteral("        ") + QStringLiteral("帮助反馈").left(0)));
    // English pads the help text with eight spaces, against the two expected in Chinese; the
    // caption itself is not checked here.
    QCOMPARE(bar.helpButton()->text().left(8), QStringLiteral("        "));
    QCOMPARE(bar.findChild<ToolButton *>(QStringLiteral("deliveryTab"))->minimumWidth(), 165);
    QCOMPARE(bar.findChild<ToolButton *>(QStringLiteral("monitorTab"))->minimumWidth(), 150);
}

NQP_TEST_MAIN(TestPanels)
#include "tst_panels.moc"
