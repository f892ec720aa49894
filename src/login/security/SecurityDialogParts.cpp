/*
 * Shared pieces of the frameless security dialogs: the countdown of the button that requests a
 * code, window dragging, and helpers for background, border, close button and logo. The countdown
 * works on a button and a timer handed to it, so attach() must come before tick() or reset(). In
 * the dragger, press() decides whether the move() calls after it have an effect.
 */
#include "SecurityDialogParts.h"

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "SecurityStyles.h"
#include <QCoreApplication>

void SmsCodeCountdown::tick()
{
    if (m_next % m_seconds != 0) {
        m_button->setEnabled(false);
        m_button->setText(SecurityStyles::countdownText(m_seconds - m_next));
        m_button->setStyleSheet(SecurityStyles::countdownGrey());
    } else {
        showReady(m_button);
        m_timer->stop();
    }
    // Wraps the count so the next countdown starts at second 1. With m_seconds 120, m_next 1 shows
    // 119 s, 119 shows 1 s, and 120 makes the button ready and turns into 1. m_seconds must not be
    // 0.
    m_next = (m_next % m_seconds) + 1;
}

void SmsCodeCountdown::reset()
{
    m_timer->stop();
    // 0 is a multiple of m_seconds, so tick() takes its ready branch and leaves m_next at 1.
    m_next = 0;
    tick();
}

void SmsCodeCountdown::showReady(QPushButton *button)
{
    button->setEnabled(true);
    button->setText(QCoreApplication::translate("SmsCodeCountdown", "获取验证码"));
    button->setStyleSheet(SecurityStyles::getCodeBlue());
}

void WindowDragger::press(QMouseEvent *event)
{
    m_dragging = event->button() == Qt::LeftButton;
    if (m_dragging)
        m_lastGlobalPos = event->globalPos();
}

void WindowDragger::move(QWidget *window, QMouseEvent *event)
{
    if (!m_dragging)
        return;
    window->move(window->pos() + (event->globalPos() - m_lastGlobalPos));
    // The next event must add only its own distance; without this, earlier distance would be added
    // again.
    m_lastGlobalPos = event->globalPos();
}

bool applySecurityBackground(QWidget *dialog)
{
    const QPixmap background(QString::fromLatin1(SecurityStyles::backgroundPicture()));
    QPalette pal = dialog->palette();
    pal.setBrush(QPalette::Window, QBrush(background));
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);
    if (background.isNull())
        return false;
    dialog->setFixedSize(background.size());
    return true;
}

void paintSecurityDialogBorder(QWidget *dialog)
{
    QPainter painter(dialog);
    painter.setPen(QColor(240, 220, 230));
    painter.drawRect(0, 0, dialog->width() - 1, dialog->height() - 1);
}

QPushButton *makeSecurityCloseButton(QWidget *dialog)
{
    auto *button = new QPushButton(dialog);
    button->setObjectName(QStringLiteral("closeButton"));
    button->setFlat(true);
    // Keeps Enter in a dialog field from clicking the close button.
    button->setAutoDefault(false);
    button->setFixedSize(20, 20);
    button->setIcon(QIcon(QString::fromLatin1(SecurityStyles::closePicture())));
    return button;
}

QLabel *makeSecurityLogo(QWidget *dialog)
{
    const QPixmap logo(QString::fromLatin1(SecurityStyles::logoPicture()));
    auto *label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("logoLabel"));
    label->setPixmap(logo);
    label->setFixedSize(logo.size());
    return label;
}
