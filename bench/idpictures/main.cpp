// Shrinking identity pictures to at most 307,200 bytes of JPEG: the search
// the upload uses (halving the quality range) against lowering the quality
// one step at a time from 100, on noisy pictures that hardly compress, per
// picture and per batch of 50, in the same run. Both must give the same size
// class (at most the limit, decodable); the ratio is halving / step-down.
#include "tool/IdPictureRules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

QImage noisy(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// Milliseconds for shrinking every picture; false when one fails.
bool timeAll(const QList<QImage> &pictures, bool halving, qint64 *ms, qint64 *bytes)
{
    QElapsedTimer timer;
    timer.start();
    *bytes = 0;
    for (const QImage &p : pictures) {
        QByteArray out;
        const bool ok = halving ? IdPictures::compressIdPicture(p, &out)
                                : IdPictures::compressIdPictureStepwise(p, &out);
        if (!ok)
            return false;
        const QByteArray jpeg = QByteArray::fromBase64(out);
        if (jpeg.size() > IdPictures::kMaxBytes || QImage::fromData(jpeg, "JPEG").isNull())
            return false;
        *bytes += jpeg.size();
    }
    *ms = timer.elapsed();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    // Pictures as the upload shrinks them: a whole picture scaled into
    // 1400 x 1000, and one of 2400 x 1800 scaled the same way.
    const QList<QSize> sizes{QSize(1400, 1000), QSize(2400, 1800)};
    for (const QSize &size : sizes) {
        const QImage picture =
            noisy(size.width(), size.height(), 7)
                .scaled(1400, 1000, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        for (int batch : {1, 50}) {
            QList<QImage> pictures;
            for (int i = 0; i < batch; ++i)
                pictures << (batch == 1 ? picture : picture.copy());
            qint64 stepMs = 0, halfMs = 0, stepBytes = 0, halfBytes = 0;
            if (!timeAll(pictures, false, &stepMs, &stepBytes)
                || !timeAll(pictures, true, &halfMs, &halfBytes)) {
                out << "shrinking failed\n";
                return 1;
            }
            out << QStringLiteral("%1x%2, %3 picture(s): step-down %4 ms (%5 bytes), halving %6 ms "
                                  "(%7 bytes), ratio halving/step-down: %8\n")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(batch)
                       .arg(stepMs)
                       .arg(stepBytes)
                       .arg(halfMs)
                       .arg(halfBytes)
                       .arg(double(halfMs) / qMax<qint64>(1, stepMs), 0, 'f', 2);
            out.flush();
        }
    }
    return 0;
}
