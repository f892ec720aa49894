#pragma once

#include <QDoubleValidator>

// A number validator that refuses a keystroke taking the value above top,
// while unfinished numbers within the range stay allowed.
class MyValidator : public QDoubleValidator
{
    Q_OBJECT

public:
    MyValidator(double bottom, double top, int decimals, QObject *parent);

    State validate(QString &input, int &pos) const override;
};
