#pragma once

#include <QWidget>

class BaseComboBox;
class DatabaseOperator;
class QLineEdit;
class QPushButton;
class RadioBtn;

// The network page of the login screen's settings: no proxy, the system's
// proxy or the user's own HTTP/SOCKS5 proxy; stored in the system settings
// and applied at once.
class CommunicationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CommunicationWidget(DatabaseOperator *database, QWidget *parent = nullptr);

    void loadSettings();
    int choice() const { return m_choice; }

    RadioBtn *choiceButton(int index) const { return m_choices[index]; }
    BaseComboBox *kindCombo() const { return m_kind; }
    QLineEdit *serverEdit() const { return m_server; }
    QLineEdit *portEdit() const { return m_port; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *saveButton() const { return m_save; }

signals:
    void w_close();

public slots:
    void slot_RadioBtnClicked();
    void OnSave();

private:
    void setFieldsEnabled(bool on);

    DatabaseOperator *m_database = nullptr;
    int m_choice = 0;
    RadioBtn *m_choices[3] = {nullptr, nullptr, nullptr};
    BaseComboBox *m_kind = nullptr;
    QLineEdit *m_server = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_save = nullptr;
};
