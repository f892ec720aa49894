#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Answers for modal message boxes and file dialogs, given in advance by tests.
//
// In scripted mode (tests switch it on) a modal message box or file dialog does
// not open: it takes the next queued answer and records what it would have
// shown. A box with no answer queued ends the test with a fatal message naming
// the box, instead of hanging it. Outside scripted mode everything opens for real.
namespace DialogAnswers {

struct ShownBox
{
    QString title;
    QString text;
    int answer = 0;
    // The answer the Enter key would have given (the default button's).
    int enterAnswer = 0;
};

void setScripted(bool on);
bool isScripted();

// For tests that start the program as a child process: when the environment
// variable NQP_DIALOG_ANSWERS holds a comma-separated list of answers, the
// dialogs are scripted with them and every answered box is echoed to stderr as
// "message box: <title>: <text>".
void loadFromEnvironment();

void queueMessageBox(int answer);
// The next message box is answered by its default button, as a clerk who
// presses Enter (the answer recorded is the box's enterAnswer).
void queueEnter();
// Called by the message boxes: true when scripted, with *answer filled.
// enterAnswer: what the box's default button answers (recorded, and taken
// by a queueEnter answer).
bool answerMessageBox(const QString &title, const QString &text, int *answer,
                      int enterAnswer = 0);
QList<ShownBox> shownBoxes();
// The texts of the boxes shown, in the order they came.
QStringList shownTexts();
void clear();

// File dialogs: the queued answer is returned as if the user picked it; an
// empty text is a cancelled dialog.
void queueFileName(const QString &path);
void queueFileNames(const QStringList &paths);
void queueDirectory(const QString &path);
// The next file dialog is answered with the path it proposed (its folder and
// file name as given to it), as a clerk who presses Enter at once.
void queueAcceptProposed();
// The paths the answered file dialogs proposed, in order (cleared by clear()).
QStringList proposedPaths();

// Used by the file dialogs in scripted mode: the next queued answer. A dialog
// with no answer queued ends the test with a fatal message naming it.
QStringList takeFileAnswer(const QString &caption, const QString &proposed = {});
QString takeDirectoryAnswer(const QString &caption);

} // namespace DialogAnswers

// The file dialogs of the program. Scripted answers first, the real dialog
// otherwise (DialogAnswers_Gui.cpp, in the platform's GUI library).
namespace FileDialogs {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                        const QString &filter = {});
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir = {},
                             const QString &filter = {});
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = {},
                        const QString &filter = {});
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = {});
// The save dialog of every workbook export: the chosen name gets the
// extension of the chosen filter unless it ends in a workbook kind already
// (ModalHooks::workbookPath).
QString getSaveWorkbookName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter);

} // namespace FileDialogs
