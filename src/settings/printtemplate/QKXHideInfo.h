#pragma once

#include <QBitArray>
#include <QCheckBox>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class DatabaseOperator;
class QLabel;

// A hide-panel check box with an optional help icon right of its text.
class QKXHideInfoCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;

    void setHelpIconVisible(bool visible);
    QLabel *helpIcon() const { return m_helpIcon; }

private:
    QLabel *m_helpIcon = nullptr;
};

// The 40 hide-bit boxes of the template dialog: keeps bits and boxes in step,
// makes half/full address hiding exclusive, allows one logo option, and asks
// for consent before a sender or receiver phone is printed.
class QKXHideInfo : public QWidget
{
    Q_OBJECT

public:
    explicit QKXHideInfo(QWidget *parent = nullptr);

    void initUi(const QStringList &texts, const QBitArray &bits);
    void setHideBits(const QBitArray &bits);
    QBitArray hideBits() const { return m_bits; }
    void setPhoneActors(const QString &text);
    QString phoneActors() const;

    // Where consent answers are logged (table tb_logs); none: log file only.
    void setDatabase(DatabaseOperator *database) { m_database = database; }

    QKXHideInfoCheckBox *box(int bit) const { return m_boxes.value(bit); }

    // Answers the phone consent instead of the document window when set
    // (tests): given the document path, true for "同意".
    static std::function<bool(const QString &documentPath)> consentAnswer;

    bool askOnHide = true;
    QString senderPhoneActor;
    QString receiverPhoneActor;

signals:
    void commitDataSig();

public slots:
    void slot_checkBoxClicked(bool checked);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void setBit(int bit, bool on);
    void askPhoneConsent(bool sender);
    void writeLog(const QString &text);

    QBitArray m_bits;
    QList<QKXHideInfoCheckBox *> m_boxes;
    DatabaseOperator *m_database = nullptr;
};
