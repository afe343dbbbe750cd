#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrel {

// The one reader of money and quantities typed into a form, the same on every machine whatever its
// locale. Blanks (also U+00A0 and U+202F) around the number and a leading "R" are ignored; a comma
// followed by exactly three digits groups thousands ("1,234,567.50"), any other single comma is the
// decimal mark ("99,95"); blanks group thousands too ("120 400", "R 1 500,50"). A point before a comma
// ("1.500,00"), exponents, hex, inf and nan are no number.
// A leading minus is read: forms that take no negatives refuse them themselves.
// The value is the nearest double to the decimal typed, never rounded to cents.
std::optional<double> parseAmount(QStringView text);

// For a required field: the amount, or an AppException "Enter a valid amount for <fieldLabel>.".
double requireAmount(QStringView text, const QString &fieldLabel);

// For an optional field: nothing when the text is blank, else as requireAmount.
std::optional<double> optionalAmount(QStringView text, const QString &fieldLabel);

// A stored amount as a form shows it for editing: to the cent, without a ".00" or a trailing zero
// ("1500", "1234.56", "99.5"), so it reads back as the same amount.
QString amountInputText(double value);

} // namespace kestrel
