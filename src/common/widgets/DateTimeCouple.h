#pragma once

#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

class QCalendarWidget;
class QTimer;

// A short self-hiding tip shown above a date-time field.
class TooltipLabelEx : public QLabel
{
    Q_OBJECT

public:
    explicit TooltipLabelEx(QWidget *parent = nullptr);

    QTimer *timer() const { return m_timer; }

private:
    QTimer *m_timer = nullptr;
};

// A read-only date-time field that drops down a calendar of the last three
// months, wide enough for its whole text. Its days are China's (the
// gateway's): its date-time is a wall time of China (Qt::OffsetFromUTC). A picked date is reported with selected(); the controller
// (DateTimeCouple) decides whether the field takes it.
class DateTimeEditLine : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr const char *kFormat = "yyyy-MM-dd hh:mm";

    DateTimeEditLine(bool isStart, QWidget *parent = nullptr);
    ~DateTimeEditLine() override;

    bool isStart() const { return m_isStart; }
    QDateTime dateTime() const { return m_dateTime; }
    QCalendarWidget *calendar() const { return m_calendar; }
    TooltipLabelEx *tip() const { return m_tip; }

    // Used by the controller.
    void takeDateTime(const QDateTime &value);
    // The calendar offers the last three months up to China's today, as of
    // now; called again each time it opens.
    void takeTodaysLimits();
    void showTip(const QString &text, bool isError);

signals:
    void selected(bool isStart, const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onDatePicked(const QDate &date);
    // At least 130 px, and as wide as a whole date and time in the field's
    // font and frame need.
    void fitWidth();

    bool m_isStart;
    QDateTime m_dateTime;
    QCalendarWidget *m_calendar = nullptr;
    TooltipLabelEx *m_tip = nullptr;
};

// Binds a start and an end field into a range of the last three months of
// China's days, whatever zone this machine is set to; "today" is China's
// today at the moment it is asked.
class DateTimeCouple : public QObject
{
    Q_OBJECT

public:
    explicit DateTimeCouple(QObject *parent = nullptr);

    bool setEditLines(DateTimeEditLine *a, DateTimeEditLine *b);
    // The last n days up to today 23:59; n = 8 only rewrites the texts.
    bool setRecentDays(int n);
    // Called before a search: a range whose end stood on China's today when
    // it was set follows China's today past its midnight (a preset of the
    // last n days is taken again for the new today; an end picked on today
    // moves on to the new today, the start stays). False when nothing moved.
    bool followToday();
    QDateTime startDateTime() const;
    QDateTime endDateTime() const;

public slots:
    void slotSelected(bool isStart, const QString &text);

private:
    void takeRecentDays(int n);

    QPointer<DateTimeEditLine> m_start;
    QPointer<DateTimeEditLine> m_end;
    int m_presetDays = 0;  // the range is the preset of the last n days
    QDate m_endsOnToday;   // China's today when the end was set on it
};
