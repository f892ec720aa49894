/*
 * Decodes the login pictures on a worker thread and hands them out as pixmaps on the GUI thread.
 * preload() starts decode() over a fixed list of paths and keeps its future; pixmap() waits for
 * that future when needed, converts the image asked for and keeps the result. The worker handles
 * only QImage, since QPixmap belongs to the GUI thread. The shared statics have no lock, which is
 * why both calls must come from that one thread.
 */
#include "LoginPictures.h"

#include "GlobalData.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QtConcurrentRun>

#include <utility>

namespace {

using Images = QHash<QString, QImage>;

// started tells a running or finished preload from a future that was never set, whose result must
// not be asked for.
struct Pending
{
    bool started = false;
    QFuture<Images> images;
};

Pending &pending()
{
    static Pending instance;
    return instance;
}

// Pictures taken over from the worker, converted once.
QHash<QString, QPixmap> &converted()
{
    static QHash<QString, QPixmap> pixmaps;
    return pixmaps;
}

// Decoded in the format a screen pixmap keeps, so that taking one over on
// the GUI thread shares its pixels instead of converting a copy of them.
Images decode(const QStringList &paths)
{
    Images images;
    for (const QString &path : paths) {
        QImageReader reader(path);
        QImage image = reader.read();
        // A picture that cannot be read is left out of the result, so pixmap() falls back to
        // loading it from its path.
        if (image.isNull())
            continue;
        const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                               : QImage::Format_RGB32;
        images.insert(path, std::move(image).convertToFormat(format));
    }
    return images;
}

} // namespace

namespace LoginPictures {

// These strings are the lookup keys: pixmap() finds a picture only when it is asked for by exactly
// the same path.
QStringList preloadedPaths()
{
    const QString dir = QStringLiteral(":/login/login/login/");
    return {dir + QStringLiteral("login.png"),
            dir + QStringLiteral("group.png"),
            QStringLiteral(":/register/login/register/brisklet.png"),
            dir + QStringLiteral("user.png"),
            dir + QStringLiteral("passwd.png"),
            headlinePath(0, GlobalData::Language_SimplifiedChinese),
            headlinePath(0, GlobalData::Language_TraditionalChinese),
            headlinePath(0, GlobalData::Language_English),
            dir + QStringLiteral("login_back_0.png"),
            dir + QStringLiteral("selected.png"),
            dir + QStringLiteral("unselected.png")};
}

// Index 0 in English gives "login_font_0_en.png". Simplified Chinese, and any language not named
// here, gets no suffix: "login_font_0.png".
QString headlinePath(int index, int language)
{
    const QString suffix = language == GlobalData::Language_TraditionalChinese ? QStringLiteral("_tw")
                           : language == GlobalData::Language_English          ? QStringLiteral("_en")
                                                                               : QString();
    return QStringLiteral(":/login/login/login/login_font_%1%2.png").arg(index).arg(suffix);
}

void preload()
{
    if (pending().started)
        return;
    pending().images = QtConcurrent::run(decode, preloadedPaths());
    pending().started = true;
}

QPixmap pixmap(const QString &path)
{
    QHash<QString, QPixmap> &done = converted();
    const auto found = done.constFind(path);
    if (found != done.cend())
        return *found;
    if (pending().started) {
        // Blocks until the worker has finished the whole list, not just this picture.
        const Images images = pending().images.result();
        const auto image = images.constFind(path);
        if (image != images.cend()) {
            const QPixmap picture = QPixmap::fromImage(*image);
            // Kept so that later requests for the path skip the future. Pictures read directly
            // below are not kept and are loaded on each call.
            done.insert(path, picture);
            return picture;
        }
    }
    return QPixmap(path);
}

} // namespace LoginPictures
