#include "PagerRow.h"

#include <QEvent>
#include <QGridLayout>
#include <QResizeEvent>

PagerRow::PagerRow(QWidget *counts, QWidget *pager, QWidget *parent)
    : QWidget(parent), m_counts(counts), m_pager(pager), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    // A row of its own height, one line or two: the list above it takes the
    // height to spare, whatever its parts would take.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    if (m_counts)
        m_counts->setParent(this);
    m_pager->setParent(this);
    arrange(false);
}

void PagerRow::arrange(bool stacked)
{
    m_stacked = stacked;
    if (m_counts)
        m_grid->removeWidget(m_counts);
    m_grid->removeWidget(m_pager);
    if (m_counts)
        m_grid->addWidget(m_counts, 0, 0);
    if (stacked) {
        m_grid->addWidget(m_pager, 1, 0);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 0);
    } else {
        m_grid->addWidget(m_pager, 0, 1);
        m_grid->setColumnStretch(0, 0);
        m_grid->setColumnStretch(1, 1);
    }
    // A row of two takes the height of one again.
    m_grid->setRowStretch(1, 0);
}

void PagerRow::arrangeForWidth(int width)
{
    if (!m_counts)
        return;
    const QMargins margins = contentsMargins();
    const int side = m_counts->minimumSizeHint().width() + qMax(0, m_grid->horizontalSpacing())
                     + m_pager->minimumSizeHint().width();
    const bool stacked = side > width - margins.left() - margins.right();
    if (stacked == m_stacked)
        return;
    arrange(stacked);
    // At once: the layout has already run for this request, and would
    // otherwise show the old arrangement until the next one.
    m_grid->activate();
}

bool PagerRow::event(QEvent *event)
{
    // The counts or the page count changed their width.
    if (event->type() == QEvent::LayoutRequest)
        arrangeForWidth(width());
    return QWidget::event(event);
}

void PagerRow::resizeEvent(QResizeEvent *event)
{
    arrangeForWidth(event->size().width());
    QWidget::resizeEvent(event);
}
