#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TitleBar;

// The styled check box of the province window.
class QKXCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    // Shows the region's name in the interface's language; region() is the
    // name a group stores.
    explicit QKXCheckBox(const QString &region, QWidget *parent = nullptr);
    QString region() const { return m_region; }

private:
    QString m_region;
};

// One group in the list: "name:provinces" and a red "X" that deletes it
// after a confirmation.
class QLabelPushButton : public QWidget
{
    Q_OBJECT
public:
    explicit QLabelPushButton(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    // What the button stands for (a group's name), told with deleteSignal:
    // never read back from the text it shows.
    void setKey(const QString &key) { m_key = key; }
    QString key() const { return m_key; }
    QPushButton *deleteButton() const { return m_button; }

signals:
    void deleteSignal(const QString &key);

private:
    void askDelete();

    QLabel *m_label;
    QPushButton *m_button;
    QString m_key;
};

// The dialog that asks for a group name: 1 after "确定", 0 after "取消".
class QKXMessageBoxEx : public QDialog
{
    Q_OBJECT
public:
    explicit QKXMessageBoxEx(QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString inputText() const;
    int result() const { return m_result; }
    QLineEdit *edit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void onok();
    void oncancel();

private:
    TitleBar *m_titleBar;
    QLineEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    int m_result = 0;
};

// The "自定义" window: the destination regions as check boxes ("海外"
// excludes the provinces), and the named groups of regions, which it edits
// and announces as one group string (ProvinceGroups). No server or database
// work of its own.
class QDestinationProvinceWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QDestinationProvinceWidget(QWidget *parent = nullptr);

    // Replaces the groups by the parsed string; neither rebuilds the list nor emits.
    void setProvinceGroups(const QString &groups);
    void rebuildGroupButtons();
    void publishGroups();
    void addGroup();
    void deleteGroup(const QString &name);
    void clearAndClose();

    QList<QKXCheckBox *> provinceBoxes;
    QKXCheckBox *overseasBox = nullptr;
    QMap<QString, QString> groupMap;

    QPushButton *addButton() const { return m_addButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QList<QLabelPushButton *> groupButtons() const;
    // The 35 regions in grid order.
    static const QStringList &regionNames();
    // A group as its list shows it: "name:region+region", the regions in the
    // interface's language (the group string keeps them as stored).
    static QString groupLine(const QString &name, const QString &regions);

signals:
    void updateProvinceData(const QString &groups);

public slots:
    void slotCheckBox(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setupTitleBar();
    void setupUi();
    void setTexts();
    void connectSignals();
    QList<QKXCheckBox *> allBoxes() const;

    QWidget *m_titleBarWidget = nullptr;
    QPushButton *m_titleClose = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QWidget *m_groupWidget = nullptr;
    QGridLayout *m_groupGrid = nullptr;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_pressTopLeft;
};
