#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace kestrel {

namespace identity {
struct IdentityUser;
}

class AuthRefreshNotifier;

// Stands where the route table's first screen will be: names the path that start-up would open.
class FirstScreenPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit FirstScreenPlaceholder(AuthRefreshNotifier &refresh, QWidget *parent = nullptr);

    // A verified owner: "/dashboard"; an unverified one: "/email-verified"; nobody signed in: "/w/clock"
    // with a stored companion session, else "/login".
    static QString firstLocation(const std::optional<identity::IdentityUser> &owner, bool companionSession);

    QString location() const { return m_location; }

private:
    void refresh();

    QLabel *m_path;
    QString m_location;
};

} // namespace kestrel
