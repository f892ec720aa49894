/*
 * Finds header titles that do not fit their sections, in two ways. One adds up font and style
 * metrics without painting; the other renders the header through a recording style and compares
 * each drawn label with the model's text. Both walk the sections that are not hidden from
 * firstSection and return one line per cut title, so an empty list means that none was found. A
 * missing header or model gives a line of its own, which keeps it from passing as a good result.
 */
#include "HeaderTitles.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QHash>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOptionHeader>

QStringList cutHeaderTitles(const QHeaderView *header, int firstSection)
{
    QStringList cut;
    if (!header || !header->model())
        return {QStringLiteral("(no header)")};
    const QStyle *style = header->style();
    // With a margin of 4, an arrow of 10 and a title of 60 pixels, 78 are needed: a section of 78
    // passes, one of 77 is listed. The arrow counts for each section, whichever is sorted now.
    int room = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    if (header->isSortIndicatorShown())
        room += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    for (int i = firstSection; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QString title =
            header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString();
        const int needed = header->fontMetrics().horizontalAdvance(title) + room;
        if (needed > header->sectionSize(i))
            cut << QStringLiteral("%1 (%2 > %3)").arg(title).arg(needed).arg(header->sectionSize(i));
    }
    return cut;
}

namespace {

struct PaintedLabel
{
    QString text;
    int room = 0;
    int width = 0; // of the text in the painter's font
    QFont font;    // the painter's
};

// Records the label of each header section as the header's style draws it.
class LabelRecorder : public QProxyStyle
{
public:
    QHash<int, PaintedLabel> labels;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_HeaderLabel) {
            // QStyle declares drawControl const, hence the cast to record. A section painted in
            // several steps keeps its last label, since insert replaces.
            if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option))
                const_cast<LabelRecorder *>(this)->labels.insert(
                    header->section, {header->text, header->rect.width(),
                                      painter->fontMetrics().horizontalAdvance(header->text), painter->font()});
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

QStringList cutPaintedTitles(QHeaderView *header, int firstSection, const QList<int> &ownPainted)
{
    if (!header || !header->model())
        return {QStringLiteral("(no header)")};
    // The header's style sheet stays in force: the widget wraps the recorder
    // in its style-sheet style, which hands the label to the recorder.
    QPointer<LabelRecorder> recorder = new LabelRecorder;
    header->setStyle(recorder);
    // Scrolled across by the header's own offset, half its width a step.
    const int start = header->offset();
    // At least 1, or a viewport without width would never move on. With a viewport of 300 and a
    // length of 700 the offsets are 0, 150, 300 and 450, where 450 + 300 reaches the end.
    const int step = std::max(1, header->viewport()->width() / 2);
    for (int offset = 0;; offset += step) {
        header->setOffset(offset);
        QCoreApplication::sendPostedEvents();
        QPixmap canvas(header->size());
        header->render(&canvas);
        if (offset + header->viewport()->width() >= header->length())
            break;
    }
    header->setOffset(start);
    // Copied while the recorder still exists; the header then lets go of the style before it is
    // deleted.
    const QHash<int, PaintedLabel> labels = recorder->labels;
    header->setStyle(nullptr);
    delete recorder;

    QStringList cut;
    for (int i = firstSection; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || ownPainted.contains(i))
            continue;
        const QString title =
            header->model()->headerData(i, header->orientation(), Qt::DisplayRole).toString();
        if (!labels.contains(i)) {
            cut << QStringLiteral("%1 (not painted)").arg(title);
            continue;
        }
        // value() returns a copy, which the const reference keeps alive for this round of the
        // loop.
        const PaintedLabel &label = labels.value(i);
        // An elided text may well fit its room, so the comparison with the title catches it; the
        // width catches a whole text that is too wide.
        if (label.text != title || label.width > label.room)
            cut << QStringLiteral("%1 (painted as \"%2\", needs %3 > %4 in a section of %5)")
                       .arg(title, label.text)
                       .arg(QFontMetrics(label.font).horizontalAdvance(title))
                       .arg(label.room)
                       .arg(header->sectionSize(i));
    }
    return cut;
}
