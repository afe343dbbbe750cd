#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace kestrel::supabase {

// The query of one request with URLSearchParams' rules: keys may repeat, `set` replaces the first
// occurrence in place and drops the others, and the text is form-encoded in insertion order.
class QueryParams {
public:
    void append(const QString &key, const QString &value);
    void set(const QString &key, const QString &value);
    std::optional<QString> get(const QString &key) const;
    QList<QString> getAll(const QString &key) const;
    bool isEmpty() const { return m_entries.isEmpty(); }

    const QList<QPair<QString, QString>> &entries() const { return m_entries; }
    QByteArray encoded() const;

private:
    QList<QPair<QString, QString>> m_entries;
};

} // namespace kestrel::supabase
