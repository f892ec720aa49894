#pragma once

#include <QJsonValue>
#include <QString>

// The two readers of every value in a gateway reply. The gateway sends a
// count as 3 or as "3", a waybill number as text or as a number, and null
// for a value it has not got.
//
// jsonText: a text as it stands, a number as its digits (jsonNumberOrText of
// HelperFunctions.h); null, a missing key and every other type read as
// missing (empty text).
QString jsonText(const QJsonValue &value);
// jsonNumber: a JSON number, or a text holding one (blanks around it allowed);
// *ok is false and the result 0 for null, a missing key, another type, a
// text that is no number, and an infinite or NaN value.
double jsonNumber(const QJsonValue &value, bool *ok = nullptr);
// jsonInt: jsonNumber when it is a whole number within int's range; else
// defaultValue (a fraction, a number out of range, or no number at all).
int jsonInt(const QJsonValue &value, int defaultValue = 0);
