#pragma once

#include <QStringList>

class QHeaderView;

// The titles of the shown sections, from firstSection on, that have no room
// for their whole text: the text, the header's margins on both sides and,
// where the list sorts, the arrow. Each as "title (needed > width)".
QStringList cutHeaderTitles(const QHeaderView *header, int firstSection = 0);
