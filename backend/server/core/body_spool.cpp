/*
 * Writes a request body to a new file piece by piece while counting and hashing it. The order is
 * open, append, finish, then release once the file has been moved; m_fd at -1 marks a spool that
 * is closed or has failed.
 */
#include "backend/server/core/body_spool.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace kestrel::backend {

BodySpool::BodySpool(QString path)
    : m_path(std::move(path))
{
    // O_EXCL: never write into a file someone else put there.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

BodySpool::~BodySpool()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_released && !m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

bool BodySpool::append(const char *data, qsizetype size)
{
    if (m_fd < 0)
        return false;
    m_md5.addData(QByteArrayView(data, size));
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ::close(m_fd);
            // Later calls to append and finish now fail too, so a body with a gap cannot pass as
            // complete.
            m_fd = -1;
            return false;
        }
        // write may take only part of the data; the loop goes on with the rest.
        data += written;
        size -= written;
        m_size += written;
    }
    return true;
}

bool BodySpool::finish()
{
    if (m_fd < 0)
        return false;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return closed;
}

} // namespace kestrel::backend
