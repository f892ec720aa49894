/*
 * Turns a free-text address into a province, a city and a district. Names found by the trie go
 * into a tree whose branches run from containing to contained region; each root-to-leaf path is
 * one reading of the address. Readings found only in road or building names give way to others,
 * one path is chosen, and its last region is followed up the base data's parent links, which fills
 * in levels the text left out.
 */
#include "widgets/address/AddressParser.h"

#include <QVarLengthArray>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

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
    // One name can belong to several regions. All of them are inserted, and the choice between
    // them is made later from the paths.
    for (const CityRecord *r : *it)
        insertRecord(r, weak);
}

// Keeps the rule that a node's region contains those of its children. The new record merges with a
// child of the same id, goes down into a child that contains it, takes the place of a child it
// contains, or else becomes a further sibling.
void AddressMatchTree::insertRecord(const CityRecord *r, bool weak)
{
    for (int i = 0; i < children.size(); ++i) {
        AddressMatchTree *k = children.at(i);
        if (k->record->id == r->id) {
            k->record = r;
            // Two names of one region, such as a short and a long form, share a node. One firm
            // mention is enough: true && false gives false, and the node never turns weak again.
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
        // The new region goes between this node and k. Slot i now holds x and k moves under x, so
        // k still has exactly one owner.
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
    // Runs backwards so that a removal does not shift the indexes still to be visited. takeAt
    // unlinks the node first, so the destructor does not delete it again.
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

// Gives one path per leaf, from the top region down. The nodes still belong to the tree, so the
// paths are valid only while it lives. A root without children gives one empty path, not an empty
// list.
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
    // Regions of the same level cannot contain one another. Equal names count as unrelated too, so
    // a province and a city of the same name are not nested by this test.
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
        // Compares ids, not pointers: each name of a region has a record of its own, while parent
        // leads to just one of them.
        if (current->id == a->id)
            return 1;
    }
    return 0;
}

// At each depth, paths that have already ended are dropped. Of the rest, those at province or city
// level stay, or, if there are none, those with the smallest level number. With levels 1, 2 and 3
// at depth 0 the first two stay; if only one of them goes on, the next round picks it.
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
    // The remaining paths all end at this depth, so the first in tree order wins.
    return kept.isEmpty() ? AddressPath() : kept.first();
}

QList<const CityRecord *> chosenRegionChain(const AddressPath &path)
{
    QList<const CityRecord *> chain;
    if (path.isEmpty())
        return chain;
    const AddressMatchTree *last = path.last();
    // The matched record may carry a short name. The first entry under its id has the longest one,
    // as loadFile sorts them, and parent links lead to such first entries too, so the spelling
    // does not depend on the text.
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

namespace {

// 西安路, 北京东路, 上海北大街, 大连一路, 南京中山二马路 (the numeral and the
// direction are optional), and the estates and buildings that carry a city's
// name: 上海花园, 北京大厦, 天津宾馆.
constexpr char16_t kDirections[] = u"东西南北中";
constexpr char16_t kNumerals[] = u"一二三四五六七八九十";
constexpr const char16_t *kRoads[] = {u"马路", u"路", u"大道", u"大街", u"街",
                                      u"道",   u"巷", u"胡同", u"弄",   u"环路"};
constexpr const char16_t *kBuildings[] = {u"花园", u"小区", u"公寓", u"大厦", u"广场", u"新村",
                                          u"家园", u"宾馆", u"饭店", u"酒店", u"商城"};

bool oneOf(const char16_t *units, QChar c)
{
    for (; *units; ++units) {
        if (*units == c.unicode())
            return true;
    }
    return false;
}

bool startsWithAt(const QString &text, int from, const char16_t *word)
{
    for (int i = from; *word; ++i, ++word) {
        if (i >= text.size() || text.at(i).unicode() != *word)
            return false;
    }
    return true;
}

// Every character a road or building word may start with, sorted.
const std::vector<char16_t> &roadWordStarts()
{
    static const std::vector<char16_t> starts = [] {
        std::vector<char16_t> all(std::begin(kDirections), std::end(kDirections) - 1);
        all.insert(all.end(), std::begin(kNumerals), std::end(kNumerals) - 1);
        for (const char16_t *word : kRoads)
            all.push_back(word[0]);
        for (const char16_t *word : kBuildings)
            all.push_back(word[0]);
        std::sort(all.begin(), all.end());
        return all;
    }();
    return starts;
}

} // namespace

bool isRoadWordAt(const QString &text, int position)
{
    // Most names are followed by another name or an ordinary word: one look
    // at the next character settles those.
    if (position < 0 || position >= text.size())
        return false;
    const std::vector<char16_t> &starts = roadWordStarts();
    if (!std::binary_search(starts.begin(), starts.end(), text.at(position).unicode()))
        return false;

    const char16_t first = text.at(position).unicode();
    // A building word has to follow the name directly; a direction or numeral is skipped only
    // before a road word. So 大厦 counts and 东大厦 does not.
    for (const char16_t *word : kBuildings) {
        if (word[0] == first && startsWithAt(text, position, word))
            return true;
    }
    // For 二马路, at passes the numeral 二 and 马路 matches. For 中山路 it passes the direction 中, and as 山
    // starts no road word the answer is false.
    int at = position;
    if (oneOf(kDirections, text.at(at)))
        ++at;
    if (at < text.size() && oneOf(kNumerals, text.at(at)))
        ++at;
    if (at >= text.size())
        return false;
    const char16_t next = text.at(at).unicode();
    for (const char16_t *word : kRoads) {
        if (word[0] != next || !startsWithAt(text, at, word))
            continue;
        // 东城街道 is a street office, not a street.
        return !(word[0] == u'街' && startsWithAt(text, at + 1, u"道"));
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
    // Paths are erased only when both kinds are present. If every path is weak they all stay, so a
    // text with nothing but 西安路 can still give a region.
    if (std::any_of(paths.cbegin(), paths.cend(), firm)
        && !std::all_of(paths.cbegin(), paths.cend(), firm)) {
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
    // A chain of one province has no city of its own. For 北京 the city becomes 北京市; for 香港 the
    // province name is used again.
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
    QVarLengthArray<QString, 16> names;
    QVarLengthArray<bool, 16> firm;
    for (const NameTrie::Match &match : trie.findMatches(text)) {
        const auto it = std::find(names.cbegin(), names.cend(), match.name);
        int index = int(it - names.cbegin());
        if (it == names.cend()) {
            names.append(match.name);
            firm.append(false);
        }
        // Position plus length is the character just after the name: in 大连市沙河口区西安路, 西安 stands at 7
        // and 路 at 9. A single place without such a word makes the name firm for the whole text.
        if (!firm[index] && !isRoadWordAt(text, match.position + match.name.size()))
            firm[index] = true;
    }
    AddressMatchTree root(data, text, {});
    // Insertion waits until the whole text has been seen, as a name that is weak at its first
    // place may be firm at a later one.
    for (int i = 0; i < names.size(); ++i)
        root.insertName(names[i], !firm[i]);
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
    // Checked here as well, before cityNameTrie() is evaluated, so that a short text does not
    // cause the base data to be read.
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
