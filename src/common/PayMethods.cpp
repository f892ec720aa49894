#include "PayMethods.h"

QMap<int, QString> payMethodNames;
QMap<int, QString> offeredPayMethods;
