/*
 * A line edit and a button that turn typing and clicking into signals to start or quit a search;
 * the search itself is the owner's work. Both Return and the button emit signalStartSearch(), but
 * only Return looks at searchRunning and sets it. Emptying the edit, by the user or through
 * clear(), emits signalQuitSearch().
 */
#include "SearchLine.h"

#include "common/Styles.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

SearchLine::SearchLine(QWidget *parent)
    : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setTextMargins(5, 0, 40, 0);
    m_edit->setContentsMargins(0, 0, 0, 0);
    m_edit->setFixedHeight(30);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #eaeaea;}"));

    m_button = new QPushButton(this);
    m_button->setObjectName(QStringLiteral("searchButton"));
    m_button->setStyleSheet(QStringLiteral("QPushButton{ background-color:rgb(14,127,222); color:white}"));
    m_button->setFixedHeight(30);
    m_button->setCursor(Qt::PointingHandCursor);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);

    connect(m_edit, &QLineEdit::textChanged, this, &SearchLine::slotTextChanged);
    connect(m_button, &QPushButton::clicked, this, [this] {
        emit signalStartSearch();
        emit signalButtonClicked();
    });
}

QString SearchLine::text() const
{
    return m_edit->text();
}

void SearchLine::clear()
{
    m_edit->clear();
}

void SearchLine::selectAll()
{
    if (!m_edit->text().isEmpty())
        m_edit->selectAll();
}

void SearchLine::setButtonVisible(bool visible)
{
    m_button->setVisible(visible);
}

void SearchLine::setButtonOutlineStyle()
{
    m_button->setFixedHeight(30);
    m_button->setStyleSheet(Styles::outlineButton());
}

void SearchLine::setPlaceholderAndButtonText(const QString &placeholder, const QString &buttonText)
{
    m_edit->setPlaceholderText(placeholder);
    m_button->setText(buttonText);
    // The text's width plus 30 pixels of padding: a text 28 wide gives 58. An empty text measures
    // 0, which is within the limit of 4, so the button gets 65.
    int width = QFontMetrics(font()).horizontalAdvance(buttonText) + 30;
    if (width - 30 <= 4)
        width = 65;
    m_button->setFixedWidth(width);
}

void SearchLine::slotTextChanged(const QString &text)
{
    if (text.isEmpty())
        emit signalQuitSearch();
}

// QLineEdit leaves Return unaccepted after handling it, so the key reaches this parent widget.
void SearchLine::keyPressEvent(QKeyEvent *event)
{
    if (m_edit->hasFocus() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !searchRunning) {
        // Set before the signal: an owner that finishes its search within the slot can clear the
        // flag there, and it stays cleared.
        searchRunning = true;
        emit signalStartSearch();
    }
    QWidget::keyPressEvent(event);
}
