#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Acts on modal dialogs as they open, the way a person does: each step gets
// the next modal widget not handled yet and runs from that widget's own event
// loop, so it can click and type into it.
class ModalSteps : public QObject
{
    Q_OBJECT

public:
    using Step = std::function<void(QWidget *)>;

    ModalSteps();
    void add(const Step &step) { m_steps.append(step); }
    int remaining() const { return m_steps.size(); }
    // Class names of the modal widgets handled so far.
    QStringList seen() const { return m_seen; }

    // Clicks the push button of that object name inside the dialog.
    static Step click(const char *buttonName);

private:
    void poll();

    QTimer m_timer;
    QList<Step> m_steps;
    QStringList m_seen;
};
