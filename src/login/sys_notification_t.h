/*
 * Declares a dialog that gets its texts, link and sequence id at construction but its database
 * separately, through setDatabase(), so a caller has to make that call before any step that needs
 * the database.
 */
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

// Pointers need no more than these names; code that calls into a returned widget must include its
// full header.
class CheckBox;
class DatabaseOperator;
class QLabel;
class QPushButton;
class QTextEdit;

// The system announcement of the login reply: title, text, "不再提示这条",
// and for an announcement that asks for it the jump to the newest installer.
class sys_notification_t : public QDialog
{
    Q_OBJECT
public:
    sys_notification_t(const QString &title, const QString &detail, bool jumpd, const QString &link,
                       const QString &seqId, QWidget *parent = nullptr);

    // Keeps the bare pointer: no destructor here deletes it, and it stays null until this call.
    void setDatabase(DatabaseOperator *database) { m_database = database; }

    CheckBox *hideBox() const { return m_hideBox; }
    QPushButton *actionButton() const { return m_button; }
    QLabel *titleLabel() const { return m_title; }
    QTextEdit *detailView() const { return m_detail; }

public slots:
    void slot_show(bool checked);
    void slot_jumped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    CheckBox *m_hideBox = nullptr;
    QString m_seqId;
    QString m_link;
    DatabaseOperator *m_database = nullptr;
    // A drag spans separate mouse events, so its state has to live in members between the
    // handlers.
    bool m_dragging = false;
    QPoint m_lastPosition;
    QLabel *m_title = nullptr;
    QTextEdit *m_detail = nullptr;
    QPushButton *m_button = nullptr;
};
