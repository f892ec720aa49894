#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

class QTableWidget;
class QTableWidgetItem;
class DatabaseOperator;

// The operation-log tab: the newest 100 lines of the user's operation log,
// newest first; read when built and again on every selection of its tab.
class QOperationLogWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QOperationLogWidget(DatabaseOperator *database, QWidget *parent = nullptr);

    void loadLogs();
    void reload();

    QStringList lines() const { return m_lines; }
    QTableWidget *table() const { return m_table; }

public slots:
    void slot_itemPress(QTableWidgetItem *item);

private:
    void fillRows();

    DatabaseOperator *m_database;
    QStringList m_lines;
    QTableWidget *m_table;
};

// The help dialog 帮助反馈: FAQ search, help videos, the problem-report link,
// the feedback form and the operation log behind one tab bar. Built anew on
// every opening; the caller runs it modally.
class AssistDialog : public QDialog
{
    Q_OBJECT
public:
    enum Tab { FaqTab = 0, VideoTab, ProblemTab, FeedbackTab, LogTab };

    explicit AssistDialog(DatabaseOperator *database, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
