/*
 * Builds the prefixed UTF-8 text once, so what() can return a pointer without allocating.
 */
#include "app/core/app_exception.h"

namespace kestrel {

// m_what is made from m_message, so m_message must stay declared first.
AppException::AppException(QString message)
    : m_message(std::move(message))
    , m_what(toString().toUtf8())
{
}

QString AppException::toString() const
{
    return QStringLiteral("Exception: ") + m_message;
}

const char *AppException::what() const noexcept
{
    return m_what.constData();
}

} // namespace kestrel
