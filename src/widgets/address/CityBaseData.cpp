/*
 * Reads the region file into records, indexes them by name and by id, and links them to their
 * parents; the line reader that feeds this and the trie that finds names in a text are here too.
 * instance() loads the data once per process. Loading has a fixed order: all records first, then
 * sorting by name length, then the parent links, which take the first record of an id.
 */
#include "widgets/address/CityBaseData.h"

#include "common/ClientLog.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QTextStream>

#include <atomic>
#include <utility>
#include <vector>

namespace {

bool longerName(const CityRecord *a, const CityRecord *b)
{
    return a->name.size() > b->name.size();
}

// Median-of-three quicksort, step for step as QtAlgorithms' qSortHelper.
template <typename It, typename LessThan>
void medianOfThreeSort(It start, It end, LessThan lessThan)
{
    for (;;) {
        const int span = int(end - start);
        if (span < 2)
            return;

        // From here on end is the last element itself, not one past it; the ++end at the bottom of
        // the loop restores that.
        --end;
        It low = start;
        It high = end - 1;
        It pivot = start + span / 2;

        if (lessThan(*end, *start))
            std::swap(*end, *start);
        if (span == 2)
            return;

        if (lessThan(*pivot, *start))
            std::swap(*pivot, *start);
        if (lessThan(*end, *pivot))
            std::swap(*end, *pivot);
        if (span == 3)
            return;

        // Moves the median to the end, where it serves as the pivot. With longer names first, the
        // lengths 2, 4, 3, 5 are by now 5, 4, 3, 2 and become 5, 4, 2, 3; low stops at the 2, and
        // the swap after the loop gives 5, 4, 3, 2.
        std::swap(*pivot, *end);

        while (low < high) {
            while (low < high && lessThan(*low, *end))
                ++low;
            while (high > low && lessThan(*end, *high))
                --high;
            if (low < high) {
                std::swap(*low, *high);
                ++low;
                --high;
            } else {
                break;
            }
        }

        if (lessThan(*low, *end))
            ++low;

        std::swap(*end, *low);
        // The pivot at low is in its final place. The left part is sorted by recursion, the right
        // part by the next turn of the loop.
        medianOfThreeSort(start, low, lessThan);

        start = low + 1;
        ++end;
    }
}

} // namespace

// The first entry is later used as the region's main record. The sort is not stable, so among
// names of equal length its exact steps decide which one that is, and another algorithm could
// change results.
void sortLongestNameFirst(QList<const CityRecord *> &records)
{
    if (!records.isEmpty())
        medianOfThreeSort(records.begin(), records.end(), longerName);
}

// --- CityBaseData -----------------------------------------------------------

namespace {
std::atomic<bool> g_cityBaseDataRead{false};
}

// Answers without starting the load, as instance() would. True means that the load has run, not
// that the file was found.
bool CityBaseData::isRead()
{
    return g_cityBaseDataRead.load(std::memory_order_acquire);
}

const CityBaseData &CityBaseData::instance()
{
    // A function-local static is built exactly once even when two threads (the
    // GUI thread and an import worker) arrive here at the same time; the second
    // waits until the first has finished reading. Destroyed at process exit.
    static const std::unique_ptr<const CityBaseData> data = [] {
        auto d = std::make_unique<CityBaseData>();
        d->load();
        g_cityBaseDataRead.store(true, std::memory_order_release);
        return std::unique_ptr<const CityBaseData>(std::move(d));
    }();
    return *data;
}

CityBaseData::CityBaseData() = default;
CityBaseData::~CityBaseData() = default;

QString CityBaseData::defaultPath()
{
    return AppPaths::appDir() + QStringLiteral("/citybasedata_v3.config");
}

void CityBaseData::load()
{
    loadFile(defaultPath());
}

void CityBaseData::loadFile(const QString &path)
{
    TextLineReader reader(path);
    if (!reader.open())
        return;

    int refused = 0;
    int firstRefusedLine = 0;
    while (reader.nextLine()) {
        // A line holds id, parent id, level and then any number of names. 5,1,2,甲市,甲 gives two
        // records with id 5: both are listed under that id, each under its own name.
        const QStringList fields = reader.currentLine().split(QLatin1Char(','));
        if (fields.size() < 3)
            continue;
        const qint64 id = fields.at(0).toLongLong();
        const qint64 parentId = fields.at(1).toLongLong();
        const int level = fields.at(2).toInt();
        for (int i = 3; i < fields.size(); ++i) {
            const QString name = fields.at(i).simplified();
            if (name.isEmpty())
                continue;
            if (name.size() > kMaxNameLength) {
                if (refused++ == 0)
                    firstRefusedLine = reader.lineNumber();
                continue;
            }
            // The indexes keep the addresses of records, so m_records has to be a container that
            // does not move its elements when it grows.
            m_records.push_back(CityRecord{id, parentId, level, name, nullptr});
            const CityRecord *record = &m_records.back();
            nameIndex[name].append(record);
            idIndex[id].append(record);
        }
    }
    if (refused > 0) {
        CLIENT_LOG("警告", "窗口主体",
                   QStringLiteral("城市基础数据文件中有%1个名称超过%2个字符，已忽略（第一个在第%3行）")
                       .arg(refused)
                       .arg(kMaxNameLength)
                       .arg(firstRefusedLine));
    }
    if (reader.stoppedBeforeEnd()) {
        CLIENT_LOG("警告", "窗口主体",
                   QStringLiteral("城市基础数据文件第%1行为空行，其后的内容未读取")
                       .arg(reader.lineNumber()));
    }

    for (auto it = idIndex.begin(); it != idIndex.end(); ++it)
        sortLongestNameFirst(it.value());

    // A separate pass, because a parent may stand later in the file than its child. A parent id
    // without a record leaves parent null.
    for (auto it = nameIndex.begin(); it != nameIndex.end(); ++it) {
        sortLongestNameFirst(it.value());
        for (const CityRecord *record : qAsConst(it.value())) {
            const auto parentIt = idIndex.constFind(record->parentId);
            if (parentIt != idIndex.constEnd() && !parentIt->isEmpty())
                const_cast<CityRecord *>(record)->parent = parentIt->first();
        }
    }

    // Not reached when the file cannot be opened; this call then leaves both sets as they were.
    municipalities = {QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("天津"),
                      QStringLiteral("重庆")};
    specialRegions = {QStringLiteral("香港"), QStringLiteral("澳門")};
    reader.close();
}

// --- TextLineReader ---------------------------------------------------------

TextLineReader::TextLineReader(const QString &path) : m_path(path) {}

TextLineReader::~TextLineReader()
{
    close();
}

bool TextLineReader::open()
{
    close();
    m_file = new QFile(m_path);
    if (!m_file->open(QIODevice::ReadOnly | QIODevice::Text)) {
        close();
        return false;
    }
    m_stream = new QTextStream(m_file);
    m_stream->setCodec("utf-8"); // a byte-order mark at the start is skipped
    m_stoppedBeforeEnd = false;
    m_lineNumber = 0;
    return true;
}

bool TextLineReader::nextLine()
{
    if (!m_stream)
        return false;
    const bool atEnd = m_stream->atEnd();
    // At the end of the file readLine gives an empty string too, so both cases leave through the
    // code below. A line of spaces is not empty and is returned.
    m_line = m_stream->readLine();
    if (!atEnd)
        ++m_lineNumber;
    if (!m_line.isEmpty())
        return true;
    // An empty line ends the reading. Look past it only to tell whether data
    // was left unread, which is worth a line in the log.
    if (!atEnd && !m_stream->atEnd())
        m_stoppedBeforeEnd = !m_stream->readAll().trimmed().isEmpty();
    close();
    return false;
}

QString TextLineReader::currentLine() const
{
    return m_line;
}

void TextLineReader::close()
{
    // The stream goes first because it works on the file. Both pointers are reset, so a repeated
    // close() does nothing.
    delete m_stream;
    m_stream = nullptr;
    if (m_file)
        m_file->close();
    delete m_file;
    m_file = nullptr;
}

// --- NameTrie ---------------------------------------------------------------

NameTrieNode::~NameTrieNode()
{
    // Without recursion: a name of many thousand characters is a chain of as
    // many nodes, and one stack frame per node would overflow the stack. Each
    // node is emptied before it is deleted, so its own destructor finds nothing.
    std::vector<NameTrieNode *> pending(m_children.cbegin(), m_children.cend());
    m_children.clear();
    while (!pending.empty()) {
        NameTrieNode *node = pending.back();
        pending.pop_back();
        for (NameTrieNode *child : qAsConst(node->m_children))
            pending.push_back(child);
        node->m_children.clear();
        delete node;
    }
}

NameTrieNode *NameTrieNode::childOrCreate(QChar unit)
{
    NameTrieNode *&slot = m_children[unit];
    if (!slot)
        slot = new NameTrieNode;
    return slot;
}

NameTrie::NameTrie(const QStringList &names) : m_root(new NameTrieNode)
{
    addNames(names);
}

void NameTrie::addNames(const QStringList &names)
{
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        NameTrieNode *node = m_root.get();
        for (const QChar unit : name)
            node = node->childOrCreate(unit);
        node->setWord(name);
    }
}

QStringList NameTrie::findAll(const QString &text) const
{
    QStringList result;
    for (const Match &match : findMatches(text)) {
        if (!result.contains(match.name))
            result.append(match.name);
    }
    return result;
}

// Takes the longest name at each start and goes on behind it, so matches do not overlap. With 吉林
// and 吉林市 in the trie, 吉林市东 first remembers 吉林 ending at 1, then 吉林市 ending at 2; 东 leads nowhere,
// so 吉林市 is reported at 0 and the search resumes at 3.
QVector<NameTrie::Match> NameTrie::findMatches(const QString &text) const
{
    QVector<Match> result;
    result.reserve(8); // a few names per address: one allocation
    const int size = text.size();
    const NameTrieNode *root = m_root.get();
    const NameTrieNode *node = root;
    int start = 0;
    int position = 0;
    QString remembered;
    int rememberedEnd = -1;

    while (position < size) {
        const NameTrieNode *next = node->child(text.at(position));
        const bool last = position == size - 1;
        // The last character never takes this branch, so a remembered name is not lost when the
        // text ends.
        if (next && !last) {
            node = next;
            if (node->hasWord()) {
                remembered = node->word();
                rememberedEnd = position;
            }
            ++position;
            continue;
        }
        if (next && last && next->hasWord()) {
            result.append({next->word(), start});
            break;
        }
        if (!remembered.isEmpty()) {
            result.append({remembered, start});
            remembered.clear();
            position = rememberedEnd + 1;
            start = position;
        } else {
            // No name starts here, so the walk returns to the character after start, not after
            // position: with the names ABCD and BC, the text ABCE fails at E and then yields BC at
            // 1.
            ++start;
            position = start;
        }
        node = root;
    }
    return result;
}
