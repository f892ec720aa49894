#pragma once

#include <QCursor>
#include <QLabel>
#include <QList>
#include <QWidget>

#include "assistance/AssistReplies.h"

// A text or picture label that reports any mouse press as clicked().
class LabelButton : public QLabel
{
    Q_OBJECT
public:
    explicit LabelButton(const QString &text, QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QCursor m_cursor;
};

// One question row: ". " and the name (cut with an ellipsis to the width);
// a left click opens the question's page.
class SearchResultLabel : public QLabel
{
    Q_OBJECT
public:
    SearchResultLabel(int width, int height, const QString &name, const QString &url,
                      QWidget *parent = nullptr);

    QString url() const { return m_url; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_url;
    QCursor m_cursor;
};

// The list area: question rows in two columns split by a grey line.
class SearchResultView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 25;
    static constexpr int kRowStep = 27;

    explicit SearchResultView(QWidget *parent = nullptr);

    void clearLabels();
    // Catalogue 1 in the left column, catalogue 2 in the right one.
    void fillCatalogColumns(const FaqQuestionMap &first, const FaqQuestionMap &second);
    // Search results flowing from the left column into the right one.
    void fillResultColumns(const FaqQuestionMap &map);

    QList<SearchResultLabel *> labels() const { return m_labels; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Places rows of map from (x, 0) down; returns the entries not placed.
    FaqQuestionMap::const_iterator fillColumn(int x, FaqQuestionMap::const_iterator it,
                                             FaqQuestionMap::const_iterator end);

    QList<SearchResultLabel *> m_labels;
};

// The result panel of the FAQ page: catalogue view (two named columns),
// result view (search matches) or message view (nothing found).
class SearchResultWdt : public QWidget
{
    Q_OBJECT
public:
    explicit SearchResultWdt(QWidget *parent = nullptr);

    void showCatalogs(const QByteArray &body);
    void showSearchResults(const QByteArray &body);
    void reset();

    static QJsonArray parseReply(const QByteArray &body) { return parseFaqReply(body); }
    void readCatalogs(const QByteArray &body, FaqQuestionMap &first, FaqQuestionMap &second);
    static void readQuestions(FaqQuestionMap &map, const QJsonArray &questions)
    {
        readFaqQuestions(map, questions);
    }

    int listWidth() const { return m_listWidth; }

private:
    QLabel *m_message;
    QLabel *m_firstName;
    QLabel *m_secondName;
    QWidget *m_header;
    SearchResultView *m_view;
    int m_headHeight = 81;
    int m_listWidth = 570;
};
