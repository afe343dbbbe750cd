#pragma once

#include "backend/server/core/api_response.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <memory>
#include <optional>

namespace kestrel::backend {

// A request body written to a file of its own as it arrives, so a large upload never sits in
// memory. The file is created owner-only; it is deleted with the spool unless taken away with
// release() (after it was renamed into place).
class BodySpool {
public:
    // Creates `path`, which must not exist yet; check isOpen().
    explicit BodySpool(QString path);
    ~BodySpool();
    BodySpool(const BodySpool &) = delete;
    BodySpool &operator=(const BodySpool &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // False when the bytes could not be kept (disk full); the spool is then useless.
    bool append(const char *data, qsizetype size);
    // Flushes and closes the file; false when it could not be written out.
    bool finish();

    const QString &path() const { return m_path; }
    qint64 size() const { return m_size; }
    QByteArray md5() const { return m_md5.result(); }
    // The file is someone else's now (renamed away): it is not deleted.
    void release() { m_released = true; }

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    QCryptographicHash m_md5{QCryptographicHash::Md5};
    bool m_released = false;
};

// What becomes of a request's body while it arrives, decided from the request's head alone.
struct BodyPlan {
    qint64 maxBytes = -1;                 // -1: the server's own limit; 0: answered before the body
    std::optional<ApiResponse> tooLarge;  // the answer when over maxBytes (else the server's own)
    std::shared_ptr<BodySpool> spool;     // where the bytes go instead of memory, when set
};

} // namespace kestrel::backend
