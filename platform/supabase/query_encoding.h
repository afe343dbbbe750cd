#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// Text forms the official JavaScript clients put on the wire, so the server sees the same requests
// from us as from them.
namespace kestrel::supabase {

// Named JSON values in the order given: procedure arguments and match() filters.
using JsonFields = QList<QPair<QString, QJsonValue>>;

} // namespace kestrel::supabase

namespace kestrel::supabase::encoding {

// application/x-www-form-urlencoded, as URLSearchParams writes it: letters, digits and "*-._" stay,
// space becomes "+", every other byte of the UTF-8 form is percent-encoded in upper-case hex.
QByteArray formEncode(QStringView text);

// A number as JavaScript's String(n) writes it: "1", "4.5", "1e+21", "1e-7".
QString numberText(double value);

// A value as a JavaScript template literal writes it: strings verbatim, null as "null", arrays
// joined with "," (their null elements empty), objects as "[object Object]".
QString valueText(const QJsonValue &value);

// A value as JSON.stringify writes it; a string becomes a quoted JSON string.
QByteArray jsonText(const QJsonValue &value);

// A JSON object with its keys in the order given (QJsonObject would sort them).
QByteArray orderedObjectJson(const JsonFields &fields);

// The select list without white space outside double quotes.
QString cleanColumns(const QString &columns);

// "(a,b)" for an in-filter: duplicates dropped, strings holding "," "(" or ")" double-quoted.
QString inList(const QJsonArray &values);

// "{a,b}" for array operators: elements joined with "," and neither quoted nor escaped.
QString arrayLiteral(const QJsonArray &values);

} // namespace kestrel::supabase::encoding
