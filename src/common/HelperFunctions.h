#pragma once

class QJsonValue;

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

class QImage;
class QIODevice;

// The date-and-time text of the files and of the gateway.
inline const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Small stateless helpers shared by every page: Base64 pictures, MD5 digests,
// the machine's IPv4 and hardware address, and cleaning of pasted texts.

// base64ToImage and imageFileToBase64 are defined in HelperFunctions_Gui.cpp
// (widget library).
// Decodes Base64 text (characters outside the alphabet are skipped) and loads
// a picture from it, format ("JPG", "PNG", or null/empty to detect) as a hint.
// A null picture when the data is no picture.
QImage base64ToImage(const QByteArray &base64, const char *format = nullptr);

// Loads a picture file, re-encodes it in the given format and returns the
// Base64 text of the result; empty when the file is no readable picture.
QByteArray imageFileToBase64(const QString &path, const char *format);

// MD5 of a file's bytes as 32 lower-case hex characters, read in chunks of at
// most 4096 bytes; empty when the file cannot be opened or cannot be read to
// the size it had when it was opened.
QByteArray fileMd5Hex(const QString &path);

// MD5 of the next `size` bytes of an open device, read in chunks of at most
// 4096 bytes, as lower-case hex. Empty when a read yields no data (or fails)
// before `size` bytes were read.
QByteArray deviceMd5Hex(QIODevice &device, qint64 size);

// MD5 of the text's UTF-8 bytes as 32 lower-case hex characters.
QString stringMd5Hex(const QString &text);

// Dotted text of the first local address that is not null, is IPv4 and is not
// exactly 127.0.0.1; empty when there is none.
QString localIPv4Address();
QString chooseLocalIPv4Address(const QList<QHostAddress> &addresses);

// What the MAC choice needs to know of one network interface.
struct NetworkInterfaceSummary
{
    bool valid = false;
    QString hardwareAddress;
};

// Hardware address (upper-case hex pairs joined by ":") of the first valid
// interface in system order; empty when that interface has none or when no
// interface is valid.
QString localMacAddress();
QString chooseMacAddress(const QList<NetworkInterfaceSummary> &interfaces);

// Trims white space at both ends, then removes every character of the
// categories Cc, Cf, Cs, Co and Cn (tabs, format marks, surrogates, private
// use, unassigned). Inner blanks stay.
QString removeControlChars(const QString &text);

// The whole part of a number from outside (a reply, a cell, a typed text):
// the fraction is cut off, a value beyond the type's range gives the nearer
// end of it and NaN gives 0, where a plain conversion would be undefined.
int saturatedInt(double value);
qint64 saturatedInt64(double value);

// Milliseconds since 1970-01-01 00:00 UTC as the local time
// "yyyy-MM-dd hh:mm:ss" (the fraction cut off). A count of more than the end
// of the year 9999 (UTC), either side of 1970, reads as 0: the clock's own
// arithmetic overflows further out.
QString millisToLocalText(qint64 ms);

// A JSON value the gateway sends as a number or as text, as text: whole
// numbers without a fraction, other numbers with up to 15 digits; anything
// else is empty.
QString jsonNumberOrText(const QJsonValue &value);
