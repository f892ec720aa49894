/*
 * Paints the frame as separate one-pixel lines: the top across the full width, the sides from
 * titleBarHeight down, then the bottom.
 */
#include "DialogFrame.h"

#include <QColor>
#include <QPainter>
#include <QWidget>

void paintDialogFrame(QWidget *dialog, int titleBarHeight, DialogFrameEdges edges)
{
    QPainter painter(dialog);
    painter.setPen(QColor(240, 220, 230));
    const int w = dialog->width();
    const int h = dialog->height();
    const int t = titleBarHeight;
    painter.drawLine(0, 0, w - 1, 0);
    if (edges == DialogFrameEdges::Inside) {
        painter.drawLine(0, t, 0, h - 1);
        painter.drawLine(w - 1, t, w - 1, h - 1);
        painter.drawLine(0, h - 1, w - 1, h - 1);
    } else {
        // For a 200 x 100 dialog the bottom line runs from (0, 100) to (199, 99).
        painter.drawLine(0, t, 0, h);
        painter.drawLine(0, h, w - 1, h - 1);
        painter.drawLine(w - 1, h - 1, w, t);
    }
}
