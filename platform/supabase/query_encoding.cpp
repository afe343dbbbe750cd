/*
 * Turns values into the texts that go into request URLs and bodies. Numbers pass through
 * numberText, which valueText calls for numeric values and array elements; inList and arrayLiteral
 * build on valueText, while orderedObjectJson assembles a body from jsonText pieces. formEncode
 * works on the UTF-8 bytes of a finished text rather than on its characters. The functions keep no
 * state between calls.
 */
#include "platform/supabase/query_encoding.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace kestrel::supabase::encoding {

namespace {

bool staysLiteral(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

// JavaScript writes exponents without leading zeros and with an explicit sign: "1e+21", "1e-7".
QString javascriptExponent(QString text)
{
    const qsizetype at = text.indexOf(QLatin1Char('e'));
    if (at < 0)
        return text;
    QString mantissa = text.left(at);
    QString exponent = text.mid(at + 1);
    QChar sign = QLatin1Char('+');
    if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) {
        sign = exponent.front();
        exponent.remove(0, 1);
    }
    // At least one digit stays: "1e-07" becomes "1e-7", and an exponent of "00" would end as "0".
    while (exponent.size() > 1 && exponent.front() == QLatin1Char('0'))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('e') + sign + exponent;
}

} // namespace

QByteArray formEncode(QStringView text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / 2);
    for (const char c : utf8) {
        if (staysLiteral(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            // Plain char may be signed, so a byte above 0x7F must become unsigned before its
            // halves index the hex table. "é" is C3 A9 in UTF-8 and comes out as "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0x0F]);
        }
    }
    return out;
}

QString numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Negative zero compares equal as well and loses its sign here.
    if (value == 0)
        return QStringLiteral("0");
    const double magnitude = std::fabs(value);
    // Decimal notation covers 1e-6 up to, but not including, 1e21; 1e-7 and 1e21 itself fall
    // through to the exponent form.
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        // Below 2^53 a whole double converts to qint64 exactly. Larger ones take the shortest
        // fixed form, since values near 1e21 would overflow the integer.
        if (value == std::trunc(value) && magnitude < 9007199254740992.0)
            return QString::number(static_cast<qint64>(value));
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    }
    return javascriptExponent(QString::number(value, 'e', QLocale::FloatingPointShortest));
}

QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QStringList parts;
        // Nested arrays recurse and lose their own boundaries: [1,[2,null]] gives "1,2,".
        for (const QJsonValue &element : value.toArray())
            parts.append(element.isNull() || element.isUndefined() ? QString() : valueText(element));
        return parts.join(QLatin1Char(','));
    }
    case QJsonValue::Object:
        return QStringLiteral("[object Object]");
    case QJsonValue::Undefined:
        return QStringLiteral("undefined");
    }
    return {};
}

QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar is written as the one element of an array, then unwrapped.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The string a is written as ["a"]; dropping the first and last byte leaves it quoted and
    // escaped.
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray orderedObjectJson(const JsonFields &fields)
{
    QByteArray out("{");
    bool first = true;
    for (const auto &[name, value] : fields) {
        // An undefined value drops the whole field, whereas null is written out as null.
        if (value.isUndefined())
            continue;
        if (!first)
            out.append(',');
        // Cleared only after the skip above, so an undefined leading field leaves no stray comma.
        first = false;
        out.append(jsonText(name));
        out.append(':');
        out.append(jsonText(value));
    }
    out.append('}');
    return out;
}

QString cleanColumns(const QString &columns)
{
    QString out;
    out.reserve(columns.size());
    bool quoted = false;
    for (const QChar c : columns) {
        // The quotes themselves are kept, so a, "b c" becomes a,"b c".
        if (c.isSpace() && !quoted)
            continue;
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        out.append(c);
    }
    return out;
}

QString inList(const QJsonArray &values)
{
    QStringList parts;
    QList<QJsonValue> seen;
    for (const QJsonValue &value : values) {
        // Equality includes the JSON type, so 1 and "1" both stay although they print alike.
        if (seen.contains(value))
            continue;
        seen.append(value);
        const QString text = valueText(value);
        // Numbers, booleans and nested arrays are not quoted; [3,3,"a,b"] gives (3,"a,b"), and an
        // empty array gives ().
        const bool reserved = value.isString() && (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('(')) ||
                                                   text.contains(QLatin1Char(')')));
        parts.append(reserved ? QLatin1Char('"') + text + QLatin1Char('"') : text);
    }
    return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString arrayLiteral(const QJsonArray &values)
{
    // The braces go round the outer array alone: [[1,2],3] becomes {1,2,3}.
    return QLatin1Char('{') + valueText(values) + QLatin1Char('}');
}

} // namespace kestrel::supabase::encoding
