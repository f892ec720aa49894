#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// One monthly card on the card page: a picture of its review state, a status
// badge, the card number and a band that offers or marks the default card or
// tells why the card was rejected. A click asks the page to make the card the
// default one or, in delete mode, to delete it.
class MonthlyCardWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MonthlyCardWidget(QWidget *parent = nullptr);

    // Review state: 1 approved, 2 rejected, 3 under review, 4 deleted; any
    // other value shows the rejected picture and "未通过".
    void setState(int state);
    int reviewState() const { return m_reviewState; }
    QString statusText() const { return m_statusText; }

    void setCardNumber(const QString &number);
    QString cardNumber() const { return m_cardNumber; }

    bool isHovered() const { return m_hovered; }
    // The text the band shows at the moment ("" when none).
    QString bandText() const;

    // Written by the page, which repaints the tile afterwards.
    QString reason;          // the server's remark on a rejected card
    bool isDefault = false;  // the account's default card
    bool deleteMode = false; // clicks delete the card

signals:
    void defaultClicked();
    void deleteCard();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The review state decides, never the badge's text (the clerk's language).
    bool approved() const;
    bool rejected() const;

    QString m_cardNumber;
    QString m_statusText;
    QPixmap m_statePicture;
    QPixmap m_deleteMark;
    int m_reviewState = 0;
    int m_rememberedState = 0;
    bool m_hovered = false;
};
