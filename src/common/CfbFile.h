#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class QIODevice;

// Reader of compound files (the container of .xls/.et workbooks): finds one
// stream of the file by name and returns its bytes. The input is taken as
// untrusted: every offset is bounds-checked, sector chains that loop or leave
// the file are refused, and nothing is allocated beyond the file's own size.
class CfbFile
{
public:
    // Parses the header, the allocation tables and the directory of data.
    // False (with a reason in *error) when data is no valid compound file.
    bool open(const QByteArray &data, QString *error = nullptr);

    // The same for a file read where it lies: only the header, the tables and
    // the directory are read now; the device must stay open (and unchanged)
    // while streams are read.
    bool open(QIODevice *file, QString *error = nullptr);

    // Bytes of the first stream whose name equals name (case-insensitively,
    // as the format compares names). False when there is none or its
    // sectors cannot be read.
    bool readStream(const QString &name, QByteArray *out, QString *error = nullptr) const;

    // The same bytes left where they are in the data given to open(), when
    // the stream lies there in one piece (as writers lay it out), else a
    // copy: valid only as long as that data is.
    bool readStreamInPlace(const QString &name, QByteArray *out, QString *error = nullptr) const;

    bool hasStream(const QString &name) const;

    // A run of a stream's bytes that lies in one piece in the file.
    struct Extent
    {
        qint64 streamOffset;
        qint64 fileOffset;
        qint64 length;
    };

    // Where the bytes of a stream of at least the mini-stream cutoff lie in
    // the file, in stream order (checked as readStream() checks its chain).
    // False for a smaller stream (whose bytes readStream() gives) and for a
    // chain that cannot be read.
    bool streamExtents(const QString &name, QVector<Extent> *extents, qint64 *size,
                       QString *error = nullptr) const;
    bool inMiniStream(const QString &name) const;

    // Bytes of the file at offset, read from the data or the device given to
    // open(); false when they pass its end or cannot be read.
    bool fileBytes(qint64 offset, qint64 length, char *out) const;

    // The directory as stored: its entries in order, each the 128 bytes of
    // the file, and the bytes of the stream that entry index describes.
    int entryCount() const { return m_entries.size(); }
    QByteArray entryBytes(int index) const;
    bool readEntry(int index, QByteArray *out, QString *error = nullptr) const;

private:
    struct Entry
    {
        QString name;
        int type = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    bool openParts(QString *error);
    // A chain of sectors (unitSize each) in source, or in the file when
    // source is null.
    bool readChain(const QVector<quint32> &table, quint32 start, qint64 wanted, int unitSize,
                   const QByteArray *source, qint64 sourceOffset, QByteArray *out, QString *error,
                   bool inPlace = false) const;
    const Entry *findEntry(const QString &name) const;
    bool readEntry(const Entry &e, QByteArray *out, QString *error, bool inPlace = false) const;

    QByteArray m_data;
    QIODevice *m_device = nullptr; // the file, when not read into m_data
    qint64 m_size = 0;             // of the file
    int m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    quint32 m_miniCutoff = 4096;
    QVector<quint32> m_fat;
    QVector<quint32> m_miniFat;
    QByteArray m_miniStream;
    QVector<Entry> m_entries;
    QByteArray m_directory;
};
