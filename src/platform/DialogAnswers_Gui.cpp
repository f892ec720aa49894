// The real file dialogs, kept apart from the scripted answers so that the
// logic libraries need no widgets.
#include "DialogAnswers.h"

#include <QFileDialog>

namespace FileDialogs {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (DialogAnswers::isScripted()) {
        const QStringList files = DialogAnswers::takeFileAnswer(caption);
        return files.value(0);
    }
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter)
{
    if (DialogAnswers::isScripted())
        return DialogAnswers::takeFileAnswer(caption);
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (DialogAnswers::isScripted())
        return DialogAnswers::takeFileAnswer(caption).value(0);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (DialogAnswers::isScripted())
        return DialogAnswers::takeDirectoryAnswer(caption);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

} // namespace FileDialogs
