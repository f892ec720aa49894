/*
 * Keeps one process-wide script behind a mutex: queued answers for boxes, files and folders, plus
 * a record of what was asked. Tests fill the queues first; a dialog then takes the front entry of
 * the queue for its kind, so answers must be queued in the order the dialogs of that kind open.
 * Asking an empty queue ends the process.
 */
#include "DialogAnswers.h"

#include <QMutex>
#include <QMutexLocker>
#include <QQueue>

#include <cstdio>
#include <limits>

namespace {

struct Script
{
    bool scripted = false;
    bool echo = false;
    QQueue<int> boxAnswers;
    QList<DialogAnswers::ShownBox> shown;
    QQueue<QStringList> fileAnswers;
    QStringList proposed;
    QQueue<QString> directoryAnswers;
};

// Guards script(), which takes no lock itself. The mutex is not recursive, so a function holding
// it must not call another one here that locks.
QMutex g_answersMutex;
Script &script()
{
    static Script s;
    return s;
}

// The queued box answer that takes the box's default button (Enter).
constexpr int kEnterAnswer = std::numeric_limits<int>::min();

// The queued answer that takes the dialog's proposed path as it stands.
const QLatin1String kAcceptProposed("\001" "accept-proposed");

// Runs with g_answersMutex held, so a Qt message handler that called back into DialogAnswers would
// deadlock.
[[noreturn]] void unanswered(const char *kind, const QString &what)
{
    qFatal("%s opened with no scripted answer: %s", kind, qPrintable(what));
}

} // namespace

namespace DialogAnswers {

void setScripted(bool on)
{
    QMutexLocker lock(&g_answersMutex);
    script().scripted = on;
}

bool isScripted()
{
    QMutexLocker lock(&g_answersMutex);
    return script().scripted;
}

void loadFromEnvironment()
{
    if (!qEnvironmentVariableIsSet("NQP_DIALOG_ANSWERS"))
        return;
    // A variable that is set but empty still turns scripting on, and the first box then finds no
    // answer.
    const QStringList answers = qEnvironmentVariable("NQP_DIALOG_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QMutexLocker lock(&g_answersMutex);
    script().scripted = true;
    script().echo = true;
    // Text that is no number counts as 0: "1,,x, 2" queues 1, 0, 2.
    for (const QString &answer : answers)
        script().boxAnswers.enqueue(answer.trimmed().toInt());
}

void queueMessageBox(int answer)
{
    QMutexLocker lock(&g_answersMutex);
    script().boxAnswers.enqueue(answer);
}

void queueEnter()
{
    QMutexLocker lock(&g_answersMutex);
    script().boxAnswers.enqueue(kEnterAnswer);
}

bool answerMessageBox(const QString &title, const QString &text, int *answer, int enterAnswer)
{
    QMutexLocker lock(&g_answersMutex);
    // *answer stays untouched here, so the caller's initial value stands.
    if (!script().scripted)
        return false;
    if (script().boxAnswers.isEmpty())
        unanswered("message box", title + QStringLiteral(": ") + text);
    int value = script().boxAnswers.dequeue();
    // The marker is resolved before recording: with enterAnswer 1, both the record and *answer get
    // 1.
    if (value == kEnterAnswer)
        value = enterAnswer;
    script().shown.append({title, text, value, enterAnswer});
    if (script().echo)
        fprintf(stderr, "message box: %s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
    if (answer)
        *answer = value;
    return true;
}

QList<ShownBox> shownBoxes()
{
    QMutexLocker lock(&g_answersMutex);
    return script().shown;
}

QStringList shownTexts()
{
    QStringList texts;
    // shownBoxes() locks and returns a copy; locking here as well would deadlock.
    for (const ShownBox &box : shownBoxes())
        texts << box.text;
    return texts;
}

void clear()
{
    QMutexLocker lock(&g_answersMutex);
    // The mode survives the reset, but echo goes back to false.
    const bool scripted = script().scripted;
    script() = Script();
    script().scripted = scripted;
}

void queueFileName(const QString &path)
{
    QMutexLocker lock(&g_answersMutex);
    // A cancelled dialog is stored as an empty list, not as a list holding an empty path.
    script().fileAnswers.enqueue(path.isEmpty() ? QStringList() : QStringList{path});
}

void queueFileNames(const QStringList &paths)
{
    QMutexLocker lock(&g_answersMutex);
    script().fileAnswers.enqueue(paths);
}

void queueAcceptProposed()
{
    QMutexLocker lock(&g_answersMutex);
    script().fileAnswers.enqueue(QStringList{QString(kAcceptProposed)});
}

QStringList proposedPaths()
{
    QMutexLocker lock(&g_answersMutex);
    return script().proposed;
}

void queueDirectory(const QString &path)
{
    QMutexLocker lock(&g_answersMutex);
    script().directoryAnswers.enqueue(path);
}

QStringList takeFileAnswer(const QString &caption, const QString &proposed)
{
    QMutexLocker lock(&g_answersMutex);
    if (script().fileAnswers.isEmpty())
        unanswered("file dialog", caption);
    // Recorded whatever the answer is, so cancelled dialogs appear in proposedPaths() too.
    script().proposed.append(proposed);
    const QStringList answer = script().fileAnswers.dequeue();
    if (answer == QStringList{QString(kAcceptProposed)})
        return QStringList{proposed};
    return answer;
}

QString takeDirectoryAnswer(const QString &caption)
{
    QMutexLocker lock(&g_answersMutex);
    if (script().directoryAnswers.isEmpty())
        unanswered("folder dialog", caption);
    return script().directoryAnswers.dequeue();
}

} // namespace DialogAnswers
