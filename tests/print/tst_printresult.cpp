// The result dialog of a submit-and-print batch; with NQP_SCREENSHOT_DIR set
// its picture is written there.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>

#include "TestSupport.h"

#include "common/GlobalData.h"
#include "common/TitleBar.h"
#include "print/PrintResultCounts.h"
#include "print/SubmitResult.h"

namespace {

// The labels hold markup, so text() includes the font tags. Going through a document leaves what
// the user reads, and a coloured 2 compares as a plain 2.
QString plain(const QLabel *label)
{
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

} // namespace

class TestPrintResult : public QObject
{
    Q_OBJECT

private slots:
    // width() changes the language of the shared GlobalData, so it is reset after each test and
    // data row.
    void cleanup() { GlobalData::instance()->resetForTest(); }
    void texts();
    void width_data();
    void width();
    void doneClosesOnce();
    void titleBarClose();
    void counts_data();
    void counts();
    void unprintedLine();
};

// Failed is selected less handed over, and unprinted is handed over less printed. Pieces are
// passed through unchanged.
void TestPrintResult::counts_data()
{
    QTest::addColumn<QList<int>>("input"); // selected, handed, printed, pieces
    QTest::addColumn<QList<int>>("lines"); // failed, submitted, pieces, printed, unprinted
    QTest::newRow("all printed") << QList<int>{10, 10, 10, 12} << QList<int>{0, 10, 12, 10, 0};
    // 200 orders handed over, the run stopped after 120: none failed to
    // get a waybill, 80 did not print.
    QTest::newRow("stopped run") << QList<int>{200, 200, 120, 200}
                                 << QList<int>{0, 200, 200, 120, 80};
    // Of 5 selected orders 3 were handed over, so 2 failed. 2 of those 3 printed, which leaves 1
    // unprinted.
    QTest::newRow("refused at submission, stopped")
        << QList<int>{5, 3, 2, 4} << QList<int>{2, 3, 4, 2, 1};
    // Orders never handed over count as failed only and not as unprinted too.
    QTest::newRow("nothing handed over") << QList<int>{4, 0, 0, 0} << QList<int>{4, 0, 0, 0, 0};
}

void TestPrintResult::counts()
{
    QFETCH(QList<int>, input);
    QFETCH(QList<int>, lines);
    const PrintResultCounts c = PrintResultCounts::of(input.at(0), input.at(1), input.at(2), input.at(3));
    // The outer parentheses keep the commas of the braces from splitting the macro's arguments.
    QCOMPARE((QList<int>{c.failed, c.submitted, c.pieces, c.printed, c.unprinted}), lines);
}

// The line of orders handed over that did not print shows only when there
// are such orders, in red.
void TestPrintResult::unprintedLine()
{
    // Created before the dialog and kept to the end of the test, so the widths below are measured
    // under it.
    const ClientFontScope font;
    SubmitResult dialog;
    // 12000 handed over less 7200 printed leaves 4800 unprinted. The five-digit numbers also make
    // long lines for the width checks.
    dialog.setResult(PrintResultCounts::of(12000, 12000, 7200, 12480));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(plain(dialog.failedLabel), QStringLiteral("获取失败单数:0条"));
    QCOMPARE(plain(dialog.submittedLabel),
             QStringLiteral("提交打印单数:12000条(包含子母件:12480条)"));
    QCOMPARE(plain(dialog.printedLabel), QStringLiteral("打印成功单数:7200条"));
    QVERIFY(dialog.unprintedLabel->isVisible());
    // Compared with its markup, unlike the lines above, because the red colour is part of what is
    // tested.
    QCOMPARE(dialog.unprintedLabel->text(),
             QStringLiteral("未打印单数:<font color='red'>4800</font>条"));
    QVERIFY(dialog.unprintedLabel->geometry().bottom() < dialog.doneButton->geometry().top());
    // Every line whole, within the dialog.
    for (const QLabel *label : {dialog.failedLabel, dialog.submittedLabel, dialog.printedLabel,
                                dialog.unprintedLabel}) {
        // A label narrower than its size hint would cut off its text.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(plain(label)));
        QVERIFY(label->x() >= 0 && label->geometry().right() < dialog.width());
    }
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(dialog.grab().save(dir + QStringLiteral("/printresult-stopped.png")));
    // A later whole run hides it again.
    dialog.setResult(PrintResultCounts::of(3, 3, 3, 5));
    // All 3 orders printed, so nothing is left for this line. isHidden() asks whether the label
    // itself was hidden, whatever the state of the dialog.
    QVERIFY(dialog.unprintedLabel->isHidden());
}

void TestPrintResult::texts()
{
    SubmitResult dialog;
    // This overload takes failed, submitted, printed and pieces, already counted.
    // PrintResultCounts::of() starts from the selected orders instead, so the same four numbers
    // mean something else there.
    dialog.setResult(2, 10, 8, 12);
    QCOMPARE(dialog.failedLabel->text(),
             QStringLiteral("获取失败单数:<font color='red'>2</font>条"));
    QCOMPARE(plain(dialog.failedLabel), QStringLiteral("获取失败单数:2条"));
    QCOMPARE(dialog.submittedLabel->text(), QStringLiteral("提交打印单数:10条(包含子母件:12条)"));
    QCOMPARE(dialog.printedLabel->text(),
             QStringLiteral("打印成功单数:<font color='green'>8</font>条"));
    QCOMPARE(plain(dialog.printedLabel), QStringLiteral("打印成功单数:8条"));
    // With the format set, the font tags are read as markup without relying on the label to detect
    // them.
    QCOMPARE(dialog.failedLabel->textFormat(), Qt::RichText);
    QVERIFY(!dialog.exportButton->isEnabled());
    QCOMPARE(dialog.doneButton->text(), QStringLiteral("完成"));
    // A later batch replaces the lines.
    dialog.setResult(0, 3, 3, 5);
    QCOMPARE(plain(dialog.failedLabel), QStringLiteral("获取失败单数:0条"));
    QCOMPARE(plain(dialog.submittedLabel), QStringLiteral("提交打印单数:3条(包含子母件:5条)"));

    // Back to the first numbers, so that the picture has a failed count of 2 in red and a printed
    // count of 8 in green.
    dialog.setResult(2, 10, 8, 12);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.exportButton->isHidden());
    const QImage image = dialog.grab().toImage();
    // The red and green numbers are drawn in their colours.
    bool red = false;
    bool green = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Smoothed edges blend with the background, so only pixels close to the full colour
            // count.
            red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
            // The limit is lower than for red because the named colour green is only 128 in its
            // green channel.
            green = green || (c.green() > 90 && c.red() < 60 && c.blue() < 60);
        }
    }
    QVERIFY(red);
    QVERIFY(green);
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(dialog.grab().save(dir + QStringLiteral("/printresult.png")));
}

void TestPrintResult::width_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("width");
    QTest::newRow("simplified") << int(GlobalData::Language_SimplifiedChinese) << 300;
    QTest::newRow("traditional") << int(GlobalData::Language_TraditionalChinese) << 300;
    QTest::newRow("English") << int(GlobalData::Language_English) << 750;
}

void TestPrintResult::width()
{
    QFETCH(int, language);
    QFETCH(int, width);
    // Set before the dialog is built, since its width is expected right after construction. Equal
    // minimum and maximum mean that it cannot be resized.
    GlobalData::instance()->language = language;
    SubmitResult dialog;
    QCOMPARE(dialog.width(), width);
    QCOMPARE(dialog.minimumWidth(), width);
    QCOMPARE(dialog.maximumWidth(), width);
}

void TestPrintResult::doneClosesOnce()
{
    SubmitResult dialog;
    QSignalSpy closed(&dialog, &SubmitResult::signal_close);
    QSignalSpy download(&dialog, &SubmitResult::signal_download);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.doneButton, Qt::LeftButton);
    // The button both hides the dialog and reports it. A second signal from the hiding itself
    // would make this 2.
    QCOMPARE(closed.count(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(download.count(), 0);
}

void TestPrintResult::titleBarClose()
{
    SubmitResult dialog;
    QSignalSpy closed(&dialog, &SubmitResult::signal_close);
    // The title bar's signal is emitted directly, so the dialog need not be shown. It has to pass
    // it on as its own signal_close.
    emit dialog.titleBar->titleClose();
    QCOMPARE(closed.count(), 1);
}

NQP_TEST_MAIN(TestPrintResult)
#include "tst_printresult.moc"
