// Prints 200 records per sheet layout (domestic A4, international A4, the
// international label with its invoice, the custom 210 label) into the PDF
// sink, against a bare QPdfWriter drawing the same waybill barcode on 200
// pages in the same run; prints the best of several rounds, ms per record
// and the ratio to the baseline.

#include "common/GlobalData.h"
#include "main/CloudTemplates.h"
#include "printer/CCustorm210.h"
#include "printer/CPrinter.h"
#include "printer/CSecretA4.h"
#include "printer/Code128.h"
#include "printer/PrintJobSink.h"
#include "printer/PrintRecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

// Both the baseline and every layout make this many items per run, so one divisor gives the time
// per page and per record in main().
constexpr int kRecords = 200;
constexpr int kRounds = 3;
// Fifteen characters, the same length as the numbers record() makes, so the baseline draws a
// barcode of a comparable number.
const QString kNumber = QStringLiteral("KX1234567890123");

// Builds the i-th sample record. Only the waybill number, its barcode and the order id depend on
// i; the rest is fixed, so every round prints the same data.
PrintRecord record(int i)
{
    PrintRecord r;
    // Padded to twelve digits: i = 7 gives KX1000000000007.
    const QString number = QStringLiteral("KX1%1").arg(i, 12, 10, QLatin1Char('0'));
    // The set is chosen first because the encoder needs it, and the record keeps both.
    r.waybillCodeSet = selectCode128Set(number);
    r.waybillBars = encodeCode128(number, r.waybillCodeSet);
    r.waybillNo = number;
    r.allWaybillNos = number;
    r.numberCaption = QStringLiteral("单号");
    r.businessName = QStringLiteral("标准快递");
    r.receiverBlock = QStringLiteral("李四 139****4321\n北京市朝阳区建国路88号");
    r.senderBlock = QStringLiteral("张三丰 138****5678 广东省深圳市南山区科技园路1号");
    r.receiverCompany = QStringLiteral("北京收件科技有限公司");
    r.senderCompany = QStringLiteral("深圳测试贸易有限公司");
    r.payMethodText = QStringLiteral("寄付月结");
    r.monthlyCardNo = QStringLiteral("7551234567");
    r.actualWeight = QStringLiteral("1.5");
    r.freightFee = QStringLiteral("12.00");
    r.totalFee = QStringLiteral("12.00元");
    r.goodsText = QStringLiteral("文件");
    r.orderId = QStringLiteral("ORD-%1").arg(i);
    r.waybillCount = 1;
    r.proCode = QStringLiteral("T4");
    r.destRouteLabel = QStringLiteral("010WB-A07");
    r.codingMapping = QStringLiteral("A07");
    r.twoDimensionCode = QStringLiteral("MMM={'k1':'010WB','k2':'755AE','k3':'A07'}");
    r.destTeamCode = QStringLiteral("755AE");
    r.logoKind = QStringLiteral("1");
    r.isLogo = true;
    r.originCode = QStringLiteral("755");
    r.destCode = QStringLiteral("852");
    // Names, counts and prices are comma-separated lists with three entries each; keep their
    // lengths equal when changing one.
    r.itemName = QStringLiteral("T-shirt,Mug,Book");
    r.itemCount = QStringLiteral("2,1,3");
    r.itemPrice = QStringLiteral("10.5,7,2.25");
    r.currency = QStringLiteral("HKD");
    return r;
}

// Builds the template in memory and hands it to CloudTemplates as JSON text. main() calls it once,
// before any layout is timed, so parsing it is not part of a result.
void loadCustomTemplate()
{
    QJsonArray elements;
    const char *ids[] = {"0101002", "0101003", "0101006", "0101007", "010108", "010109",
                         "0101010", "0101013", "0101014", "0101020", "0101023", "0101033"};
    // Twelve text elements, 8 apart: the last starts at 10 + 11 * 8 = 98 and ends at 103, above
    // the line placed at 110.
    int top = 10;
    for (const char *id : ids) {
        elements.append(QJsonObject{{"itemId", id}, {"type", "text"}, {"left", "10"},
                                    {"top", QString::number(top)}, {"width", "80"},
                                    {"height", "5"}});
        top += 8;
    }
    elements.append(QJsonObject{{"itemId", "0105001"}, {"type", "text"}, {"left", "10"},
                                {"top", "120"}, {"width", "80"}, {"height", "10"}});
    elements.append(QJsonObject{{"itemId", "0105002"}, {"type", "text"}, {"left", "70"},
                                {"top", "140"}, {"width", "26"}, {"height", "26"}});
    elements.append(QJsonObject{{"itemId", "0103001"}, {"type", "line"}, {"left", "6"},
                                {"top", "110"}, {"width", "1"}, {"height", "1"},
                                {"describe", QJsonObject{{"leftTwo", "106"}, {"topTwo", "110"}}}});
    CloudTemplates::parseCloudTemplate(
        QStringLiteral("wmz_210_mother_bill_01"),
        QString::fromUtf8(QJsonDocument(QJsonObject{{"fixedArea", elements}}).toJson()));
}

// Whether every PDF of the bare baseline opened for drawing.
bool g_bareDrew = true;

// The bare baseline: one QPdfWriter per page job, the waybill barcode only.
void bare(const QString &folder)
{
    // Encoded once per run, whereas the layouts encode a barcode for each record.
    const QString bars = encodeCode128(kNumber, selectCode128Set(kNumber));
    for (int i = 0; i < kRecords; ++i) {
        QPdfWriter writer(QStringLiteral("%1/bare-%2.pdf").arg(folder).arg(i));
        // At 96 units per inch and with no margins, the barcode's x of 26 lies about 6.9 mm from
        // the page edge.
        writer.setResolution(96);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Declared after the writer so that it is destroyed first and ends the page while the
        // writer still exists.
        QPainter painter(&writer);
        // Once false it stays false, through later pages and rounds alike.
        g_bareDrew = painter.isActive() && g_bareDrew;
        drawCode128(bars, &painter, QPoint(26, 109), 1.6, 49.4);
    }
}

// Returns the shortest of kRounds runs in milliseconds. Each round gets an empty folder of its
// own; making it and deleting it both fall outside the measured time.
double bestMs(const std::function<void(const QString &)> &run)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir dir;
        QElapsedTimer timer;
        timer.start();
        run(dir.path());
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// Wraps one printer class as a run for bestMs(). Printer cannot be deduced, so the caller names
// it. The job count goes through a pointer, which must stay valid for as long as the returned
// function is used.
template <typename Printer>
std::function<void(const QString &)> layout(std::function<void(PrintRecord &)> adjust,
                                            int *jobs)
{
    return [adjust, jobs](const QString &folder) {
        PrintJobSink sink(folder);
        sink.renderImages = false;
        // The default sink points at a local object, so it has to be cleared again before this
        // function returns.
        CPrinter::setDefaultSink(&sink);
        {
            // The inner scope destroys the printer while its sink is still set, and before the
            // jobs are counted.
            Printer printer(QStringLiteral("bench printer"));
            QList<PrintRecord> records;
            for (int i = 0; i < kRecords; ++i) {
                // Records are built inside the timed run, so their cost, barcode encoding
                // included, counts towards the layout.
                PrintRecord r = record(i);
                adjust(r);
                records << r;
            }
            printer.print(records, false);
        }
        CPrinter::setDefaultSink(nullptr);
        *jobs = sink.jobs.size();
    };
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    loadCustomTemplate();
    QTextStream out(stdout);

    struct Row
    {
        const char *name;
        std::function<void(const QString &)> run;
        int jobs = 0;
    };
    QList<Row> rows;
    // One slot per row, in the same order as rows; a further row needs a larger array and its own
    // index.
    int jobs[4] = {};
    rows.append({"domestic A4, stub", layout<ns_print::CSecretA4Printer>([](PrintRecord &) {}, &jobs[0])});
    rows.append({"international A4, stub",
                 layout<ns_print::COverseaA4Printer>([](PrintRecord &) {}, &jobs[1])});
    // The same printer class as the first row; only the two flags set on each record differ.
    rows.append({"international + invoice",
                 layout<ns_print::CSecretA4Printer>(
                     [](PrintRecord &r) {
                         r.crossBorder = true;
                         r.needsInvoice = true;
                     },
                     &jobs[2])});
    rows.append({"custom 210 (3 mother pages)",
                 layout<ns_print::CCustorm210Printer>([](PrintRecord &) {}, &jobs[3])});

    // Measured first, since every ratio below divides by it. The flag is checked afterwards
    // because a baseline that drew nothing would make those ratios meaningless.
    const double baseline = bestMs(bare);
    if (!g_bareDrew) {
        out << "the bare baseline could not write its PDFs\n";
        return 1;
    }
    out << QStringLiteral("bare QPdfWriter, barcode only: %1 ms for %2 pages, %3 ms per page\n")
               .arg(baseline, 0, 'f', 1)
               .arg(kRecords)
               .arg(baseline / kRecords, 0, 'f', 3);
    for (int i = 0; i < rows.size(); ++i) {
        // Has to finish before jobs[i] is read, as the run fills that slot. With a baseline of 100
        // ms, a layout taking 250 ms prints 1.250 ms per record and ratio 2.50.
        const double ms = bestMs(rows[i].run);
        out << QStringLiteral("%1: %2 ms, %3 jobs, %4 ms per record, ratio %5\n")
                   .arg(QString::fromLatin1(rows[i].name), -30)
                   .arg(ms, 0, 'f', 1)
                   .arg(jobs[i])
                   .arg(ms / kRecords, 0, 'f', 3)
                   .arg(ms / baseline, 0, 'f', 2);
    }
    return 0;
}
