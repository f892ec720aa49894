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
// lines, rectangles, ellipses, texts and picture targets with the pen, brush,
// font and transform in force.
class PaintRecorder : public QPaintDevice
{
public:
    struct Item
    {
        enum Kind { Line, Rect, Ellipse, Text, Picture, Other } kind = Other;
        QLineF line;
        QRectF rect;   // also a picture's target
        QPointF point; // text baseline start
        QString text;
        QPen pen;
        QBrush brush;
        QFont font;
        QTransform transform;
        QSize pictureSize; // pixels of a picture's source
        QImage picture;    // the picture's source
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
