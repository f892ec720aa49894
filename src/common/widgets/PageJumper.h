#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The pagination bar under the paged lists: "<<", "<", a window of five
// numbered page buttons around the current page, ">", ">>", the page count and
// a jump box. Pages are counted from 0 in the interface of the bar and shown
// from 1. The owner reports the page count after every query with
// setTotalPages() and reloads on signalJump2Page().
class PageJumper : public QWidget
{
    Q_OBJECT

public:
    explicit PageJumper(QWidget *parent = nullptr);

    void setTotalPages(uint count);
    // Moves to page (clamped to the last page) without any signal.
    void setCurrentPage(uint page);

    uint totalPages() const { return m_pageCount; }
    uint currentPage() const { return m_currentPage; }

signals:
    // The current page changed to page (0-based).
    void signalJump2Page(uint page);
    // A control asked for page (0-based), whether or not it exists.
    void pageIndexClicked(uint page);

public slots:
    // A numbered page button was clicked.
    void slotJump2Page();

private:
    void jumpTo(uint target);
    void jumpFromBox(bool byReturn);
    void relabel();
    void showCount(const QString &count);
    void installValidator(int top);

    uint m_pageCount = 1;
    uint m_currentPage = 0;
    QString m_normalStyle;
    QString m_selectedStyle;
    QPushButton *m_prevButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_firstButton = nullptr;
    QPushButton *m_lastButton = nullptr;
    QLineEdit *m_jumpEdit = nullptr;
    QLabel *m_countLabel = nullptr;
    QList<QPushButton *> m_pageButtons;
};
