/*
 * Helpers for the toolbox tests: a timer that runs queued steps on modal dialogs as they open,
 * pictures of pages and boxes, generated images, and a reader for written workbooks.
 */
#include "ToolFixture.h"

#include "common/message_box.h"

#include <QBuffer>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QImage>

ToolModalSteps::ToolModalSteps()
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        // The mark sits on the widget itself, so a dialog still open at the next 5 ms tick does
        // not use up the following step.
        if (!modal || m_steps.isEmpty() || modal->property("stepHandled").toBool())
            return;
        modal->setProperty("stepHandled", true);
        m_seen << QString::fromLatin1(modal->metaObject()->className());
        // Taken out of the list before it runs, so the step may add further steps itself.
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

void saveToolPicture(QWidget *page, const QString &name)
{
    const QString dir = qEnvironmentVariable("NQP_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // A failed QVERIFY here marks the test failed but returns from this helper alone; the caller
    // goes on.
    QVERIFY(page->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    const QList<DialogAnswers::ShownBox> boxes = DialogAnswers::shownBoxes();
    if (boxes.isEmpty())
        return;
    // Rebuilt from the title and text recorded last, with a single button left visible.
    message_box box(page);
    box.setTitle(boxes.last().title);
    box.setText(boxes.last().text);
    box.okButton->hide();
    box.cancelButton->setText(QStringLiteral("确定"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.grab().save(dir + QLatin1Char('/') + name + QStringLiteral("_box.png")));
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

QList<QStringList> readXlsxBack(const QString &path)
{
    QProcess p;
    // The path travels as an argument of its own, sys.argv[1], so spaces or quotes in it need no
    // escaping.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json,sys,openpyxl\n"
                            "s=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                            "print(json.dumps([['' if v is None else str(v) for v in r] for r in "
                            "s.iter_rows(values_only=True)]))"),
             path});
    QList<QStringList> rows;
    // Covers a python3 that does not start, one that runs over 30 seconds and a script error
    // alike.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return rows;
    }
    for (const QJsonValue &row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        // The script has already made each value a string; toString() on a JSON number would give
        // an empty text.
        for (const QJsonValue &v : row.toArray())
            cells << v.toString();
        rows << cells;
    }
    return rows;
}
