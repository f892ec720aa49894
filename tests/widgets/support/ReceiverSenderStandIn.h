#pragma once

// A stand-in for the sender panel's interface, as far as the receiver panels
// read it (the country combo of the Hmt and overseas senders), until the
// sender panels are in the tree.

#include <QComboBox>
#include <QPair>
#include <QWidget>

class SenderAbstractWidget : public QWidget
{
public:
    explicit SenderAbstractWidget(QWidget *parent = nullptr) : QWidget(parent)
    {
        countryCombo = new QComboBox(this);
    }
    virtual QPair<QString, QString> currentCountry()
    {
        return {countryCombo->currentText(), countryCombo->currentData().toString()};
    }

    QComboBox *countryCombo = nullptr;
};
