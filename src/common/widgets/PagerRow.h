#pragma once

#include <QWidget>

class QGridLayout;

// The foot of a paged list: what the list counts on the left, the pager on
// the right. Where the two do not fit side by side (a narrow window, a
// longer language, a long page count), the pager goes under the counts
// instead of being laid over them; it comes back beside them once there is
// room. It is never taller than its line or two: the list it belongs to
// takes the height to spare. A list that counts nothing passes no counts:
// the pager then stands alone at the right. Any row of two parts that must
// both read whole works the same way (the order list's status tiles and its
// buttons).
class PagerRow : public QWidget
{
public:
    PagerRow(QWidget *counts, QWidget *pager, QWidget *parent = nullptr);

    // The pager is under the counts.
    bool stacked() const { return m_stacked; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool stacked);
    void arrangeForWidth(int width);

    QWidget *m_counts;
    QWidget *m_pager;
    QGridLayout *m_grid;
    bool m_stacked = false;
};
