#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace kestrel {

// A JSON value of another type than its key allows.
class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const QString &message);
};

// Reads typed values out of a JSON map. Absent and null give the fallback; any other type than
// the one asked for throws JsonTypeError, so no half-read record is ever made.
class JsonFieldReader {
public:
    explicit JsonFieldReader(QJsonObject json);

    QString text(const QString &key, const QString &fallback = {}) const;
    // A nullable text column: none when absent or null, so an empty text stays a value.
    std::optional<QString> optionalText(const QString &key) const;
    // A JSON number without a fractional part that fits an int.
    int integer(const QString &key, int fallback) const;
    // Any JSON number, truncated toward zero (and held to the int range).
    int truncatedInteger(const QString &key, int fallback) const;
    // Any JSON number.
    double real(const QString &key, double fallback) const;
    bool truth(const QString &key, bool fallback) const;
    // A non-blank text split at "," into trimmed, non-empty pieces; anything else the empty list.
    QStringList commaList(const QString &key) const;

    bool isNull(const QString &key) const;
    // Throws unless the key holds a value: for the columns a row cannot lack.
    void requirePresent(const QString &key) const;
    QString requiredText(const QString &key) const;
    // An ISO 8601 timestamp the row cannot lack.
    QDateTime requiredTimestamp(const QString &key) const;

private:
    [[noreturn]] void fail(const QString &key, const char *expected) const;

    QJsonObject m_json;
};

} // namespace kestrel
