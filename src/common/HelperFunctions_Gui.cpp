// The picture helpers, built into the widget library (QImage is a GUI class).
#include "HelperFunctions.h"

#include <QBuffer>
#include <QImage>

// Empty input and data that no image reader accepts both give a null QImage.
QImage base64ToImage(const QByteArray &base64, const char *format)
{
    if (base64.isEmpty())
        return QImage();
    const QByteArray data = QByteArray::fromBase64(base64);
    // An empty format counts as no hint, so Qt detects the picture type from the data.
    const char *hint = (format && *format) ? format : nullptr;
    QImage image;
    if (!image.loadFromData(data, hint))
        return QImage();
    return image;
}

QByteArray imageFileToBase64(const QString &path, const char *format)
{
    // The constructor reports no error; a missing file and an undecodable one both show as a null
    // image.
    const QImage image(path);
    if (image.isNull())
        return QByteArray();
    QByteArray encoded;
    QBuffer buffer(&encoded);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format))
        return QByteArray();
    buffer.close();
    return encoded.toBase64();
}
