#pragma once

#include <QMetaObject>
#include <QObject>

namespace kestrel::identity {
class IdentityClient;
}

namespace kestrel {

// The router's refresh signal: notifies on every sign-in and sign-out of the identity provider,
// whoever the event carries.
class AuthRefreshNotifier : public QObject {
    Q_OBJECT
public:
    // Listens to the process's identity provider.
    explicit AuthRefreshNotifier(QObject *parent = nullptr);
    explicit AuthRefreshNotifier(identity::IdentityClient &identity, QObject *parent = nullptr);
    ~AuthRefreshNotifier() override;

    // Ends the subscription; no notification follows.
    void dispose();

Q_SIGNALS:
    void notified();

private:
    QMetaObject::Connection m_subscription;
};

} // namespace kestrel
