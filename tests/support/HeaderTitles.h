#pragma once

#include <QList>
#include <QStringList>

class QHeaderView;

// The titles of the shown sections, from firstSection on, that have no room
// for their whole text: the text, the header's margins on both sides and,
// where the list sorts, the arrow. Each as "title (needed > width)".
QStringList cutHeaderTitles(const QHeaderView *header, int firstSection = 0);

// The titles of the shown sections, from firstSection on, as the header
// paints them: the header is painted (its table scrolled across, so that
// every section is painted once) with a style that records the text and the
// room of each section's label. A title is cut when the painted text is not
// the whole title (the header elided it) or is wider, in the painter's font,
// than its room. Each as "title (painted as \"text\", needs N > room)".
// Sections the header paints without its style's label are left out.
QStringList cutPaintedTitles(QHeaderView *header, int firstSection = 0, const QList<int> &ownPainted = {});
