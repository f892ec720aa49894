#pragma once

#include <QChar>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <deque>
#include <memory>

class QFile;
class QTextStream;

// One name of one region of the city base data. A line with a full name and two
// aliases gives three records with the same id.
struct CityRecord
{
    qint64 id = 0;
    qint64 parentId = 0;
    int level = 0; // 1 province-level, 2 city, 3 district, 4 and more below
    QString name;
    // The canonical record of parentId; null when that id has no line.
    const CityRecord *parent = nullptr;
};

// Orders records longest name first with the median-of-three quicksort that Qt's
// qSort used. It is not stable: among names of equal length the order that comes
// out depends on this exact algorithm, and the address parser breaks ties by it,
// so it must not be replaced by std::sort or std::stable_sort.
void sortLongestNameFirst(QList<const CityRecord *> &records);

// The Chinese administrative regions of "citybasedata_v3.config", read once and
// then only read: name and id indexes plus the municipality and special-region
// name sets the address parser needs.
class CityBaseData
{
public:
    // The process-wide data, read from the application folder on the first call.
    // The first call may come from any thread; concurrent first calls wait for
    // one another and all get the same instance.
    static const CityBaseData &instance();
    // Whether instance() has finished reading (on whichever thread called it
    // first).
    static bool isRead();

    // Empty data (no file read yet).
    CityBaseData();
    ~CityBaseData();
    CityBaseData(const CityBaseData &) = delete;
    CityBaseData &operator=(const CityBaseData &) = delete;

    // Reads application folder + "/citybasedata_v3.config".
    void load();
    // Reads the given file; a file that cannot be opened leaves everything empty.
    void loadFile(const QString &path);

    static QString defaultPath();

    // The longest real name has 24 characters. A longer name comes from damage
    // (a zero-filled block, lines run together) and is refused when reading.
    static constexpr int kMaxNameLength = 64;

    QHash<QString, QList<const CityRecord *>> nameIndex;
    QHash<qint64, QList<const CityRecord *>> idIndex;
    QSet<QString> municipalities;
    QSet<QString> specialRegions;

private:
    std::deque<CityRecord> m_records; // stable addresses for the indexes
};

// Reads a UTF-8 text file line by line up to the first empty line.
class TextLineReader
{
public:
    explicit TextLineReader(const QString &path);
    ~TextLineReader();
    TextLineReader(const TextLineReader &) = delete;
    TextLineReader &operator=(const TextLineReader &) = delete;

    bool open();
    // Reads the next line; false at an empty line or at the end of the file, after
    // which the reader is closed.
    bool nextLine();
    QString currentLine() const;
    void close();

    // True when reading stopped at an empty line that had more text after it.
    bool stoppedBeforeEnd() const { return m_stoppedBeforeEnd; }
    // 1-based number of the line read last.
    int lineNumber() const { return m_lineNumber; }

private:
    QString m_path;
    QString m_line;
    QFile *m_file = nullptr;
    QTextStream *m_stream = nullptr;
    bool m_stoppedBeforeEnd = false;
    int m_lineNumber = 0;
};

class NameTrieNode
{
public:
    NameTrieNode() = default;
    ~NameTrieNode();
    NameTrieNode(const NameTrieNode &) = delete;
    NameTrieNode &operator=(const NameTrieNode &) = delete;

    const NameTrieNode *child(QChar unit) const { return m_children.value(unit, nullptr); }
    NameTrieNode *childOrCreate(QChar unit);
    bool hasWord() const { return !m_word.isEmpty(); }
    QString word() const { return m_word; }
    void setWord(const QString &word) { m_word = word; }

private:
    QString m_word;
    QHash<QChar, NameTrieNode *> m_children;
};

// A character trie of known names that finds them in a text, taking the longest
// name at each start position.
class NameTrie
{
public:
    explicit NameTrie(const QStringList &names = {});

    void addNames(const QStringList &names);
    QStringList findAll(const QString &text) const;

    // One recognition of a name: the name and where in the text it starts.
    struct Match
    {
        QString name;
        int position = 0;
    };
    // Every recognition of the scan of findAll in text order, repeats included;
    // findAll is this list's names without repeats.
    QVector<Match> findMatches(const QString &text) const;

private:
    std::unique_ptr<NameTrieNode> m_root;
};

Q_DECLARE_TYPEINFO(NameTrie::Match, Q_MOVABLE_TYPE);
