#pragma once

class QHeaderView;

// The titles of a list's header shown whole: a section is at least as wide as
// its title needs in the header's own font and style (the section padding of
// a style sheet, the sort arrow), so that a long title (English) is neither
// cut nor shortened with an ellipsis.
namespace HeaderFit {

// The width the title of the logical section needs.
int titleWidth(const QHeaderView *header, int logical);
// Widens each shown section narrower than its title. Sections the header
// sizes itself (stretch, resize to contents) stay as they are.
void widenToTitles(QHeaderView *header);

} // namespace HeaderFit
