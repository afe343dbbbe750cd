#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel::backend {

// A multipart/form-data body (RFC 7578) split into its parts.
class MultipartForm {
public:
    struct Part {
        QString name;
        std::optional<QString> fileName; // present for file parts
        QByteArray contentType;
        QByteArray data;
    };

    // Nothing, with error set, when the content type names no boundary or the body is not well formed.
    static std::optional<MultipartForm> parse(const QByteArray &contentType, const QByteArray &body, QString *error);
    static bool isMultipart(const QByteArray &contentType);

    const QList<Part> &parts() const { return m_parts; }
    // The first part carrying a file name, whatever its field name (clients send it under "").
    const Part *firstFile() const;
    // The value of a plain field, or nothing.
    std::optional<QByteArray> field(const QString &name) const;

private:
    QList<Part> m_parts;
};

} // namespace kestrel::backend
