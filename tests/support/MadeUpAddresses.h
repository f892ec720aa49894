#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Address-book entries as clerks keep them (made-up people, firms and
// streets of the mainland): names of two and three characters, rarer
// characters among them, companies, mobile numbers, street addresses with
// building and room numbers, remarks. The same seed gives the same entries.
struct MadeUpAddress
{
    QString name;
    QString company;
    QString mobile;
    QString street;
    QString remark;
};

QList<MadeUpAddress> madeUpAddresses(int count, quint32 seed);

// The text in the Chinese code page (GBK) as another encoder writes it:
// "iconv" (iconv -t GBK) or "python" (Python's gbk codec); empty when the
// encoder fails.
QByteArray encodeGbkWith(const QString &encoder, const QString &text);
