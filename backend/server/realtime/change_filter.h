#pragma once

#include "backend/server/db/pg_connection.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kestrel::backend {

// A subscriber's row filter, `column=op.value` (several joined by ','; `not.` negates), evaluated by
// PostgreSQL on the changed row with the column's own type.
class ChangeFilter {
public:
    // nullopt and a reason when the text is not a filter we understand.
    static std::optional<ChangeFilter> parse(const QString &text, QString *error);

    QStringList columns() const;

    // A boolean SQL condition over the row alias `r`; values are appended to params as bound
    // parameters, numbered after those already there. Column names are quoted, never spliced raw.
    QByteArray sqlCondition(std::vector<PgParam> &params) const;

private:
    struct Condition {
        QString column;
        QString op;
        bool negate = false;
        QStringList values;
    };
    std::vector<Condition> m_conditions;
};

// An SQL identifier in double quotes, inner quotes doubled.
QByteArray quoteIdentifier(const QString &name);

} // namespace kestrel::backend
