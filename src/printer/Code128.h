#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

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
void drawCode128(const QString &bars, QPainter *painter, const QPoint &origin, double moduleWidth,
                 double barHeight);

namespace Code128Tables {
// Bar/space widths by symbol value 0..106.
const QStringList &widths();
// Symbol names by value for code set B, C and A (in that order: 0 B, 1 C, 2 A).
const QStringList &symbols(int list);
} // namespace Code128Tables
