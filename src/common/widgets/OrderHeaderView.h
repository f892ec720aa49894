#pragma once

#include <QHeaderView>
#include <QPixmap>

// The horizontal header of the list tables with a selection column: logical
// section 0 shows a check box that checks or unchecks all rows, section 146
// the caption "操作"; the selection column always stays in front.
class OrderHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    OrderHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

    static constexpr int kOperationSection = 146;

    // Widens every shown section narrower than its title, so that no caption is cut
    // at the width the table starts with (English titles are longer than the
    // Chinese ones the default widths were made for).
    void fitSectionsToTitles();
    // The width the section needs to paint its whole title.
    int titleWidth(int section) const;

signals:
    void checkStatus(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    void keepSelectionColumnFirst(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void paintSeparator(QPainter *painter, const QRect &rect) const;
    void fitSortedSections(int section);

    bool m_checked = false;
    int m_sortedSection = -1; // the section the last sort indicator stood in
    QPixmap m_checkedPicture;
    QPixmap m_uncheckedPicture;
};

// Draws a check picture (20 x 20) as a push-button label in a rectangle of the
// style's check-box indicator size centred in rect. Shared by the header and
// the check delegates.
void drawCheckPicture(QPainter *painter, const QRect &rect, const QIcon &icon, bool enabled,
                      bool checked, const QWidget *widget);
