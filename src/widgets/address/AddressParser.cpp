#include "widgets/address/AddressParser.h"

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

AddressMatchTree::AddressMatchTree(const CityBaseData *data, const CityRecord *record,
                                   AddressMatchTree *parent)
    : record(record), parent(parent), m_data(data)
{
}

AddressMatchTree::~AddressMatchTree()
{
    qDeleteAll(children);
}

void AddressMatchTree::insertName(const QString &name)
{
    const auto it = m_data->nameIndex.constFind(name);
    if (it == m_data->nameIndex.constEnd())
        return;
    for (const CityRecord *r : *it)
        insertRecord(r);
}

void AddressMatchTree::insertRecord(const CityRecord *r)
{
    for (int i = 0; i < children.size(); ++i) {
        AddressMatchTree *k = children.at(i);
        if (k->record->id == r->id) {
            k->record = r;
            return;
        }
        const int v = compareRegions(r, k->record);
        if (v == 0)
            continue;
        if (v < 0) {
            k->insertRecord(r);
            return;
        }
        auto *x = new AddressMatchTree(m_data, r, this);
        children[i] = x;
        x->children.append(k);
        k->parent = x;
        return;
    }
    children.append(new AddressMatchTree(m_data, r, this));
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

AddressRegions parseAddressRegions(AddressMatchTree *root)
{
    AddressRegions result;
    const QList<AddressPath> paths = root->prunedPaths();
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
    AddressMatchTree root(data, text, trie.findAll(text));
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
