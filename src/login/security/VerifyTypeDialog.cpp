/*
 * Lets the user choose between two ways of authorising an export and reports the choice as a
 * number. The constructor builds the whole dialog, then asks the database whether the password way
 * is switched on and hides its button if not. A click on either button stores its number in
 * verifyType and accepts the dialog, so a caller reads verifyType after acceptance. A small help
 * mark beside the prompt shows its explanation while the mouse is over it.
 */
#include "VerifyTypeDialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QToolTip>

#include "common/GlobalData.h"
#include "common/Styles.h"
#include "common/TitleBar.h"
#include "database/DatabaseOperator.h"


ExportTip::ExportTip(QWidget *parent) : QWidget(parent)
{
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("tipPicture"));
    m_label->setPixmap(QPixmap(QStringLiteral(":/images/assist/question.png")));
    m_label->setAlignment(Qt::AlignCenter);
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_label, 0, Qt::AlignCenter);
}

void ExportTip::showTip()
{
    // The bottom left corner of the label in screen coordinates, which QToolTip expects, so the
    // tip opens just below the picture.
    const QPoint at = m_label->mapToGlobal(QPoint(0, m_label->height()));
    QToolTip::showText(at, tipText, this);
    // QToolTip has one palette for the whole application. It is copied and only the text brush
    // changed, so the other colours stay as they were, but tips of other widgets take the red text
    // too.
    QPalette pal = QToolTip::palette();
    pal.setBrush(QPalette::All, QPalette::ToolTipText, QBrush(Qt::red));
    QToolTip::setPalette(pal);
}

void ExportTip::enterEvent(QEvent *event)
{
    m_label->setStyleSheet(Styles::helpIconFrame(true));
    showTip();
    QWidget::enterEvent(event);
}

void ExportTip::leaveEvent(QEvent *event)
{
    m_label->setStyleSheet(Styles::helpIconFrame(false));
    QWidget::leaveEvent(event);
}

VerifyTypeDialog::VerifyTypeDialog(QWidget *parent, DatabaseOperator *database)
    : QDialog(parent), m_database(database)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setupUi();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowModality(Qt::ApplicationModal);
    // The selector names the class, so the border applies to the dialog and is not inherited by
    // the labels and buttons in it.
    setStyleSheet(QStringLiteral("VerifyTypeDialog{ border:1px solid #afdfdfdf }"));
}

void VerifyTypeDialog::setupUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_titleBar =
        new TitleBar(QStringLiteral(":/message_box/message_box/setting.png"), tr("权限验证"), this);
    m_titleBar->setBackgroundColor(QColor(28, 129, 219));
    m_titleBar->hideMinMaxButtons();
    m_titleBar->setCloseButtonStyle(QString(), QString());
    outer->addWidget(m_titleBar);

    m_promptLabel = new QLabel(tr("请选择验证方式"), this);
    m_promptLabel->setObjectName(QStringLiteral("promptLabel"));
    auto *promptRow = new QHBoxLayout;
    promptRow->setContentsMargins(10, 15, 10, 10);
    promptRow->addStretch();
    promptRow->addWidget(m_promptLabel);
    promptRow->addStretch();
    outer->addLayout(promptRow);

    tip = new ExportTip(this);
    tip->setObjectName(QStringLiteral("exportTip"));
    // The mark is placed by fixed coordinates, outside the layouts, and does not follow the
    // prompt. A change to the prompt's text or margins, or to the title bar's height, needs these
    // numbers adjusted for both language cases.
    tip->setGeometry(GlobalData::instance()->language == GlobalData::Language_English ? 275 : 215, 72, 20, 22);
    tip->setMouseTracking(true);
    tip->tipText = tr("1.密码为母账号设置的二级密码\n2.手机验证码将发送至母账号的绑定手机号");

    // Creates passwordButton, so it has to come before the check below that may hide it.
    createButtons(outer);

    bool switchedOn = false;
    // The && skips the query when there is no database. A failed read counts as switched off,
    // whatever switchedOn holds by then.
    const bool read = m_database && m_database->secondPasswordFlag(switchedOn);
    if (!read || !switchedOn)
        passwordButton->hide();
}

void VerifyTypeDialog::createButtons(QLayout *outer)
{
    // Both buttons get the size of this picture, so their size follows the resource and not their
    // text.
    const QSize size = QPixmap(QStringLiteral(":/show_setting/show_setting/gray_bt.png")).size();
    const QString style =
        QStringLiteral("QPushButton{ border-image: url(:/show_setting/show_setting/hover_bt.png); color: white;}")
        + Styles::pictureButtonHover();

    passwordButton = new QPushButton(tr("输入密码"), this);
    passwordButton->setObjectName(QStringLiteral("passwordButton"));
    phoneButton = new QPushButton(tr("手机验证"), this);
    phoneButton->setObjectName(QStringLiteral("phoneButton"));
    for (QPushButton *button : {passwordButton, phoneButton}) {
        button->setStyleSheet(style);
        button->setFixedSize(size);
    }
    passwordButton->setDefault(true);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(30, 10, 30, 25);
    row->addStretch();
    row->addWidget(passwordButton);
    row->addWidget(phoneButton);
    row->addStretch();
    // QLayout has no addLayout(), hence the cast. It is valid only because setupUi() passes a
    // QVBoxLayout; a grid or form layout here would be undefined behaviour.
    static_cast<QBoxLayout *>(outer)->addLayout(row);

    connect(passwordButton, &QPushButton::clicked, this, &VerifyTypeDialog::slot_passwordClicked);
    connect(phoneButton, &QPushButton::clicked, this, &VerifyTypeDialog::slot_phoneClicked);
}

void VerifyTypeDialog::slot_passwordClicked()
{
    passwordButton->setDefault(true);
    // Set before accept(), which ends a running exec(), so the caller finds the choice in place.
    // It stays 0 as long as neither button was clicked.
    verifyType = 1;
    accept();
}

void VerifyTypeDialog::slot_phoneClicked()
{
    phoneButton->setDefault(true);
    verifyType = 2;
    accept();
}
