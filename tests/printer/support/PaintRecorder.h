#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <memory>

// A paint device that draws nothing and records what a painter asked of it:
// lines, rectangles, ellipses and texts with the pen, brush and font in force.
class PaintRecorder : public QPaintDevice
{
public:
    struct Item
    {
        enum Kind { Line, Rect, Ellipse, Text, Other, Image } kind = Other;
        QLineF line;
        QRectF rect;      // also the target of an image
        QSize imageSize;  // an image's own size
        QImage image;     // the image as drawn
        QPointF point; // text baseline start
        double advance = 0; // a text's width
        QString text;
        QPen pen;
        QBrush brush;
        QFont font;
        QTransform transform; // the painter's transform at the time
    };

    PaintRecorder();
    ~PaintRecorder() override;

    QPaintEngine *paintEngine() const override;
    QList<Item> items;
    QList<Item> itemsOf(Item::Kind kind) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<QPaintEngine> m_engine;
};
