#pragma once

#include "ContactRules.h"

#include <Qt>

class QComboBox;

// The country boxes of the sender and receiver panels: an item shows the
// country's name (English: "name(code)"), carries its code as item data and
// its plain name under NameRole. A default template stores the plain name,
// whatever the language.
namespace CountryCombo {

constexpr int NameRole = Qt::UserRole + 1;

// Appends the items.
void fill(QComboBox *combo, const QList<ContactRules::CountryItem> &items);
// The plain name of the chosen item; the typed text when no item is chosen.
QString currentName(const QComboBox *combo);
// The item a stored country names: its plain name, or the English item text
// "name(code)" that earlier versions stored. -1 when no item matches.
int indexOfStored(const QComboBox *combo, const QString &stored);
// Shows the item a stored country names. A name that no item matches leaves
// the box empty, so that the check asks for the country instead of taking
// the first item; an empty name chooses blankIndex (-2: leaves it as is).
void showStored(QComboBox *combo, const QString &stored, int blankIndex = -2);

} // namespace CountryCombo
