#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel::backend::rest {

// One step into a JSON column: `->key` keeps JSON, `->>key` yields text.
struct JsonStep {
    bool asText = false;
    QString key;
    bool operator==(const JsonStep &) const = default;
};

// A column, possibly followed by JSON steps (`data->a->>b`).
struct FieldRef {
    QString column;
    QList<JsonStep> json;
    bool operator==(const FieldRef &) const = default;
};

// One entry of `select`: `*`, a column (`alias:col->k::type`) or an embedded resource
// (`alias:rel!hint!inner(children)`).
struct SelectItem {
    enum class Kind { Star, Field, Embed };
    Kind kind = Kind::Field;
    QString alias;
    FieldRef field;
    QString cast;
    QString relation;
    QStringList hints;
    bool inner = false;
    bool spread = false;
    QList<SelectItem> children;

    // The key the item has in the output and in filter paths (`rel.col=...`).
    QString outputName() const;
};

enum class FilterOp {
    Eq, Neq, Gt, Gte, Lt, Lte, Like, Ilike, Match, Imatch, Is, IsDistinct, In,
    Cs, Cd, Ov, Sl, Sr, Nxr, Nxl, Adj, Fts, Plfts, Phfts, Wfts
};

enum class Quantifier { None, Any, All };

struct Filter {
    FieldRef field;
    bool negate = false;
    FilterOp op = FilterOp::Eq;
    Quantifier quantifier = Quantifier::None;
    QString value;      // single-valued operators
    QStringList values; // `in` and any/all lists
    QString language;   // full-text search configuration, may be empty
};

// A filter or an and/or group of conditions (from `or=(...)`, `and=(...)`).
struct Condition {
    enum class Kind { Leaf, And, Or };
    Kind kind = Kind::Leaf;
    bool negate = false;
    Filter filter;
    QList<Condition> children;
};

struct OrderTerm {
    enum class Nulls { Default, First, Last };
    FieldRef field;
    bool descending = false;
    Nulls nulls = Nulls::Default;
};

// Conditions, order and paging of one level: the resource itself (path "") or an embedded one
// (path of output names joined by '.').
struct Scope {
    QList<Condition> conditions;
    QList<OrderTerm> order;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
};

struct ParsedQuery {
    bool hasSelect = false;
    QList<SelectItem> select; // `*` when the query names none
    QHash<QString, Scope> scopes;
    std::optional<QStringList> columns;
    std::optional<QStringList> onConflict;
    // Keys given as function arguments (GET rpc), in order.
    QList<QPair<QString, QString>> arguments;

    const Scope &top() const;
};

} // namespace kestrel::backend::rest
