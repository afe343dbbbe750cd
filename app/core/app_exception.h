#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace kestrel {

// A failure the program raises itself. Its message is the sentence a screen may show; the text form
// ("Exception: " + message) is what `what()` gives and what error mapping strips again.
class AppException : public std::exception {
public:
    explicit AppException(QString message);

    const QString &message() const { return m_message; }
    QString toString() const;
    const char *what() const noexcept override;

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace kestrel
