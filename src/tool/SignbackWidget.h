#pragma once

#include <QMap>
#include <QPointer>
#include <QWidget>

class BrowseTemplateLabel;
class HttpCommObject;
class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class check_picture_box_t;

// The "签单返还" page: the sign-back sample pictures of the shared map as a
// grid of tiles with tick boxes; "新增" uploads pictures (at most 22 in all,
// each under 300 KB, names unique), "删除" deletes the ticked ones on the
// server. An upload that got no answer, or was refused (such as
// "图片名称已存在" for a picture whose earlier upload lost its answer), is
// settled by the gateway's picture list: a picture it holds is shown, and
// counted as added.
class SignbackWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SignbackWidget(QWidget *parent = nullptr);

    // Rebuilds the list from the page's copy of the map.
    void refreshList();

    const QMap<QString, QString> &pictures() const { return m_pictures; }
    int selectedCount() const { return m_selected; }
    QCheckBox *counterBox() const { return m_counterBox; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *backButton() const { return m_backButton; }
    QListWidget *pictureList() const { return m_list; }
    QList<check_picture_box_t *> tiles() const;
    HttpCommObject *requestObject() const { return m_request; }
    BrowseTemplateLabel *viewer() const;

public slots:
    void slot_networkFinished(const QByteArray &body);
    void slot_networkError(const QString &text);
    void slot_add_cliecked();
    void slot_del_clicked();
    void slot_show_picture(QListWidgetItem *item);
    void sltoFreeBrowseWidget();
    void slot_all_checked(bool checked = false);
    void slot_status_changed(bool checked = false);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateCounter();
    // The gateway's pictures, every page of its list ("imgName" -> "url");
    // false when a page did not come (held then says nothing).
    bool readHeldPictures(QMap<QString, QString> *held);

    HttpCommObject *m_request = nullptr;
    QPushButton *m_backButton = nullptr;
    QCheckBox *m_counterBox = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QListWidget *m_list = nullptr;
    int m_selected = 0;
    QMap<QString, QString> m_pictures;
    QPointer<BrowseTemplateLabel> m_viewer;
};
