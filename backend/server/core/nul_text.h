#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace kestrel::backend {

// PostgreSQL texts end at a NUL, so a value holding one would reach a statement cut short (a filter
// naming fewer rows than it says, a password compared on its start). Every decoded value is checked
// with these and refused whole before anything runs.
inline bool holdsNul(const QString &text)
{
    return text.contains(QChar(0));
}

inline bool holdsNul(const QJsonValue &value)
{
    if (value.isString())
        return holdsNul(value.toString());
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray()) {
            if (holdsNul(item))
                return true;
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (holdsNul(it.key()) || holdsNul(it.value()))
                return true;
        }
    }
    return false;
}

inline bool holdsNul(const QList<QPair<QString, QString>> &items)
{
    for (const auto &[key, value] : items) {
        if (holdsNul(key) || holdsNul(value))
            return true;
    }
    return false;
}

} // namespace kestrel::backend
