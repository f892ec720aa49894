#include "QKXWidgetTitleBar.h"

#include "TitleBar.h"

#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>

QKXWidgetTitleBar::QKXWidgetTitleBar(const QString &title, const QString &picture,
                                     QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(45);

    auto *pictureLabel = new QLabel(this);
    pictureLabel->setPixmap(QPixmap(picture));

    m_pTitleLabel = new QLabel(title, this);
    QFont font = m_pTitleLabel->font();
    font.setPixelSize(14);
    m_pTitleLabel->setFont(font);
    m_pTitleLabel->setStyleSheet(QStringLiteral("QLabel{color:white;}"));

    auto *closeButton = new QPushButton(this);
    closeButton->setFixedSize(30, 30);
    closeButton->setFlat(true);
    closeButton->setIcon(QIcon(QStringLiteral(":/images/new_hand_order/close.png")));
    closeButton->setStyleSheet(TitleBar::closeButtonStyleSheet());
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QKXWidgetTitleBar::closeSig);

    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, QColor(28, 129, 219));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(pictureLabel);
    layout->addWidget(m_pTitleLabel);
    layout->addSpacerItem(new QSpacerItem(300, 30, QSizePolicy::Expanding, QSizePolicy::Expanding));
    layout->addWidget(closeButton);
}
