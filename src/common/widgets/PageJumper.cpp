#include "PageJumper.h"

#include "common/GlobalData.h"
#include "common/Styles.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const char kNormalStyle[] =
    "QPushButton{ border-style: solid; padding: 5px; border-width: 1px; border-radius: 3px; "
    "border-color: #c5c5c5; color: #367fee; } "
    "QPushButton:checked{ border-style: solid; padding: 5px; border-width: 1px; border-radius: 3px; "
    "border-color: #c5c5c5; color: #367fee; background-color:#3da5fc; } "
    "QPushButton:hover{ background-color: rgb(14, 127, 210); color: #ffffff }";
const char kSelectedStyle[] =
    "QPushButton{border-style: solid; padding: 5px; border-width: 1px; border-radius: 3px; "
    "border-color: #c5c5c5; color: #367fee; background-color:#3da5fc; }";

// The page (0-based) a numbered button stands for.
const char kPageProperty[] = "page";

// A button of the bar: as wide as the bar's look wants where the row has
// room, narrower where it has not (a narrow window, a longer language), but
// never narrower than its text.
class PagerButton : public QPushButton
{
public:
    PagerButton(const QString &text, int preferredWidth, int textMargin, QWidget *parent)
        : QPushButton(text, parent), m_preferred(preferredWidth), m_margin(textMargin)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QSize least = minimumSizeHint();
        return QSize(qMax(m_preferred, least.width()), least.height());
    }
    QSize minimumSizeHint() const override
    {
        const QSize own = QPushButton::sizeHint();
        return QSize(qMax(own.width(), fontMetrics().horizontalAdvance(text()) + m_margin),
                     own.height());
    }

private:
    int m_preferred;
    int m_margin;
};

} // namespace

PageJumper::PageJumper(QWidget *parent)
    : QWidget(parent)
    , m_normalStyle(QString::fromLatin1(kNormalStyle))
    , m_selectedStyle(QString::fromLatin1(kSelectedStyle))
{
    const bool english = GlobalData::instance()->language == GlobalData::Language_English;

    // The style's padding and border: 12 pixels around the text.
    auto makeButton = [this](const QString &text, const QString &name) {
        QPushButton *button = new PagerButton(text, 50, 12, this);
        button->setObjectName(name);
        button->setStyleSheet(m_normalStyle);
        return button;
    };
    m_firstButton = makeButton(QStringLiteral("<<"), QStringLiteral("firstButton"));
    m_prevButton = makeButton(QStringLiteral("<"), QStringLiteral("prevButton"));
    m_nextButton = makeButton(QStringLiteral(">"), QStringLiteral("nextButton"));
    m_lastButton = makeButton(QStringLiteral(">>"), QStringLiteral("lastButton"));
    for (int i = 0; i < 5; ++i)
        m_pageButtons.append(makeButton(QString(), QStringLiteral("pageButton%1").arg(i)));

    // The labels take the width of their text, so that neither a longer
    // language nor a long page count is clipped or leaves a gap.
    auto makeLabel = [this](const QString &text) { return new QLabel(text, this); };
    // English puts its one word before the count ("Total pages: 3"), so that
    // one page reads as well as many.
    QLabel *totalLabel =
        makeLabel(english ? tr("总共", "before the page count, English: total pages") : tr("总共"));
    m_countLabel = makeLabel(QString());
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_countLabel->setAlignment(Qt::AlignCenter);
    showCount(QString());
    QLabel *pageLabel = makeLabel(tr("页"));
    pageLabel->setVisible(!english);
    // English reads "Go to page [ ]": the word after the box is Chinese word order only.
    QLabel *toLabel = makeLabel(english ? tr("到", "before the page box, English: go to page") : tr("到"));
    m_jumpEdit = new QLineEdit(this);
    m_jumpEdit->setObjectName(QStringLiteral("jumpEdit"));
    m_jumpEdit->setFixedWidth(40);
    installValidator(1);
    QLabel *pageLabel2 = makeLabel(tr("页"));
    pageLabel2->setVisible(!english);
    QPushButton *jumpButton = new PagerButton(tr("跳转"), english ? 65 : 40, 16, this);
    jumpButton->setObjectName(QStringLiteral("jumpButton"));
    jumpButton->setFixedHeight(32);
    jumpButton->setStyleSheet(Styles::outlineButtonPressedPicture());

    auto *layout = new QHBoxLayout(this);
    // No margin at the sides: the row it stands in has its own.
    int top = 0;
    int bottom = 0;
    layout->getContentsMargins(nullptr, &top, nullptr, &bottom);
    layout->setContentsMargins(0, top, 0, bottom);
    layout->setSpacing(2);
    layout->addStretch();
    layout->addWidget(m_firstButton);
    layout->addWidget(m_prevButton);
    for (QPushButton *button : qAsConst(m_pageButtons))
        layout->addWidget(button);
    layout->addWidget(m_nextButton);
    layout->addWidget(m_lastButton);
    layout->addSpacing(5);
    layout->addWidget(totalLabel);
    layout->addSpacing(3);
    layout->addWidget(m_countLabel);
    layout->addSpacing(3);
    layout->addWidget(pageLabel);
    layout->addSpacing(5);
    layout->addWidget(toLabel);
    layout->addSpacing(3);
    layout->addWidget(m_jumpEdit);
    layout->addWidget(pageLabel2);
    layout->addSpacing(1);
    layout->addWidget(jumpButton);

    for (QPushButton *button : qAsConst(m_pageButtons))
        connect(button, &QPushButton::clicked, this, &PageJumper::slotJump2Page);
    connect(m_firstButton, &QPushButton::clicked, this, [this] { jumpTo(0); });
    // Unsigned arithmetic: "<" on page 0 asks for a page that does not exist.
    connect(m_prevButton, &QPushButton::clicked, this, [this] { jumpTo(m_currentPage - 1u); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { jumpTo(m_currentPage + 1u); });
    connect(m_lastButton, &QPushButton::clicked, this, [this] { jumpTo(m_pageCount - 1u); });
    connect(jumpButton, &QPushButton::clicked, this, [this] { jumpFromBox(false); });
    connect(m_jumpEdit, &QLineEdit::returnPressed, this, [this] { jumpFromBox(true); });
}

void PageJumper::installValidator(int top)
{
    // The box owns its validators; each call installs a new one.
    m_jumpEdit->setValidator(new QIntValidator(1, top, m_jumpEdit));
}

void PageJumper::setTotalPages(uint count)
{
    if (count <= 1) {
        m_pageCount = 1;
        m_currentPage = 0;
        m_pageButtons.at(0)->setText(QStringLiteral("1"));
        m_pageButtons.at(0)->setProperty(kPageProperty, 0u);
        m_pageButtons.at(0)->setStyleSheet(m_selectedStyle);
        m_pageButtons.at(0)->setVisible(true);
        for (int i = 1; i < m_pageButtons.size(); ++i)
            m_pageButtons.at(i)->setVisible(false);
        m_firstButton->setEnabled(false);
        m_prevButton->setEnabled(false);
        m_nextButton->setEnabled(false);
        m_lastButton->setEnabled(false);
        showCount(QStringLiteral("1"));
        m_jumpEdit->clear();
        installValidator(1);
        return;
    }
    m_pageCount = count;
    showCount(QString::number(count));
    m_jumpEdit->clear();
    installValidator(int(qMin<uint>(count, uint(INT_MAX))));
    if (m_currentPage >= count)
        m_currentPage = count - 1;
    const int shown = int(qMin<uint>(count, 5));
    for (int i = 0; i < m_pageButtons.size(); ++i)
        m_pageButtons.at(i)->setVisible(i < shown);
    relabel();
}

void PageJumper::showCount(const QString &count)
{
    // At least two digits wide, and never narrower than the count: a row
    // short of room takes it from the buttons, not from the number.
    m_countLabel->setText(count);
    const QFontMetrics metrics = m_countLabel->fontMetrics();
    m_countLabel->setMinimumWidth(
        qMax(metrics.horizontalAdvance(QStringLiteral("00")), metrics.horizontalAdvance(count)));
}

void PageJumper::setCurrentPage(uint page)
{
    m_jumpEdit->clear();
    m_currentPage = page < m_pageCount ? page : m_pageCount - 1;
    relabel();
}

void PageJumper::relabel()
{
    const uint c = m_currentPage;
    const uint p = m_pageCount;
    uint first = 1; // label of the first numbered button
    int count = 5;
    if (p <= 5) {
        count = int(p);
    } else if (c <= 2) {
        first = 1;
    } else if (c + 2 < p - 1) {
        first = c - 1;
    } else {
        first = p - 4;
    }
    for (int i = 0; i < m_pageButtons.size(); ++i) {
        QPushButton *button = m_pageButtons.at(i);
        if (i >= count) {
            button->setStyleSheet(m_normalStyle);
            continue;
        }
        const uint label = first + uint(i);
        button->setText(QString::number(label));
        button->setProperty(kPageProperty, label - 1);
        button->setStyleSheet(label == c + 1 ? m_selectedStyle : m_normalStyle);
    }
    m_firstButton->setEnabled(c != 0);
    m_prevButton->setEnabled(c != 0);
    m_nextButton->setEnabled(c != p - 1);
    m_lastButton->setEnabled(c != p - 1);
}

void PageJumper::jumpTo(uint target)
{
    emit pageIndexClicked(target);
    if (target == m_currentPage || target >= m_pageCount)
        return;
    m_jumpEdit->clear();
    m_currentPage = target;
    relabel();
    emit signalJump2Page(target);
}

void PageJumper::slotJump2Page()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    // The page the button stands for, never read back from its label.
    const QVariant page = button->property(kPageProperty);
    if (page.isValid() && page.toUInt() < m_pageCount)
        jumpTo(page.toUInt());
}

void PageJumper::jumpFromBox(bool byReturn)
{
    const QString text = m_jumpEdit->text();
    if (text.isEmpty())
        return;
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok)
        return;
    if (byReturn) {
        if (number - 1 < 0)
            return;
        jumpTo(uint(number - 1));
        return;
    }
    if (number > 0)
        jumpTo(uint(number - 1));
}
