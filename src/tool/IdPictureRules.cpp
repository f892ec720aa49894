#include "IdPictureRules.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

#include "common/HelperFunctions.h"
#include "communication/GatewayReply.h"

namespace IdPictures {

QStringList splitSearchText(const QString &text)
{
    QStringList parts;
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
    if (!values.isEmpty())
        body.insert(key, QJsonArray::fromStringList(values));
    if (!status.isEmpty())
        body.insert(QStringLiteral("uploadStatus"), status);
    body.insert(QStringLiteral("startTime"), start);
    body.insert(QStringLiteral("endTime"), end);
    return body;
}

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
                ? QStringLiteral("已提交")
                : QStringLiteral("未提交"),
            text("customerCode"),
            cert == QLatin1String("ID")         ? QStringLiteral("身份证")
            : cert == QLatin1String("PASSPORT") ? QStringLiteral("护照")
                                                : QString(),
            text("certNo"),
            masking.contains(QLatin1Char('4')) ? QStringLiteral("***") : text("reContact"),
            masking.contains(QLatin1Char('5')) ? QStringLiteral("***********") : text("phone"),
            timeText(s.value(QStringLiteral("orderTime"))),
            upload.isNull() ? QString() : timeText(upload)};
}

// ---- matching ----

namespace {

const char *const kExtensions[] = {".jpg", ".png", ".gif"};

bool pathHas(const QString &path, const QString &key, const QString &suffix)
{
    return path.contains(key + suffix, Qt::CaseInsensitive);
}

} // namespace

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
        keys << row.name + QLatin1Char('+') + row.phone;
        QString front;
        QString back;
        bool done = false;
        for (const QString &path : files) {
            bool whole = false;
            for (const QString &key : qAsConst(keys))
                for (const char *ext : kExtensions)
                    whole = whole || pathHas(path, key, QLatin1String(ext));
            if (whole) {
                if (!encodeIdPicture(path, &m.image))
                    m.failure = QStringLiteral("压缩图片失败");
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
            if (!front.isEmpty() && !back.isEmpty()) {
                if (!mergeIdPictures(front, back, &m.image))
                    m.failure = QStringLiteral("合并图片失败");
                done = true;
                break;
            }
        }
        if (!done)
            m.failure = QStringLiteral("此条未匹配到数据");
        if (!m.failure.isEmpty())
            m.image.clear();
        out << m;
    }
    return out;
}

// ---- pictures ----

namespace {

// The file's picture in the format its extension names; null when the
// extension is another or it does not load. Files above kMaxBytes are scaled
// down to fit within the box.
QImage loadPicture(const QString &path, const QSize &box)
{
    const QString ext = path.right(3).toUpper();
    if (ext != QLatin1String("JPG") && ext != QLatin1String("PNG") && ext != QLatin1String("GIF"))
        return QImage();
    QImageReader reader(path, ext == QLatin1String("JPG") ? "JPEG" : ext.toLatin1());
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (QFileInfo(path).size() > kMaxBytes
        && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool jpeg(const QImage &image, int quality, QByteArray *out)
{
    out->clear();
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(quality);
    return writer.write(image);
}

} // namespace

bool encodeIdPicture(const QString &path, QByteArray *out)
{
    const QImage image = loadPicture(path, QSize(1400, 1000));
    return !image.isNull() && compressIdPicture(image, out);
}

QImage mergedImage(const QString &frontPath, const QString &backPath)
{
    const QImage front = loadPicture(frontPath, QSize(1200, 900));
    const QImage back = loadPicture(backPath, QSize(1200, 900));
    if (front.isNull() || back.isNull())
        return QImage();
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

bool mergeIdPictures(const QString &front, const QString &back, QByteArray *out)
{
    const QImage canvas = mergedImage(front, back);
    return !canvas.isNull() && compressIdPicture(canvas, out);
}

bool compressIdPicture(const QImage &image, QByteArray *out)
{
    // The highest quality whose JPEG fits, found by halving the range
    // (quality 100 first: most pictures fit at once).
    QByteArray best;
    if (!jpeg(image, 100, &best))
        return false;
    if (best.size() > kMaxBytes) {
        best.clear();
        int low = 1;
        int high = 99;
        QByteArray bytes;
        while (low <= high) {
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

QStringList uploadResult(const QJsonObject &r, bool *uploaded)
{
    *uploaded = r.value(QStringLiteral("uploadStatus")).toBool();
    const QJsonValue time = r.value(QStringLiteral("uploadTime"));
    return {codeText(r.value(QStringLiteral("seqId"))), replyText(r, QStringLiteral("message")),
            *uploaded ? QStringLiteral("已提交") : QStringLiteral("未提交"),
            time.isNull() ? QString() : timeText(time)};
}

} // namespace IdPictures
