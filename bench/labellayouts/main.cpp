// Prints 200 records per thermal label size (100x150, 100x180, 100x210) into
// the PDF sink, one job (one PDF) per label as the print system gets them,
// against a bare QPdfWriter drawing the same waybill barcode into one PDF of
// one page per label, so that both pay the same per-job cost and the ratio
// is the layout's own; prints the best of several rounds: ms per label and
// the ratio to the bare PDFs. The 100x150 label also writes the watermark
// file; its share is shown.

#include "platform/AppPaths.h"
#include "printer/CBasePrinter.h"
#include "printer/CPrinter.h"
#include "printer/CSecret150.h"
#include "printer/CSecret180.h"
#include "printer/CSecret210.h"
#include "printer/Code128.h"
#include "printer/PrintJobSink.h"
#include "printer/PrintRecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int kLabels = 200;
constexpr int kRounds = 5;

PrintRecord record(int i)
{
    PrintRecord r;
    const QString number = QStringLiteral("KX1%1").arg(i, 12, 10, QLatin1Char('0'));
    r.waybillCodeSet = selectCode128Set(number);
    r.waybillBars = encodeCode128(number, r.waybillCodeSet);
    r.waybillNo = number;
    r.groupWaybillNumbers();
    r.numberCaption = QStringLiteral("单号");
    r.printSerial = QStringLiteral("%1-1").arg(i + 1);
    r.waybillCount = 1;
    r.logoKind = QStringLiteral("1");
    r.proCode = QStringLiteral("T6");
    r.destRouteLabel = QStringLiteral("010WB-A07");
    r.destTeamCode = QStringLiteral("A07");
    r.receiverBlock =
        QStringLiteral("李四 13987654321 北京收件科技有限公司 北京市朝阳区建国路88号");
    r.senderBlock =
        QStringLiteral("张三丰 13812345678 深圳测试贸易有限公司 广东省深圳市南山区科技园路1号");
    r.payMethodText = QStringLiteral("寄付月结");
    r.codingMapping = QStringLiteral("A07");
    r.codingMappingOut = QStringLiteral("12");
    r.abFlag = QStringLiteral("A");
    r.goodsText = QStringLiteral("文件");
    r.freightFee = QStringLiteral("12.5");
    r.totalFee = QStringLiteral("12.5元");
    r.actualWeight = QStringLiteral("1.5");
    r.chargeableWeight = QStringLiteral("2");
    r.monthlyCardNo = QStringLiteral("7551234567");
    r.businessName = QStringLiteral("标准快递");
    r.parcelCount = QStringLiteral("1");
    r.orderId = QStringLiteral("ORD-20261212-%1").arg(i, 4, 10, QLatin1Char('0'));
    r.twoDimensionCode =
        QStringLiteral("MMM={'k1':'755WE','k2':'010WB','k3':'A07'，，，，1，，5e4c21a0，，，，，}");
    r.traceabilityUrl = QStringLiteral("https://trace.example.cn/t?no=") + number;
    return r;
}

double bestOf(const std::function<void()> &run)
{
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    AppPaths::setAppDir(dir.path());
    QTextStream out(stdout);

    QList<PrintRecord> records;
    for (int i = 0; i < kLabels; ++i)
        records << record(i);

    // The bare baseline: the same barcode, one PDF of one page per label,
    // as the sink writes them (for a 203-dpi printer).
    int bareRound = 0;
    bool bareDrew = true; // every bare PDF opened for drawing
    const double bare = bestOf([&] {
        const QString folder = dir.filePath(QStringLiteral("bare-%1").arg(bareRound++));
        QDir().mkpath(folder);
        for (int i = 0; i < kLabels; ++i) {
            QPdfWriter writer(
                QStringLiteral("%1/job-%2.pdf").arg(folder).arg(i + 1, 4, 10, QLatin1Char('0')));
            writer.setResolution(96);
            writer.setPageSize(QPageSize(QSizeF(285.83, 424.5), QPageSize::Point));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            const DeviceDots::Scope dots(&writer, PrintJobSink::kImageDpi);
            QPainter painter(&writer);
            bareDrew = painter.isActive() && bareDrew;
            drawCode128(records[i].waybillBars, &painter, QPoint(26, 49), 1.6, 49.4);
        }
        QDir(folder).removeRecursively();
    });
    if (!bareDrew) {
        out << "the bare baseline could not write its PDFs\n";
        return 1;
    }
    out << QStringLiteral(
               "bare QPdfWriter, %1 PDFs of one page with the waybill barcode: %2 ms (%3 ms per PDF)\n")
               .arg(kLabels)
               .arg(bare, 0, 'f', 1)
               .arg(bare / kLabels, 0, 'f', 3);

    struct Layout
    {
        const char *name;
        std::function<std::unique_ptr<ns_print::CBasePrinter>()> make;
    };
    const Layout layouts[] = {
        {"100x150",
         [] { return std::make_unique<ns_print::CSecret150Printer>(QStringLiteral("bench")); }},
        {"100x180",
         [] { return std::make_unique<ns_print::CSecret180Printer>(QStringLiteral("bench")); }},
        {"100x210",
         [] { return std::make_unique<ns_print::CSecret210Printer>(QStringLiteral("bench")); }},
    };
    double label150 = 0;
    for (const Layout &layout : layouts) {
        int round = 0;
        const double ms = bestOf([&] {
            PrintJobSink sink(
                dir.filePath(QStringLiteral("%1-%2").arg(QLatin1String(layout.name)).arg(round++)));
            sink.renderImages = false;
            auto printer = layout.make();
            printer->device()->setSink(&sink);
            printer->print(records, false);
            if (printer->totalSuccessCount() != kLabels)
                qFatal("%s: %d of %d labels printed", layout.name, printer->totalSuccessCount(),
                       kLabels);
            QDir(sink.folder()).removeRecursively();
        });
        if (QLatin1String(layout.name) == QLatin1String("100x150"))
            label150 = ms;
        out << QStringLiteral("%1: %2 labels in %3 ms, %4 ms per label, ratio to bare %5\n")
                   .arg(QLatin1String(layout.name))
                   .arg(kLabels)
                   .arg(ms, 0, 'f', 1)
                   .arg(ms / kLabels, 0, 'f', 3)
                   .arg(ms / bare, 0, 'f', 1);
    }

    // The watermark file of the 100x150 label: the image made and saved 200 times.
    const double watermark = bestOf([&] {
        for (int i = 0; i < kLabels; ++i) {
            const QImage image = ns_print::CBasePrinter::makeWatermarkImage(
                37, QSize(114, 57), records[i].destTeamCode);
            image.save(AppPaths::appDir() + QStringLiteral("/watermark"), "JPG", 100);
        }
    });
    out << QStringLiteral(
               "watermark file (made and saved) on 200 labels: %1 ms, %2% of the 100x150 run\n")
               .arg(watermark, 0, 'f', 1)
               .arg(label150 > 0 ? 100.0 * watermark / label150 : 0.0, 0, 'f', 1);
    return 0;
}
