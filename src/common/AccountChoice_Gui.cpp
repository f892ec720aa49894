// The account selector's combo, built into the widget library.
#include "AccountChoice.h"

#include <QComboBox>

namespace AccountChoice {

void fill(QComboBox *combo, const QVector<Item> &items)
{
    for (const Item &item : items) {
        combo->addItem(item.text, item.data);
        // The new item is the last one, so count() - 1 finds it even if the combo already held
        // items.
        combo->setItemData(combo->count() - 1, int(item.kind), kKindRole);
    }
}

Entry current(const QComboBox *combo)
{
    Entry entry;
    if (!combo || combo->currentIndex() < 0)
        return entry;
    // An item without a stored kind reads as 0 and, like any value outside 1 to 4, gives None.
    const int kind = combo->currentData(kKindRole).toInt();
    entry.kind = kind >= Everyone && kind <= User ? Kind(kind) : None;
    entry.data = combo->currentData();
    return entry;
}

} // namespace AccountChoice
