/*
 * Turns typed or scanned text into a list of waybill numbers and hands it out through startSearch.
 * A button click and Enter both end in slotSearch, which locks the button before it emits. Whoever
 * handles the signal must call slotSearchFinished when done, for an empty list too, or neither way
 * starts another search.
 */
#include "MonitorSearchWidget.h"

#include "common/Styles.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

MonitorSearchWidget::MonitorSearchWidget(QWidget *parent)
    : QWidget(parent), m_button(new QPushButton(tr("搜索"), this)), m_edit(new QLineEdit(this))
{
    m_button->setObjectName(QStringLiteral("searchButton"));
    m_button->setMinimumSize(50, 30);
    m_button->setCheckable(true);
    m_button->setStyleSheet(Styles::outlineButton());

    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setMinimumSize(450, 30);
    m_edit->setPlaceholderText(tr("请输入运单号, 批量查询请用逗号或空格隔开"));
    m_edit->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid #d9d9d9}\t\t\t\t\t\t   "
                                         "QLineEdit:focus{border:2px solid #1c81db}"));
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(validatorPattern()), m_edit));

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    layout->addSpacing(5);
    layout->addStretch();

    connect(m_button, &QPushButton::clicked, this, &MonitorSearchWidget::slotSearch);
    // Enter searches as "搜索" does, whatever the validator makes of the text:
    // a scanner ends a number with Enter and no separator, and the line edit
    // would only report Enter for a text the validator accepts whole.
    m_edit->installEventFilter(this);
}

bool MonitorSearchWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // While a search runs the button is off, and so is Enter.
            if (m_button->isEnabled())
                slotSearch();
            // Swallowed even while the button is off, so the line edit does no Enter handling of
            // its own.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QStringList MonitorSearchWidget::splitWaybillNumbers(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    trimmed.replace(QChar(0xFF0C), QLatin1Char(','));
    trimmed.replace(QLatin1Char('\n'), QLatin1Char(','));
    // Comes last because the two replacements above yield commas: "A，B\nC" becomes "A,B,C" and
    // then "A B C".
    trimmed.replace(QLatin1Char(','), QLatin1Char(' '));
    QStringList numbers;
    for (const QString &part : trimmed.split(QLatin1Char(' '))) {
        const QString number = part.trimmed();
        // "1, 2" holds two blanks by now, which gives an empty part between the numbers.
        if (!number.isEmpty())
            numbers << number;
    }
    return numbers;
}

void MonitorSearchWidget::clearText()
{
    m_edit->clear();
}

void MonitorSearchWidget::slotSearchFinished()
{
    m_button->setChecked(false);
    m_button->setEnabled(true);
}

void MonitorSearchWidget::slotSearch()
{
    // A click has already toggled the checkable button but Enter has not, so the state is set
    // outright.
    m_button->setChecked(true);
    // Off before the signal goes out: a receiver that finishes at once re-enables the button, and
    // disabling it afterwards would leave it locked.
    m_button->setEnabled(false);
    emit startSearch(splitWaybillNumbers(m_edit->text()));
}
