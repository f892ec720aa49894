#include "HeaderFit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>

namespace HeaderFit {

namespace {
// The left padding of the lists' section style sheets, and a pixel beside it.
constexpr int kSheetPadding = 6;
} // namespace

int titleWidth(const QHeaderView *header, int logical)
{
    const QAbstractItemModel *model = header->model();
    if (!model)
        return 0;
    // The style sheet's font counts once the header is polished. Its
    // section rules (min-width, padding) keep the style from measuring the
    // text itself, so the text is measured here and the room around it
    // added: the header's margins on both sides, the sheets' left padding
    // and, where the list sorts, the arrow.
    const_cast<QHeaderView *>(header)->ensurePolished();
    const QString title =
        model->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
    const QStyle *style = header->style();
    int width = header->fontMetrics().horizontalAdvance(title)
                + 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + kSheetPadding;
    if (header->isSortIndicatorShown())
        width += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    return width;
}

void widenToTitles(QHeaderView *header)
{
    if (!header || !header->model())
        return;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical))
            continue;
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(logical);
        if (mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents)
            continue;
        const int wanted = titleWidth(header, logical);
        if (header->sectionSize(logical) < wanted)
            header->resizeSection(logical, wanted);
    }
}

} // namespace HeaderFit
