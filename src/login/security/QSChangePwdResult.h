#pragma once

#include <QDialog>
#include <QString>

class QPushButton;

// The notice after a login that names the platforms on which the account can
// now log in. The creator sets the two texts, calls setupUi() and show()s it.
class QSChangePwdResult : public QDialog
{
    Q_OBJECT

public:
    explicit QSChangePwdResult(QWidget *parent = nullptr);

    void setupUi();

    QString titleText;
    QString messageText;
};
