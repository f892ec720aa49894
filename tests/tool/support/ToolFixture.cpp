#include "ToolFixture.h"

#include <QBuffer>
#include <QImage>

ToolModalSteps::ToolModalSteps()
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || m_steps.isEmpty() || modal->property("stepHandled").toBool())
            return;
        modal->setProperty("stepHandled", true);
        m_seen << QString::fromLatin1(modal->metaObject()->className());
        const Step step = m_steps.takeFirst();
        step(modal);
    });
    m_timer.start();
}

QStringList toolShownBoxes()
{
    QStringList lines;
    for (const DialogAnswers::ShownBox &box : DialogAnswers::shownBoxes())
        lines << box.title + QLatin1Char('|') + box.text;
    return lines;
}

QByteArray pictureBytes(const char *format, int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
