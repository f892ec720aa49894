/*
 * Runs a paint callback up to twice per job, first on a PDF writer and then on in-memory images,
 * and appends the outcome to jobs even when it failed. During the image run a file-level pointer
 * names the current pass, so the static nextImagePage() can find it from the painter alone and add
 * a page in the middle of the callback.
 */
#include "PrintJobSink.h"

#include "Code128.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace {

constexpr double kLayoutDpi = 96.0;

// The image pages of the job being rendered.
struct ImagePass
{
    QPageLayout layout;
    double dpi = PrintJobSink::kImageDpi;
    QPainter *painter = nullptr;
    QList<QImage> *pages = nullptr;
    bool ok = true;

    bool beginPage()
    {
        QImage image(PrintJobSink::imageSize(layout, dpi), QImage::Format_RGB32);
        image.fill(Qt::white);
        // The image claims 96 dpi while it is painted, so point sizes convert to layout units and
        // the scale below enlarges them once; endPage() then stamps the real resolution.
        const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        pages->append(image);
        if (!painter->begin(&pages->last()))
            return false;
        painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                    | QPainter::SmoothPixmapTransform,
                                false);
        const double scale = dpi / kLayoutDpi;
        painter->scale(scale, scale);
        return true;
    }
    bool endPage()
    {
        const bool ended = painter->end();
        QImage &page = pages->last();
        const int dotsPerMeter = qRound(dpi / 0.0254);
        page.setDotsPerMeterX(dotsPerMeter);
        page.setDotsPerMeterY(dotsPerMeter);
        return ended;
    }
};

ImagePass *&activePass()
{
    static ImagePass *pass = nullptr;
    return pass;
}

} // namespace

PrintJobSink::PrintJobSink(const QString &folder) : m_folder(folder)
{
    QDir().mkpath(folder);
}

QSize PrintJobSink::imageSize(const QPageLayout &layout, double dpi)
{
    const QRectF points = layout.fullRect(QPageLayout::Point);
    // Partial dots round up, but the small subtraction absorbs floating-point noise: 288 points at
    // 203 dpi is 812 dots, and a result a hair above that must not become 813.
    return QSize(int(std::ceil(points.width() / 72.0 * dpi - 1e-6)),
                 int(std::ceil(points.height() / 72.0 * dpi - 1e-6)));
}

bool PrintJobSink::run(const QPageLayout &layout, const std::function<void(QPainter *)> &paint,
                       bool *began)
{
    Job job;
    job.layout = layout;
    bool ok = true;
    *began = true;

    if (writePdf) {
        job.pdfPath = QDir(m_folder).filePath(
            QStringLiteral("job-%1.pdf").arg(jobs.size() + 1, 4, 10, QLatin1Char('0')));
        QPdfWriter writer(job.pdfPath);
        writer.setResolution(int(kLayoutDpi));
        writer.setPageLayout(layout);
        const DeviceDots::Scope dots(&writer, dotsPerInch);
        QPainter painter;
        if (painter.begin(&writer)) {
            paint(&painter);
            ok = painter.end() && ok;
        } else {
            *began = false;
            ok = false;
        }
    }

    // Skipped when the PDF painter could not begin, so a later success cannot hide *began being
    // false.
    if (renderImages && *began) {
        QPainter painter;
        ImagePass pass;
        pass.layout = layout;
        pass.dpi = dotsPerInch;
        pass.painter = &painter;
        pass.pages = &job.pages;
        if (pass.beginPage()) {
            activePass() = &pass;
            paint(&painter);
            activePass() = nullptr;
            // endPage() stands first so that an earlier failure cannot short-circuit it and leave
            // the painter open on the image.
            ok = pass.endPage() && pass.ok && ok;
        } else {
            *began = false;
            ok = false;
        }
    }

    job.printed = ok;
    jobs.append(job);
    return ok;
}

bool PrintJobSink::nextImagePage(QPainter *painter)
{
    ImagePass *pass = activePass();
    // During the PDF run no pass is set, so the same callback gets false here.
    if (!pass || pass->painter != painter || !painter->isActive())
        return false;
    // Carry the painter's state over to the new page, as a printer does.
    const QTransform transform = painter->worldTransform();
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    const QFont font = painter->font();
    const QPainter::RenderHints hints = painter->renderHints();
    if (!pass->endPage() || !pass->beginPage()) {
        pass->ok = false;
        return false;
    }
    // Beginning on a new image resets the painter. The saved transform already contains the dpi
    // scale and replaces the one beginPage() set, so scaling is not applied twice.
    painter->setWorldTransform(transform);
    painter->setPen(pen);
    painter->setBrush(brush);
    painter->setFont(font);
    painter->setRenderHints(hints);
    return true;
}
