/*
 * Keeps query parameters as an ordered list of raw key and value pairs and searches it linearly by
 * key. Encoding happens in encoded(), so the stored texts must not be form-encoded beforehand.
 */
#include "platform/supabase/query_params.h"

#include "platform/supabase/query_encoding.h"

namespace kestrel::supabase {

void QueryParams::append(const QString &key, const QString &value)
{
    m_entries.append({key, value});
}

void QueryParams::set(const QString &key, const QString &value)
{
    bool replaced = false;
    for (qsizetype i = 0; i < m_entries.size();) {
        if (m_entries[i].first != key) {
            ++i;
        } else if (!replaced) {
            m_entries[i].second = value;
            replaced = true;
            ++i;
        } else {
            // The next entry moves into slot i, so the index must not advance here.
            m_entries.removeAt(i);
        }
    }
    if (!replaced)
        append(key, value);
}

std::optional<QString> QueryParams::get(const QString &key) const
{
    for (const auto &[name, value] : m_entries) {
        if (name == key)
            return value;
    }
    // Keeps a missing key distinct from one whose value is empty.
    return std::nullopt;
}

QList<QString> QueryParams::getAll(const QString &key) const
{
    QList<QString> values;
    for (const auto &[name, value] : m_entries) {
        if (name == key)
            values.append(value);
    }
    return values;
}

QByteArray QueryParams::encoded() const
{
    QByteArray out;
    for (const auto &[name, value] : m_entries) {
        // The first entry writes at least "=", so a non-empty buffer reliably means that a
        // separator is due.
        if (!out.isEmpty())
            out.append('&');
        out.append(encoding::formEncode(name));
        out.append('=');
        out.append(encoding::formEncode(value));
    }
    return out;
}

} // namespace kestrel::supabase
