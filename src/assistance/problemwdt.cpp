/*
 * Asks the FAQ service for questions and passes the reply to the result panel. The constructor
 * sends the first request, for the catalogues, and slotSearch() sends the later ones. Both note
 * the kind of request in m_mode, start m_timer and disable the page; a reply, a network error or
 * the timeout stops the timer and enables the page again. The reply body does not tell its kind
 * here, so slotFinishedNetWork() relies on m_mode, which must change together with the request.
 */
#include "problemwdt.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "assistance/AssistReplies.h"
#include "assistance/searchresultwdt.h"
#include "common/ClientLog.h"
#include "common/GlobalData.h"
#include "common/JsonConfig.h"
#include "common/widgets/Labels.h"
#include "communication/HttpCommObject.h"

ProblemWdt::ProblemWdt(QWidget *parent) : QWidget(parent)
{
    m_host = JsonConfig::instance()->problemHostUrl();

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("faqKeyword"));
    m_search->setFixedSize(250, 30);
    m_search->setPlaceholderText(tr("请输入关键字进行搜索。"));

    auto *button = new QPushButton(tr("搜索"), this);
    button->setObjectName(QStringLiteral("faqSearch"));
    button->setFixedSize(60, 30);
    button->setStyleSheet(
        QStringLiteral("QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}")
        + QStringLiteral("QPushButton:hover{background-color:#1c81db;color:white;}")
        + QStringLiteral("QPushButton:pressed{border-image: url(:/show_setting/show_setting/hover_bt.png);}"));

    m_status = new TooltipLabel(this);
    m_status->setObjectName(QStringLiteral("faqStatus"));
    m_status->setFixedWidth(150);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto *firstRow = new QHBoxLayout;
    firstRow->setSpacing(0);
    firstRow->addWidget(m_search);
    firstRow->addWidget(button);
    firstRow->addSpacing(10);
    firstRow->addWidget(m_status);
    firstRow->addStretch();

    m_result = new SearchResultWdt(this);
    m_result->setObjectName(QStringLiteral("faqResults"));

    auto *more = new LabelButton(tr("更多"), this);
    more->setObjectName(QStringLiteral("faqMore"));
    // Language 2 is English, as QNewProbleWdt names it; its word needs the wider label.
    more->setFixedWidth(GlobalData::instance()->language == 2 ? 45 : 30);
    more->setStyleSheet(QStringLiteral("QLabel{color:#1c81db;}"));
    auto *moreIcon = new LabelButton(QString(), this);
    moreIcon->setObjectName(QStringLiteral("faqMoreIcon"));
    moreIcon->setPixmap(QPixmap(QStringLiteral(":/images/assist/more.png")));
    auto *thirdRow = new QHBoxLayout;
    thirdRow->setSpacing(0);
    thirdRow->addStretch();
    thirdRow->addWidget(more);
    thirdRow->addWidget(moreIcon);

    // The result panel's list is as wide as the page.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    layout->addLayout(firstRow);
    layout->addWidget(m_result);
    layout->addLayout(thirdRow);

    m_request = new HttpCommObject(this);
    // Empty and malformed bodies are judged here (they show as no questions).
    m_request->setDeliverMalformedBodies(true);

    connect(button, &QPushButton::clicked, this, &ProblemWdt::slotSearch);
    connect(m_search, &QLineEdit::returnPressed, this, &ProblemWdt::slotSearch);
    // The address is looked up at each click rather than when the page is built. The text and the
    // icon share this handler, so both open the same page.
    const auto openMore = [] { openWebUrl(JsonConfig::instance()->problemMoreUrl()); };
    connect(more, &LabelButton::clicked, this, openMore);
    connect(moreIcon, &LabelButton::clicked, this, openMore);
    connect(m_request, &HttpCommObject::netWorkError, this, &ProblemWdt::slotNetWorkError);
    connect(m_request, &HttpCommObject::finishedNetWork, this, &ProblemWdt::slotFinishedNetWork);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("faqTimer"));
    // The first request goes out only after the reply signals are connected, since a signal
    // emitted before its connection exists is lost. The page starts disabled and waits for one of
    // the three handlers to enable it.
    m_mode = CatalogRequest;
    sendCatalogRequest();
    m_timer->setInterval(JsonConfig::instance()->problemTimeout());
    connect(m_timer, &QTimer::timeout, this, &ProblemWdt::onTimeout);
    m_timer->start();
    setEnabled(false);
}

void ProblemWdt::sendCatalogRequest()
{
    m_request->sendRequest(m_host + catalogPath(), QByteArray(), false, true, CatalogRequest);
}

// Blank input is no error: a keyword of two spaces trims to nothing, and the catalogues are
// requested again, which also leads back from a list of search results.
void ProblemWdt::slotSearch()
{
    const QString keyword = m_search->text().trimmed();
    if (!keyword.isEmpty()) {
        m_mode = SearchRequest;
        m_request->sendRequest(m_host + searchPath(), keyword.toLocal8Bit(), true, true, SearchRequest);
    } else {
        m_mode = CatalogRequest;
        sendCatalogRequest();
    }
    // Disabling the page blocks the button and the Return key alike, so no second search starts
    // while this one is awaited. On a timer that still runs, start() begins the interval anew.
    setEnabled(false);
    m_timer->start();
    m_status->setText(tr("搜索中..."));
    m_status->setStyleSheet(QStringLiteral("QLabel{color:#1c81db;}"));
}

void ProblemWdt::slotFinishedNetWork(const QByteArray &body)
{
    setEnabled(true);
    m_timer->stop();
    m_status->setText(QString());
    // A late reply is shown as the kind of the latest request.
    if (m_mode == CatalogRequest)
        m_result->showCatalogs(body);
    else
        m_result->showSearchResults(body);
}

// The detailed text goes to the log only; the user sees a fixed message.
void ProblemWdt::slotNetWorkError(const QString &text)
{
    CLIENT_LOG(QStringLiteral("错误"), QStringLiteral("帮助反馈"), QStringLiteral("网络异常, ") + text);
    setEnabled(true);
    m_timer->stop();
    m_status->showMessage(tr("网络连接失败!"), true);
}

// The timer repeats, so it must be stopped or the message would come back every interval. The
// request is not cancelled here, which is why a reply can still arrive later.
void ProblemWdt::onTimeout()
{
    m_timer->stop();
    setEnabled(true);
    m_status->showMessage(tr("超时!"), true);
}
