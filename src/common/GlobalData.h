#pragma once

#include <QString>

// The application-wide session and reference data, reached through
// GlobalData::instance().
class GlobalData
{
public:
    static GlobalData *instance();

    // Interface language: 0 "中文简体", 1 "中文繁体", 2 "English".
    int language = 0;
};
