#pragma once

#include <QList>
#include <QRectF>
#include <QString>

struct PrintRecord;

namespace ns_print {

// The three thermal label sizes; they share one layout with differences.
enum class LabelSize { L150, L180, L210 };

// The composed texts of the second part of a label (and the third part of
// the 100x210 label).
struct LabelTexts
{
    QString goods; // shown after "托寄物:" ("托寄物：" in the third part)
    QString fees;
    QString charges;
    QString notes;
    QString thirdCharges; // 100x210 only
};

// The sign-back label of a sign-back order: isSignBackOrder and piece 0.
bool isSignBackPiece(const PrintRecord &record);
// The label that carries the return number: caption "签回单号".
bool isSignBackLabel(const PrintRecord &record);

LabelTexts composeLabelTexts(const PrintRecord &record, LabelSize size);

// One customer-placed field: the text of an id in a rectangle (layout units).
struct CustomField
{
    int id = 0;
    QRectF rect;
    bool bold = false;
    int pointSize = 0;
};

// The entries of a custom field layout text ("id,x,y,w,h,bold,size|..."),
// millimetres turned into layout units; entries that are not seven numbers
// (the empty one after the final "|") are skipped.
QList<CustomField> parseCustomFields(const QString &layout);

// The service icons of the icon row, file names under ":/images/print/".
QStringList serviceIconNames(const PrintRecord &record);

} // namespace ns_print
