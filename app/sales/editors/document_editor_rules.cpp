/*
 * Turns the text typed in the editors into values and stored values back into field text. No
 * function here keeps state between calls, so they can be called in any order; the editor passes
 * in what it holds and shows or stores what comes back.
 */
#include "app/sales/editors/document_editor_rules.h"

#include "app/core/amount_parser.h"
#include "app/core/clock.h"

#include <QUuid>

#include <cmath>
#include <cstdlib>

namespace kestrel::DocumentEditorRules {

std::variant<LineItem, QString> submitLine(const LineDraft &draft)
{
    const QString description = draft.description.trimmed();
    if (description.isEmpty())
        return QStringLiteral("Description is required");
    if (draft.price.trimmed().isEmpty())
        return QStringLiteral("Price is required");
    double quantity = 1;
    if (!draft.quantity.trimmed().isEmpty()) {
        const std::optional<double> typed = parseAmount(draft.quantity);
        if (!typed)
            return QStringLiteral("Enter a valid number for Qty.");
        quantity = *typed;
    }
    const std::optional<double> price = parseAmount(draft.price);
    if (!price)
        return QStringLiteral("Enter a valid amount for %1.").arg(draft.priceLabel);
    LineItem line;
    // The refusals come first, so an id is made only for a line that is accepted.
    line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    line.description = description;
    line.quantity = quantity;
    line.unitPrice = *price;
    line.vatRate = draft.vatOn ? 0.15 : 0;
    line.unit = draft.unit;
    line.imagePath = draft.imagePath;
    return line;
}

double numberOr0(const QString &text)
{
    return parseAmount(text).value_or(0);
}

QString fieldText(double value)
{
    // Written as a negated test so that NaN gives an empty text as well.
    if (!(value > 0))
        return {};
    QString text = QString::number(value, 'f', 2);
    // The two fixed decimals guarantee a point, which stops the loop before the whole digits:
    // 100.00 becomes "100." and then "100", not "1".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

double KeptNumber::valueFor(const QString &text) const
{
    // A stored 43.478 is shown as 43.48, and while the field still says 43.48 the answer stays
    // 43.478. An empty shown text is left out of the match, so a blank field counts as 0 even if
    // something else is stored.
    if (!shown.isEmpty() && text.trimmed() == shown)
        return stored;
    return numberOr0(text);
}

std::optional<QString> checkDiscount(double discountPercent)
{
    if (discountPercent < 0 || discountPercent > 100)
        return QStringLiteral("Discount % must be between 0 and 100.");
    return std::nullopt;
}

std::optional<QString> composeNotes(const QString &notes, const QString &terms, bool includeTerms)
{
    QString result = notes.trimmed();
    const QString trimmedTerms = terms.trimmed();
    // The contains test keeps a second save from adding the same terms again.
    if (includeTerms && !trimmedTerms.isEmpty() && !result.contains(trimmedTerms))
        result = result.isEmpty() ? trimmedTerms : result + QStringLiteral("\n\n") + trimmedTerms;
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

int paymentTermsFor(const QDateTime &createdAt, const QDateTime &dueDate)
{
    const QDate from = createdAt.toTimeZone(Clock::localZone()).date();
    const QDate to = dueDate.toTimeZone(Clock::localZone()).date();
    const qint64 days = from.daysTo(to);
    if (days < 0)
        return 30;
    static const int options[] = {0, 7, 14, 30, 60};
    int best = options[0];
    for (int option : options) {
        // The strict comparison keeps the earlier, smaller option on a tie: 45 days lies 15 from
        // both 30 and 60 and gives 30.
        if (std::llabs(days - option) < std::llabs(days - best))
            best = option;
    }
    return best;
}

QString quantityText(double quantity)
{
    QString text = QString::number(quantity, 'g', 17);
    // The shortest form that reads back as the same double.
    for (int digits = 1; digits <= 17; ++digits) {
        const QString candidate = QString::number(quantity, 'g', digits);
        if (candidate.toDouble() == quantity) {
            text = candidate;
            break;
        }
    }
    if (text.contains(u'e'))
        return text;
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString wholePercent(double value)
{
    return QString::number(static_cast<qint64>(std::round(value)));
}

} // namespace kestrel::DocumentEditorRules
