#pragma once

#include "UserFileFixture.h"

// The user's folder of UserFileFixture with the session "upload-session",
// for the uploads of print records.
class UploadFixture : public UserFileFixture
{
public:
    static constexpr const char *kToken = "upload-session";

    explicit UploadFixture(bool tls = true)
        : UserFileFixture(QString::fromLatin1(kToken), true, {}, tls)
    {
    }

    QJsonObject &state() { return m_gateway.state(QStringLiteral("printUpload")); }
};
