#include "CountryCombo.h"

#include <QComboBox>

namespace CountryCombo {

void fill(QComboBox *combo, const QList<ContactRules::CountryItem> &items)
{
    for (const ContactRules::CountryItem &item : items) {
        combo->addItem(item.text, item.code);
        combo->setItemData(combo->count() - 1, item.name, NameRole);
    }
}

QString currentName(const QComboBox *combo)
{
    return combo->currentIndex() >= 0 ? combo->currentData(NameRole).toString()
                                      : combo->currentText();
}

int indexOfStored(const QComboBox *combo, const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < combo->count(); ++i) {
        const QString name = combo->itemData(i, NameRole).toString();
        if (name == text
            || name + QLatin1Char('(') + combo->itemData(i).toString() + QLatin1Char(')') == text)
            return i;
    }
    return -1;
}

} // namespace CountryCombo
