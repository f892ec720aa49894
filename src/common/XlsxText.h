#pragma once

#include <QString>

// Texts in XML workbooks carry the characters XML cannot hold as "_xHHHH_":
// control characters other than tab and line feed (a Windows line break in
// a cell is "_x000D_" and a line feed), halves of surrogate pairs, U+FFFE and
// U+FFFF. A text's own "_x" that would read as such an escape has its "_"
// written as "_x005F_".

// The stored form of a text: unescapeXlsxText gives the text back exactly.
// keepControls leaves the control characters from U+0001 to U+001F as they
// are, for a writer that writes them as "_xHHHH_" itself (then the stored
// form of a text with line breaks from Windows is no longer than the text).
QString escapeXlsxText(const QString &text, bool keepControls = false);

// The text of a stored form. Only the escapes above are decoded ("_x005F_"
// included); any other "_xHHHH_" stays as written, as spreadsheet programs
// leave it.
QString unescapeXlsxText(const QString &stored);
