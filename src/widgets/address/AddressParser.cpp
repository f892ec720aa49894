#include "widgets/address/AddressParser.h"

#include <algorithm>
#include <memory>

// --- AddressMatchTree -------------------------------------------------------

AddressMatchTree::AddressMatchTree(const QString &text, const QStringList &names)
    : AddressMatchTree(CityBaseData::instance(), text, names)
{
}

AddressMatchTree::AddressMatchTree(const CityBaseData &data, const QString &text,
                                   const QStringList &names)
    : text(text), m_data(&data)
{
    for (const QString &name : names)
        insertName(name);
}

AddressMatchTree::AddressMatchTree(const CityBaseData *data, const CityRecord *record, bool weak,
                                   AddressMatchTree *parent)
    : record(record), weak(weak), parent(parent), m_data(data)
{
}

AddressMatchTree::~AddressMatchTree()
{
    qDeleteAll(children);
}

void AddressMatchTree::insertName(const QString &name, bool weak)
{
    const auto it = m_data->nameIndex.constFind(name);
    if (it == m_data->nameIndex.constEnd())
        return;
    for (const CityRecord *r : *it)
        insertRecord(r, weak);
}

void AddressMatchTree::insertRecord(const CityRecord *r, bool weak)
{
    for (int i = 0; i < children.size(); ++i) {
        AddressMatchTree *k = children.at(i);
        if (k->record->id == r->id) {
            k->record = r;
            k->weak = k->weak && weak;
            return;
        }
        const int v = compareRegions(r, k->record);
        if (v == 0)
            continue;
        if (v < 0) {
            k->insertRecord(r, weak);
            return;
        }
        auto *x = new AddressMatchTree(m_data, r, weak, this);
        children[i] = x;
        x->children.append(k);
        k->parent = x;
        return;
    }
    children.append(new AddressMatchTree(m_data, r, weak, this));
}

QList<AddressPath> AddressMatchTree::prunedPaths()
{
    for (int i = children.size() - 1; i >= 0; --i) {
        if (children.at(i)->record->level >= 4)
            delete children.takeAt(i);
    }

    QList<AddressPath> paths = collectPaths();
    for (AddressPath &path : paths) {
        for (int i = path.size() - 1; i >= 0; --i) {
            const AddressMatchTree *node = path.at(i);
            const CityRecord *above = node->parent ? node->parent->record : nullptr;
            if (node->record->level >= 4 && above && above->level == 1
                && !m_data->municipalities.contains(above->name))
                path.removeAt(i);
        }
    }
    return paths;
}

QList<AddressPath> AddressMatchTree::collectPaths() const
{
    AddressMatchTree *self = const_cast<AddressMatchTree *>(this);
    if (children.isEmpty()) {
        AddressPath path;
        if (record)
            path.append(self);
        return {path};
    }
    QList<AddressPath> result;
    for (const AddressMatchTree *child : children) {
        const QList<AddressPath> below = child->collectPaths();
        for (AddressPath path : below) {
            if (record)
                path.prepend(self);
            result.append(path);
        }
    }
    return result;
}

// --- choosing ---------------------------------------------------------------

int compareRegions(const CityRecord *a, const CityRecord *b)
{
    if (a->level == b->level || a->name == b->name)
        return 0;
    if (a->level > b->level)
        return -compareRegions(b, a);
    // The walk is bounded so that parent ids that form a loop in a damaged file
    // cannot hang the caller; real chains are a handful of steps.
    const CityRecord *current = b;
    for (int steps = 0; a->level < current->level && steps < 64; ++steps) {
        current = current->parent;
        if (!current)
            return 0;
        if (current->id == a->id)
            return 1;
    }
    return 0;
}

AddressPath choosePath(const QList<AddressPath> &paths, int depth)
{
    if (paths.isEmpty())
        return {};
    if (paths.size() == 1)
        return paths.first();

    QList<AddressPath> candidates;
    bool anyUpper = false;
    int lowestLevel = INT_MAX;
    for (const AddressPath &path : paths) {
        if (path.size() <= depth)
            continue;
        candidates.append(path);
        const int level = path.at(depth)->record->level;
        anyUpper = anyUpper || level <= 2;
        lowestLevel = qMin(lowestLevel, level);
    }
    QList<AddressPath> kept;
    for (const AddressPath &path : qAsConst(candidates)) {
        const int level = path.at(depth)->record->level;
        if (anyUpper ? level <= 2 : level == lowestLevel)
            kept.append(path);
    }

    if (kept.size() == 1)
        return kept.first();
    for (const AddressPath &path : qAsConst(kept)) {
        if (path.size() > depth + 1)
            return choosePath(kept, depth + 1);
    }
    return kept.isEmpty() ? AddressPath() : kept.first();
}

QList<const CityRecord *> chosenRegionChain(const AddressPath &path)
{
    QList<const CityRecord *> chain;
    if (path.isEmpty())
        return chain;
    const AddressMatchTree *last = path.last();
    const auto it = last->data().idIndex.constFind(last->record->id);
    const CityRecord *current = (it != last->data().idIndex.constEnd() && !it->isEmpty())
                                    ? it->first()
                                    : last->record;
    // A parent chain that comes back to a region already listed (a cycle in the
    // file's parent ids) ends there.
    while (current && !chain.contains(current)) {
        chain.prepend(current);
        current = current->parent;
    }
    return chain;
}

bool isRoadWordAt(const QString &text, int position)
{
    // 西安路, 北京东路, 上海北大街, 大连一路, 南京中山二马路 (the numeral and
    // the direction are optional), and the estates and buildings that carry a
    // city's name: 上海花园, 北京大厦, 天津宾馆.
    static const QString directions = QStringLiteral("东西南北中");
    static const QString numerals = QStringLiteral("一二三四五六七八九十");
    static const QStringList roads{QStringLiteral("马路"), QStringLiteral("路"),
                                   QStringLiteral("大道"), QStringLiteral("大街"),
                                   QStringLiteral("街"),   QStringLiteral("道"),
                                   QStringLiteral("巷"),   QStringLiteral("胡同"),
                                   QStringLiteral("弄"),   QStringLiteral("环路")};
    static const QStringList buildings{
        QStringLiteral("花园"), QStringLiteral("小区"), QStringLiteral("公寓"),
        QStringLiteral("大厦"), QStringLiteral("广场"), QStringLiteral("新村"),
        QStringLiteral("家园"), QStringLiteral("宾馆"), QStringLiteral("饭店"),
        QStringLiteral("酒店"), QStringLiteral("商城")};

    // Most names are followed by another name or an ordinary word: one look
    // at the next character settles those.
    static const QString firstCharacters = [] {
        QString all = directions + numerals;
        for (const QStringList *words : {&roads, &buildings}) {
            for (const QString &word : *words)
                all += word.at(0);
        }
        return all;
    }();
    if (position < 0 || position >= text.size() || !firstCharacters.contains(text.at(position)))
        return false;

    int at = position;
    const auto startsWith = [&text](int from, const QString &word) {
        return text.midRef(from, word.size()) == word;
    };
    for (const QString &word : buildings) {
        if (startsWith(at, word))
            return true;
    }
    if (directions.contains(text.at(at)))
        ++at;
    if (at < text.size() && numerals.contains(text.at(at)))
        ++at;
    for (const QString &word : roads) {
        if (!startsWith(at, word))
            continue;
        // 东城街道 is a street office, not a street.
        return !(word == QStringLiteral("街") && startsWith(at + 1, QStringLiteral("道")));
    }
    return false;
}

AddressRegions parseAddressRegions(AddressMatchTree *root)
{
    AddressRegions result;
    QList<AddressPath> paths = root->prunedPaths();
    // A road or an estate named after a city (大连市沙河口区西安路, 越秀区北京路)
    // does not move the address there: paths on which every region was found
    // only inside such names are dropped unless nothing else was found.
    const auto firm = [](const AddressPath &path) {
        return std::any_of(path.cbegin(), path.cend(),
                           [](const AddressMatchTree *node) { return !node->weak; });
    };
    if (std::any_of(paths.cbegin(), paths.cend(), firm)) {
        paths.erase(std::remove_if(paths.begin(), paths.end(),
                                   [&firm](const AddressPath &path) { return !firm(path); }),
                    paths.end());
    }
    const AddressPath path = choosePath(paths, 0);
    const QList<const CityRecord *> chain = chosenRegionChain(path);
    for (const CityRecord *r : chain) {
        if (r->level == 1)
            result.province = r->name;
        else if (r->level == 2)
            result.city = r->name;
        else if (r->level == 3)
            result.district = r->name;
    }
    if (chain.size() == 1) {
        if (root->data().municipalities.contains(result.province))
            result.city = result.province + QStringLiteral("市");
        else if (root->data().specialRegions.contains(result.province))
            result.city = result.province;
    }
    result.text = root->text;
    return result;
}

// --- entry points -----------------------------------------------------------

AddressRegions matchAddressRegions(const NameTrie &trie, const QString &text)
{
    return matchAddressRegions(CityBaseData::instance(), trie, text);
}

AddressRegions matchAddressRegions(const CityBaseData &data, const NameTrie &trie,
                                   const QString &text)
{
    // Each name in text order; weak when every place it stands starts the name
    // of a road or a building. A weak name still counts when its region holds
    // a firm one: "哈尔滨道里区" is the city and its district.
    QStringList names;
    QVector<bool> firm;
    for (const NameTrie::Match &match : trie.findMatches(text)) {
        int index = names.indexOf(match.name);
        if (index < 0) {
            index = names.size();
            names.append(match.name);
            firm.append(false);
        }
        if (!firm.at(index) && !isRoadWordAt(text, match.position + match.name.size()))
            firm[index] = true;
    }
    AddressMatchTree root(data, text, {});
    for (int i = 0; i < names.size(); ++i)
        root.insertName(names.at(i), !firm.at(i));
    return parseAddressRegions(&root);
}

const NameTrie &cityNameTrie()
{
    // Built once, also when the first callers arrive from two threads at once.
    static const NameTrie trie(CityBaseData::instance().nameIndex.keys());
    return trie;
}

void splitAddressRegions(const QString &address, QStringList &regions)
{
    if (address.size() < 6)
        return;
    splitAddressRegions(CityBaseData::instance(), cityNameTrie(), address, regions);
}

void splitAddressRegions(const CityBaseData &data, const NameTrie &trie, const QString &address,
                         QStringList &regions)
{
    if (address.size() < 6)
        return;
    const AddressRegions r = matchAddressRegions(data, trie, address);
    if (r.province.isEmpty())
        return;
    regions.append(r.province);
    if (r.city.isEmpty())
        return;
    regions.append(r.city);
    if (!r.district.isEmpty())
        regions.append(r.district);
}
