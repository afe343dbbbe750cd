#include "app/sales/legacy_schema_errors.h"

namespace kestrel {

bool LegacySchemaErrors::isMissingColumn(const QString &errorText, const QString &column)
{
    const QString text = errorText.toLower();
    return text.contains(column) &&
           (text.contains(QLatin1String("does not exist")) || text.contains(QLatin1String("column")) ||
            text.contains(QLatin1String("unknown")));
}

bool LegacySchemaErrors::isLegacyPartialPaymentConstraint(const QString &errorText)
{
    // The backend leaves out the failing row ("partly_paid") on tables under row-level security, so
    // the violation of the check itself counts too; callers only ask while writing "partly_paid".
    const QString text = errorText.toLower();
    return text.contains(QLatin1String("invoices_status_check")) &&
           (text.contains(QLatin1String("partly_paid")) || text.contains(QLatin1String("violates check constraint")) ||
            text.contains(QLatin1String("23514")));
}

bool LegacySchemaErrors::isNumberTaken(const QString &errorText, const QString &table)
{
    return errorText.toLower().contains(table + QLatin1String("_number_unique"));
}

} // namespace kestrel
