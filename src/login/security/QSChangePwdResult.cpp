/*
 * Shows a closable notice that lists three platforms under a title and a message. The constructor
 * only prepares the window; the contents are built by setupUi(), which copies titleText and
 * messageText into labels. The creator therefore has to set both texts first, then call setupUi()
 * once, then show the dialog. Changing the texts afterwards has no effect on the labels.
 */
#include "QSChangePwdResult.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "common/Styles.h"

namespace {

QLabel *scaledPicture(QWidget *parent, const QString &picture, int w, int h)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(w, h);
    // KeepAspectRatio fits the picture inside w by h without distortion: a 200 by 100 source in an
    // 80 by 80 label becomes 80 by 40, and the centred alignment splits the rest above and below.
    label->setPixmap(QPixmap(picture).scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

QSChangePwdResult::QSChangePwdResult(QWidget *parent) : QDialog(parent)
{
    setMinimumSize(550, 330);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Blocks the parent's windows, not the whole application. Qt applies a modality only when the
    // window is shown, so it is set up here.
    setWindowModality(Qt::WindowModal);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setStyleSheet(
        QStringLiteral("QSChangePwdResult{border-width: 2px;border-style: solid;border-color:#d9d9d9;}"));
}

void QSChangePwdResult::setupUi()
{
    // A widget takes one layout only, so a second call would not replace the first contents.
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(1, 0, 1, 8);
    box->setSpacing(0);
    box->addSpacing(30);

    auto *titleRow = new QHBoxLayout;
    titleRow->addStretch();
    titleRow->addWidget(scaledPicture(this, QStringLiteral(":/images/login/login/icon.png"), 20, 20));
    auto *title = new QLabel(titleText, this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(QFont(QStringLiteral("宋体"), 15, 87));
    titleRow->addWidget(title);
    titleRow->addStretch();
    box->addLayout(titleRow);
    box->addSpacing(10);

    auto *message = new QLabel(messageText, this);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setAlignment(Qt::AlignCenter);
    box->addWidget(message, 0, Qt::AlignHCenter);
    box->addSpacing(15);

    auto *platforms = new QHBoxLayout;
    platforms->setSpacing(20);
    platforms->addStretch();
    // Picture and caption of each column, in display order; another entry adds another column.
    const QPair<QString, QString> items[] = {{QStringLiteral(":/images/login/login/YD.png"), QStringLiteral("云渡")},
                                             {QStringLiteral(":/images/login/login/JJ.png"), QStringLiteral("捷寄")},
                                             {QStringLiteral(":/images/login/login/ZQ.png"), QStringLiteral("账期通")}};
    for (const auto &item : items) {
        auto *column = new QVBoxLayout;
        column->setSpacing(0);
        column->addWidget(scaledPicture(this, item.first, 80, 80), 0, Qt::AlignHCenter);
        column->addSpacing(10);
        auto *caption = new QLabel(item.second, this);
        caption->setFixedSize(80, 20);
        caption->setAlignment(Qt::AlignCenter);
        column->addWidget(caption, 0, Qt::AlignHCenter);
        platforms->addLayout(column);
    }
    platforms->addStretch();
    box->addLayout(platforms);
    box->addSpacing(25);

    auto *button = new QPushButton(tr("知道了"), this);
    button->setObjectName(QStringLiteral("knownButton"));
    button->setFixedSize(100, 30);
    button->setStyleSheet(Styles::outlineButton());
    // close() only hides the dialog, as no delete-on-close attribute is set here; its lifetime
    // stays with the creator or the parent.
    connect(button, &QPushButton::clicked, this, &QWidget::close);
    box->addWidget(button, 0, Qt::AlignHCenter);
    box->addStretch();
}
