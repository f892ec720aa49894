#include "BarcodeTableFixture.h"

#include "common/GlobalData.h"
#include "platform/Clock.h"

// Every Code 128 of the A4 sheet and the international waybill, read at 203
// and 300 dpi and from the 203-dpi PDF (see BarcodeTableFixture.h).
class TestSheetBarcodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Clock::install(&m_clock);
        GlobalData::instance()->resetForTest();
    }
    void cleanupTestCase()
    {
        GlobalData::instance()->resetForTest();
        Clock::install(nullptr);
    }
    void everyBarcodeReadsFromDots_data()
    {
        using barcodes::Layout;
        barcodes::addTableRows({{Layout::A4, "A4"}, {Layout::International, "international"}}, {});
    }
    void everyBarcodeReadsFromDots() { barcodes::checkTableRow(); }

private:
    ManualClock m_clock{QDateTime(QDate(2026, 12, 12), QTime(9, 5))};
};

NQP_TEST_MAIN(TestSheetBarcodes)
#include "tst_sheetbarcodes.moc"
