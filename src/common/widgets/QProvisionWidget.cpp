/*
 * A dialog that loads an HTML document into a text browser and asks the user to agree or decline.
 * The constructor builds the widgets, connects them and then reads the document, so the text is in
 * place before the dialog is shown. Agreeing ends it with the accepted result; declining first
 * tells the listeners and then closes it. Links in the text are handed to the system and do not
 * replace the document.
 */
#include "QProvisionWidget.h"

#include "common/Styles.h"
#include "platform/SystemHooks.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

QProvisionWidget::QProvisionWidget(const QString &htmlPath, QWidget *parent)
    : QDialog(parent)
{
    setWindowIcon(QIcon(QStringLiteral(":/images/main/logo.ico")));
    setWindowTitle(tr("凌途捷寄"));
    setStyleSheet(QStringLiteral("background-color:white;"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The dialog frees itself once it is closed, so it has to be created with new, and its pointer
    // must not be used after exec() returns.
    setAttribute(Qt::WA_DeleteOnClose);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("browser"));
    // With link opening off, a click only emits anchorClicked(), and the browser stays on the
    // document.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setStyleSheet(QStringLiteral("QTextBrowser{border-width:0px;border-style:outset}"));
    m_browser->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{background:white;padding-top:3px;padding-bottom:3px;padding-left:2px;"
        "padding-right:2px;border-left:1px solid #d7d7d7;}"
        "QScrollBar::handle:vertical{background:#dbdbdb;border-radius:0px;min-height:15px;}"
        "QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{background:none;border:none;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}"));

    m_agreeButton = new QPushButton(tr(" 同意 "), this);
    m_agreeButton->setObjectName(QStringLiteral("agreeButton"));
    m_declineButton = new QPushButton(tr(" 取消 "), this);
    m_declineButton->setObjectName(QStringLiteral("declineButton"));
    for (QPushButton *button : {m_agreeButton, m_declineButton}) {
        button->setFixedSize(50, 35);
        button->setStyleSheet(Styles::outlineButton());
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_agreeButton);
    row->addStretch();
    row->addWidget(m_declineButton);
    row->addStretch();
    layout->addLayout(row);

    connect(m_agreeButton, &QPushButton::clicked, this, &QProvisionWidget::slot_clickOK);
    connect(m_declineButton, &QPushButton::clicked, this, &QProvisionWidget::slot_clickBack);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &QProvisionWidget::slot_anchorClicked);

    // If the file cannot be opened, the dialog still comes up, with an empty browser.
    QFile file(htmlPath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&file);
        // Set before reading: the stream would otherwise decode by the system's locale, and text
        // outside ASCII could come out garbled.
        stream.setCodec("UTF-8");
        m_browser->setHtml(stream.readAll());
    }
}

QProvisionWidget::~QProvisionWidget() = default;

QString QProvisionWidget::privacyPolicyPath()
{
    return QStringLiteral(":/images/login/file/KXPrivacyPolicy.htm");
}

QString QProvisionWidget::termsOfServicePath()
{
    return QStringLiteral(":/images/login/file/KXTermOfService.html");
}

QString QProvisionWidget::senderPhonePolicyPath()
{
    return QStringLiteral(":/images/login/file/KXSenderPhoneNunberPrivacyPolicy.htm");
}

// These paths have to match the compiled-in resource names letter for letter, spelling and .htm or
// .html ending included. With any other name the file does not open.
QString QProvisionWidget::receiverPhonePolicyPath()
{
    return QStringLiteral(":/images/login/file/KXReveiverPhoneNunberPrivacyPolicy.htm");
}

void QProvisionWidget::setBrowserSize(int width, int height)
{
    m_browser->setFixedSize(width, height);
}

void QProvisionWidget::slot_clickOK()
{
    accept();
}

void QProvisionWidget::slot_clickBack()
{
    // Sent while the dialog is still open, as close() sets off its deletion. Closing by the title
    // bar or Escape does not pass through here, so sendData() is not sent then.
    emit sendData();
    close();
}

void QProvisionWidget::slot_anchorClicked(const QUrl &url)
{
    SystemHooks::openUrl(url);
}
