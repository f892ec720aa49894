#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;

// The waybill-number search box: a line edit that accepts lists of numbers
// separated by commas or white space, and the "搜索" button; Enter in the
// line edit searches as the button does. Used by the
// monitoring page and by the weighing data review.
class MonitorSearchWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MonitorSearchWidget(QWidget *parent = nullptr);

    // The numbers of a text: full-width commas and line feeds count as
    // commas, commas as blanks; parts are trimmed and empty ones dropped.
    static QStringList splitWaybillNumbers(const QString &text);
    static QString validatorPattern() { return QStringLiteral("^([KX0-9]{12,15}[,，\\s]{1})*$"); }

    QLineEdit *lineEdit() const { return m_edit; }
    QPushButton *searchButton() const { return m_button; }
    void clearText();

signals:
    void startSearch(const QStringList &numbers);

public slots:
    void slotSearchFinished();
    void slotSearch();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *m_button;
    QLineEdit *m_edit;
};
