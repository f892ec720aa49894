#include "BarcodeTableFixture.h"

#include "common/GlobalData.h"
#include "platform/Clock.h"

// Every Code 128 of the thermal labels (100x150, 100x180, 100x210 and the
// custom 210 label), read at
// 203 and 300 dpi and from the 203-dpi PDF (see BarcodeTableFixture.h).
class TestLabelBarcodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Clock::install(&m_clock);
        GlobalData::instance()->resetForTest();
        barcodes::loadCustomTemplates();
    }
    void cleanupTestCase()
    {
        GlobalData::instance()->resetForTest();
        Clock::install(nullptr);
    }
    void everyBarcodeReadsFromDots_data()
    {
        using barcodes::Layout;
        barcodes::addTableRows({{Layout::L150, "100x150"},
                                {Layout::L180, "100x180"},
                                {Layout::L210, "100x210"},
                                {Layout::Custom210, "custom 210"}},
                               {{Layout::L210, "100x210"}});
    }
    void everyBarcodeReadsFromDots() { barcodes::checkTableRow(); }

private:
    ManualClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(9, 5))};
};

NQP_TEST_MAIN(TestLabelBarcodes)
#include "tst_labelbarcodes.moc"
