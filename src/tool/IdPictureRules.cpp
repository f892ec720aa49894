/*
 * Turns rows and picture files into upload requests, and gateway answers into row values.
 * matchPictures pairs rows with files by name, encodeIdPicture or mergeIdPictures loads and
 * shrinks each hit, and uploadBodies and uploadKeys cut the same matches into requests and the row
 * ids that belong to them. On the way back, shipmentValues and uploadResult put the JSON into a
 * fixed order, with texts left untranslated until shownText. Rows without an answer become list
 * queries in settleQueries. No state is kept between calls; a failed picture travels as text in
 * its Match.
 */
#include "IdPictureRules.h"

#include <QBuffer>
#include <QDateTime>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

#include <climits>

#include "common/HelperFunctions.h"
#include "communication/GatewayReply.h"
#include "platform/ChinaTime.h"

namespace IdPictures {

QStringList splitSearchText(const QString &text)
{
    QStringList parts;
    // A comma wins over a space: "A1 B2" gives two parts, while "A1,B 2" gives "A1" and "B 2".
    // Blank parts are dropped below, so "A1,,B2" also gives two and blank text gives none.
    if (text.contains(QLatin1Char(',')))
        parts = text.split(QLatin1Char(','));
    else if (text.contains(QLatin1Char(' ')))
        parts = text.split(QLatin1Char(' '));
    else
        parts = QStringList{text};
    QStringList out;
    for (const QString &p : qAsConst(parts))
        if (!p.trimmed().isEmpty())
            out << p;
    return out;
}

QJsonObject queryBody(const QString &key, const QStringList &values, const QString &status,
                      const QString &start, const QString &end)
{
    QJsonObject body;
    // An empty list leaves the key out instead of sending an empty filter, and an empty status
    // does the same. The time range is sent in either case.
    if (!values.isEmpty())
        body.insert(key, QJsonArray::fromStringList(values));
    if (!status.isEmpty())
        body.insert(QStringLiteral("uploadStatus"), status);
    body.insert(QStringLiteral("startTime"), start);
    body.insert(QStringLiteral("endTime"), end);
    return body;
}

// countries runs from name to short code, so the name is found by searching the values. Example:
// 852 becomes HK, and the first entry in key order whose value is HK gives its key. A code that no
// entry has yields empty text.
QString regionName(const QString &code, const QMap<QString, QString> &countries)
{
    QString shortCode = code;
    if (code == QLatin1String("852"))
        shortCode = QStringLiteral("HK");
    else if (code == QLatin1String("853"))
        shortCode = QStringLiteral("MO");
    else if (code == QLatin1String("886"))
        shortCode = QStringLiteral("TW");
    if (shortCode.isEmpty())
        return QString();
    for (auto it = countries.cbegin(); it != countries.cend(); ++it)
        if (it.value() == shortCode)
            return it.key();
    return QString();
}

namespace {

// The time comes as milliseconds, either as a number or as text. Text that is not a whole number
// counts as 0.
QString timeText(const QJsonValue &value)
{
    const QString digits = jsonNumberOrText(value);
    bool ok = false;
    const qint64 ms = digits.toLongLong(&ok);
    return millisToLocalText(ok ? ms : 0);
}

// A code sent as a text or as a number.
QString codeText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : jsonNumberOrText(value);
}

} // namespace

// Position alone tells what a value is, so the order may change only together with the code that
// reads the list. A masking that contains 4 replaces the contact and one that contains 5 the phone
// with stars, which isMasked recognises.
QStringList shipmentValues(const QJsonObject &s, const QString &masking,
                           const QMap<QString, QString> &countries)
{
    auto text = [&s](const char *key) { return replyText(s, QLatin1String(key)); };
    const QString cert = text("certType");
    const QJsonValue upload = s.value(QStringLiteral("uploadTime"));
    return {text("seqId"),
            text("remark"),
            text("waybillNo"),
            text("orderId"),
            regionName(codeText(s.value(QStringLiteral("deArea"))), countries),
            regionName(codeText(s.value(QStringLiteral("reArea"))), countries),
            codeText(s.value(QStringLiteral("uploadStatus"))) == QLatin1String("1")
                ? QStringLiteral(QT_TRANSLATE_NOOP("IdPictures", "已提交"))
                : QStringLiteral(QT_TRANSLATE_NOOP("IdPictures", "未提交")),
            text("customerCode"),
            cert == QLatin1String("ID") ? QStringLiteral(QT_TRANSLATE_NOOP("IdPictures", "身份证"))
            : cert == QLatin1String("PASSPORT")
                ? QStringLiteral(QT_TRANSLATE_NOOP("IdPictures", "护照"))
                : QString(),
            text("certNo"),
            masking.contains(QLatin1Char('4')) ? QStringLiteral("***") : text("reContact"),
            masking.contains(QLatin1Char('5')) ? QStringLiteral("***********") : text("phone"),
            timeText(s.value(QStringLiteral("orderTime"))),
            upload.isNull() ? QString() : timeText(upload)};
}

bool isTranslatedColumn(int column)
{
    return column == 3 || column == 8 || column == 10;
}

QString shownText(const QString &stored)
{
    if (stored.isEmpty())
        return stored;
    // The stored text is itself the translation source marked with QT_TRANSLATE_NOOP, so it must
    // match to the character. Text without a translation, such as a failure with a file name in
    // brackets, comes back as stored.
    return QCoreApplication::translate("IdPictures", stored.toUtf8().constData());
}

// ---- matching ----

namespace {

const char *const kExtensions[] = {".jpg", ".png", ".gif"};

// Searches the whole path, folders included, and ignores case. The suffix must follow the key
// directly: key A1 with ".jpg" is not found in "A1-1.jpg", which keeps whole pictures apart from
// single sides.
bool pathHas(const QString &path, const QString &key, const QString &suffix)
{
    return path.contains(key + suffix, Qt::CaseInsensitive);
}

// The failure text of a row: the text the clerk is shown for it, followed
// by the file and reason in brackets when the picture itself was refused.
QString failureText(const char *base, const QString &why)
{
    const QString text = QString::fromUtf8(base);
    return why.isEmpty() ? text : text + QStringLiteral("（") + why + QStringLiteral("）");
}

} // namespace

// Empty text is not masked, so a caller that needs a usable value has to test for emptiness as
// well, as matchPictures does for the phone.
bool isMasked(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c != QLatin1Char('*'))
            return false;
    return true;
}

// Gives one Match per row, in row order. Files are tried in the order given: the first one named
// after a key alone ends the search, while "-1" and "-2" files are remembered until both sides are
// there. Example: for waybill A1 the files A1-1.jpg, A1.jpg, A1-2.jpg use A1.jpg alone, because it
// is reached before the pair is complete.
QList<Match> matchPictures(const QList<Candidate> &rows, const QStringList &files)
{
    QList<Match> out;
    for (const Candidate &row : rows) {
        Match m;
        m.serSeqId = row.serSeqId;
        QStringList keys;
        // An empty waybill would match every picture file.
        if (!row.waybill.isEmpty())
            keys << row.waybill;
        if (!isMasked(row.name))
            keys << row.name + QLatin1Char('+') + row.phone;
        else if (!row.phone.isEmpty() && !isMasked(row.phone))
            keys << row.phone; // "王某某+16123456789.jpg" ends with it
        QString front;
        QString back;
        bool done = false;
        for (const QString &path : files) {
            bool whole = false;
            for (const QString &key : qAsConst(keys))
                for (const char *ext : kExtensions)
                    whole = whole || pathHas(path, key, QLatin1String(ext));
            if (whole) {
                QString why;
                if (!encodeIdPicture(path, &m.image, &why))
                    m.failure = failureText(QT_TRANSLATE_NOOP("IdPictures", "压缩图片失败"), why);
                // Set even when encoding failed, so the row keeps that failure instead of the
                // no-match text below, and no later file is tried.
                done = true;
                break;
            }
            for (const QString &key : qAsConst(keys)) {
                for (const char *ext : kExtensions) {
                    if (pathHas(path, key, QStringLiteral("-1") + QLatin1String(ext)))
                        front = path;
                    if (pathHas(path, key, QStringLiteral("-2") + QLatin1String(ext)))
                        back = path;
                }
            }
            // The two sides may have matched under different keys, one by waybill and the other by
            // name and phone. Until the pair is complete, a later file for the same side replaces
            // the earlier one.
            if (!front.isEmpty() && !back.isEmpty()) {
                QString why;
                if (!mergeIdPictures(front, back, &m.image, &why))
                    m.failure = failureText(QT_TRANSLATE_NOOP("IdPictures", "合并图片失败"), why);
                done = true;
                break;
            }
        }
        if (!done)
            m.failure = QStringLiteral(QT_TRANSLATE_NOOP("IdPictures", "此条未匹配到数据"));
        // uploadBodies and uploadKeys pick rows by a non-empty image, so a failed row must not
        // carry one.
        if (!m.failure.isEmpty())
            m.image.clear();
        out << m;
    }
    return out;
}

// ---- pictures ----

namespace {

quint8 byteAt(const QByteArray &b, qint64 i)
{
    return quint8(b.at(int(i)));
}

quint32 bigEndian32(const QByteArray &b, qint64 i)
{
    // Each byte is widened before the shift, because a value of 0x80 or more shifted by 24 would
    // not fit a signed int. Example: 00 00 00 0D gives 13.
    return (quint32(byteAt(b, i)) << 24) | (quint32(byteAt(b, i + 1)) << 16)
           | (quint32(byteAt(b, i + 2)) << 8) | quint32(byteAt(b, i + 3));
}

// Segments from SOI to EOI; the entropy-coded data after each SOS runs to
// the next marker (0xFF not followed by 0x00 or a restart marker). Segment
// lengths are followed, so a thumbnail inside an APP segment is skipped.
bool jpegComplete(const QByteArray &b)
{
    const qint64 n = b.size();
    qint64 i = 2;
    while (i < n) {
        if (byteAt(b, i) != 0xFF)
            return false;
        // Any number of 0xFF fill bytes may stand before the marker code.
        while (i < n && byteAt(b, i) == 0xFF)
            ++i;
        if (i >= n)
            return false;
        const quint8 marker = byteAt(b, i++);
        if (marker == 0xD9)
            return true;
        // These markers stand alone. Reading a length after them would take the following bytes
        // for one and lose the place.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (i + 2 > n)
            return false;
        // The length counts its own two bytes: 00 10 gives 16 and moves i from the length field to
        // the next marker. A value below 2 is therefore malformed.
        const qint64 length = (qint64(byteAt(b, i)) << 8) | byteAt(b, i + 1);
        if (length < 2)
            return false;
        i += length;
        if (i > n)
            return false;
        if (marker != 0xDA)
            continue;
        for (;; ++i) {
            if (i + 1 >= n)
                return false;
            if (byteAt(b, i) != 0xFF)
                continue;
            const quint8 next = byteAt(b, i + 1);
            // 0xFF 0x00 is a data byte and restart markers belong to the scan. A second 0xFF may
            // be fill, so the search moves one byte and looks again. Any other code ends the scan
            // with i still on the 0xFF, where the outer loop expects it.
            if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7))
                continue;
            break;
        }
    }
    return false;
}

// Chunks after the signature up to IEND, each with its length, type and CRC.
bool pngComplete(const QByteArray &b)
{
    const qint64 n = b.size();
    qint64 i = 8;
    // Twelve bytes are the smallest chunk: length, type and CRC of four bytes each and no data. An
    // IEND whose CRC is cut off thus fails here. The CRC only has to be present; its value is not
    // compared.
    while (i + 12 <= n) {
        const qint64 length = bigEndian32(b, i);
        const QByteArray type = b.mid(int(i + 4), 4);
        i += 12 + length;
        if (i > n)
            return false;
        if (type == "IEND")
            return true;
    }
    return false;
}

// Data sub-blocks (a size byte, then that many bytes) up to the empty one.
bool gifSkipBlocks(const QByteArray &b, qint64 *i)
{
    const qint64 n = b.size();
    while (*i < n) {
        // The size byte is passed first, then its data: 02 AA BB 00 moves on by three and ends at
        // the zero. A size that reaches past the end leaves the position beyond n, and the loop
        // ends with false.
        const quint8 size = byteAt(b, (*i)++);
        if (size == 0)
            return true;
        *i += size;
    }
    return false;
}

// Header, screen descriptor and colour table, then extensions and images up
// to the trailer.
bool gifComplete(const QByteArray &b)
{
    const qint64 n = b.size();
    if (n < 13)
        return false;
    // Six bytes of signature and seven of screen descriptor. Bit 0x80 of byte 10 announces a
    // colour table, and the low three bits give its size: 0xF7 has 7 there, so 256 colours of
    // three bytes, 768 in all.
    qint64 i = 13;
    if (byteAt(b, 10) & 0x80)
        i += 3 * (qint64(1) << ((byteAt(b, 10) & 0x07) + 1));
    while (i < n) {
        const quint8 block = byteAt(b, i++);
        if (block == 0x3B)
            return true;
        if (block == 0x21) {
            ++i; // the label
            if (!gifSkipBlocks(b, &i))
                return false;
        } else if (block == 0x2C) {
            if (i + 9 > n)
                return false;
            // The last of the descriptor's nine bytes; its bits announce and size the image's own
            // colour table in the same way as above.
            const quint8 flags = byteAt(b, i + 8);
            i += 9;
            if (flags & 0x80)
                i += 3 * (qint64(1) << ((flags & 0x07) + 1));
            ++i; // the LZW code size
            if (i > n || !gifSkipBlocks(b, &i))
                return false;
        } else {
            return false;
        }
    }
    return false;
}

// CutShort and TooManyPixels are put into words by describe(); Unreadable gives no reason, so the
// clerk sees the bare failure text.
enum class LoadFailure { None, Unreadable, CutShort, TooManyPixels };

// The file's picture in the format its extension names; null when the
// extension is another, it is cut short, it has too many pixels to decode,
// or it does not load. Files above kMaxBytes, and pictures of more pixels
// than kScaleAreaFactor boxes, are decoded scaled down to fit within the box.
QImage loadPicture(const QString &path, const QSize &box, LoadFailure *failure)
{
    *failure = LoadFailure::Unreadable;
    const QString ext = path.right(3).toUpper();
    if (ext != QLatin1String("JPG") && ext != QLatin1String("PNG") && ext != QLatin1String("GIF"))
        return QImage();
    QFile file(path);
    // The size is cast to int below and byteAt() indexes by int, so a larger file cannot be
    // handled.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > INT_MAX)
        return QImage();
    // The file is read through its mapping: neither the check nor the
    // decoder copies it.
    uchar *mapped = file.map(0, file.size());
    if (!mapped)
        return QImage();
    // fromRawData points into the mapping without owning it. file is declared before bytes, buffer
    // and reader and so outlives them; closing or unmapping it earlier would leave them with
    // dangling memory.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(file.size()));
    // Must come before decoding, since a JPEG decoder may accept a cut-off file and fill in the
    // missing part.
    if (!pictureComplete(bytes)) {
        *failure = LoadFailure::CutShort;
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, ext == QLatin1String("JPG") ? "JPEG" : ext.toLatin1());
    // Asked of the reader before read(), so the pixel limit below can refuse a picture before
    // memory is taken for all of it.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QImage();
    const qint64 pixels = qint64(size.width()) * size.height();
    const qint64 boxPixels = qint64(box.width()) * box.height();
    const bool overBox = size.width() > box.width() || size.height() > box.height();
    QSize target = size;
    // A file above kMaxBytes that already lies within the box keeps its size, because scaled()
    // would enlarge it. Example: 5600 x 4200 scaled to a box of 1400 x 1000 becomes 1333 x 1000.
    if (overBox && (file.size() > kMaxBytes || pixels > kScaleAreaFactor * boxPixels))
        target = size.scaled(box, Qt::KeepAspectRatio);
    // Only libjpeg decodes scaled down (by up to an eighth each way); the
    // other decoders make the whole picture first and scale it afterwards.
    const bool scaledDecode = target != size && bytes.startsWith("\xFF\xD8");
    // An eighth each way leaves one pixel in 64, hence the factor. The JPEG test goes by the first
    // bytes and not by the extension, as a file may carry the wrong one.
    if (pixels > (scaledDecode ? 64 * kMaxDecodePixels : kMaxDecodePixels)) {
        *failure = LoadFailure::TooManyPixels;
        return QImage();
    }
    if (target != size)
        reader.setScaledSize(target);
    const QImage image = reader.read();
    if (!image.isNull())
        *failure = LoadFailure::None;
    return image;
}

void describe(LoadFailure failure, const QString &path, QString *why)
{
    if (!why)
        return;
    const QString name = QFileInfo(path).fileName();
    if (failure == LoadFailure::CutShort)
        *why = name + QStringLiteral(" 图片不完整");
    else if (failure == LoadFailure::TooManyPixels)
        *why = name + QStringLiteral(" 图片像素过多");
}

bool jpeg(const QImage &image, int quality, QByteArray *out)
{
    // Emptied first, so that the tail of a longer earlier JPEG cannot stay behind the new one and
    // count towards its size.
    out->clear();
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(quality);
    return writer.write(image);
}

} // namespace

bool pictureComplete(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xD8"))
        return jpegComplete(bytes);
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return pngComplete(bytes);
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return gifComplete(bytes);
    // Content with no known signature counts as complete here; whether it loads is left to the
    // decoder.
    return true;
}

bool encodeIdPicture(const QString &path, QByteArray *out, QString *why)
{
    if (why)
        why->clear();
    LoadFailure failure = LoadFailure::None;
    const QImage image = loadPicture(path, QSize(1400, 1000), &failure);
    describe(failure, path, why);
    // When the picture loads but cannot be made small enough, the result is false and why stays
    // empty.
    return !image.isNull() && compressIdPicture(image, out);
}

QImage mergedImage(const QString &frontPath, const QString &backPath, QString *why)
{
    if (why)
        why->clear();
    LoadFailure failure = LoadFailure::None;
    const QImage front = loadPicture(frontPath, QSize(1200, 900), &failure);
    if (front.isNull()) {
        describe(failure, frontPath, why);
        return QImage();
    }
    const QImage back = loadPicture(backPath, QSize(1200, 900), &failure);
    if (back.isNull()) {
        describe(failure, backPath, why);
        return QImage();
    }
    // The back starts 5 pixels after the front, which leaves a white strip of 5 between them and 5
    // at the right edge. Example: 1200 x 900 and 800 x 600 give 2010 x 900, with white below the
    // second picture.
    QImage canvas(front.width() + back.width() + 10, qMax(front.height(), back.height()),
                  QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(0, 0, front);
    painter.drawImage(front.width() + 5, 0, back);
    painter.end();
    return canvas;
}

bool mergeIdPictures(const QString &front, const QString &back, QByteArray *out, QString *why)
{
    const QImage canvas = mergedImage(front, back, why);
    return !canvas.isNull() && compressIdPicture(canvas, out);
}

// kMaxBytes limits the JPEG itself; the Base64 text put into out is about a third longer. out is
// written only on success.
bool compressIdPicture(const QImage &image, QByteArray *out)
{
    // The highest quality whose JPEG fits, found by halving the range
    // (quality 100 first: most pictures fit at once).
    QByteArray best;
    if (!jpeg(image, 100, &best))
        return false;
    if (best.size() > kMaxBytes) {
        // Empty now means that no quality has fitted yet, which is what the test after the loop
        // relies on.
        best.clear();
        int low = 1;
        int high = 99;
        QByteArray bytes;
        while (low <= high) {
            // Relies on the size not shrinking as quality rises. If 80 is the highest that fits,
            // the tries are 50, 75, 87, 81, 78, 79, 80: each fit raises low and is kept in best,
            // each miss lowers high.
            const int q = (low + high) / 2;
            if (!jpeg(image, q, &bytes))
                return false;
            if (bytes.size() <= kMaxBytes) {
                best = bytes;
                low = q + 1;
            } else {
                high = q - 1;
            }
        }
        if (best.isEmpty())
            return false;
    }
    *out = best.toBase64();
    return true;
}

// Walks down one quality at a time. For a picture whose best is 80 that takes 21 encodings, where
// compressIdPicture takes 8; both give the same result as long as the size does not shrink with
// rising quality.
bool compressIdPictureStepwise(const QImage &image, QByteArray *out)
{
    QByteArray bytes;
    for (int q = 100; q >= 1; --q) {
        if (!jpeg(image, q, &bytes))
            return false;
        if (bytes.size() <= kMaxBytes) {
            *out = bytes.toBase64();
            return true;
        }
    }
    return false;
}

// Sends at most two pictures per request: five matches with an image give bodies of 2, 2 and 1.
// Rows without an image are left out before pairing, so they leave no gaps.
QList<QByteArray> uploadBodies(const QList<Match> &matches)
{
    QList<QJsonObject> objects;
    for (const Match &m : matches)
        if (!m.image.isEmpty())
            objects << QJsonObject{{"seqId", m.serSeqId}, {"image", QString::fromLatin1(m.image)}};
    QList<QByteArray> bodies;
    for (int i = 0; i < objects.size(); i += 2) {
        QJsonArray pair;
        for (int j = i; j < qMin(i + 2, objects.size()); ++j)
            pair.append(objects.at(j));
        bodies << QJsonDocument(pair).toJson(QJsonDocument::Compact);
    }
    return bodies;
}

// Must filter and pair exactly as uploadBodies does, because the list at position i names the rows
// in the body at position i. A change to the batch size has to be made in both.
QList<QStringList> uploadKeys(const QList<Match> &matches)
{
    QStringList keys;
    for (const Match &m : matches)
        if (!m.image.isEmpty())
            keys << m.serSeqId;
    QList<QStringList> perBody;
    for (int i = 0; i < keys.size(); i += 2)
        perBody << keys.mid(i, 2);
    return perBody;
}

// The row id comes first, the place from which IdPictureHolds::holdResult takes its key.
// uploadStatus must be a JSON true here, unlike in shipmentValues, where it is compared as the
// code "1".
QStringList uploadResult(const QJsonObject &r, bool *uploaded)
{
    *uploaded = r.value(QStringLiteral("uploadStatus")).toBool();
    const QJsonValue time = r.value(QStringLiteral("uploadTime"));
    return {codeText(r.value(QStringLiteral("seqId"))), replyText(r, QStringLiteral("message")),
            *uploaded ? QStringLiteral(QT_TRANSLATE_NOOP("IdPictures", "已提交"))
                      : QStringLiteral(QT_TRANSLATE_NOOP("IdPictures", "未提交")),
            time.isNull() ? QString() : timeText(time)};
}

// ---- uploads without an answer ----

QList<QJsonObject> settleQueries(const QList<SentRow> &rows, const QString &fallbackStart,
                                 const QString &fallbackEnd)
{
    QStringList waybills;
    QStringList orders;
    QDateTime first;
    QDateTime last;
    bool everyTime = true;
    for (const SentRow &row : rows) {
        if (!row.waybill.isEmpty()) {
            if (!waybills.contains(row.waybill))
                waybills << row.waybill;
        } else if (!row.orderNo.isEmpty()) {
            if (!orders.contains(row.orderNo))
                orders << row.orderNo;
        } else {
            // A row with neither number cannot be asked for, so it is skipped before its time can
            // affect the range.
            continue;
        }
        // Stored as this machine's time; the gateway reads China time.
        const QDateTime at = ChinaTime::parseLocal(row.orderTime);
        if (!at.isValid()) {
            // A range built from the other rows might miss this one, so a single unreadable time
            // makes all rows use the fallback range. The row's number is still asked for.
            everyTime = false;
            continue;
        }
        if (!first.isValid() || at < first)
            first = at;
        if (!last.isValid() || at > last)
            last = at;
    }
    const bool ownRange = everyTime && first.isValid();
    const QString start = ownRange ? ChinaTime::text(first) : fallbackStart;
    // Stored to the second; the gateway keeps milliseconds.
    const QString end = ownRange ? ChinaTime::text(last.addSecs(1)) : fallbackEnd;
    QList<QJsonObject> out;
    // A row with a waybill is asked for by that alone, so there are at most two queries, and none
    // when no row has a number. The status stays empty so that uploaded and not uploaded rows are
    // both asked for.
    if (!waybills.isEmpty())
        out << queryBody(QStringLiteral("waybillNo"), waybills, QString(), start, end);
    if (!orders.isEmpty())
        out << queryBody(QStringLiteral("orderId"), orders, QString(), start, end);
    return out;
}

// Returned untranslated, since IdPictureHolds::write stores it in operation_msg and the stored
// note marks a row as unsettled. With a changed wording, rows stored under the old one would no
// longer match.
QString unconfirmedNote()
{
    return QStringLiteral(QT_TRANSLATE_NOOP("IdPictures", "未收到应答，上传结果待核对"));
}

// The sending time is part of the key, so the same row sent again later gets a key of its own. An
// invalid time counts as 0: row 123 gives "idpicture|123|0".
QString timeOutKey(const QString &serSeqId, const QDateTime &sentAt)
{
    return QStringLiteral("idpicture|%1|%2")
        .arg(serSeqId)
        .arg(sentAt.isValid() ? sentAt.toMSecsSinceEpoch() : 0);
}

// Untranslated source text like unconfirmedNote(), but with different wording, so a row carrying
// it is not taken for an unsettled one.
QString uploadAgainNote()
{
    return QStringLiteral(
        QT_TRANSLATE_NOOP("IdPictures", "未收到应答，服务器显示未提交，可重新上传"));
}

} // namespace IdPictures
