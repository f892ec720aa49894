#pragma once

#include <QString>

// CRC-32 (the one of zlib and PNG) of the six texts joined without separator,
// in the GBK encoding (the Chinese Windows code page), as lower-case hexadecimal without leading
// zeros; empty when the join is empty. Names the fallback QR text of a label.
QString labelDigest(const QString &a, const QString &b, const QString &c, const QString &d,
                    const QString &e, const QString &f);
