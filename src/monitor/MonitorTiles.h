/*
 * Declares the status tiles of a monitoring page, the group that holds them and the popup for
 * exceptions. Inside the popup, seven slots each send one fixed group number through abcode, and a
 * tile has the matching AbCode signal to carry such a number outwards. The group keeps its tiles
 * by id, and its buttonClicked signal names the chosen one.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QWidget>

class DatabaseOperator;
class QLabel;
class QPushButton;

// The exception popup of the exception tile: seven categories with their
// counts in the current result, and "返回".
class QKXAbnormal : public QWidget
{
    Q_OBJECT

public:
    explicit QKXAbnormal(QWidget *parent = nullptr);

    static constexpr int kGroupCount = 7;
    // The count query of an exception group 1..7; empty for another number.
    static QString countQuery(int group);

    // The popup keeps a plain pointer and declares no destructor, so the database object stays
    // owned elsewhere and has to outlive its use here.
    void setDatabase(DatabaseOperator *db) { m_db = db; }
    void refreshCounts();
    QList<QPushButton *> categoryButtons() const { return m_buttons; }
    QList<QLabel *> counters() const { return m_counters; }
    QPushButton *backButton() const { return m_back; }

signals:
    void trytoclose();
    void abcode(int group);

public slots:
    // The numbers are the group numbers that countQuery takes; a category added here needs a
    // higher kGroupCount and a query of its own.
    void slot_sendback() { emit abcode(1); }
    void slot_forward() { emit abcode(2); }
    void slot_thirdpart() { emit abcode(3); }
    void slot_notsuccess() { emit abcode(4); }
    void slot_still() { emit abcode(5); }
    void slot_cancel() { emit abcode(6); }
    void slot_other() { emit abcode(7); }

private:
    void setupUi();
    void setupLayout();

    QList<QPushButton *> m_buttons;
    QList<QLabel *> m_counters;
    QPushButton *m_back = nullptr;
    QLabel *m_frame = nullptr;
    DatabaseOperator *m_db = nullptr;
};

// One status tile: icon, title, count and, on the exception tile, "详情".
class MonitorStatusWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MonitorStatusWidget(QWidget *parent = nullptr);
    ~MonitorStatusWidget() override;

    void setIcon(const QString &path);
    void setTitle(const QString &text);
    void setCount(int n);
    void hideDetailButton();
    void setId(int id) { m_id = id; }
    int id() const { return m_id; }
    bool isSelected() const { return m_selected; }
    QString countText() const;
    QPushButton *detailButton() const { return m_detail; }
    QKXAbnormal *popup() const { return m_popup; }

signals:
    void clicked(int id);
    void AbCode(int group);

public slots:
    void slotSelected(int id);
    void slotCliecked(bool checked = false);
    void slottoclose();
    void slot_sendcode(int group);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_icon;
    QLabel *m_count;
    QLabel *m_title;
    QPushButton *m_detail;
    QKXAbnormal *m_popup;
    // 0 until setId is called, a value the page gives to no tile.
    int m_id = 0;
    int m_hover = 0;
    bool m_selected = false;
};

// The group of status tiles: one selected at a time, and their counts.
class MonitorBtnGroup : public QObject
{
    Q_OBJECT

public:
    explicit MonitorBtnGroup(QObject *parent = nullptr);

    void addButton(MonitorStatusWidget *tile, int id);
    void clearSelection();
    void setCount(int id, int n);
    // Null for an id that was never added, since QMap::value falls back to a default-built
    // pointer.
    MonitorStatusWidget *button(int id) const { return m_tiles.value(id); }

signals:
    void buttonClicked(int id);

private:
    QMap<int, MonitorStatusWidget *> m_tiles;
};
