#pragma once

#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QString>

#include <functional>

class QPainter;

// Stands in for the print system: keeps each print job of a printer as a PDF
// file of its own and as one image per page at the printer's dots per inch
// (the label printers' 203 unless set). The image pages are painted through a
// painter scaled dpi/96 over an image that reports 96 dots per inch, so layout
// units and point sizes mean what they mean on the printer. They are painted
// as a print head prints: whole dots, hard edges, nothing averaged. The PDF
// is the one a printer of that resolution would be sent, so its barcodes lie
// on the printer's dots. Tests and benchmarks install it on a CPrinter.
class PrintJobSink
{
public:
    static constexpr double kImageDpi = 203.0;

    struct Job
    {
        QString pdfPath;     // empty when PDFs are off
        QList<QImage> pages; // one per page; empty when images are off
        QPageLayout layout;  // the page set-up the job was printed with
        bool printed = false;
    };

    // PDFs go to `folder` as job-0001.pdf, job-0002.pdf, ...
    explicit PrintJobSink(const QString &folder);

    bool writePdf = true;
    bool renderImages = true;
    double dotsPerInch = kImageDpi;
    QList<Job> jobs;

    QString folder() const { return m_folder; }
    // The image size of a page at `dpi`.
    static QSize imageSize(const QPageLayout &layout, double dpi = kImageDpi);

    // Runs one job: `paint` once on a painter begun on the job's PDF and once
    // on its images. *began is false when no painter could begin; the result
    // is true when every painter began and ended.
    bool run(const QPageLayout &layout, const std::function<void(QPainter *)> &paint, bool *began);

    // While the sink renders images: starts the next image page of the
    // painter's job, keeping the painter's state. False when the painter does
    // not draw an image page of a sink.
    static bool nextImagePage(QPainter *painter);

private:
    QString m_folder;
};
