#pragma once

#include "app/sales/line_item.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace kestrel {

// The rules the quote and invoice editors share, kept apart from their widgets.
namespace DocumentEditorRules {

// What the line-item form holds when "Add Item" is pressed.
struct LineDraft {
    QString description;
    QString quantity = QStringLiteral("1");
    QString price;
    QString unit = QStringLiteral("each");
    std::optional<QString> imagePath;
    bool vatOn = true;
    QString priceLabel = QStringLiteral("Price (excl VAT)");
};

// The new line, or the sentence that keeps the form open. Numbers are read by the app's one amount
// parser; a text that is no number is refused, naming its field. An empty quantity means 1.
std::variant<LineItem, QString> submitLine(const LineDraft &draft);

// A typed percent or amount for the totals while typing: blank or no number counts as 0.
double numberOr0(const QString &text);

// A stored percent or amount as its field shows it: up to two decimals, trailing zeros dropped
// (12.5, 13, 43.48); empty for 0 and below.
QString fieldText(double value);

// The stored value while the field still shows the text it was filled with, else the typed one:
// reopening and saving changes nothing the owner did not touch.
struct KeptNumber {
    QString shown;
    double stored = 0;
    double valueFor(const QString &text) const;
};

// "Discount % must be between 0 and 100." for a discount outside 0..100; nothing otherwise.
std::optional<QString> checkDiscount(double discountPercent);

// The notes to store: the trimmed notes, and the trimmed terms after a blank line when they are to
// be included and not yet there. None when nothing is left.
std::optional<QString> composeNotes(const QString &notes, const QString &terms, bool includeTerms);

// The payment-terms option (0, 7, 14, 30 or 60 days) of a stored invoice: the calendar days from
// creation to due date in the local zone, the nearest option (the smaller of two), 30 when negative.
int paymentTermsFor(const QDateTime &createdAt, const QDateTime &dueDate);

// Shortest decimal text reading back as the quantity, with a digit after the point: 1.0, 2.5, 0.333.
QString quantityText(double quantity);

// Rounded to no decimals, halves away from zero: the whole percents of labels.
QString wholePercent(double value);

} // namespace DocumentEditorRules

} // namespace kestrel
