#pragma once

// The volume presets of the weighing tool: the chooser dialog that lists the
// gateway's presets (kept in tb_weight_volume), searches, adds, edits and
// deletes them and hands back the one double-clicked; the add/edit dialog and
// its dimension validator.

#include <QDialog>
#include <QDoubleValidator>
#include <QPoint>
#include <QStringList>

#include "WeighingTables.h"

class DatabaseOperator;
class HttpThread;
class WeighingGatewayList;
class OrderHeaderView;
class PageJumper;
class QLineEdit;
class QPushButton;
class QKXWidgetTitleBar;

// 0 to 300 with two decimals; a text whose value is above 300 is refused
// while it is typed.
class QKXDoubleValidator : public QDoubleValidator
{
    Q_OBJECT

public:
    QKXDoubleValidator(double bottom, double top, int decimals, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
};

// Moves a frameless dialog while its title bar is dragged with the left button.
class TitleBarDrag : public QObject
{
    Q_OBJECT

public:
    TitleBarDrag(QWidget *window, QWidget *titleBar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    bool m_dragging = false;
    QPoint m_offset;
};

class QKXVolumeAdd : public QDialog
{
    Q_OBJECT

public:
    explicit QKXVolumeAdd(QWidget *parent = nullptr);

    // name, length, width, height as typed
    QStringList texts() const;
    void setTexts(const QStringList &texts);

    QLineEdit *nameEdit = nullptr;
    QLineEdit *lengthEdit = nullptr;
    QLineEdit *widthEdit = nullptr;
    QLineEdit *heightEdit = nullptr;

public slots:
    // "确定": the first failing check shows its tip; otherwise accepted.
    void checkInput();

private:
    QPushButton *m_okButton = nullptr;
};

class QKXVolume : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 10;
    static constexpr int kServerPageSize = 20;

    explicit QKXVolume(DatabaseOperator *db, QWidget *parent = nullptr);
    ~QKXVolume() override;

    // The requests (the slots ask through the dialogs first).
    void requestVolumes(int serverPage);
    void sendAdd(const QStringList &texts);
    void sendEdit(const QString &serSeqId, const QStringList &texts);
    void sendDelete(const QStringList &serSeqIds);
    // Whether a request is on its way (the action buttons wait for it).
    bool isBusy() const;

    QKXWeightSqlQueryModel *model() const { return m_model; }
    HttpThread *requestThread() const;
    PageJumper *pager() const { return m_pager; }

    QString listSql;
    int serverPage = 0;
    QStringList chosenVolume;
    int pageSize = kPageSize;

public slots:
    void slotSearch();
    void slotAdd();
    void slotEdit();
    void slotDelete();
    void slot_pageJump(uint page);
    void on_headerView_checkBox_clicked(bool checked);
    void slot_checkBoxClicked(const QModelIndex &index);
    void slot_threadFinished();
    void slotTableViewDoubleClicked(const QModelIndex &index);

private:
    void setupUi();
    void initList();
    void reloadList();
    void handleListReply(const QByteArray &body);
    // A page of the list did not come: the stored presets are shown, told.
    void listNotRefreshed();
    void handleSaveReply(const QByteArray &body);
    void handleDeleteReply(const QByteArray &body);

    DatabaseOperator *m_db;
    QString m_search; // the search text of the list shown (bound)
    QList<QStringList> m_gathered; // the presets of the list's pages come so far
    WeighingGatewayList *m_list = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QKXVolumeTableView *m_table = nullptr;
    OrderHeaderView *m_header = nullptr;
    QKXWeightSqlQueryModel *m_model = nullptr;
    QKXCheckBoxDelegate *m_delegate = nullptr;
    PageJumper *m_pager = nullptr;
};

// A delete body: the compact JSON array of the ids, as strings.
QByteArray weighingDeleteBody(const QStringList &ids);
