#include "Sentences.h"

#include <QCoreApplication>

QString joinSentences(const QStringList &sentences)
{
    // One sentence after another (%1 the sentences before, %2 the next).
    const QString pair = QCoreApplication::translate("Sentences", "%1%2");
    QString text;
    for (const QString &sentence : sentences) {
        const QString one = sentence.trimmed();
        if (one.isEmpty())
            continue;
        text = text.isEmpty() ? one : pair.arg(text, one);
    }
    return text;
}
