#pragma once

#include <functional>
#include <limits>

#include <QByteArray>
#include <QString>
#include <QVector>

// A quick reader of the rows and cells of a worksheet part held in memory, for
// the form in which spreadsheet programs and libraries write it: UTF-8,
// elements and attributes, the five named entities and character references,
// namespace prefixes declared on the way. Whatever else a part holds (a
// comment, CDATA, a DTD, a processing instruction, another encoding, a
// carriage return or an entity in an attribute, a tag that does not close, an
// undeclared prefix, any malformed XML) makes scan() give Unsupported: what
// the handlers were given so far is to be dropped, and the part is read by the
// full XML reader, which also gives the reason a malformed part is refused.
//
// Elements are known by their local names, as the full reader knows them: a
// <row> anywhere gives onRow, a <c> anywhere gives onCell with its "r" and "t"
// attributes, the text of its <v> and the text of its <is> (the <t> elements,
// those of phonetic runs <rPh> left out), both as stored.
class XlsxSheetScan
{
public:
    struct Cell
    {
        QStringView ref;  // "r", empty when the cell has none
        QStringView type; // "t"
        bool hasValue = false;
        QStringView value;      // <v>
        QStringView inlineText; // <is>
    };

    enum Result { Done, Stopped, Unsupported };

    // Characters of a cell's value or inline text kept: a longer text comes
    // to onCell cut to one character more, so that it is known to be longer
    // without the room and time of the whole of it.
    void setTextLimit(int limit) { m_textLimit = limit; }

    // Calls the handlers in document order; a handler that gives false stops
    // the scan (Stopped).
    Result scan(const QByteArray &xml, const std::function<bool(QStringView rowRef)> &onRow,
                const std::function<bool(const Cell &cell)> &onCell);

    // The rich texts of the elements of local name item anywhere in xml (the
    // <si> of the shared texts), as stored, in document order: their <t>
    // texts, those of phonetic runs left out, cut as setTextLimit() says.
    Result scanTexts(const QByteArray &xml, const char *item,
                     const std::function<bool(const QString &text)> &onText);

private:
    enum Token { Start, End, Text, Finished, Bad };

    bool checkDocument(const QByteArray &xml);
    Token next();
    bool readName(const uchar **name, int *length);
    bool readStartTag();
    bool appendText(const uchar *from, const uchar *to, QString *out,
                    int limit = std::numeric_limits<int>::max()) const;
    bool collectText(QString *out);
    bool skipElement();
    bool readRichText(QString *out);
    struct Name
    {
        const uchar *at;
        int length;
    };
    static bool isLocalName(const Name &name, const char *local);
    QStringView attribute(const char *name, QString *buffer) const;

    struct Attribute
    {
        Name name;
        const uchar *value;
        int valueLength;
    };
    struct Prefix
    {
        Name name;
        int depth;
    };

    const uchar *m_p = nullptr;
    const uchar *m_end = nullptr;
    bool m_pendingEnd = false; // an empty element's end comes next
    bool m_rootSeen = false;
    QVector<Name> m_open;
    QVector<Attribute> m_attributes;
    QVector<Prefix> m_prefixes;
    Name m_current{nullptr, 0};
    const uchar *m_textFrom = nullptr;
    const uchar *m_textTo = nullptr;
    int m_textLimit = std::numeric_limits<int>::max();
};
