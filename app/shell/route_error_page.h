#pragma once

#include <QString>
#include <QWidget>

namespace kestrel {

// The router's own page for a location it cannot show: no route matches, or the redirect failed.
class RouteErrorPage : public QWidget {
    Q_OBJECT
public:
    explicit RouteErrorPage(QString error, QWidget *parent = nullptr);

    const QString &error() const { return m_error; }

Q_SIGNALS:
    // The "Go home" button: the caller decides where home is.
    void homeRequested();

private:
    QString m_error;
};

} // namespace kestrel
