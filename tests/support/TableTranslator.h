#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QPair>
#include <QTranslator>

// A translator of a few (context, source) pairs, installed for its lifetime:
// a page under an English catalogue without building one. Texts it
// does not know keep their source, as with a real catalogue.
class TableTranslator : public QTranslator
{
public:
    explicit TableTranslator(const QHash<QPair<QByteArray, QString>, QString> &texts)
        : m_texts(texts)
    {
        QCoreApplication::installTranslator(this);
    }
    ~TableTranslator() override { QCoreApplication::removeTranslator(this); }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return m_texts.value(qMakePair(QByteArray(context), QString::fromUtf8(sourceText)));
    }
    bool isEmpty() const override { return m_texts.isEmpty(); }

private:
    QHash<QPair<QByteArray, QString>, QString> m_texts;
};
