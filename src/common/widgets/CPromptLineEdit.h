#pragma once

#include "GoodsInfoSearch.h"

#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QVariant>
#include <QWidget>

class QLabel;
class QValidator;

// A line edit that reports when it gains (true) and loses (false) the focus.
class LineEditPlus : public QLineEdit
{
    Q_OBJECT

public:
    explicit LineEditPlus(QWidget *parent = nullptr);

signals:
    void editStart(bool start);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A combo box that reports Return on a non-empty text and gaining the focus.
class InputComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit InputComboBox(QWidget *parent = nullptr);

signals:
    void returnPressed();
    void editStart(bool start);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};

// The labelled input field of the order-entry panels: required star, caption,
// optional help icon with a red tip, and a line edit (kind 0) or a combo box
// (kind 2). The field forwards the editor's signals under its own name.
class CPromptLineEdit : public QWidget
{
    Q_OBJECT

public:
    enum Kind { LineEditKind = 0, TextEditKind = 1, ComboBoxKind = 2 };

    // Kind 1 (multi-line) is not offered: it builds a line-edit field.
    CPromptLineEdit(bool required, int kind, QWidget *parent = nullptr);

    void setLabelText(const QString &text);
    void setRequired(bool required);
    void setText(const QString &text);
    QString text() const;
    void clear();
    void setPlaceholderText(const QString &text);
    void setEditorToolTip(const QString &text);
    void setMaxLength(int length);
    void setValidator(const QValidator *validator);
    void setRegExp(const QString &pattern);
    void focusEditor();
    void setHelpText(const QString &text);
    void setHelpIconVisible(bool visible);
    void setComboItems(const QStringList &items);
    void setGoodsItems(const QList<GoodsInfoSearch> &items);
    void setComboEditable(bool editable);
    QVariant currentData() const;
    void showHelpTip();

    int kind() const { return m_kind; }
    QLabel *captionLabel() const { return m_captionLabel; }
    QLabel *starLabel() const { return m_starLabel; }
    QLabel *helpIcon() const { return m_helpIcon; }
    LineEditPlus *lineEdit() const { return m_lineEdit; }
    InputComboBox *comboBox() const { return m_comboBox; }

signals:
    void textChanged(const QString &text);
    void cursorPositionChanged(int oldPos, int newPos);
    void returnPressed();
    void editingFinished();
    void selectionChanged();
    void editStart(bool start);
    void goodsNameComboxChanged(const GoodsInfoSearch &goods);

public slots:
    void slot_comboxCurrentText();
    void slotComboBoxFocus(const QString &text);
    void slotTextEdited(const QString &text);
    void slotTextChanged();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QWidget *editor() const;

    QLabel *m_captionLabel = nullptr;
    LineEditPlus *m_lineEdit = nullptr;
    InputComboBox *m_comboBox = nullptr;
    int m_kind = LineEditKind;
    QLabel *m_starLabel = nullptr;
    QLabel *m_helpIcon = nullptr;
    QString m_helpText;
    QValidator *m_regExpValidator = nullptr;
};

// Shows text as a tool tip at the global position pos and turns the
// application's tool-tip text red (it stays red for later tool tips).
void showRedToolTip(const QPoint &pos, const QString &text);
