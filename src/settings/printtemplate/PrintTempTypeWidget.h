/*
 * Declares a thumbnail widget and the grid that owns a list of them. Thumbnails report clicks by
 * signal and hold their own mark, while the grid sees to it that a click leaves one mark and
 * passes the choice on. Dialogs listen to the grid's two signals and may preset the choice with
 * selectType().
 */
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// One thumbnail of the template type picker: sample picture, title and a
// magnify button.
class templateLabel : public QWidget
{
    Q_OBJECT

public:
    explicit templateLabel(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setImagePath(const QString &path);
    void setSelected(bool selected);
    QString imagePath() const { return m_imagePath; }
    // The label's text including the h4 tags that setTitle() adds.
    QString title() const;
    bool isSelected() const { return m_selected; }
    QPushButton *magnifyButton() const { return m_magnify; }
    QLabel *pictureLabel() const { return m_picture; }

signals:
    void templateClicked();
    void magnifyClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_picture = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_magnify = nullptr;
    QString m_imagePath;
    // Changed through setSelected(), which also repaints; setting it directly would leave the old
    // frame on screen.
    bool m_selected = false;
};

// Grid of template types of the template dialog; list position = type number.
class PrintTempTypeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PrintTempTypeWidget(QWidget *parent = nullptr);

    int selectedIndex() const;
    void selectType(int index, bool selected);

    // Null for a number outside the list, because QList::value() returns a default-constructed
    // pointer there.
    templateLabel *thumbnail(int type) const { return m_labels.value(type); }
    QWidget *customCaption() const { return m_customCaption; }
    QWidget *generalCaption() const { return m_generalCaption; }

    // Titles and pictures of the 11 types.
    static QString typeTitle(int type);
    static QString typePicture(int type);

signals:
    void signalMagnifyClicked(QString picturePath);
    // Emitted for clicks only, with the h4 tags removed from title; selectType() does not emit it.
    void signalTempName(QString title, int type);

public slots:
    void slot_itemClicked();
    void slotMagnifyClicked();

private:
    QList<templateLabel *> m_labels;
    QWidget *m_customCaption = nullptr;
    QWidget *m_generalCaption = nullptr;
};
