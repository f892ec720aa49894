/*
 * Shows FAQ questions as clickable rows in two columns. SearchResultWdt parses a reply body and
 * switches between its three views by moving, resizing and hiding the same child widgets;
 * SearchResultView then creates one SearchResultLabel per question, and a click on it opens the
 * question's page. The number of rows follows from the view's current height, so the panel must
 * size the view before it fills it.
 */
#include "searchresultwdt.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "common/GlobalData.h"

namespace {
// The three heights add up to the panel's fixed height of 281. The catalogue view uses header and
// list, 251 in all, while search results get the full 281.
constexpr int kListHeight = 200;
constexpr int kHeaderHeight = 51;
constexpr int kMessageHeight = 30;
} // namespace

// ------------------------------------------------------------------ LabelButton

LabelButton::LabelButton(const QString &text, QWidget *parent)
    : QLabel(text, parent), m_cursor(Qt::ArrowCursor)
{
    setCursor(m_cursor);
    setMouseTracking(true);
}

// Any mouse button counts here, unlike in SearchResultLabel, which reacts to the left one only.
void LabelButton::mousePressEvent(QMouseEvent *event)
{
    emit clicked();
    QLabel::mousePressEvent(event);
}

void LabelButton::enterEvent(QEvent *event)
{
    m_cursor.setShape(Qt::PointingHandCursor);
    setCursor(m_cursor);
    QLabel::enterEvent(event);
}

void LabelButton::leaveEvent(QEvent *event)
{
    m_cursor.setShape(Qt::ArrowCursor);
    setCursor(m_cursor);
    QLabel::leaveEvent(event);
}

// ------------------------------------------------------------ SearchResultLabel

SearchResultLabel::SearchResultLabel(int width, int height, const QString &name, const QString &url,
                                     QWidget *parent)
    : QLabel(parent), m_url(url), m_cursor(Qt::ArrowCursor)
{
    // The text is cut at its right end, so the leading ". " stays. The style sheet set below
    // changes only colours, so the width measured here still fits.
    const QString text = QStringLiteral(". ") + name;
    const QFontMetrics metrics(font());
    setText(metrics.horizontalAdvance(text) > width ? metrics.elidedText(text, Qt::ElideRight, width)
                                                    : text);
    setWordWrap(false);
    setFixedSize(width, height);
    setStyleSheet(QStringLiteral("QLabel{color:gray;background-color:#fafafa;}"
                                 "QLabel:hover{color:gray;background-color:#e8f2fb;}"));
    setCursor(m_cursor);
}

void SearchResultLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        openWebUrl(m_url);
    QLabel::mousePressEvent(event);
}

void SearchResultLabel::enterEvent(QEvent *event)
{
    m_cursor.setShape(Qt::PointingHandCursor);
    setCursor(m_cursor);
    QLabel::enterEvent(event);
}

void SearchResultLabel::leaveEvent(QEvent *event)
{
    m_cursor.setShape(Qt::ArrowCursor);
    setCursor(m_cursor);
    QLabel::leaveEvent(event);
}

// ------------------------------------------------------------- SearchResultView

SearchResultView::SearchResultView(QWidget *parent) : QWidget(parent) {}

// deleteLater() leaves the rows alive until control returns to the event loop, so one that is
// still handling an event is not destroyed under it. The list is emptied at once, and labels() no
// longer returns them.
void SearchResultView::clearLabels()
{
    for (SearchResultLabel *label : qAsConst(m_labels))
        label->deleteLater();
    m_labels.clear();
}

FaqQuestionMap::const_iterator SearchResultView::fillColumn(int x, FaqQuestionMap::const_iterator it,
                                                            FaqQuestionMap::const_iterator end)
{
    // Each column ends or begins 15 pixels from the middle line: at a width of 570 the left one
    // covers 0 to 270, the right one 300 to 570, and the line runs at 285.
    const int columnWidth = width() / 2 - 15;
    int y = 0;
    while (it != end) {
        auto *label = new SearchResultLabel(columnWidth, kRowHeight, it.key(), it.value(), this);
        label->move(x, y);
        // A child created after its parent was shown stays hidden until it is shown itself.
        label->show();
        m_labels.append(label);
        ++it;
        // 52 is kRowStep + kRowHeight, so y + 52 is the bottom of the next row. At height 200 the
        // row at 162 is the last, as the next would end at 214: 7 rows. At height 281 the last row
        // is at 243: 10 rows. The iterator has already moved on, so the caller gets the first
        // entry not placed.
        if (height() < y + 52)
            break;
        y += kRowStep;
    }
    return it;
}

// Each catalogue keeps to its own column, and entries that do not fit are left out. If both are
// empty, the old rows are still removed.
void SearchResultView::fillCatalogColumns(const FaqQuestionMap &first, const FaqQuestionMap &second)
{
    clearLabels();
    if (first.isEmpty() && second.isEmpty())
        return;
    fillColumn(0, first.constBegin(), first.constEnd());
    fillColumn(width() / 2 + 15, second.constBegin(), second.constEnd());
    update();
}

void SearchResultView::fillResultColumns(const FaqQuestionMap &map)
{
    clearLabels();
    // The right column goes on where the left one stopped: of 12 matches 10 stand left and 2
    // right. Matches beyond the 20th are not shown.
    auto rest = fillColumn(0, map.constBegin(), map.constEnd());
    fillColumn(width() / 2 + 15, rest, map.constEnd());
    update();
}

void SearchResultView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::gray, 1));
    painter.drawLine(width() / 2, 10, width() / 2, height() - 10);
    QWidget::paintEvent(event);
}

// -------------------------------------------------------------- SearchResultWdt

SearchResultWdt::SearchResultWdt(QWidget *parent) : QWidget(parent)
{
    m_listWidth = GlobalData::instance()->language == 2 ? 690 : 570;

    m_view = new SearchResultView(this);
    m_view->setObjectName(QStringLiteral("faqList"));
    m_view->setFixedWidth(m_listWidth);
    m_view->setMinimumHeight(kListHeight);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("faqMessage"));
    m_message->setFixedSize(m_listWidth, kMessageHeight);
    m_message->hide();

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("faqHeader"));
    m_header->setFixedSize(m_listWidth, kHeaderHeight);
    m_firstName = new QLabel(m_header);
    m_firstName->setObjectName(QStringLiteral("faqCatalog1"));
    m_firstName->move(0, 15);
    // The names line up with the columns below: at 570 the second one starts at 285 + 15 = 300, as
    // the right column does.
    m_firstName->setFixedWidth(m_listWidth / 2 + 15);
    m_secondName = new QLabel(m_header);
    m_secondName->setObjectName(QStringLiteral("faqCatalog2"));
    m_secondName->move(m_listWidth / 2 + 15, 15);
    m_secondName->setFixedWidth(m_listWidth / 2 - 15);

    setFixedHeight(kMessageHeight + kHeaderHeight + kListHeight);
    setMinimumWidth(m_listWidth);
    reset();
}

// Brings back the catalogue layout after a search has hidden the header or resized the view. It
// leaves rows and catalogue names as they are.
void SearchResultWdt::reset()
{
    m_message->hide();
    m_header->move(0, 0);
    m_header->show();
    m_view->setFixedSize(m_listWidth, kListHeight);
    m_view->move(0, kHeaderHeight);
    m_view->show();
}

// Adds to the two maps without clearing them. A catalogue absent from the reply leaves its map
// alone and its name label with the previous text.
void SearchResultWdt::readCatalogs(const QByteArray &body, FaqQuestionMap &first, FaqQuestionMap &second)
{
    const FaqCatalogs catalogs = readFaqCatalogs(parseReply(body));
    if (catalogs.hasFirst) {
        m_firstName->setText(catalogs.firstName);
        for (auto it = catalogs.first.begin(); it != catalogs.first.end(); ++it)
            first.insert(it.key(), it.value());
    }
    if (catalogs.hasSecond) {
        m_secondName->setText(catalogs.secondName);
        for (auto it = catalogs.second.begin(); it != catalogs.second.end(); ++it)
            second.insert(it.key(), it.value());
    }
}

void SearchResultWdt::showCatalogs(const QByteArray &body)
{
    // reset() comes first because filling reads the view's height, which may still be 281 from a
    // search.
    reset();
    FaqQuestionMap first;
    FaqQuestionMap second;
    readCatalogs(body, first, second);
    m_view->fillCatalogColumns(first, second);
}

void SearchResultWdt::showSearchResults(const QByteArray &body)
{
    FaqQuestionMap map;
    const QJsonArray questions = parseReply(body);
    if (!questions.isEmpty())
        readQuestions(map, questions);
    // A malformed reply and a search without matches both end with an empty map and so show the
    // same message. The view is then only hidden; its old rows stay until the next fill.
    if (!map.isEmpty()) {
        m_message->hide();
        m_header->hide();
        m_view->setFixedSize(m_listWidth, kMessageHeight + kHeaderHeight + kListHeight);
        m_view->move(0, 0);
        m_view->show();
        m_view->fillResultColumns(map);
        return;
    }
    m_message->move(0, 0);
    m_message->setText(tr("搜索不到您想要的结果,您可以点击了解更多。"));
    m_message->show();
    m_header->hide();
    m_view->hide();
}
