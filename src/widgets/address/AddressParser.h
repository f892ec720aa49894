#pragma once

#include "widgets/address/CityBaseData.h"

#include <QList>
#include <QString>
#include <QStringList>

// Province, city and district found in one address text.
struct AddressRegions
{
    QString province;
    QString city;
    QString district;
    QString text;
};

// One node of the candidate tree of one parse; the root stands for the whole
// text and carries no record.
class AddressMatchTree
{
public:
    // The root over the process-wide city base data.
    AddressMatchTree(const QString &text, const QStringList &names);
    // The root over the given base data (which must outlive the tree).
    AddressMatchTree(const CityBaseData &data, const QString &text, const QStringList &names);
    ~AddressMatchTree();
    AddressMatchTree(const AddressMatchTree &) = delete;
    AddressMatchTree &operator=(const AddressMatchTree &) = delete;

    // A name found only inside the name of a road or a building (西安路,
    // 上海花园) is inserted as weak: see parseAddressRegions.
    void insertName(const QString &name, bool weak = false);
    void insertRecord(const CityRecord *record, bool weak = false);

    using Path = QList<AddressMatchTree *>;
    // Paths of the root after dropping regions that stand alone below the
    // province level; removes level-4 children of the root from the tree.
    QList<Path> prunedPaths();
    QList<Path> collectPaths() const;

    const CityBaseData &data() const { return *m_data; }

    QString text;
    const CityRecord *record = nullptr;
    // True while every name that put this region here was weak.
    bool weak = false;
    QList<AddressMatchTree *> children;
    AddressMatchTree *parent = nullptr;

private:
    AddressMatchTree(const CityBaseData *data, const CityRecord *record, bool weak,
                     AddressMatchTree *parent);

    const CityBaseData *m_data;
};

using AddressPath = AddressMatchTree::Path;

// 1 when region a contains region b, -1 when b contains a, 0 otherwise.
int compareRegions(const CityRecord *a, const CityRecord *b);
AddressPath choosePath(const QList<AddressPath> &paths, int depth);
// True when the text at position starts with the kind of word that makes the
// place name before it part of a road's or a building's name: 路, 东路, 大街,
// 二马路, 花园, 大厦 and the like (not 街道, which is a street office).
bool isRoadWordAt(const QString &text, int position);
// Canonical records from the top region down to the region of the path's last node.
QList<const CityRecord *> chosenRegionChain(const AddressPath &path);
// Regions found only through weak names count only when nothing else was found.
AddressRegions parseAddressRegions(AddressMatchTree *root);

AddressRegions matchAddressRegions(const NameTrie &trie, const QString &text);
AddressRegions matchAddressRegions(const CityBaseData &data, const NameTrie &trie,
                                   const QString &text);

// The trie of every name of the process-wide city base data, built on first use
// (thread-safe, once).
const NameTrie &cityNameTrie();

// Appends the province, then the city, then the district named in the address,
// each only when the one before was appended; nothing for a text shorter than 6.
void splitAddressRegions(const QString &address, QStringList &regions);
void splitAddressRegions(const CityBaseData &data, const NameTrie &trie, const QString &address,
                         QStringList &regions);
