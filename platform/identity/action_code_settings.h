#pragma once

#include <QJsonObject>
#include <QString>

namespace kestrel::identity {

// Where the link in a verification or password-reset e-mail leads, and which app may open it.
// Empty fields are left out of the request.
struct ActionCodeSettings {
    QString url;
    bool handleCodeInApp = false;
    QString iOSBundleId;
    QString androidPackageName;
    bool androidInstallApp = false;
    QString androidMinimumVersion;
    QString linkDomain;

    // The fields as the send-code request names them (continueUrl, canHandleCodeInApp, ...).
    QJsonObject toRequestFields() const;
};

} // namespace kestrel::identity
