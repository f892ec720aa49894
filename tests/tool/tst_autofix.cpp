// The auto-repair page: its fixed check view and its back button.
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include "TestSupport.h"

#include "tool/AutoFix.h"

// Builds the page on its own, clicks its back button and checks that the page announces this by
// one signal while its progress bar stays put.
class TestAutoFix : public QObject
{
    Q_OBJECT

private slots:
    void backButtonAsksToClose();
};

void TestAutoFix::backButtonAsksToClose()
{
    AutoFix page;
    // Attached before the click, since a spy counts only emissions after its construction.
    QSignalSpy back(&page, &AutoFix::return_src);
    QCOMPARE(page.progressBar()->value(), 30);
    page.show();
    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    QCOMPARE(back.count(), 1);
    // Same 30 as before showing: neither show nor click may move the bar.
    QCOMPARE(page.progressBar()->value(), 30);
}

NQP_TEST_MAIN(TestAutoFix)
#include "tst_autofix.moc"
