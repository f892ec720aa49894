#pragma once

#include <QPixmap>
#include <QString>
#include <QStringList>

// The pictures the login dialog shows when it opens, decoded on a worker
// thread while the program starts, so that building the dialog does not wait
// for PNG decoding.
namespace LoginPictures {

// Starts decoding them on a worker thread; returns at once. Later calls do
// nothing. GUI thread.
void preload();

// The picture at path: decoded by preload() (waiting for it when it is still
// at work), or read now when it is not one of them or preload() was not
// called. GUI thread.
QPixmap pixmap(const QString &path);

// The resource paths preload() decodes: those the dialog shows first, with
// the first headline in every language (the language is read after the
// pictures are started).
QStringList preloadedPaths();

// The carousel headline index (0 to 3) drawn in the interface language
// (GlobalData::language): the headline is part of the picture.
QString headlinePath(int index, int language);

} // namespace LoginPictures
