#pragma once

#include <QString>

// Texts in XML workbooks carry the characters XML cannot hold as "_xHHHH_":
// control characters other than tab and line feed (a Windows line break in
// a cell is "_x000D_" and a line feed), halves of surrogate pairs, U+FFFE and
// U+FFFF. A text's own "_x" that would read as such an escape has its "_"
// written as "_x005F_".

// The stored form of a text: unescapeXlsxText gives the text back exactly.
QString escapeXlsxText(const QString &text);

// The text of a stored form. Only the escapes above are decoded ("_x005F_"
// included); any other "_xHHHH_" stays as written, as spreadsheet programs
// leave it.
QString unescapeXlsxText(const QString &stored);
