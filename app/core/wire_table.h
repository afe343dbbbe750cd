#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace kestrel {

// One row of an enum's table: the value, the text the backend stores, the label users read. An
// area keeps one constexpr array per enum (its statuses, priorities) and reads it through these.
template <typename Value>
struct WireText {
    Value value;
    const char *wire;
    const char *label;
};

// The row of a value; every value of the enum has one.
template <typename Value, std::size_t N>
const WireText<Value> &wireRowOf(const WireText<Value> (&table)[N], Value value)
{
    return *std::find_if(std::begin(table), std::end(table), [value](const auto &row) { return row.value == value; });
}

// The value stored as `text`, or `fallback` for a text the table does not know.
template <typename Value, std::size_t N>
Value fromWireIn(const WireText<Value> (&table)[N], const QString &text, Value fallback)
{
    for (const WireText<Value> &row : table) {
        if (text == QLatin1String(row.wire))
            return row.value;
    }
    return fallback;
}

// Every value, in the table's order.
template <typename Value, std::size_t N>
QList<Value> valuesOf(const WireText<Value> (&table)[N])
{
    QList<Value> values;
    for (const WireText<Value> &row : table)
        values.append(row.value);
    return values;
}

} // namespace kestrel
