#include "QKXWidgetTitleBar.h"

#include "Styles.h"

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
    m_pTitleLabel->setStyleSheet(Styles::titleBarCaption());

    auto *closeButton = new QPushButton(this);
    closeButton->setFixedSize(30, 30);
    closeButton->setFlat(true);
    closeButton->setIcon(QIcon(QStringLiteral(":/images/new_hand_order/close.png")));
    closeButton->setStyleSheet(Styles::windowButton());
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QKXWidgetTitleBar::closeSig);

    const QColor blue(28, 129, 219);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, blue);
    setPalette(pal);
    setAutoFillBackground(true);
    // The same look in a sheet of the bar's own, which outranks the sheets of
    // a styled page the bar's dialog is opened from (painted as a styled
    // background, which a widget subclass does only when asked to).
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QKXWidgetTitleBar{background-color:%1;border:none;}"
                                 "QLabel{background:transparent;border:none;}"
                                 "QPushButton{border:none;}")
                      .arg(blue.name()));

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(pictureLabel);
    layout->addWidget(m_pTitleLabel);
    layout->addSpacerItem(new QSpacerItem(300, 30, QSizePolicy::Expanding, QSizePolicy::Expanding));
    layout->addWidget(closeButton);
}
