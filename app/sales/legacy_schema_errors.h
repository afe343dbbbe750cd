#pragma once

#include <QString>

namespace kestrel {

// Recognises, from a failure's text form, the older backend schemas that document writes work around,
// and the taken document number that a save answers with the next one.
class LegacySchemaErrors {
public:
    // The text names `column` and says it does not exist (or is an unknown column).
    static bool isMissingColumn(const QString &errorText, const QString &column);
    // An `invoices` status check that predates "partly_paid": the check named with "partly_paid" or
    // with its violation (asked only while "partly_paid" is written).
    static bool isLegacyPartialPaymentConstraint(const QString &errorText);
    // The company already holds a document with this number.
    static bool isNumberTaken(const QString &errorText, const QString &table);
};

} // namespace kestrel
