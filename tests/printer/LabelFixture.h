#pragma once

// Print records, label rendering and barcode reading for the label layout
// tests: a full domestic record, the three label classes behind one switch,
// and the crop-and-decode step that finds each symbol on a 203-dpi page.

#include "support/BarcodeTools.h"

#include "printer/CSecret150.h"
#include "printer/CSecret180.h"
#include "printer/CSecret210.h"
#include "printer/Code128.h"
#include "printer/LabelLayout.h"
#include "printer/PrintRecord.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <memory>

using ns_print::LabelSize;

inline QString labelName(LabelSize size)
{
    switch (size) {
    case LabelSize::L150:
        return QStringLiteral("150");
    case LabelSize::L180:
        return QStringLiteral("180");
    case LabelSize::L210:
        break;
    }
    return QStringLiteral("210");
}

inline std::unique_ptr<ns_print::CBasePrinter> makeLabelPrinter(LabelSize size, const QString &name)
{
    switch (size) {
    case LabelSize::L150:
        return std::make_unique<ns_print::CSecret150Printer>(name);
    case LabelSize::L180:
        return std::make_unique<ns_print::CSecret180Printer>(name);
    case LabelSize::L210:
        break;
    }
    return std::make_unique<ns_print::CSecret210Printer>(name);
}

inline void setWaybillNumber(PrintRecord &record, const QString &number)
{
    record.waybillCodeSet = selectCode128Set(number);
    record.waybillBars = encodeCode128(number, record.waybillCodeSet);
    record.waybillNo = number;
    record.groupWaybillNumbers();
}

// A main label of a one-piece domestic order with every box filled.
inline PrintRecord fullRecord()
{
    PrintRecord r;
    setWaybillNumber(r, QStringLiteral("KX1234567890123"));
    r.numberCaption = QStringLiteral("单号");
    r.printSerial = QStringLiteral("1-1");
    r.printCount = 0;
    r.waybillCount = 1;
    r.logoKind = QStringLiteral("1");
    r.proCode = QStringLiteral("T6");
    r.destRouteLabel = QStringLiteral("010WB-A07");
    r.destCityCode = QStringLiteral("010");
    r.destTeamCode = QStringLiteral("A07");
    r.receiverBlock =
        QStringLiteral("李四 13987654321\n北京收件科技有限公司 北京市朝阳区建国路88号");
    r.senderBlock =
        QStringLiteral("张三丰 13812345678 深圳测试贸易有限公司 广东省深圳市南山区科技园路1号");
    r.payMethodText = QStringLiteral("寄付月结");
    r.payMethod = 1;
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
    // Short enough for its barcode to end left of the second part's middle
    // line: a longer one runs into the trace QR code, where the layout puts it.
    r.orderId = QStringLiteral("ORD2026121200");
    r.employee = QStringLiteral("000123");
    r.twoDimensionCode =
        QStringLiteral("MMM={'k1':'755WE','k2':'010WB','k3':'A07'，，，，1，，5e4c21a0，，，，，}");
    r.traceabilityUrl = QStringLiteral("https://trace.example.cn/t?no=KX1234567890123");
    r.declaredValue = QStringLiteral("100");
    r.expressType = 1;
    return r;
}

inline int moduleCount(const QString &bars)
{
    int n = 0;
    for (QChar c : bars)
        n += c.digitValue();
    return n;
}

// One symbol the label must carry: where it stands and what it reads.
struct Symbol
{
    QString name;
    QString symbology;
    QPointF origin;
    double width;
    double height;
    QByteArray text;
};

inline QList<Symbol> symbolsOf(LabelSize size, const PrintRecord &r)
{
    const auto &g = ns_print::labelGeometry(size);
    const QString orderBars = encodeCode128(r.orderId, selectCode128Set(r.orderId));
    const QByteArray number = r.waybillNo.simplified().remove(QLatin1Char(' ')).toUtf8();
    const double module = r.waybillCodeSet == 2 ? 2.0 : g.narrowModule;
    QList<Symbol> symbols = {
        {"waybill", "code128", g.waybillBarcode, moduleCount(r.waybillBars) * module, 49.4, number},
        {"order", "code128", g.orderBarcode, double(moduleCount(orderBars)), 19,
         r.orderId.toUtf8()},
        {"qr", "qrcode", g.qrCorner, g.qrSide, g.qrSide, r.twoDimensionCode.toUtf8()},
        {"trace", "qrcode", QPointF(int(52 * 3.8), g.iconY), 68.4, 68.4,
         r.traceabilityUrl.toUtf8()},
    };
    if (g.thirdPart) {
        symbols.append({"third waybill", "code128", QPointF(106, 581),
                        moduleCount(r.waybillBars) * (r.waybillCodeSet == 2 ? 2.0 : 1.3), 34.2,
                        number});
        symbols.append({"third order", "code128", QPointF(129, 748), double(moduleCount(orderBars)),
                        19, r.orderId.toUtf8()});
    }
    return symbols;
}

// The symbol cut out of the page with a hair of margin and set on a white
// field, so neighbouring frame lines do not eat the quiet zone.
inline QByteArray readSymbol(const QImage &page, const Symbol &s, const QTransform &turn)
{
    // The page's own resolution (the sink's pages and pdfPages() set it).
    const double dpi =
        page.dotsPerMeterX() > 2000 ? page.dotsPerMeterX() * 0.0254 : BarcodeTools::kPrinterDpi;
    const double k = dpi / 96.0;
    // Bars are centred on their module places; a QR code starts at its edge
    // (its own frame line touches it).
    const double margin = s.symbology == QLatin1String("qrcode") ? 0.0 : 1.2;
    const QRectF box = turn.mapRect(QRectF(s.origin.x() - margin, s.origin.y() - margin,
                                           s.width + 2 * margin, s.height + 2 * margin));
    const QRect pixels =
        QRectF(box.x() * k, box.y() * k, box.width() * k, box.height() * k).toAlignedRect();
    const QImage cut = page.copy(pixels.intersected(page.rect()));
    QImage field(cut.width() + 80, cut.height() + 80, QImage::Format_RGB32);
    field.fill(Qt::white);
    QPainter painter(&field);
    painter.drawImage(40, 40, cut);
    painter.end();
    const QList<QByteArray> found = BarcodeTools::zbarDecode(field, s.symbology);
    return found.size() == 1 ? found.first() : QByteArray("<nothing>");
}

inline QTransform halfTurn(LabelSize size, bool rotate180)
{
    QTransform t;
    if (rotate180) {
        const QPointF pivot = ns_print::labelGeometry(size).pivot;
        t.translate(pivot.x(), pivot.y());
        t.rotate(180);
        t.translate(-pivot.x(), -pivot.y());
    }
    return t;
}

// The pages of a PDF as a print head of `dpi` dots per inch prints them:
// pdftoppm at that resolution, black and white, hard edges, nothing averaged.
inline QList<QImage> pdfPages(const QString &pdf, const QString &folder, QString *error,
                              int dpi = int(BarcodeTools::kPrinterDpi))
{
    QDir().mkpath(folder);
    const QString prefix = QDir(folder).filePath(QFileInfo(pdf).completeBaseName());
    BarcodeTools::run(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-mono"),
                       QStringLiteral("-aa"), QStringLiteral("no"), QStringLiteral("-aaVector"),
                       QStringLiteral("no"), pdf, prefix},
                      error);
    QList<QImage> pages;
    const QFileInfo info(prefix);
    const QStringList files =
        QDir(info.path())
            .entryList({info.fileName() + QStringLiteral("-*.pbm")}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        QImage page =
            QImage(QDir(info.path()).filePath(file)).convertToFormat(QImage::Format_RGB32);
        page.setDotsPerMeterX(qRound(dpi / 0.0254));
        page.setDotsPerMeterY(qRound(dpi / 0.0254));
        pages.append(page);
    }
    return pages;
}
