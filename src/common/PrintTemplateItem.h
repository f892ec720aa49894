#pragma once

#include <QString>

// One element of a cloud print template: 23 texts as the template lists them.
struct PrintTemplateItem
{
    QString itemId;
    QString type;
    QString top;
    QString left;
    QString width;
    QString height;
    QString content;
    QString fontSize;
    QString fontName;
    QString bold;
    QString italic;
    QString underLine;
    QString alignment;
    QString fontColor;
    QString angle;
    QString topTwo;
    QString leftTwo;
    QString intLineStyle;
    QString intLineWidth;
    QString codeType;
    QString stretch;
    QString lineSpacing;
    QString showBarText;
};
