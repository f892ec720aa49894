#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// One result of the goods-name search: carried as the data of the goods-name
// combo box items and handed back when the user picks one.
struct GoodsInfoSearch
{
    QString englishName;
    QStringList englishUnit; // the reply's comma-separated text split at ","
    QString highlight;
    QString isBlackList;
    QString matchName;
    QStringList matchUnit; // split at ","

    bool operator==(const GoodsInfoSearch &other) const
    {
        return englishName == other.englishName && englishUnit == other.englishUnit
               && highlight == other.highlight && isBlackList == other.isBlackList
               && matchName == other.matchName && matchUnit == other.matchUnit;
    }
};

Q_DECLARE_METATYPE(GoodsInfoSearch)
