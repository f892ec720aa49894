#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Writer of compound files (the container of .xls/.et workbooks), version 3
// with 512-byte sectors. Streams below 4096 bytes go into the mini stream,
// the others into sectors of their own; allocation tables of any length are
// written (with DIFAT sectors past the 109 the header holds).
class CfbWriter
{
public:
    // One directory entry: its 128 bytes as they are to be stored (name,
    // type, colour, tree links, class, times) and, for a stream, its bytes.
    // The writer fills in only the start sector and the size.
    struct Entry
    {
        QByteArray raw;
        QByteArray data;
    };

    // A file of the given directory; entry 0 must be the root. Empty with
    // a reason in *error when an entry is malformed.
    static QByteArray build(const QVector<Entry> &entries, QString *error = nullptr);

    // A file holding one stream of the given name under the root.
    static QByteArray buildSingle(const QString &streamName, const QByteArray &data);

    // The 128 bytes of a directory entry with no links and no times.
    static QByteArray makeEntry(const QString &name, int type);
};
