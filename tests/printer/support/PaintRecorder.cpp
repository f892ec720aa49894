/*
 * Turns the draw calls a QPainter makes on the device into entries of its public items list, in
 * call order. The painter reports state changes through updateState(), which keeps the latest pen,
 * brush, font and transform; each later draw call copies them into its entry through current().
 * Coordinates are stored as the painter passed them, before the transform, so a reader who needs
 * device positions maps them with the entry's own transform. The device owns the engine, and the
 * engine points back at the device.
 */
#include "PaintRecorder.h"

#include <QTextItem>

namespace {

class RecordingEngine : public QPaintEngine
{
public:
    // AllFeatures keeps the painter from emulating what an engine lacks, such as applying the
    // transform itself, so calls arrive much as the drawing code made them.
    explicit RecordingEngine(PaintRecorder *device)
        : QPaintEngine(QPaintEngine::AllFeatures), m_device(device)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // The painter flags just what changed, so the other members must keep their earlier values for
    // the next entries to be right.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyFont)
            m_font = state.font();
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
    }

    void drawLines(const QLineF *lines, int count) override
    {
        // One entry a line: a call with three lines adds three items with the same state.
        for (int i = 0; i < count; ++i) {
            PaintRecorder::Item item = current(PaintRecorder::Item::Line);
            item.line = lines[i];
            m_device->items.append(item);
        }
    }
    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF line(lines[i]);
            // Goes through the floating-point overload, so integer calls leave the same entries.
            drawLines(&line, 1);
        }
    }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            PaintRecorder::Item item = current(PaintRecorder::Item::Rect);
            item.rect = rects[i];
            m_device->items.append(item);
        }
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF rect(rects[i]);
            drawRects(&rect, 1);
        }
    }
    void drawEllipse(const QRectF &rect) override
    {
        PaintRecorder::Item item = current(PaintRecorder::Item::Ellipse);
        item.rect = rect;
        m_device->items.append(item);
    }
    void drawEllipse(const QRect &rect) override { drawEllipse(QRectF(rect)); }
    void drawTextItem(const QPointF &point, const QTextItem &textItem) override
    {
        PaintRecorder::Item item = current(PaintRecorder::Item::Text);
        item.point = point;
        item.text = textItem.text();
        m_device->items.append(item);
    }
    void drawPath(const QPainterPath &) override
    {
        // The shape is not kept, just its state and the fact that something was drawn; a count of
        // items still shows it.
        m_device->items.append(current(PaintRecorder::Item::Other));
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override
    {
        m_device->items.append(current(PaintRecorder::Item::Other));
    }
    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &) override
    {
        // The source rectangle is dropped: size and picture describe the whole pixmap even when a
        // part of it was drawn.
        PaintRecorder::Item item = current(PaintRecorder::Item::Picture);
        item.rect = target;
        item.pictureSize = pixmap.size();
        item.picture = pixmap.toImage();
        m_device->items.append(item);
    }
    void drawImage(const QRectF &target, const QImage &image, const QRectF &,
                   Qt::ImageConversionFlags) override
    {
        PaintRecorder::Item item = current(PaintRecorder::Item::Picture);
        item.rect = target;
        item.pictureSize = image.size();
        item.picture = image;
        m_device->items.append(item);
    }

private:
    PaintRecorder::Item current(PaintRecorder::Item::Kind kind) const
    {
        PaintRecorder::Item item;
        item.kind = kind;
        item.pen = m_pen;
        item.brush = m_brush;
        item.font = m_font;
        item.transform = m_transform;
        return item;
    }

    PaintRecorder *m_device;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    QTransform m_transform;
};

} // namespace

PaintRecorder::PaintRecorder() : m_engine(new RecordingEngine(this)) {}

PaintRecorder::~PaintRecorder() = default;

QPaintEngine *PaintRecorder::paintEngine() const
{
    return m_engine.get();
}

QList<PaintRecorder::Item> PaintRecorder::itemsOf(Item::Kind kind) const
{
    QList<Item> result;
    for (const Item &item : items) {
        if (item.kind == kind)
            result.append(item);
    }
    return result;
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    // The answers have to agree with each other: 2000 pixels at 96 dots an inch are 2000 / 96 *
    // 25.4 = 529 mm.
    switch (metric) {
    case PdmWidth:
    case PdmHeight:
        return 2000;
    case PdmWidthMM:
    case PdmHeightMM:
        return 529;
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt expects this ratio multiplied by its fixed scale, so a ratio of 1 is the scale
        // itself.
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}
