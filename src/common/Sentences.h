#pragma once

#include <QString>
#include <QStringList>

// One text of several sentences, as the interface language writes it:
// Chinese sets them one after the other, English with a space between. Each
// sentence is taken without the blanks around it; empty ones are left out.
QString joinSentences(const QStringList &sentences);
