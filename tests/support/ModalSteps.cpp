/*
 * Polls every 5 ms for an active modal widget and hands each new one to the next queued step. With
 * no step queued, a dialog is left unmarked, so a step added later can still take it.
 */
#include "ModalSteps.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVariant>
#include <QWidget>

#include "platform/DialogAnswers.h"

ModalSteps::ModalSteps()
{
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalSteps::poll);
    m_timer.start();
}

void ModalSteps::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || m_steps.isEmpty() || modal->property("stepHandled").toBool()
        || !modal->isVisible())
        return;
    // Marked and taken off the queue before the step runs: a step may open another dialog, whose
    // event loop calls poll() again.
    modal->setProperty("stepHandled", true);
    m_seen << QString::fromLatin1(modal->metaObject()->className());
    const Step step = m_steps.takeFirst();
    step(modal);
}

ModalSteps::Step ModalSteps::click(const char *buttonName)
{
    const QString name = QLatin1String(buttonName);
    return [name](QWidget *w) {
        auto *b = w->findChild<QPushButton *>(name);
        if (!b)
            qFatal("no button %s", qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton);
    };
}

QStringList shownBoxes()
{
    QStringList lines;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        lines << box.title + QLatin1Char('|') + box.text;
    return lines;
}
