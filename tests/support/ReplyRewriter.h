#pragma once

// A rewriting proxy in front of one route of the sandbox gateway, for tests
// of replies of the wrong shape: the route's own handler answers as ever
// (state, paging, sessions), then the test's function changes the reply's
// JSON envelope on its way out. The gateway stays as the real one is; only
// the test's route answers oddly. A reply that is no JSON object goes out
// unchanged; a request the route refuses before its handler (no session, a
// body that is no JSON) never reaches the rewrite.

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "SandboxGateway.h"

// Changes one reply's envelope; request is the request it answers.
using ReplyRewrite = std::function<void(const SandboxRequest &request, QJsonObject &envelope)>;

// Puts rewrite behind the handler of method and pattern as registered
// (e.g. "/a/{page}/{size}"; an empty method for a route of any method).
// False when the gateway has no such route.
inline bool rewriteReplies(SandboxGateway &gateway, const QByteArray &method,
                           const QString &pattern, ReplyRewrite rewrite)
{
    return gateway.wrapRoute(method, pattern, [rewrite](SandboxGateway::Handler inner) {
        return [inner, rewrite](const SandboxRequest &request, SandboxGateway &gw) {
            SandboxResponse response = inner(request, gw);
            const QJsonDocument doc = QJsonDocument::fromJson(response.body);
            if (!doc.isObject())
                return response;
            QJsonObject envelope = doc.object();
            rewrite(request, envelope);
            response.body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
            return response;
        };
    });
}

// The object at a path of keys inside the envelope ({"obj"}, {"obj",
// "f00Bos"}), changed by edit and put back.
inline void editObjectAt(QJsonObject &envelope, const QStringList &path,
                         const std::function<void(QJsonObject &)> &edit)
{
    if (path.isEmpty()) {
        edit(envelope);
        return;
    }
    QJsonObject inner = envelope.value(path.first()).toObject();
    editObjectAt(inner, path.mid(1), edit);
    envelope.insert(path.first(), inner);
}
