#pragma once

#include "backend/server/rest/query_ast.h"

#include <QPair>

#include <exception>
#include <functional>

namespace kestrel::backend::rest {

// The query string could not be read; answered as PGRST100 with a 400.
class QueryError : public std::exception {
public:
    QueryError(QString message, QString details)
        : m_message(std::move(message))
        , m_details(std::move(details))
    {
    }
    const QString &message() const { return m_message; }
    const QString &details() const { return m_details; }
    const char *what() const noexcept override { return "query parse error"; }

private:
    QString m_message;
    QString m_details;
};

// Reads the hosted service's query grammar: select trees, filters, logic groups, order, paging.
// Only syntax is checked here; names are checked against the catalog when the statement is built.
namespace query_parser {

// isArgument names keys that are function arguments (GET rpc) rather than filters.
ParsedQuery parse(const QList<QPair<QString, QString>> &items,
                  const std::function<bool(const QString &)> &isArgument = {});

QList<SelectItem> parseSelect(const QString &text);
// `value` is the part after `key=`, e.g. `not.in.(1,2)`.
Filter parseFilter(const FieldRef &field, const QString &value);
// The value of `or=`/`and=`, e.g. `(a.eq.1,and(b.gt.2,c.is.null))`.
Condition parseLogic(const QString &value, bool isOr, bool negate);
QList<OrderTerm> parseOrder(const QString &text);
FieldRef parseField(const QString &text);
// A list of names as in `columns="a","b"` or `on_conflict=a,b`.
QStringList parseNameList(const QString &text, const QString &parameter);

} // namespace query_parser
} // namespace kestrel::backend::rest
