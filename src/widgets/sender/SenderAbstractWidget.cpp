/*
 * Gives the sender panels their common helpers: a message box, separators and a frame placed by
 * fixed coordinates instead of a layout, and the language test. The base names no country, so a
 * panel with a choice overrides currentCountry.
 */
#include "SenderAbstractWidget.h"

#include "common/GlobalData.h"
#include "common/message_box.h"

#include <QCoreApplication>
#include <QLabel>

SenderAbstractWidget::SenderAbstractWidget(QWidget *parent) : QWidget(parent) {}

QPair<QString, QString> SenderAbstractWidget::currentCountry()
{
    return qMakePair(QString(), QString());
}

void SenderAbstractWidget::showMessage(const QString &text)
{
    // SenderRules words its verdicts in the interface's language already.
    message_box::information(this, tr("提示"), text, tr("确定"));
}

QWidget *SenderAbstractWidget::addSeparator(int x, int y, int width, const QString &style)
{
    auto *line = new QLabel(this);
    line->setGeometry(x, y, width, 1);
    line->setStyleSheet(style);
    return line;
}

void SenderAbstractWidget::addFrame(int width, int height)
{
    auto *frame = new QLabel(this);
    frame->setObjectName(QStringLiteral("panelFrame"));
    frame->setGeometry(0, 0, width, height);
    frame->setStyleSheet(QStringLiteral("background-color:#ffffff; border: 1px solid #969696;"));
    // The frame has an opaque white background; lowering it keeps it beneath the fields even when
    // they were created first.
    frame->lower();
}

bool SenderAbstractWidget::isEnglish()
{
    return GlobalData::instance()->language == GlobalData::Language_English;
}
