/*
 * Joins two read-only calendar fields into one checked range. A press opens the field's calendar,
 * and a picked day travels as text through selected() to DateTimeCouple::slotSelected(), which
 * either writes it back with takeDateTime() or refuses it with a tip; the field never takes a pick
 * by itself. Presets skip that check and set both fields directly. m_presetDays and m_endsOnToday
 * record how the range was set, and followToday() relies on them to move it after midnight.
 * setEditLines() must succeed before the couple can do anything.
 */
#include "DateTimeCouple.h"

#include "NumberColumns.h"

#include "common/ChinaDays.h"
#include "common/Styles.h"
#include "platform/ChinaTime.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTimer>

namespace {

const char kCalendarStyle[] =
    "QCalendarWidget QToolButton#qt_calendar_prevmonth, QCalendarWidget QToolButton#qt_calendar_nextmonth,"
    "QCalendarWidget QToolButton#qt_calendar_monthbutton, QCalendarWidget QToolButton#qt_calendar_yearbutton"
    "{border:none;border-radius:3px;margin:3px;padding:3px;background:transparent;}"
    "QCalendarWidget QToolButton:hover, QCalendarWidget QToolButton:pressed"
    "{border:1px solid #D8D8D8;}"
    "QCalendarWidget QSpinBox#qt_calendar_yearedit{margin:0px;padding:0px 3px;}"
    "QCalendarWidget QToolButton::menu-indicator{image:none;}"
    "QCalendarWidget QTableView{border:none;}"
    "QCalendarWidget QWidget#qt_calendar_navigationbar{background-color:#1c81db;}";

// A day and time of China's (the gateway's) calendar.
QDateTime chinaWallTime(const QDate &date, const QTime &time)
{
    // The fixed offset keeps the day and time the same whatever zone the machine uses.
    return QDateTime(date, time, Qt::OffsetFromUTC, ChinaTime::kOffsetSeconds);
}

} // namespace

TooltipLabelEx::TooltipLabelEx(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_timer->stop();
        clear();
        hide();
    });
    hide();
}

// m_dateTime starts at the current time, but the field shows no text until takeDateTime() or
// setRecentDays(8) writes it.
DateTimeEditLine::DateTimeEditLine(bool isStart, QWidget *parent)
    : QLineEdit(parent)
    , m_isStart(isStart)
    , m_dateTime(ChinaTime::now())
{
    setMinimumHeight(30);
    setReadOnly(true);

    m_calendar = new QCalendarWidget;
    m_calendar->setWindowFlags(Qt::Popup);
    takeTodaysLimits();
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setStyleSheet(QString::fromLatin1(kCalendarStyle));
    m_calendar->hide();

    m_tip = new TooltipLabelEx(this);
    m_tip->setWindowFlags(Qt::Popup);

    connect(m_calendar, &QCalendarWidget::clicked, this, &DateTimeEditLine::onDatePicked);
    setStyleSheet(Styles::whiteBackground());
    fitWidth();
}

void DateTimeEditLine::fitWidth()
{
    // The style sheet's font counts once the field is polished.
    ensurePolished();
    const QString widest =
        NumberColumns::sample(NumberColumns::DateTimeMinutes, QFontMetrics(font()));
    setFixedWidth(qMax(130, NumberColumns::lineEditWidth(this, widest)));
}

void DateTimeEditLine::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitWidth();
}

DateTimeEditLine::~DateTimeEditLine()
{
    // The calendar was created without a parent, so nothing else would delete it.
    m_calendar->deleteLater();
}

void DateTimeEditLine::takeTodaysLimits()
{
    const QDate today = ChinaDays::today();
    // addMonths() falls back to the last day of a shorter month: on 31 May the first day offered
    // is 28 or 29 February.
    m_calendar->setDateRange(today.addMonths(-3), today);
}

void DateTimeEditLine::mousePressEvent(QMouseEvent *event)
{
    // The days up to China's today as of this opening.
    takeTodaysLimits();
    m_calendar->setSelectedDate(m_dateTime.date());
    m_calendar->show();
    if (m_calendar->isVisible()) {
        // Moved after show(), once the calendar has its real width. It is centred on the field's
        // left edge: with that edge at x = 400 and a calendar 250 wide, it starts at x = 275.
        const QPoint below = mapToGlobal(QPoint(0, height()));
        m_calendar->move(below.x() - m_calendar->width() / 2, below.y());
    }
    QLineEdit::mousePressEvent(event);
}

void DateTimeEditLine::onDatePicked(const QDate &date)
{
    m_calendar->hide();
    // The text must match kFormat, because slotSelected() parses it with that. Picking 5 March
    // 2024 gives "2024-03-05 00:00" in a start field and "2024-03-05 23:59" in an end field, so
    // both days count whole.
    const QString text = date.toString(QStringLiteral("yyyy-MM-dd"))
                         + (m_isStart ? QStringLiteral(" 00:00") : QStringLiteral(" 23:59"));
    emit selected(m_isStart, text);
}

void DateTimeEditLine::takeDateTime(const QDateTime &value)
{
    // Comparisons and searches use m_dateTime; the text is only its display. selected() is not
    // emitted, so writing a value cannot come back as a new pick.
    m_dateTime = value;
    setText(value.toString(QString::fromLatin1(kFormat)));
    m_calendar->setSelectedDate(value.date());
}

void DateTimeEditLine::showTip(const QString &text, bool isError)
{
    m_tip->resize(QFontMetrics(font()).horizontalAdvance(text) + 10, 25);
    // For a field 30 high the tip's top lies 26 pixels above the field, so its 25 pixels end just
    // short of it.
    m_tip->move(mapToGlobal(QPoint(-8, -(height() - 4))));
    m_tip->show();
    m_tip->setText(text);
    // Starting a running timer restarts it, so a tip that replaces another still gets its full
    // second.
    m_tip->timer()->start();
    m_tip->setFocus();
    m_tip->setStyleSheet(Styles::tip(isError));
}

DateTimeCouple::DateTimeCouple(QObject *parent)
    : QObject(parent)
{
}

bool DateTimeCouple::setEditLines(DateTimeEditLine *a, DateTimeEditLine *b)
{
    // Two starts or two ends are refused and an earlier binding stays; otherwise the arguments may
    // come in either order.
    if (!a || !b || a->isStart() == b->isStart())
        return false;
    m_start = a->isStart() ? a : b;
    m_end = a->isStart() ? b : a;
    // Binding the same pair again must not make one pick run the slot twice.
    connect(m_start, &DateTimeEditLine::selected, this, &DateTimeCouple::slotSelected,
            Qt::UniqueConnection);
    connect(m_end, &DateTimeEditLine::selected, this, &DateTimeCouple::slotSelected,
            Qt::UniqueConnection);
    return true;
}

void DateTimeCouple::slotSelected(bool isStart, const QString &text)
{
    if (!m_start || !m_end)
        return;
    const QDateTime read =
        QDateTime::fromString(text, QString::fromLatin1(DateTimeEditLine::kFormat));
    if (!read.isValid())
        return;
    // The parsed value is in the machine's local time, so only its date and time parts are carried
    // over into China's offset.
    const QDateTime picked = chinaWallTime(read.date(), read.time());
    DateTimeEditLine *field = isStart ? m_start.data() : m_end.data();
    const QDate today = ChinaDays::today();
    if (picked.date() > today) {
        field->showTip(tr("不能超过今日!"), true);
        return;
    }
    // The new value is checked against the other field, and a refused pick leaves the range
    // untouched. With an end of 2024-03-05 23:59, a start of 2024-03-05 00:00 passes and
    // 2024-03-06 00:00 does not. Equal times pass.
    if (isStart) {
        if (m_end->dateTime() < picked) {
            field->showTip(tr("开始时间不能晚于结束时间!"), true);
            return;
        }
    } else if (picked < m_start->dateTime()) {
        field->showTip(tr("结束时间不能早于开始时间!"), true);
        return;
    }
    field->takeDateTime(picked);
    // Picked by hand: no longer a preset; an end picked on today stays on
    // China's today (followToday).
    if (!isStart)
        m_endsOnToday = picked.date() == today ? today : QDate();
    m_presetDays = 0;
}

bool DateTimeCouple::setRecentDays(int n)
{
    if (n < 1 || !m_start || !m_end)
        return false;
    const QString format = QString::fromLatin1(DateTimeEditLine::kFormat);
    // The stored range, m_presetDays and m_endsOnToday all stay, so this does not select eight
    // days.
    if (n == 8) {
        m_start->setText(m_start->dateTime().toString(format));
        m_end->setText(m_end->dateTime().toString(format));
        return true;
    }
    takeRecentDays(n);
    m_end->showTip(tr("结束时间-现在"), false);
    m_start->showTip(tr("开始时间-%n天前", nullptr, n), false);
    return true;
}

void DateTimeCouple::takeRecentDays(int n)
{
    // Read once, so both ends and m_endsOnToday agree even if midnight passes meanwhile. With n =
    // 7 on 2024-03-10 the range is 2024-03-03 00:00 to 2024-03-10 23:59.
    const QDate today = ChinaDays::today();
    m_end->takeDateTime(chinaWallTime(today, QTime(23, 59, 0)));
    m_start->takeDateTime(chinaWallTime(today.addDays(-n), QTime(0, 0, 0)));
    m_presetDays = n;
    m_endsOnToday = today;
}

bool DateTimeCouple::followToday()
{
    const QDate today = ChinaDays::today();
    // An invalid m_endsOnToday marks an end that was picked on an earlier day and must not move.
    if (!m_start || !m_end || !m_endsOnToday.isValid() || m_endsOnToday >= today)
        return false;
    if (m_presetDays > 0) {
        takeRecentDays(m_presetDays);
    } else {
        m_end->takeDateTime(chinaWallTime(today, m_end->dateTime().time()));
        // Marks the move as done, so another call on the same day returns false.
        m_endsOnToday = today;
    }
    return true;
}

QDateTime DateTimeCouple::startDateTime() const
{
    return m_start ? m_start->dateTime() : QDateTime();
}

QDateTime DateTimeCouple::endDateTime() const
{
    return m_end ? m_end->dateTime() : QDateTime();
}
