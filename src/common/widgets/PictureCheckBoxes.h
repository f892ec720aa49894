#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

// A 200 x 230 tile: a picture, and under it a check box with the picture's
// file name.
class check_picture_box_t : public QWidget
{
    Q_OBJECT

public:
    explicit check_picture_box_t(QWidget *parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    void setCheckBoxHidden(bool hidden);
    QString imagePath() const { return m_imagePath; }
    void setImagePath(const QString &path);

    QLabel *pictureLabel() const { return m_pictureLabel; }
    QLabel *captionLabel() const { return m_captionLabel; }
    QCheckBox *checkBox() const { return m_checkBox; }

signals:
    void stats_changed(bool checked = false);

private:
    QString m_imagePath;
    QLabel *m_pictureLabel = nullptr;
    QLabel *m_captionLabel = nullptr;
    QCheckBox *m_checkBox = nullptr;
};

// A check box drawn as a picture beside a grey text.
class CheckBox : public QWidget
{
    Q_OBJECT

public:
    explicit CheckBox(const QString &text, QWidget *parent = nullptr);

    void setChecked(bool checked);

    bool pressed = false;
    bool checked = false;
    QLabel *pictureLabel = nullptr;
    QLabel *textLabel = nullptr;

signals:
    void clicked(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// A radio button drawn as a picture beside a text. Exclusivity among several
// is the owner's task (it unchecks the others when one reports checked()).
class RadioBtn : public QWidget
{
    Q_OBJECT

public:
    explicit RadioBtn(const QString &text, QWidget *parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

    QLabel *pictureLabel = nullptr;
    QLabel *textLabel = nullptr;

signals:
    void checked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_checked = false;
    bool m_pressed = false;
};
