/*
 * Paints shipping labels in three sizes from print records, onto a printer or another paint
 * device. Each size has a geometry table; the two taller ones start as copies of the 150 table and
 * override what differs. LabelPainter draws one label: paint() turns the page if asked, composes
 * the texts and reserves the barcode areas, then draws the frame, header and boxes, with the codes
 * near the end. Boxed text is handed those areas, so they must be known before the first box.
 * printLabels() sets up the paper once and records a result for each record it reaches.
 */
#include "LabelLayout.h"

#include "CBasePrinter.h"
#include "CPrinter.h"
#include "Code128.h"
#include "PrintRecord.h"
#include "common/ClientLog.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QTextOption>

namespace ns_print {

namespace {

// A label 100 mm wide is 380 units across and 150 mm are 570 units, so 11 * kMm is 41.8.
// Coordinates written without kMm are already in units, except iconColumn.
constexpr double kMm = 3.8; // layout units per millimetre

// Frame of the 100x150 label and the main part of the 100x210 label.
QVector<QLineF> mainFrame()
{
    return {{7, 136, 372, 136},   {7, 239, 372, 239},  {7, 262, 133, 262},   {292, 304, 372, 304},
            {7, 338, 372, 338},   {7, 136, 7, 338},    {133, 239, 133, 338}, {254, 239, 254, 338},
            {292, 239, 292, 338}, {372, 136, 372, 338}};
}

// The base table: make180() and make210() copy it, so a value changed here changes there too
// unless they set that field again.
LabelGeometry make150()
{
    LabelGeometry g;
    g.size = LabelSize::L150;
    // In points of 1/72 inch, not layout units: 424.5 points are about 149.8 mm.
    g.pagePoints = QSizeF(285.83, 424.5);
    // The centre of 380 by 570 units, so that the half turn in paint() maps the label onto itself.
    // The taller sizes need their own: 342 is half of 684 units, 399 half of 798.
    g.pivot = QPointF(190, 285);
    g.smoothPictures = true;
    g.turnSenderIcon = false;
    g.frameTop = mainFrame();
    g.frameRect = QRectF(7, 342, 364, 224);
    g.frameBottom = {
        {7, 383, 372, 383}, {190, 437, 372, 437}, {7, 486, 372, 486}, {190, 383, 190, 566}};
    g.captionsSongBold = false;
    g.printLineY = 38;
    g.numberCaption = QPointF(83, 114);
    g.motherCaption = QPointF(83, 128);
    g.waybillNumber = QPointF(125, 114);
    g.signBackWaybillNumber = QPointF(144, 114);
    g.motherNumber = QPointF(125, 128);
    g.pieceCount = QPointF(11, 114);
    g.productType = QRectF(296, 57, 76, 76);
    g.routeLabel = QPointF(15, 171);
    g.receiverIcon = QRectF(11, 190, 26, 26);
    g.receiverBox = QRectF(11 * kMm, 48 * kMm, 68 * kMm, 15 * kMm);
    g.codImage = QRectF(304, 190, 64, 30);
    g.payMethodBox = QRectF(3 * kMm, 64 * kMm, 31 * kMm, 4 * kMm);
    g.codingBox = QRectF(3 * kMm, 70 * kMm, 31 * kMm, 18 * kMm);
    g.codingSizes[0] = 50;
    g.codingSizes[1] = 40;
    g.codingSizes[2] = 32;
    g.codingSizes[3] = 24;
    g.codingOutBox = QRectF(78 * kMm, 81 * kMm, 19 * kMm, 7 * kMm);
    g.abFlag = QRectF(296, 243, 72, 57);
    g.stubLogos = false;
    g.senderIcon = QRectF(11, 349, 26, 26);
    // 90 * kMm is 342, the top edge of frameRect; the 2 extra units start the text at 344, clear
    // of the pen, 2 units wide, that draws that edge.
    g.senderBox = QRectF(11 * kMm, 90 * kMm + 2, 84 * kMm, 11 * kMm);
    g.goodsBox = QRectF(3 * kMm, 102 * kMm + 2, 45 * kMm, 27 * kMm);
    g.feesBox = QRectF(51 * kMm, 101 * kMm + 2, 47 * kMm, 13 * kMm);
    g.chargesBox = QRectF(51 * kMm, 115 * kMm + 2, 47 * kMm, 13 * kMm);
    g.notesBox = QRectF(3 * kMm, 129 * kMm + 2, 47 * kMm, 20 * kMm);
    g.qrCorner = QPointF(144, 239);
    // 26 mm are 98.8 units: from x 144 the code ends near 243, inside the frame cell between 133
    // and 254.
    g.qrSide = 26 * kMm;
    // Counted in millimetres, while iconY is in layout units: iconRow() multiplies this one by kMm
    // itself.
    g.iconColumn = 51;
    g.iconY = 494;
    g.kejPlusIcon = QPointF(193, 486);
    g.virtualText = QPointF(193, 560);
    g.podImage = QRectF(285, 494, 68, 68);
    g.orderBarcode = QPointF(11, 545);
    g.waybillBarcode = QPointF(26, 49);
    g.narrowModule = 1.6;
    g.thirdPart = false;
    return g;
}

// Fields not set here keep their 150 values, among them the coding font sizes, narrowModule and
// the missing third part.
LabelGeometry make180()
{
    LabelGeometry g = make150();
    g.size = LabelSize::L180;
    g.pagePoints = QSizeF(285.83, 509.4);
    g.pivot = QPointF(190, 342);
    g.smoothPictures = false;
    g.frameTop = {{7, 148, 372, 148},   {7, 285, 372, 285},   {7, 315, 133, 315},
                  {292, 364, 372, 364}, {7, 406, 372, 406},   {7, 148, 7, 406},
                  {133, 285, 133, 406}, {254, 285, 254, 406}, {292, 285, 292, 406},
                  {372, 148, 372, 406}};
    g.frameRect = QRectF(7, 418, 364, 258);
    g.frameBottom = {
        {7, 484, 372, 484}, {190, 535, 372, 535}, {7, 589, 372, 589}, {190, 484, 190, 676}};
    g.captionsSongBold = true;
    g.printLineY = 45;
    g.numberCaption = QPointF(83, 125);
    g.motherCaption = QPointF(83, 139);
    g.waybillNumber = QPointF(125, 125);
    g.signBackWaybillNumber = QPointF(144, 125);
    g.motherNumber = QPointF(125, 139);
    g.pieceCount = QPointF(11, 125);
    g.productType = QRectF(281, 68, 76, 76);
    g.routeLabel = QPointF(15, 193);
    g.receiverIcon = QRectF(11, 220, 26, 26);
    g.receiverBox = QRectF(11 * kMm, 54 * kMm, 68 * kMm, 21 * kMm);
    g.codImage = QRectF(304, 201, 64, 30);
    g.payMethodBox = QRectF(3 * kMm, 76 * kMm, 31 * kMm, 6 * kMm);
    g.codingBox = QRectF(3 * kMm, 84 * kMm, 31 * kMm, 18 * kMm);
    g.codingOutBox = QRectF(78 * kMm, 97 * kMm, 19 * kMm, 9 * kMm);
    g.abFlag = QRectF(296, 288, 72, 57);
    g.stubLogos = true;
    g.senderIcon = QRectF(76, 438, 26, 26);
    g.senderBox = QRectF(27 * kMm, 112 * kMm, 70 * kMm, 16 * kMm);
    g.goodsBox = QRectF(3 * kMm, 128 * kMm + 2, 45 * kMm, 27 * kMm);
    g.feesBox = QRectF(51 * kMm, 128 * kMm + 2, 47 * kMm, 13 * kMm);
    g.chargesBox = QRectF(51 * kMm, 141 * kMm + 2, 47 * kMm, 13 * kMm);
    g.notesBox = QRectF(3 * kMm, 156 * kMm + 2, 47 * kMm, 27 * kMm);
    g.qrCorner = QPointF(140, 292);
    g.qrSide = 28 * kMm;
    g.iconColumn = 52;
    g.iconY = 600;
    g.kejPlusIcon = QPointF(197, 592);
    g.virtualText = QPointF(193, 666);
    g.podImage = QRectF(285, 600, 68, 68);
    g.orderBarcode = QPointF(11, 653);
    g.waybillBarcode = QPointF(26, 57);
    return g;
}

// The main frame, the receiver box and the QR code stay where the 150 label has them. The added
// part lies below y 570, which is 150 mm.
LabelGeometry make210()
{
    LabelGeometry g = make150();
    g.size = LabelSize::L210;
    g.pagePoints = QSizeF(285.83, 594.3);
    g.pivot = QPointF(190, 399);
    g.smoothPictures = false;
    g.turnSenderIcon = true;
    // The lines from y 570 down frame the third part. thirdPart() holds fixed positions that
    // follow them, so both have to move together: its box at 158 mm starts at 600.4 units, on the
    // line at y 600.
    g.frameBottom = {
        {7, 387, 372, 387},   {190, 437, 372, 437}, {7, 486, 372, 486},   {190, 387, 190, 566},
        {7, 570, 372, 570},   {319, 581, 372, 581}, {319, 600, 372, 600}, {7, 634, 372, 634},
        {7, 668, 372, 668},   {7, 703, 372, 703},   {7, 752, 125, 752},   {7, 771, 372, 771},
        {7, 790, 372, 790},   {7, 570, 7, 790},     {125, 703, 125, 771}, {319, 581, 319, 634},
        {372, 570, 372, 790}, {76, 771, 76, 790},   {159, 771, 159, 790}};
    g.captionsSongBold = true;
    g.pieceCount = QPointF(11, 125);
    g.productType = QRectF(288, 57, 76, 76);
    g.codingSizes[0] = 40;
    g.codingSizes[1] = 32;
    g.codingSizes[2] = 24;
    g.codingSizes[3] = 16;
    g.feesBox = QRectF(51 * kMm, 102 * kMm + 2, 47 * kMm, 12 * kMm);
    g.chargesBox = QRectF(51 * kMm, 115 * kMm + 2, 47 * kMm, 12 * kMm);
    g.notesBox = QRectF(3 * kMm, 490.3, 47 * kMm, 20 * kMm);
    g.orderBarcode = QPointF(15, 543);
    g.waybillBarcode = QPointF(22, 49);
    g.thirdPart = true;
    return g;
}

QTextOption textOption(Qt::Alignment alignment, QTextOption::WrapMode wrap)
{
    QTextOption option(alignment);
    option.setWrapMode(wrap);
    return option;
}

// Draws the picture stretched into the target; a null picture draws nothing.
void drawPicture(QPainter *painter, const QRectF &target, const QPixmap &picture)
{
    if (!picture.isNull())
        painter->drawPixmap(target, picture, QRectF(picture.rect()));
}

// Everything a label needs while it paints.
class LabelPainter
{
public:
    LabelPainter(QPainter *painter, const PrintRecord &record, bool rotate180,
                 const LabelGeometry &g)
        : p(painter), r(record), g(g), rotate180(rotate180)
    {
        if (rotate180)
            turn.rotate(180);
    }

    void paint();

private:
    Qt::TransformationMode mode() const
    {
        return g.smoothPictures ? Qt::SmoothTransformation : Qt::FastTransformation;
    }
    // With rotate180 the painter is turned as well, and the two half turns cancel out: the
    // picture's place moves with the label, while the picture keeps its direction on the page.
    // Otherwise turn is the identity.
    QPixmap turned(const QPixmap &picture, Qt::TransformationMode how) const
    {
        return picture.isNull() ? picture : picture.transformed(turn, how);
    }
    QPixmap resource(const QString &name, Qt::TransformationMode how) const
    {
        return turned(QPixmap(QStringLiteral(":/images/print/") + name), how);
    }
    static QPixmap quarter(const QString &path)
    {
        const QPixmap picture(path);
        // scaled() on a null pixmap makes Qt print a warning; a picture that did not load is
        // passed on as null, and drawPicture() skips it.
        if (picture.isNull())
            return picture;
        return picture.scaled(picture.width() / 4, picture.height() / 4, Qt::KeepAspectRatio,
                              Qt::FastTransformation);
    }
    // Takes the start of the baseline and knows nothing of barcodeAreas, so the given positions
    // must keep clear of the barcodes themselves.
    void text(const QPointF &at, const QString &value) { p->drawText(at, value); }
    // Hands over the areas as they stand at the call, which is why paint() fills barcodeAreas
    // before anything is drawn.
    void box(const QRectF &rect, const QString &value, const QTextOption &option)
    {
        CBasePrinter::drawBoxedText(p, rect, value, option, barcodeAreas);
    }

    void frame();
    void header();
    void mainBox();
    void watermark();
    void secondPart();
    void customFields();
    void iconRow();
    void thirdPart();
    void lastElements();
    void thirdLogos();

    QPainter *p;
    // The record and the geometry are held by reference and must outlive this object; paintLabel()
    // uses it as a temporary, so they do.
    const PrintRecord &r;
    const LabelGeometry &g;
    const bool rotate180;
    QTransform turn;
    bool signBackLabel = false;
    LabelTexts texts;
    bool custom = false;
    QString printTime;
    // header() fills these and thirdLogos() reads them, so the header has to be drawn first. They
    // stay null when the logo kind is 0.
    QPixmap logo, phone; // header pair, quarter size and turned
    QString orderBars;   // empty when the label has no order barcode
    QVector<QRectF> barcodeAreas; // barcodes with their quiet zones: no text over them
};

void LabelPainter::paint()
{
    if (rotate180) {
        // Moving the pivot to the origin, turning and moving it back takes (x, y) to (380 - x, 570
        // - y) on the 150 label: (7, 136) lands at (373, 434).
        p->translate(g.pivot);
        p->rotate(180);
        p->translate(-g.pivot);
    }
    p->setPen(
        QPen(QBrush(Qt::black, Qt::SolidPattern), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // Keeps the rectangle in frame() an outline even if the painter arrives with a brush set.
    p->setBrush(Qt::NoBrush);
    signBackLabel = isSignBackLabel(r);
    texts = composeLabelTexts(r, g.size);
    // Part 3 counts only on a label with a third part; on the other sizes a record with part 3
    // alone gets the standard boxes.
    custom = !r.customPart2.isEmpty() || (g.thirdPart && !r.customPart3.isEmpty());
    // Read once, so that the header and the third part show the same minute.
    printTime = Clock::now().toString(QStringLiteral("yyyy年MM月dd日 hh:mm"));
    // orderBars stays empty for a sign-back label, a hidden barcode, an empty order id or an id
    // that cannot be encoded. The later steps test only orderBars.
    if (!signBackLabel && !r.hideOrderBarcode && !r.orderId.isEmpty())
        orderBars = encodeCode128(r.orderId, selectCode128Set(r.orderId));
    if (!orderBars.isEmpty()) {
        // Origin, module width and height repeat those of the drawCode128() calls in
        // lastElements(); change them together, or the reserved area no longer covers the barcode.
        // At 1.0 unit per module the default quiet zone is 10 units on each side.
        barcodeAreas << code128Area(orderBars, g.orderBarcode.toPoint(), 1.0, 19);
        if (g.thirdPart)
            barcodeAreas << code128Area(orderBars, QPoint(129, 748), 1.0, 19);
    }
    // Set C packs two digits into one symbol, so the barcode has fewer modules and room for wider
    // ones: 12 digits take 101 modules, 202 units at 2.0, against 167 modules in set B, about 217
    // units at 1.3.
    if (g.thirdPart)
        barcodeAreas << code128Area(r.waybillBars, QPoint(106, 581),
                                    r.waybillCodeSet == 2 ? 2.0 : 1.3, 9 * kMm);

    frame();
    header();
    mainBox();
    secondPart();
    if (g.thirdPart)
        thirdPart();
    lastElements();
}

void LabelPainter::frame()
{
    for (const QLineF &line : g.frameTop)
        p->drawLine(line);
    p->drawRect(g.frameRect);
    for (const QLineF &line : g.frameBottom)
        p->drawLine(line);
}

void LabelPainter::header()
{
    // An empty text or one that is not a number gives 0, and no picture is loaded. Kind 4 has a
    // logo but no phone picture; a kind outside 1 to 4 leaves both null and draws neither.
    const int logoKind = r.logoKind.toInt();
    QString logoPath, phonePath;
    switch (logoKind) {
    case 1:
        logoPath = QStringLiteral(":/images/main/paint_logo.png");
        phonePath = QStringLiteral(":/images/main/paint_phone.png");
        break;
    case 2:
        logoPath = QStringLiteral(":/images/main/paint_logo_TW.png");
        phonePath = QStringLiteral(":/images/main/paint_phone_TW.png");
        break;
    case 3:
        logoPath = QStringLiteral(":/images/main/paint_logo_TW.png");
        phonePath = QStringLiteral(":/images/main/paint_phone.png");
        break;
    case 4:
        logoPath = QStringLiteral(":/images/main/paint_logo_TW.png");
        break;
    default:
        break;
    }
    if (logoKind != 0) {
        // Confines antialiasing to the two pictures; the text after them is drawn with the
        // painter's former hints.
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        if (!logoPath.isEmpty())
            logo = turned(quarter(logoPath), Qt::FastTransformation);
        if (!phonePath.isEmpty())
            phone = turned(quarter(phonePath), Qt::FastTransformation);
        drawPicture(p, QRectF(304, 3, 60, 26), logo);
        drawPicture(p, QRectF(304, 30, 60, 26), phone);
        p->restore();
    }
    if (r.peakControl == QLatin1String("2")) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        QPixmap remark(QStringLiteral(":/images/print/nqp_remark.png"));
        if (!remark.isNull())
            remark = remark.scaled(30, 30, Qt::KeepAspectRatio, Qt::FastTransformation);
        drawPicture(p, QRectF(258, 13, 30, 30), turned(remark, Qt::FastTransformation));
        p->restore();
    }

    p->setFont(QFont(QStringLiteral("宋体"), 6, 75));
    text(QPointF(38, g.printLineY), r.printSerial);
    text(QPointF(64, g.printLineY), QStringLiteral("KX"));
    // A printCount of 0 prints as 第1次打印.
    text(QPointF(87, g.printLineY), QStringLiteral("第%1次打印").arg(r.printCount + 1));
    text(QPointF(155, g.printLineY), QStringLiteral("打印时间") + printTime);

    p->setFont(g.captionsSongBold ? QFont(QStringLiteral("宋体"), 9, 75)
                                  : QFont(QStringLiteral("黑体"), 9, -1));
    text(g.numberCaption, r.numberCaption);
    text(g.motherCaption, r.motherCaption);
    text(isSignBackPiece(r) ? g.signBackWaybillNumber : g.waybillNumber, r.waybillNo);
    text(g.motherNumber, r.motherWaybillNo);
    if (!r.warmZoneName.isEmpty() && !signBackLabel)
        text(QPointF(152, 30), r.warmZoneName);

    // In a sign-back order piece 0 is outside the count and shows none, while index 1 of 3 reads
    // 1/3. In other orders the index starts at 0, so index 0 of 3 reads 1/3. A single waybill
    // shows no count.
    const bool showPieces =
        r.isSignBackOrder ? r.pieceIndex > 0 && r.waybillCount > 1 : r.waybillCount > 1;
    if (showPieces) {
        p->setFont(QFont(QStringLiteral("Arial"), 10, -1));
        const int piece = r.isSignBackOrder ? r.pieceIndex : r.pieceIndex + 1;
        text(g.pieceCount, QStringLiteral("%1/%2").arg(piece).arg(r.waybillCount));
    }
}

// Draws the team code behind the receiver text: mainBox() calls this before it writes the receiver
// block, and the order must stay so. The 210 label gets one picture per character, the other sizes
// one for the whole code.
void LabelPainter::watermark()
{
    if (r.destTeamCode.isEmpty())
        return;
    if (g.size == LabelSize::L210) {
        for (int i = 0; i < r.destTeamCode.size(); ++i) {
            // The pictures are 9 mm wide (34.2 units) and 11 mm apart (41.8 units), so the first
            // three start at 76, 117.8 and 159.6.
            const QImage image =
                CBasePrinter::makeWatermarkImage(37, QSize(34, 57), QString(r.destTeamCode[i]));
            p->drawImage(QRectF(76 + 41.8 * i, 182.4, 34.2, 57), image, QRectF(0, 0, 34.2, 57));
        }
        return;
    }
    const QImage image = CBasePrinter::makeWatermarkImage(37, QSize(114, 57), r.destTeamCode);
    if (g.size == LabelSize::L150) {
        // Kept beside the program for whoever reads it; a failed write changes nothing.
        image.save(AppPaths::appDir() + QStringLiteral("/watermark"), "JPG", 100);
    }
    p->drawImage(QRectF(136.8, 182.4, 114, 57), image, QRectF(0, 0, 114, 57));
}

void LabelPainter::mainBox()
{
    // T15 shares the picture of T4. A code whose picture does not load leaves the place blank.
    const QString code = r.proCode == QLatin1String("T15") ? QStringLiteral("T4") : r.proCode;
    drawPicture(p, g.productType, resource(QStringLiteral("print_%1.png").arg(code), mode()));

    p->setFont(QFont(QStringLiteral("宋体"), 33, 75));
    text(g.routeLabel, r.destRouteLabel.isEmpty() ? r.destCityCode : r.destRouteLabel);
    drawPicture(p, g.receiverIcon, resource(QStringLiteral("print_Reciver.png"), mode()));
    watermark();

    p->setFont(QFont(QStringLiteral("宋体"), 10, -1));
    box(g.receiverBox, r.receiverBlock,
        textOption(Qt::AlignLeft | Qt::AlignTop, QTextOption::WordWrap));
    // Piece 0 of a sign-back order carries no COD picture.
    if (r.isCod && (!r.isSignBackOrder || r.pieceIndex > 0))
        drawPicture(p, g.codImage, resource(QStringLiteral("print_COD.png"), mode()));

    const QTextOption centred =
        textOption(Qt::AlignHCenter | Qt::AlignVCenter, QTextOption::NoWrap);
    p->setFont(QFont(QStringLiteral("宋体"), 9, 75));
    box(g.payMethodBox, r.payMethodText, centred);
    // The box does not wrap, so a longer code gets a smaller font: on the 150 label up to 3
    // characters get size 50, 4 get 40, 5 get 32 and longer ones 24.
    const int length = r.codingMapping.size();
    const int codingSize = length <= 3   ? g.codingSizes[0]
                           : length == 4 ? g.codingSizes[1]
                           : length == 5 ? g.codingSizes[2]
                                         : g.codingSizes[3];
    p->setFont(QFont(QStringLiteral("黑体"), codingSize, 75));
    box(g.codingBox, r.codingMapping, centred);
    p->setFont(QFont(QStringLiteral("黑体"), 30, 75));
    box(g.codingOutBox, r.codingMappingOut, centred);
    if (!r.abFlag.isEmpty())
        drawPicture(p, g.abFlag, resource(QStringLiteral("print_%1.png").arg(r.abFlag), mode()));

    // Set for the 180 label only. This pair is fixed, whatever logo kind the record has.
    if (g.stubLogos) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, true);
        drawPicture(p, QRectF(11, 421, 68, 30),
                    turned(quarter(QStringLiteral(":/images/main/paint_logo.png")),
                           Qt::FastTransformation));
        drawPicture(p, QRectF(11, 448, 68, 30),
                    turned(quarter(QStringLiteral(":/images/main/paint_phone.png")),
                           Qt::FastTransformation));
        p->restore();
    }
}

void LabelPainter::secondPart()
{
    const QPixmap sender(QStringLiteral(":/images/print/print_Sender.png"));
    drawPicture(p, g.senderIcon,
                g.turnSenderIcon ? turned(sender, Qt::FastTransformation) : sender);
    p->setFont(QFont(QStringLiteral("宋体"), 9, 75));
    box(g.senderBox, r.senderBlock,
        textOption(Qt::AlignLeft | Qt::AlignTop, QTextOption::WordWrap));

    // Custom fields take the place of the goods, fees, charges and notes boxes; the sender above
    // is printed either way.
    if (custom) {
        customFields();
        return;
    }
    const QTextOption option =
        textOption(Qt::AlignLeft | Qt::AlignTop, QTextOption::WrapAtWordBoundaryOrAnywhere);
    p->setFont(QFont(QStringLiteral("宋体"), 8, 75));
    box(g.goodsBox, QStringLiteral("托寄物:") + texts.goods, option);
    box(g.feesBox, texts.fees, option);
    box(g.chargesBox, texts.charges, option);
    box(g.notesBox, texts.notes, option);
}

void LabelPainter::customFields()
{
    QString layout = r.customPart2;
    // Both parts are parsed as one layout, joined by a bar; with part 2 empty the layout begins
    // with that bar. Without a third part on the label, part 3 is ignored.
    if (g.thirdPart && !r.customPart3.isEmpty())
        layout += QLatin1Char('|') + r.customPart3;
    const QTextOption option =
        textOption(Qt::AlignLeft | Qt::AlignTop, QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const CustomField &field : parseCustomFields(layout)) {
        p->setFont(QFont(QStringLiteral("宋体"), field.pointSize, field.bold ? 75 : 50));
        // An id the record has no text for yields an empty string, not an error.
        box(field.rect, r.customTexts.value(field.id), option);
    }
}

void LabelPainter::iconRow()
{
    const QStringList icons = serviceIconNames(r);
    const bool kejPlus = r.kejPlusServer == QLatin1String("true");
    for (int i = 0; i < icons.size(); ++i) {
        QPixmap icon(QStringLiteral(":/images/print/") + icons[i]);
        if (!icon.isNull())
            icon = turned(icon.scaled(68, 68, Qt::KeepAspectRatio, Qt::FastTransformation), mode());
        // Icons are 18 mm apart, 68.4 units for pictures of 68. With a column of 51 the first two
        // come to 193.8 and 262.2, which int() cuts to 193 and 262.
        QPointF at(int((i * 18 + g.iconColumn) * kMm), g.iconY);
        // The first icon moves up, on the 150 label from y 494 to 486, which leaves room for the
        // text line at y 560 below it. With no icon in the list, neither the shift nor that text
        // happens.
        if (i == 0 && kejPlus)
            at = g.kejPlusIcon;
        drawPicture(p, QRectF(at, QSizeF(68, 68)), icon);
        if (i == 0 && kejPlus) {
            p->setFont(QFont(QStringLiteral("宋体"), 10, 75));
            text(g.virtualText, QStringLiteral("虚拟:") + r.destDeptVirtualCode);
        }
    }
    const int n = icons.size();
    // n is the slot after the last icon: with one icon the mark starts at (18 + 54) * 3.8 = 273.6,
    // cut to 273.
    if (r.expressType == 200 || r.expressType == 201)
        CBasePrinter::drawServiceMark(p, QString::number(r.expressType),
                                      QPoint(int((n * 18 + 54) * kMm), int(g.iconY)));
    if (!r.traceabilityUrl.isEmpty())
        CBasePrinter::drawTraceQrCode(p, QPoint(int((n * 18 + 52) * kMm), int(g.iconY)), 18 * kMm,
                                      18 * kMm, r.traceabilityUrl);
    // Pieces 0 and 1 of a sign-back order get the POD picture, at a fixed place that does not
    // depend on the number of icons.
    if (r.isSignBackOrder && r.pieceIndex <= 1) {
        QPixmap pod(QStringLiteral(":/images/print/print_POD.png"));
        if (!pod.isNull())
            pod = turned(pod.scaled(68, 68, Qt::KeepAspectRatio, Qt::FastTransformation), mode());
        drawPicture(p, g.podImage, pod);
    }
}

// Only the 210 label gets here, hence fixed positions instead of geometry fields. They fit the
// lines set in make210(): the row at 204 mm starts at 775.2 units, between the lines at 771 and
// 790.
void LabelPainter::thirdPart()
{
    const QTextOption wrap = textOption(Qt::AlignLeft, QTextOption::WordWrap);
    const QTextOption centred =
        textOption(Qt::AlignHCenter | Qt::AlignVCenter, QTextOption::NoWrap);
    p->setFont(QFont(QStringLiteral("宋体"), 9, 75));
    text(QPointF(133, 627), r.numberCaption);
    text(QPointF(182, 627), r.waybillNo);
    p->setFont(QFont(QStringLiteral("宋体"), 8, 75));
    box(QRectF(84 * kMm, 153 * kMm, 14 * kMm, 5 * kMm), QStringLiteral("产品类型"), centred);
    box(QRectF(84 * kMm, 158 * kMm, 14 * kMm, 9 * kMm), r.businessName, centred);
    drawPicture(
        p, QRectF(19, 638, 26, 26),
        turned(QPixmap(QStringLiteral(":/images/print/print_Sender.png")), Qt::FastTransformation));
    box(QRectF(12 * kMm, 168 * kMm, 80 * kMm, 7 * kMm), r.senderBlock, wrap);
    drawPicture(p, QRectF(19, 672, 26, 26),
                turned(QPixmap(QStringLiteral(":/images/print/print_Reciver.png")),
                       Qt::FastTransformation));
    box(QRectF(12 * kMm, 177 * kMm, 80 * kMm, 7 * kMm), r.receiverBlock, wrap);
    // Either custom part drops the goods here and the charges at the end, as secondPart() does
    // with its own boxes.
    if (!custom)
        box(QRectF(3 * kMm, 186 * kMm, 29 * kMm, 12 * kMm),
            QStringLiteral("托寄物：") + texts.goods, wrap);
    p->setFont(QFont(QStringLiteral("宋体"), 6, 75));
    box(QRectF(3 * kMm, 198 * kMm, 29 * kMm, 4 * kMm),
        QStringLiteral("付款方式：") + r.payMethodText,
        textOption(Qt::AlignLeft | Qt::AlignVCenter, QTextOption::WordWrap));
    p->setFont(QFont(QStringLiteral("宋体"), 7, 75));
    box(QRectF(3 * kMm, 204 * kMm, 20 * kMm, 3 * kMm), QStringLiteral("件数：") + r.parcelCount,
        wrap);
    box(QRectF(22 * kMm, 204 * kMm, 20 * kMm, 3 * kMm),
        QStringLiteral("计费重量：") + r.chargeableWeight + QStringLiteral("kg"), wrap);
    box(QRectF(43 * kMm, 204 * kMm, 32 * kMm, 3 * kMm), QStringLiteral("收件员：") + r.employee,
        wrap);
    p->setFont(QFont(QStringLiteral("宋体"), 6, 75));
    box(QRectF(61 * kMm, 204 * kMm, 40 * kMm, 3 * kMm), QStringLiteral("打印时间:") + printTime,
        wrap);
    p->setFont(QFont(QStringLiteral("宋体"), 7, 75));
    // A sign-back piece names its order in words, under two conditions that paint() also sets for
    // the order barcode: not hidden and not empty.
    if (isSignBackPiece(r) && !r.hideOrderBarcode && !r.orderId.isEmpty())
        text(QPointF(152, 750), QStringLiteral("订单号：") + r.orderId);
    if (!custom)
        box(QRectF(34 * kMm, 186 * kMm, 62 * kMm, 16 * kMm), texts.thirdCharges, wrap);
}

// Runs last, so the barcodes and the QR code lie over whatever the earlier steps drew.
void LabelPainter::lastElements()
{
    CBasePrinter::drawQrCode(p, g.qrCorner.toPoint(), g.qrSide, g.qrSide, r.twoDimensionCode);
    if (!signBackLabel)
        iconRow();
    if (!orderBars.isEmpty())
        drawCode128(orderBars, p, g.orderBarcode.toPoint(), 1.0, 19);
    if (g.thirdPart && !orderBars.isEmpty())
        drawCode128(orderBars, p, QPoint(129, 748), 1.0, 19);
    // The waybill bars come ready encoded in the record, along with their code set. On the 150
    // label 12 digits in set B take 167 modules of 1.6, about 267 units: from x 26 they end near
    // 293, short of the product picture at 296.
    const double module = r.waybillCodeSet == 2 ? 2.0 : g.narrowModule;
    drawCode128(r.waybillBars, p, g.waybillBarcode.toPoint(), module, 49.4);
    if (g.thirdPart) {
        drawCode128(r.waybillBars, p, QPoint(106, 581), r.waybillCodeSet == 2 ? 2.0 : 1.3, 9 * kMm);
        thirdLogos();
    }
}

void LabelPainter::thirdLogos()
{
    QPixmap stubLogo = logo;
    QPixmap stubPhone = phone;
    // For these kinds header() loaded nothing, and the third part would have no logos without this
    // default pair.
    if (r.logoKind.isEmpty() || r.logoKind.toInt() == 0) {
        stubLogo = QPixmap(QStringLiteral(":/images/main/paint_logo.png"));
        stubPhone = QPixmap(QStringLiteral(":/images/main/paint_phone.png"));
    }
    p->save();
    drawPicture(p, QRectF(22, 573, 68, 30), turned(stubLogo, Qt::FastTransformation));
    drawPicture(p, QRectF(22, 600, 68, 30), turned(stubPhone, Qt::FastTransformation));
    p->restore();
}

} // namespace

const LabelGeometry &labelGeometry(LabelSize size)
{
    // Each table is built on the first call and kept until the program ends, so the references
    // handed out stay valid.
    static const LabelGeometry l150 = make150();
    static const LabelGeometry l180 = make180();
    static const LabelGeometry l210 = make210();
    switch (size) {
    case LabelSize::L150:
        return l150;
    case LabelSize::L180:
        return l180;
    // A value outside the enum also ends up with the 210 table, so there is a table to return in
    // every case.
    case LabelSize::L210:
        break;
    }
    return l210;
}

// Works in layout units and sets no scale, so the painter must arrive scaled to them. Pen, font
// and, with rotate180, the turned transform stay changed afterwards; a caller that goes on drawing
// has to save and restore the painter around this.
void paintLabel(QPainter *painter, const PrintRecord &record, bool rotate180,
                const LabelGeometry &geometry)
{
    LabelPainter(painter, record, rotate180, geometry).paint();
}

namespace {

// Only a job that did not begin is logged here; other failures just return false.
bool finished(CPrinter::JobResult result, const PrintRecord &record)
{
    if (result == CPrinter::JobResult::NotBegun)
        CLIENT_LOG(
            "错误", "打印发货",
            QStringLiteral("调用打印机失败，错误码：%1, 单号：%2").arg(3).arg(record.waybillNo));
    return result == CPrinter::JobResult::Printed;
}

} // namespace

// Unlike printLabels(), this sets no paper size and records no result: the device must be ready
// for the label, and the caller has to use the returned value.
bool paintLabelOn(QPaintDevice *device, const PrintRecord &record, bool rotate180, LabelSize size)
{
    const LabelGeometry &geometry = labelGeometry(size);
    return finished(
        CPrinter::printJob(
            device, [&](QPainter *painter) { paintLabel(painter, record, rotate180, geometry); }),
        record);
}

void printLabels(CBasePrinter &printer, QList<PrintRecord> &records, bool rotate180, LabelSize size)
{
    CPrinter *device = printer.device();
    if (records.isEmpty() || !device)
        return;
    const LabelGeometry &geometry = labelGeometry(size);
    QPrinter *paper = device->printer();
    if (printer.printOnA4) {
        paper->setPageSize(QPageSize(QPageSize::A4));
        paper->setFullPage(true);
    } else {
        // ExactMatch keeps Qt from swapping the size for a standard one that is nearly the same.
        paper->setPageSize(
            QPageSize(geometry.pagePoints, QPageSize::Point, QString(), QPageSize::ExactMatch));
        paper->setPageOrientation(QPageLayout::Portrait);
        if (size == LabelSize::L210)
            paper->setFontEmbeddingEnabled(true);
    }

    for (int i = 0; i < records.size(); ++i) {
        // Asked between two labels, not before the first. On false the remaining records are
        // neither printed nor recorded.
        if (i > 0 && !printer.betweenLabels())
            break;
        PrintRecord &record = records[i];
        bool ok = false;
        if (record.crossBorder) {
            // The waybill gets a copy, so a change made to it reaches neither the invoice below
            // nor the caller's list.
            PrintRecord copy = record;
            ok = printer.printCrossBorderWaybill(copy, rotate180);
            // The invoice is tried only once the waybill has printed. From then on ok speaks for
            // the invoice: if it fails, the closing result is a failure although the waybill came
            // out.
            if (ok && record.needsInvoice) {
                ok = printer.printCrossBorderInvoice(record, rotate180);
                if (size == LabelSize::L150)
                    printer.recordPrintResult(3, ok, record.waybillNo);
            }
        } else {
            // Through the printer: it notes which job carried the label.
            ok = printer.runPageJob(record.waybillNo, [&](QPainter *painter) {
                paintLabel(painter, record, rotate180, geometry);
            });
        }
        // Reached by failed records too, so each label tried leaves a result, and the loop goes on
        // after a failure.
        printer.recordPrintResult(printer.printKind(record), ok, record.waybillNo);
    }
}

} // namespace ns_print
