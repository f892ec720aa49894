#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The search box of the list pages: an edit and a search button. Return in the
// edit starts a search only while no search is running; the owner clears
// searchRunning when its search has finished.
class SearchLine : public QWidget
{
    Q_OBJECT

public:
    explicit SearchLine(QWidget *parent = nullptr);

    QString text() const;
    void clear();
    void selectAll();
    void setButtonVisible(bool visible);
    void setButtonOutlineStyle();
    void setPlaceholderAndButtonText(const QString &placeholder, const QString &buttonText);

    QLineEdit *searchEdit() const { return m_edit; }
    QPushButton *searchButton() const { return m_button; }

    bool searchRunning = false;

signals:
    void signalStartSearch();
    void signalQuitSearch();
    void signalButtonClicked();

public slots:
    void slotTextChanged(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_edit = nullptr;
    QPushButton *m_button = nullptr;
};
