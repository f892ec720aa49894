#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "SandboxGateway.h"
#include "TestSupport.h"

class DatabaseOperator;
class HttpCommObject;

// A TLS sandbox gateway on a free port and an application folder whose
// config.json names it as the gateway and trusts its certificate (unless told
// not to). GlobalData and the scripted message boxes start fresh; the session
// counts as active, with a token the gateway knows.
class SecurityFixture
{
public:
    explicit SecurityFixture(bool trustCertificate = true, bool tls = true);
    ~SecurityFixture();

    bool isValid() const { return m_valid; }
    SandboxGateway &gateway() { return m_gateway; }
    QJsonObject &state() { return m_gateway.state(QStringLiteral("security")); }
    TestAppDir &appDir() { return m_appDir; }

    // A database whose user file is open (for tb_pw_l2_flag); null on failure.
    DatabaseOperator *openUserDatabase(const QString &name = QStringLiteral("tester"));

private:
    TestAppDir m_appDir;
    SandboxGateway m_gateway;
    std::unique_ptr<DatabaseOperator> m_db;
    bool m_valid = false;
};

// The one request object a dialog owns (or the first of several), so that a
// test can shorten its time-out.
QList<HttpCommObject *> requestObjectsOf(QObject *dialog);

// Acts on modal dialogs as they open: each step gets the next modal widget
// that was not handled yet. Steps run from the event loop of the modal
// widget, so they click and type the way a person does.
class ModalScript : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void(QWidget *)>;

    ModalScript();
    void add(const Step &step) { m_steps.append(step); }
    int remaining() const { return m_steps.size(); }
    // Class names of the modal widgets handled so far, in order.
    QStringList seen() const { return m_seen; }

private:
    void poll();

    QTimer m_timer;
    QList<Step> m_steps;
    QStringList m_seen;
};

using SecurityLogCapture = ClientLogCapture;

// Types text into a widget key by key, characters outside ASCII included.
void typeText(QWidget *widget, const QString &text);

// The shown message boxes as "title|text" lines.
QStringList shownBoxLines();
