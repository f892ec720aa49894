#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPoint>
#include <QWidget>

class QPushButton;

// A line edit with the common input look: 1 px grey border, 2 px blue while it
// has the focus or after text was entered.
class CLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CLineEdit(QWidget *parent = nullptr);

    // When set, gaining and losing the focus emit editStart(true/false).
    bool emitFlag = false;

signals:
    void editStart(bool start);

public slots:
    void slot_textChanged(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A plain-text edit with the input look and a "识别" button in its bottom-right
// corner that hands the text, on one line, to address recognition.
class CPlainEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CPlainEdit(QWidget *parent = nullptr);

    void setButtonSize(qint16 width, qint16 height);
    QPushButton *recogniseButton() const { return m_button; }

signals:
    void parseTextEnabled(const QString &text);

public slots:
    void slot_buttonClicked();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButton();

    QPushButton *m_button = nullptr;
};

// A combo box that ignores the mouse wheel, so a page behind it scrolls instead.
class BaseComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit BaseComboBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// A check box that the mouse cannot change; code (and the space key) can.
class QKX_QCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit QKX_QCheckBox(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

// A combo box whose click is reported (click_es) instead of opening its list;
// the keyboard still opens the list.
class combobox_expand : public QComboBox
{
    Q_OBJECT

public:
    explicit combobox_expand(QWidget *parent = nullptr);

    void showPopup() override;
    void hidePopup() override;

signals:
    void click_es();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint m_pressPos;
};
