#pragma once

#include <QDialog>
#include <QMap>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

class DatabaseOperator;
class HttpCommObject;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class TooltipLabel;

// Province -> (city -> districts), ordered by the names' character codes.
using FeedbackRegionTree = QMap<QString, QMap<QString, QStringList>>;

// The description editor of the feedback form.
class text_edit_t : public QTextEdit
{
    Q_OBJECT
public:
    explicit text_edit_t(QWidget *parent = nullptr);

signals:
    void insert_picture();
};

// The 新需求 page of the help dialog: a request with contact data and up to 15
// PNG pictures, posted to the feedback service.
class FeedbackWdt : public QWidget
{
    Q_OBJECT
public:
    static QString requestPath() { return QStringLiteral("/nqp-web/mycenter/f100"); }

    // The region tree the province and city lists are filled from; set once by
    // the application after it has read its regions (none: the lists stay empty).
    static void setRegionTree(const FeedbackRegionTree *tree);

    explicit FeedbackWdt(DatabaseOperator *database, QWidget *parent = nullptr);

    void initExceptionTypes();

    QByteArray archiveBytes() const { return m_archive; }
    QStringList pictureNames() const { return m_pictureNames; }

public slots:
    void slotSuccessed();
    void slotSubmit();
    void slotLoadPics();
    void slot_province_changed(const QString &province);
    void slotNetWorkError(const QString &text);
    void slotFinishedNetWork(const QByteArray &body);
    void slot_insert_picture();

private:
    void onTimeout();
    void showResult(bool success);

    DatabaseOperator *m_database;
    QString m_host;
    QLabel *m_pictureIcon;
    QLabel *m_pictureNamesLabel;
    text_edit_t *m_description;
    QLineEdit *m_contact;
    QLineEdit *m_phone;
    TooltipLabel *m_status;
    QStringList m_pictureNames;
    QByteArray m_archive;
    QTimer *m_timer;
    HttpCommObject *m_request;
    QMap<QString, QString> m_exceptionTypes;
    QComboBox *m_exceptionList;
    QComboBox *m_provinceList;
    QComboBox *m_cityList;
    QLineEdit *m_email;
    // The last submission got no answer that says what became of it.
    bool m_unconfirmed = false;
};

// Confirms a successful submission or offers 重新提交 after a failure.
class FeedbackResult : public QDialog
{
    Q_OBJECT
public:
    FeedbackResult(bool success, FeedbackWdt *form);

signals:
    void successed();
    void resubmit();

public slots:
    void slotSuccessed();
    void slotResubmit();

protected:
    void paintEvent(QPaintEvent *event) override;
};
