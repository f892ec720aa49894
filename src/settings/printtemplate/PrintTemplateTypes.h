#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Template types, hide bits and custom layout strings of print templates:
// plain functions shared by the template page, its dialog, the layout
// designer and the label printers.

// Number of hide bits every template carries.
constexpr int kHideBitCount = 40;

// Type number for a display name or a short key ("KX_150"); unknown texts give 4.
int templateTypeFromName(const QString &name);
// Display name of a type (0-3 are named like 4-7; unknown numbers like 4).
QString templateTypeName(int type);
// Resource path of a type's preview picture; empty outside 0-10.
QString templatePreviewPath(int type);

// Texts of the 40 hide bits in bit order; bit 38 carries the hotline number.
QStringList hideBitTexts(const QString &hotline = QString());
// The bits a new template starts with.
QBitArray defaultHideBits();
// hide_info: one ("test", bit) entry per bit, data-stream version 17.
QByteArray encodeHideBits(const QBitArray &bits);
// Exactly 40 bits read from the start of a hide_info blob; missing entries
// read as clear, entries after the 40th are not read.
QBitArray readHideBits(const QByteArray &blob);
// Every entry of a hide_info blob, up to its end (what the printers use).
QBitArray readAllHideBits(const QByteArray &blob);

// One entry of a custom layout string: "id,x,y,w,h,bold,size", millimetres.
struct LayoutEntry
{
    int id = -1;
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    bool bold = false;
    int fontSize = 8;

    bool operator==(const LayoutEntry &o) const
    {
        return id == o.id && x == o.x && y == o.y && w == o.w && h == o.h && bold == o.bold
               && fontSize == o.fontSize;
    }
};

constexpr int kCustomFieldCount = 36;
// First id of the third label part.
constexpr int kThirdPartFirstId = 26;

// Entries of a layout string in their stored order. An entry that is not
// seven numbers or names an id outside 0-35 is skipped (and logged); empty
// pieces (a closing "|") are skipped.
QList<LayoutEntry> parseLayoutString(const QString &text);
// Entries joined by "|" in the given order, whole millimetres.
QString layoutString(const QList<LayoutEntry> &entries);

// Whether a field (whole millimetres) lies in an area of the label that may
// carry custom fields, for template types 4, 5 and 6.
bool isInDefinableArea(int type, int x, int y, int w, int h, int id);
