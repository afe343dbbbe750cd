/*
 * Holds the parts of a backend failure and writes them as one text, opened by the type name the
 * subclass gives.
 */
#include "platform/supabase/supabase_exceptions.h"

namespace kestrel::supabase {

SupabaseException::SupabaseException(QString message, int status, QString code, QString details, QString hint)
    : m_message(std::move(message))
    , m_status(status)
    , m_code(std::move(code))
    , m_details(std::move(details))
    , m_hint(std::move(hint))
{
}

QString SupabaseException::toString() const
{
    QString text = typeName() + QStringLiteral("(message: ") + m_message;
    // Zero, the default, means no status and is left out, like the empty texts below.
    if (m_status != 0)
        text += QStringLiteral(", statusCode: ") + QString::number(m_status);
    if (!m_code.isEmpty())
        text += QStringLiteral(", code: ") + m_code;
    if (!m_details.isEmpty())
        text += QStringLiteral(", details: ") + m_details;
    if (!m_hint.isEmpty())
        text += QStringLiteral(", hint: ") + m_hint;
    return text + QLatin1Char(')');
}

const char *SupabaseException::what() const noexcept
{
    // Built on first use and kept in a member, because the returned pointer must stay valid after
    // this call.
    if (m_what.isEmpty())
        m_what = toString().toUtf8();
    return m_what.constData();
}

} // namespace kestrel::supabase
