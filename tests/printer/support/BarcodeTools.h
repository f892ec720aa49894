#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// The outside readers the label tests check against.
namespace BarcodeTools {

// Dots per inch of the thermal label printers; layout units are 1/96 inch.
constexpr double kPrinterDpi = 203.0;

// Empty when the program exists; otherwise why a test cannot use it.
QString missing(const QString &program);

// Decodes every symbol of `symbology` ("code128", "qrcode") in the image with
// zbarimg, raw bytes without charset conversion; one entry per symbol found.
QList<QByteArray> zbarDecode(const QImage &image, const QString &symbology);
// The same for an image file.
QList<QByteArray> zbarDecodeFile(const QString &path, const QString &symbology);

// Runs a program to its end (60 s at most); its standard output, or an empty
// array with *error set.
QByteArray run(const QString &program, const QStringList &arguments, QString *error = nullptr);

} // namespace BarcodeTools
