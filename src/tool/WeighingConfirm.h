#pragma once

// The frame of the weighing tool: a back button, the title, and beside a
// navigation tree the stack of its three pages (称重操作, 数据审核, 业务维护).

#include <QWidget>

class DatabaseOperator;
class QKXDataReview;
class QKXWeightAction;
class QKXWeightBussiness;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class QKXWeightConfirm : public QWidget
{
    Q_OBJECT

public:
    enum PageIndex { ActionPage = 0, ReviewPage = 1, BusinessPage = 2 };

    explicit QKXWeightConfirm(DatabaseOperator *db, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    QStackedWidget *stack() const { return m_stack; }
    QPushButton *backButton() const { return m_back; }
    QKXWeightAction *actionPage() const { return m_action; }
    QKXDataReview *reviewPage() const { return m_review; }
    QKXWeightBussiness *businessPage() const { return m_business; }

public slots:
    void slot_itemClicked(QTreeWidgetItem *item, int column);

private:
    void setupUi(DatabaseOperator *db);

    QPushButton *m_back = nullptr;
    QTreeWidget *m_tree = nullptr;
    QStackedWidget *m_stack = nullptr;
    QKXWeightAction *m_action = nullptr;
    QKXDataReview *m_review = nullptr;
    QKXWeightBussiness *m_business = nullptr;
};
