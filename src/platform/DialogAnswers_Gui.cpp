// The real file dialogs, kept apart from the scripted answers so that the
// logic libraries need no widgets.
#include "DialogAnswers.h"
#include "ModalHooks.h"

#include <QFileDialog>

namespace FileDialogs {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (DialogAnswers::isScripted()) {
        const QStringList files = DialogAnswers::takeFileAnswer(caption, dir);
        // An empty list, meaning cancelled, becomes an empty path. Of several queued names only
        // the first is used; the others are dropped with the entry.
        return files.value(0);
    }
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter)
{
    if (DialogAnswers::isScripted())
        return DialogAnswers::takeFileAnswer(caption, dir);
    // After queueAcceptProposed() this is a list of one entry, dir itself, even when dir is empty.
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter)
{
    if (DialogAnswers::isScripted())
        return DialogAnswers::takeFileAnswer(caption, dir).value(0);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString getSaveWorkbookName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter)
{
    // No filter is picked in scripted mode, so the full filter string decides by its first
    // pattern: "report" with "excel(*.xls *.xlsx)" becomes "report.xls".
    if (DialogAnswers::isScripted())
        return ModalHooks::workbookPath(DialogAnswers::takeFileAnswer(caption, dir).value(0), filter);
    QString selected;
    const QString path = QFileDialog::getSaveFileName(parent, caption, dir, filter, &selected);
    // The picked filter decides the extension, with the full list as fallback. A cancelled
    // dialog's empty path stays empty.
    return ModalHooks::workbookPath(path, selected.isEmpty() ? filter : selected);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    // dir is not recorded: proposedPaths() covers file dialogs only.
    if (DialogAnswers::isScripted())
        return DialogAnswers::takeDirectoryAnswer(caption);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

} // namespace FileDialogs
