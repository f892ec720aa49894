#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DatabaseOperator;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TitleBar;

// "显示设置" of the order lists: which columns show, the two after-print
// dialogs and the rows per page. Edits displayColumnFlags and the two
// GlobalData switches on OK only; storing them is the caller's step (store),
// run before the dialog closes.
class show_setting : public QDialog
{
    Q_OBJECT
public:
    // kind is kept for the callers' sake; every list behaves the same.
    show_setting(QWidget *parent, int kind);

    // The 63 boxes of the column flags, in entry order.
    QList<QCheckBox *> columnBoxes() const { return m_columnBoxes; }
    // "显示10行" .. "显示100行".
    QList<QCheckBox *> pageSizeBoxes() const { return m_pageSizeBoxes; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    TitleBar *titleBar() const { return m_titleBar; }

    // Stores what OK took: an empty text when stored, else the refusal the
    // clerk is told while the dialog stays open with the boxes as ticked and
    // the settings in use as they were. Unset: OK only takes them.
    std::function<QString()> store;
    // The store of the order lists' settings into db's file.
    static std::function<QString()> storeInto(DatabaseOperator *db);

signals:
    void saveClicked();

public slots:
    void onok();
    void oncancel();
    void slot_countClicked(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setupUi();
    void addSection(const QString &title, const QString &icon, const QStringList &captions,
                    bool pageSizes);
    void addButtons();

    int m_kind;
    int m_offset = 0;
    QVBoxLayout *m_layout = nullptr;
    TitleBar *m_titleBar = nullptr;
    QList<QCheckBox *> m_columnBoxes;
    QList<QCheckBox *> m_pageSizeBoxes;
    QList<QLabel *> m_sectionLabels;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

// "显示设置" of the monitoring page's route list: 52 boxes stored as a text of
// "1"/"0" in route_info and mirrored in GlobalData::routeDisplayFlags.
class show_settingRoute : public QDialog
{
    Q_OBJECT
public:
    show_settingRoute(QWidget *parent, DatabaseOperator *db);

    // The text of an empty route_info: the first 17 columns shown.
    static QString defaultFlags() { return QString(17, QLatin1Char('1')); }
    // The 52 captions in box order.
    static QStringList captions();

    QList<QCheckBox *> boxes() const { return m_boxes; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

public slots:
    void onok();
    void oncancel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setupUi();
    void loadRouteFlags();

    DatabaseOperator *m_db;
    TitleBar *m_titleBar = nullptr;
    QList<QCheckBox *> m_boxes;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
