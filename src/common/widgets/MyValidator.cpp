/*
 * Turns the base class's Intermediate into Invalid once the text reads, in the validator's locale,
 * as a number above top; other results pass unchanged.
 */
#include "MyValidator.h"

MyValidator::MyValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
}

QValidator::State MyValidator::validate(QString &input, int &pos) const
{
    const State state = QDoubleValidator::validate(input, pos);
    if (state == Intermediate) {
        bool ok = false;
        const double value = locale().toDouble(input, &ok);
        if (ok && value > top())
            return Invalid;
    }
    return state;
}
