#pragma once

#include "common/DepartmentRecord.h"

#include <QString>
#include <QVariant>
#include <QVector>

class QComboBox;

// The account selectors of the paged lists (the delivery page, 物流监控,
// 通讯录): "全部", "本账号", then the departments, each followed by its
// sub-accounts shown as "department:name". What an item chooses is its kind,
// stored beside it; the text is the clerk's to read, and a department's name
// may itself hold ":".
namespace AccountChoice {

enum Kind {
    None = 0,       // no item chosen (an empty selector), or an item of no kind
    Everyone = 1,   // "全部"
    OwnAccount = 2, // "本账号"
    Department = 3, // data: the department's code (deptRelateCode)
    User = 4,       // a department's sub-account; data: its user id
};

// The item role that holds the item's Kind.
constexpr int kKindRole = Qt::UserRole + 1;

struct Item
{
    QString text;
    QVariant data; // under Qt::UserRole
    Kind kind = None;
};

// The chosen item: its kind and data.
struct Entry
{
    Kind kind = None;
    QVariant data;
};

// The items: "全部" (allText, no data) when offerAll; "本账号" (ownText with
// ownData); then every department, or without offerAll only the one whose
// code is deptCode, each followed by its sub-accounts in their order.
QVector<Item> items(bool offerAll, const QString &allText, const QString &ownText,
                    const QVariant &ownData, const QVector<DepartmentRecord> &departments,
                    const QString &deptCode);

// Appends the items to the combo, each with its data and its kind.
void fill(QComboBox *combo, const QVector<Item> &items);
// The combo's current item (None for no combo or no current item).
Entry current(const QComboBox *combo);

} // namespace AccountChoice
