// Converts a rendered PNG to the format named by the output file's suffix
// (.jpg: flattened onto white, quality 95; .ico: 32-bit icon).
// Build: g++ -std=c++17 -fPIC convert_image.cpp -o convert_image $(pkg-config --cflags --libs Qt5Gui)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: convert_image IN.png OUT.(jpg|ico)\n");
        return 2;
    }
    QImage in(QString::fromLocal8Bit(argv[1]));
    if (in.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    bool ok = false;
    if (out.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)) {
        QImage flat(in.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, in);
        p.end();
        ok = flat.save(out, "JPG", 95);
    } else if (out.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive)) {
        ok = in.convertToFormat(QImage::Format_ARGB32).save(out, "ICO");
    } else {
        ok = in.save(out);
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
