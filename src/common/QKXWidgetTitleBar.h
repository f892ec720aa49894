#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// A simple blue title bar: picture, title and a close button. It moves
// nothing and closes nothing itself; the owner connects closeSig. Like
// TitleBar it keeps its colours over a styled parent page.
class QKXWidgetTitleBar : public QWidget
{
    Q_OBJECT

public:
    QKXWidgetTitleBar(const QString &title, const QString &picture, QWidget *parent = nullptr);

signals:
    void closeSig();

private:
    QLabel *m_pTitleLabel = nullptr;
};
