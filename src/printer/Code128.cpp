/*
 * Encodes text as Code 128 and paints the result. Characters or digit pairs are looked up in one
 * of three symbol lists, whose positions are the symbol values; SymbolWriter collects the values,
 * adds the check and stop symbols and joins their widths into one digit string. In that string
 * bars and spaces alternate, beginning with a bar, and code128Area and drawCode128 both read it.
 * Drawing snaps to whole printer dots when DeviceDots knows the device and falls back to pen lines
 * otherwise. An empty string means nothing was encoded and draws nothing.
 */
#include "Code128.h"

#include "common/ClientLog.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>

#include <cmath>

namespace {

// The values index the array in symbols(), so they must keep the order in which the lists are
// built there.
enum SymbolList { ListB = 0, ListC = 1, ListA = 2 };

// Symbol values, which are also positions in widths(). Each list holds 103 names ahead of
// "StartA", which puts the start and stop names at these same positions.
constexpr int kStartA = 103;
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;
constexpr int kCodeCInB = 99;  // "CODEC" in set B
constexpr int kCodeBInC = 100; // "CODEB" in set C

// The position of an entry is its symbol value. Digits are the widths of bar and space in turn,
// adding up to 11 modules, as 2+1+2+2+2+2 does for value 0. Six digits a symbol keep the bars on
// even positions in the joined string; only the stop symbol, last in the table, has seven and so
// ends on a bar.
QStringList buildWidths()
{
    return {
        "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",  "132212",
        "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122",  "123221",
        "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122",  "321221",
        "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123",  "131321",
        "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",  "132131",
        "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311",  "213131",
        "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411",  "431111",
        "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412",  "122114",
        "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",  "111242",
        "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211",  "212141",
        "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113",  "411311",
        "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
    };
}

// Names stand in order of symbol value, so inserting or moving one shifts the value of all that
// follow. In set B "A" is at 65 - 32 = 33 and "CODEC" at 99, in set C "CODEB" is at 100; kCodeCInB
// and kCodeBInC rely on that.
QStringList buildSymbols(int list)
{
    static const char *const controls[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                           "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    QStringList names;
    switch (list) {
    case ListB:
        for (int code = 32; code <= 126; ++code)
            names << QString(QChar(code));
        names << "DEL"
              << "FNC3"
              << "FNC2"
              << "SHIFT"
              << "CODEC"
              << "FNC4"
              << "CODEA"
              << "FNC1";
        break;
    case ListC:
        // Padded to two digits because the encoder looks up pairs as they stand in the text: "07"
        // is found, a single "7" is not.
        for (int value = 0; value < 100; ++value)
            names << QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
        names << "CODEB"
              << "CODEA"
              << "FNC1";
        break;
    default:
        for (int code = 32; code <= 95; ++code)
            names << QString(QChar(code));
        for (const char *control : controls)
            names << QString::fromLatin1(control);
        names << "FNC3"
              << "FNC2"
              << "SHIFT"
              << "CODEC"
              << "CODEB"
              << "FNC4"
              << "FNC1";
        break;
    }
    names << "StartA"
          << "StartB"
          << "StartC"
          << "Stop";
    return names;
}

// Collects the symbol values of one text and their weighted sum.
class SymbolWriter
{
public:
    // The start symbol goes first and is kept for the check sum, where it counts once without a
    // weight; the first symbol after it has weight 1.
    explicit SymbolWriter(int start) : m_start(start) { m_values.append(start); }

    // Appends the symbol named `name` in `list`; false when the list has none.
    bool append(int list, const QString &name)
    {
        // The lookup is by full name and case matters. A single character matches only a
        // one-character name, so functions such as "FNC1" must be passed by name.
        const int value = Code128Tables::symbols(list).indexOf(name);
        if (value < 0)
            return false;
        appendValue(value);
        return true;
    }
    void appendValue(int value)
    {
        m_sum += value * m_weight;
        ++m_weight;
        m_values.append(value);
    }

    // Call once, after the last symbol, since it appends to the collected values. For "1234" in
    // set C the start is 105 and the sum 12 * 1 + 34 * 2 = 80, so the check symbol is 185 % 103 =
    // 82, followed by the stop.
    QString finish()
    {
        m_values.append((m_start + m_sum) % 103);
        m_values.append(kStop);
        QString bars;
        for (int value : qAsConst(m_values))
            bars += Code128Tables::widths().at(value);
        return bars;
    }

private:
    int m_start;
    qint64 m_sum = 0;
    int m_weight = 1;
    QVector<int> m_values;
};

// Logs the piece that has no symbol (as code points: it may be a control
// character) and gives the empty result.
QString refuse(const QString &piece)
{
    QStringList codes;
    for (const QChar ch : piece)
        codes << QStringLiteral("U+")
                     + QString::number(ch.unicode(), 16)
                           .toUpper()
                           .rightJustified(4, QLatin1Char('0'));
    CLIENT_LOG("错误", LogModule::kPrint,
               QStringLiteral("[打印操作] 编码 code128 失败，无法编码的字符：%1")
                   .arg(codes.join(QLatin1Char(' '))));
    return {};
}

// Cuts the text into digit runs and single other characters. Runs of eight or more digits go in
// set C, two to a symbol; the rest goes in set B. "AB123456789" becomes StartB, A, B, CODEC, 12,
// 34, 56, 78, CODEB, 9. Text that opens with four digits starts in set C, and if that run is
// shorter than eight, CODEB follows at once.
QString encodeAutomatic(const QString &text)
{
    const bool startC = text.size() >= 4 && text.at(0).isDigit() && text.at(1).isDigit()
                        && text.at(2).isDigit() && text.at(3).isDigit();
    SymbolWriter writer(startC ? kStartC : kStartB);
    bool currentC = startC;

    int pos = 0;
    while (pos < text.size()) {
        int end = pos + 1;
        // isDigit also accepts digits of other scripts; those have no name in the lists, so the
        // text is refused further down.
        if (text.at(pos).isDigit()) {
            while (end < text.size() && text.at(end).isDigit())
                ++end;
        }
        const QString segment = text.mid(pos, end - pos);
        pos = end;

        if (segment.size() < 8) {
            if (currentC) {
                writer.appendValue(kCodeBInC);
                currentC = false;
            }
            for (const QChar ch : segment) {
                if (!writer.append(ListB, QString(ch)))
                    return refuse(QString(ch));
            }
            continue;
        }
        // The switch symbol must be the one of the set in use, because the same value means
        // something else in another set; currentC keeps track of that.
        if (!currentC) {
            writer.appendValue(kCodeCInB);
            currentC = true;
        }
        for (int i = 0; i + 1 < segment.size(); i += 2) {
            if (!writer.append(ListC, segment.mid(i, 2)))
                return refuse(segment.mid(i, 2));
        }
        // The last digit of an odd run has no partner, so it goes in set B. currentC is cleared
        // with it, which keeps the next segment from switching again.
        if (segment.size() % 2 != 0) {
            writer.appendValue(kCodeBInC);
            currentC = false;
            if (!writer.append(ListB, segment.right(1)))
                return refuse(segment.right(1));
        }
    }
    return writer.finish();
}

} // namespace

namespace Code128Tables {

const QStringList &widths()
{
    static const QStringList table = buildWidths();
    return table;
}

// Numbers outside the enum are clamped, not rejected: a negative one gives set B's list and one
// above 2 gives set A's.
const QStringList &symbols(int list)
{
    static const QStringList lists[3] = {buildSymbols(ListB), buildSymbols(ListC),
                                         buildSymbols(ListA)};
    return lists[qBound(0, list, 2)];
}

} // namespace Code128Tables

int selectCode128Set(const QString &text)
{
    if (text.isEmpty())
        return Code128None;
    // The anchors \A and \z demand the whole text; with $ a trailing newline would still match.
    static const QRegularExpression numeric(QStringLiteral("\\A(?:-?[0-9]*)\\z"));
    // Set C takes two characters a symbol, so an odd length goes to the automatic encoding
    // instead.
    if (numeric.match(text).hasMatch() && text.size() % 2 == 0) {
        CLIENT_LOG("运行", LogModule::kPrint, "[打印操作] 编码 code128C!");
        return Code128C;
    }
    CLIENT_LOG("运行", LogModule::kPrint, "[打印操作] 编码 code128B!");
    return Code128Auto;
}

// Returns the width string, or an empty one for empty text, an unknown code set or a character the
// set lacks. One such character drops the whole text, so a caller never gets a partial barcode.
QString encodeCode128(const QString &text, int codeSet)
{
    CLIENT_LOG("运行", LogModule::kPrint, QStringLiteral("[打印操作]订单号：%1").arg(text));
    if (text.isEmpty())
        return {};
    switch (codeSet) {
    // Expects an even number of characters, as selectCode128Set makes sure of, since the loop
    // takes whole pairs only.
    case Code128C: {
        SymbolWriter writer(kStartC);
        for (int i = 0; i + 1 < text.size(); i += 2) {
            if (!writer.append(ListC, text.mid(i, 2)))
                return refuse(text.mid(i, 2));
        }
        return writer.finish();
    }
    case Code128B:
    case Code128A: {
        const int list = codeSet == Code128B ? ListB : ListA;
        SymbolWriter writer(codeSet == Code128B ? kStartB : kStartA);
        for (const QChar ch : text) {
            if (!writer.append(list, QString(ch)))
                return refuse(QString(ch));
        }
        return writer.finish();
    }
    case Code128Auto:
        return encodeAutomatic(text);
    default:
        return {};
    }
}

namespace {

QHash<const QPaintDevice *, double> &registeredDots()
{
    static QHash<const QPaintDevice *, double> dots;
    return dots;
}

// Device units per printed dot of the painter's device; 0 when the device
// has no known dots.
double dotPitch(const QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    if (!device)
        return 0;
    // One pixel counts as one dot here, with no registration needed.
    if (device->devType() == QInternal::Image || device->devType() == QInternal::Pixmap)
        return 1;
    const double dpi = DeviceDots::dotsPerInch(device);
    if (dpi <= 0 || device->logicalDpiX() <= 0)
        return 0;
    // A device with 600 logical dpi that prints 300 dots per inch gives 2 units a dot.
    return device->logicalDpiX() / dpi;
}

// The symbol in whole dots; false (nothing drawn) when the device has no
// dots or the painter is turned by other than quarter turns.
bool drawOnDots(const QString &bars, QPainter *painter, const QPoint &origin, double moduleWidth,
                double barHeight)
{
    const double pitch = dotPitch(painter);
    if (pitch <= 0 || moduleWidth <= 0)
        return false;
    const QTransform t = painter->combinedTransform();
    // Shear and perspective are ruled out here; odd angles still pass and are caught by the two
    // tests that follow.
    if (t.type() > QTransform::TxRotate)
        return false;
    const bool straight = qFuzzyIsNull(t.m12()) && qFuzzyIsNull(t.m21());
    const bool quarter = qFuzzyIsNull(t.m11()) && qFuzzyIsNull(t.m22());
    if (!straight && !quarter)
        return false;
    int modules = 0;
    for (const QChar c : bars)
        modules += qMax(0, c.digitValue());
    // Nothing to draw counts as done, which keeps drawCode128 from trying the line method as well.
    if (modules == 0)
        return true;

    // The nominal symbol: module m centred on origin.x + m * w, the bars
    // reaching half a module above and below (as square-capped lines would).
    const double half = moduleWidth / 2;
    const QRectF nominal(origin.x() - half, origin.y() - half, modules * moduleWidth,
                         barHeight + moduleWidth);
    const QRectF device = t.mapRect(nominal);
    const bool alongX = straight;
    // True when the symbol runs towards smaller device coordinates, as after a turn by 180 or 270
    // degrees. After the quarter turn of the A4 sheet m12 is positive, so it runs down the page
    // unreversed.
    const bool reversed = straight ? t.m11() < 0 : t.m12() < 0;
    const double lo = (alongX ? device.left() : device.top()) / pitch;
    const double hi = (alongX ? device.right() : device.bottom()) / pitch;
    const double crossLo = (alongX ? device.top() : device.left()) / pitch;
    const double crossHi = (alongX ? device.bottom() : device.right()) / pitch;

    // Whole dots a module: the nearest, unless the symbol would then leave
    // the dots the nominal one touches; then the whole dots below.
    constexpr double eps = 1e-6;
    const double perModule = (hi - lo) / modules;
    // The small eps absorbs rounding noise: an edge at 9.9999999 counts as dot 10 and does not
    // claim dot 9 too.
    const long long boxLo = std::llround(std::floor(lo + eps));
    const long long boxHi = std::llround(std::ceil(hi - eps));
    // A reversed symbol begins at the high end, so that end is held in place and the low one gives
    // way.
    auto startFor = [&](long long dots) {
        return reversed ? std::llround(hi) - dots * modules : std::llround(lo);
    };
    // For 100 modules between dots 10 and 270, 2.6 dots a module rounds to 3, but 10 + 300 passes
    // 270, so 2 is used and the symbol ends at 210. It never goes below one dot, even if the
    // symbol then outgrows its box.
    long long dots = qMax(1LL, std::llround(perModule));
    if (startFor(dots) < boxLo || startFor(dots) + dots * modules > boxHi)
        dots = qMax(1LL, static_cast<long long>(std::floor(perModule + eps)));
    const long long start = startFor(dots);
    const long long length = dots * modules;
    const double top = double(std::llround(crossLo)) * pitch;
    const double bottom = double(std::llround(crossHi)) * pitch;

    // Rectangles are worked out in device units, but the painter applies its transform to them
    // again; mapping them back first makes the edges land on whole dots.
    const QTransform back = t.inverted();
    // Saved and restored so that the caller's pen and render hints survive this way of drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    int m = 0;
    for (int i = 0; i < bars.size(); ++i) {
        const int width = bars.at(i).digitValue();
        if (width <= 0)
            continue;
        // Reversed symbols are laid from the far end. With start 10, length 200 and 2 dots a
        // module, a first bar two modules wide covers dots 206 to 210.
        const long long a = reversed ? start + length - (m + width) * dots : start + m * dots;
        const double from = double(a) * pitch;
        const double to = double(a + width * dots) * pitch;
        const QRectF rect = alongX ? QRectF(QPointF(from, top), QPointF(to, bottom))
                                   : QRectF(QPointF(top, from), QPointF(bottom, to));
        // Spaces are painted white rather than skipped, so whatever lies beneath cannot show
        // between the bars.
        painter->fillRect(back.mapRect(rect), i % 2 == 0 ? QColor(0, 0, 0) : QColor(255, 255, 255));
        m += width;
    }
    painter->restore();
    return true;
}

} // namespace

// Gives the rectangle the bars cover plus the quiet zone on both sides, empty when there are no
// modules. The half module matches drawCode128, which centres the first module on the origin. With
// origin (60, 521), 57 modules of width 1, height 19 and 10 quiet modules it starts at (49.5,
// 520.5) and measures 77 by 20.
QRectF code128Area(const QString &bars, const QPoint &origin, double moduleWidth, double barHeight,
                   double quietModules)
{
    int modules = 0;
    for (const QChar c : bars)
        modules += qMax(0, c.digitValue());
    if (modules == 0)
        return {};
    const double half = moduleWidth / 2;
    const double quiet = quietModules * moduleWidth;
    return QRectF(origin.x() - half - quiet, origin.y() - half, modules * moduleWidth + 2 * quiet,
                  barHeight + moduleWidth);
}

namespace DeviceDots {

// A value of zero or less removes the entry. Entries are keyed by address, so one must be removed
// before its device is destroyed, or a later device at the same address would inherit its dots.
void setDotsPerInch(const QPaintDevice *device, double dotsPerInch)
{
    if (!device)
        return;
    if (dotsPerInch > 0)
        registeredDots().insert(device, dotsPerInch);
    else
        registeredDots().remove(device);
}

double dotsPerInch(const QPaintDevice *device)
{
    // An unregistered device gives 0, which sends drawCode128 to the line method unless it is an
    // image or pixmap.
    return registeredDots().value(device, 0.0);
}

Scope::Scope(const QPaintDevice *device, double dotsPerInch) : m_device(device)
{
    setDotsPerInch(device, dotsPerInch);
}

// Removes the entry instead of putting an earlier value back, so scopes for the same device must
// not be nested.
Scope::~Scope()
{
    setDotsPerInch(m_device, 0);
}

} // namespace DeviceDots

// Tries whole dots first. The line method leaves its last pen on the painter, so callers should
// draw barcodes last or set their pen again.
void drawCode128(const QString &bars, QPainter *painter, const QPoint &origin, double moduleWidth,
                 double barHeight)
{
    if (drawOnDots(bars, painter, origin, moduleWidth, barHeight))
        return;
    // Each bar and each space is one line as wide as its modules. That covers
    // exactly what one square-capped line of width moduleWidth per module,
    // centred on origin.x + m * moduleWidth, would cover; but antialiased
    // lines that only touch leave grey seams where they meet between pixels,
    // and scanners read those as edges.
    const double cap = moduleWidth / 2;
    int modules = 0;
    for (int i = 0; i < bars.size(); ++i) {
        const int width = bars.at(i).digitValue();
        if (width <= 0)
            continue;
        QPen pen(i % 2 == 0 ? QColor(0, 0, 0, 255) : QColor(255, 255, 255, 255));
        pen.setWidthF(moduleWidth * width);
        // Other caps would lengthen a line by half its pen width, and wide bars would stick out
        // further than narrow ones; cap adds the same half module to all of them.
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        // The centre of the element: with origin x 10 and module width 2, a first bar of three
        // modules is centred on 12 and, 6 wide, covers 9 to 15.
        const double x = origin.x() + (modules + (width - 1) / 2.0) * moduleWidth;
        painter->drawLine(QPointF(x, origin.y() - cap), QPointF(x, origin.y() + barHeight + cap));
        modules += width;
    }
}
