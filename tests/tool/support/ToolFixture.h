#pragma once

// The toolbox tests: a user file of a temporary application folder, the
// sandbox gateway over HTTPS with a session, recording printers, and a
// script for the modal dialogs that open on their own.

#include "../../printer/PrintRunFixture.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include <functional>

// Acts on modal dialogs as they open: each step gets the next modal widget
// not handled yet, from inside that widget's event loop.
class ToolModalSteps
{
public:
    using Step = std::function<void(QWidget *)>;

    ToolModalSteps();
    void add(const Step &step) { m_steps.append(step); }
    int remaining() const { return m_steps.size(); }
    QStringList seen() const { return m_seen; }

private:
    QTimer m_timer;
    QList<Step> m_steps;
    QStringList m_seen;
};

// The shown message boxes as "title|text" lines.
QStringList toolShownBoxes();

// With NQP_SCREENSHOT_DIR set: the page as the clerk sees it (name.png), and
// the last box it showed as the box looks (name_box.png); the tests answer
// boxes without showing them.
void saveToolPicture(QWidget *page, const QString &name);

// The cells of the first sheet of a written .xlsx, read back by a second
// reader (Debian's openpyxl), each as text ("" for an empty cell); empty when
// the file cannot be read.
QList<QStringList> readXlsxBack(const QString &path);

// Pictures for the sign-back tests: a w x h picture in the format, as bytes.
QByteArray pictureBytes(const char *format, int w = 40, int h = 30, QRgb colour = 0xff3366cc);

// The page's clock ahead of the real one (behind when negative) by a time a
// test sets (the gateway's clock stays).
class AheadClock : public Clock
{
public:
    explicit AheadClock(qint64 secs = 0) : m_secs(secs) {}
    void setSecs(qint64 secs) { m_secs = secs; }

protected:
    QDateTime currentDateTime() const override
    {
        return QDateTime::currentDateTime().addSecs(m_secs);
    }

private:
    qint64 m_secs;
};
