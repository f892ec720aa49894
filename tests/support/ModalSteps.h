#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Acts on modal dialogs as they open: each step gets the next modal widget
// not handled yet, from the modal widget's own event loop.
class ModalSteps : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void(QWidget *)>;
    ModalSteps();
    void add(const Step &step) { m_steps.append(step); }
    int remaining() const { return m_steps.size(); }
    // The class names of the modal widgets handled, in order.
    QStringList seen() const { return m_seen; }

    // A step that clicks the push button of that object name in the dialog.
    static Step click(const char *buttonName);

private:
    void poll();
    QTimer m_timer;
    QList<Step> m_steps;
    QStringList m_seen;
};

// The message boxes shown so far (DialogAnswers), as "title|text" lines.
QStringList shownBoxes();
