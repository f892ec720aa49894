#include "CountryCombo.h"

#include <QComboBox>
#include <QLineEdit>

namespace CountryCombo {

namespace {

// An editable box shows the start of a chosen name that is wider than the
// box ("中国内地(CN)" in a narrow English row), not its end; a name being
// typed keeps its cursor.
void showStart(QComboBox *combo)
{
    QLineEdit *edit = combo->lineEdit();
    if (edit && !edit->hasFocus())
        edit->setCursorPosition(0);
}

} // namespace

void fill(QComboBox *combo, const QList<ContactRules::CountryItem> &items)
{
    for (const ContactRules::CountryItem &item : items) {
        combo->addItem(item.text, item.code);
        combo->setItemData(combo->count() - 1, item.name, NameRole);
    }
    QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), combo,
                     [combo] { showStart(combo); });
    showStart(combo);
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

void showStored(QComboBox *combo, const QString &stored, int blankIndex)
{
    if (!stored.trimmed().isEmpty())
        combo->setCurrentIndex(indexOfStored(combo, stored));
    else if (blankIndex >= -1)
        combo->setCurrentIndex(blankIndex);
}

} // namespace CountryCombo
