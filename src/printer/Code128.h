#pragma once

#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPaintDevice;
class QPainter;

// Code 128 barcodes of the labels: the choice of code set for a number, the
// encoder that turns a text into the widths of its bars and spaces, and the
// painter of such a width string.

// Code-set numbers.
enum Code128Set {
    Code128None = 0,
    Code128B = 1,
    Code128C = 2,
    Code128A = 3,
    Code128Auto = 4,
};

// 0 for an empty text; 2 (set C) for "-?[0-9]*" of even length; else 4 (automatic).
int selectCode128Set(const QString &text);

// The width string of the symbol: the bar/space widths (in modules) of the
// start symbol, the data and switch symbols, the check symbol and the stop
// symbol, concatenated. Empty when the code set is unknown or a character of
// the text has no symbol in the set that would carry it (logged).
QString encodeCode128(const QString &text, int codeSet);

// Draws a width string from `origin` rightwards, `moduleWidth` per module and
// `barHeight` down, bars black and spaces white; module m is centred on
// origin.x + m * moduleWidth. No quiet zone, no scaling.
//
// On a device that prints in dots (an image, or a printer or printer PDF
// whose dots per inch are known, see DeviceDots) every module is a whole
// number of dots: the nearest to moduleWidth, or one fewer where the nearest
// would reach past the dots the nominal symbol covers; bars and spaces start
// and end on dot edges. A module of 2.1 dots drawn as such comes out as 2-
// and 3-dot bars, which scanners misread. Elsewhere (a PDF for the screen,
// a recorder) the symbol keeps the nominal geometry.
void drawCode128(const QString &bars, QPainter *painter, const QPoint &origin, double moduleWidth,
                 double barHeight);

// The area a symbol drawn by drawCode128 covers, widened on both sides by a
// quiet zone of `quietModules` modules: what nothing else may draw over if
// the symbol is to be read.
QRectF code128Area(const QString &bars, const QPoint &origin, double moduleWidth, double barHeight,
                   double quietModules = 10);

// The dots per inch of the printers that vector paint devices stand for
// (a QPrinter, a QPdfWriter whose PDF goes to a printer). Images and pixmaps
// print in their own pixels and need no entry. GUI thread only.
namespace DeviceDots {
// 0 or less removes the entry.
void setDotsPerInch(const QPaintDevice *device, double dotsPerInch);
double dotsPerInch(const QPaintDevice *device);

// Sets the entry for the life of the scope and removes it at its end.
class Scope
{
public:
    Scope(const QPaintDevice *device, double dotsPerInch);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    const QPaintDevice *m_device;
};
} // namespace DeviceDots

namespace Code128Tables {
// Bar/space widths by symbol value 0..106.
const QStringList &widths();
// Symbol names by value for code set B, C and A (in that order: 0 B, 1 C, 2 A).
const QStringList &symbols(int list);
} // namespace Code128Tables
