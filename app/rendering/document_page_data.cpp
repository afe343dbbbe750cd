/*
 * Works out the figures and texts a page shows, so that layouts only have to place them. The
 * constructor hands the lines to the shared totals rule, then derives the deposit, payment and
 * company texts from its result. Later fields read earlier ones, so the order of the assignments
 * matters. The static helpers hold the formatting rules for numbers, dates and joined lines.
 */
#include "app/rendering/document_page_data.h"

#include "app/core/money_format.h"
#include "app/sales/document_totals.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace kestrel {

namespace {

// A range whose top is below 0 is empty; such a figure shows 0.
double clampToRange(double value, double top)
{
    // std::clamp is undefined when the upper bound lies below the lower one, so a negative top has
    // to leave before it.
    if (top < 0)
        return 0;
    return std::clamp(value, 0.0, top);
}

} // namespace

DocumentPageData::DocumentPageData(const DocumentInputs &inputs, const CompanySettings &company)
{
    QList<LineItem> lines;
    lines.reserve(inputs.items.size());
    for (const DocPreviewItem &item : inputs.items) {
        LineItem line;
        line.description = item.description;
        line.quantity = item.quantity;
        line.unitPrice = item.unitPrice;
        line.vatRate = item.vatRate;
        lines.append(line);
        // One line with a rate above 0 is enough to turn on the VAT row and the "TAX INVOICE"
        // title.
        if (item.vatRate > 0)
            vatEnabled = true;
    }
    const bool amountMode = inputs.depositMode == QLatin1String("amount");
    const DocumentTotals totals = DocumentTotals::compute(lines, inputs.discountPercent, inputs.depositMode,
                                                          inputs.depositPercent, inputs.depositAmount);
    subtotal = totals.subtotal;
    discountAmount = totals.discountAmount;
    totalExclVat = totals.totalExclVat;
    vat = totals.totalVat;
    total = totals.totalInclVat;

    // Only the field of the active mode counts: in amount mode a leftover percentage shows no
    // deposit, and the reverse.
    hasDeposit = amountMode ? inputs.depositAmount > 0 : inputs.depositPercent > 0;
    depositAmount = totals.depositAmount;
    depositLabel = amountMode ? QStringLiteral("Deposit (amount)")
                              : QStringLiteral("Deposit (%1%)").arg(percent(inputs.depositPercent));
    // With a total of 1000, a deposit of 300 and 500 paid, the deposit balance is held at 0
    // instead of -200, and 700 remains after the deposit. Without a deposit both stay 0.
    if (hasDeposit) {
        depositBalance = clampToRange(depositAmount - inputs.amountPaid, depositAmount);
        balanceAfterDeposit = clampToRange(total - depositAmount, total);
    }
    hasPayment = inputs.amountPaid > 0;
    // Compared in whole cents: paying the total as printed settles the invoice.
    hasPartialPayment = inputs.amountPaid > 0 && std::llround(inputs.amountPaid * 100) < std::llround(total * 100);
    // An overpaid document shows 0, not a negative balance.
    balanceDue = clampToRange(total - inputs.amountPaid, total);

    // Trimmed and upper-cased before the comparison, so " quote " still counts as a quote.
    docTypeLabel = inputs.docType.trimmed().toUpper();
    isQuote = docTypeLabel == QLatin1String("QUOTE");
    isPreviewMode = inputs.number.trimmed().toUpper() == QLatin1String("PREVIEW");
    docRef = isPreviewMode ? QStringLiteral("PREVIEW") : inputs.number;

    companyDisplayName = company.companyName.trimmed();
    if (companyDisplayName.isEmpty())
        companyDisplayName = QStringLiteral("Company");
    companyAddressLine =
        joinNonEmpty({company.address, company.city, company.province, company.postalCode, company.country});
    companyContactLine = joinNonEmpty({company.email, company.phone, company.website});
    QStringList compliance;
    if (!company.regNumber.isEmpty())
        compliance << company.regNumber;
    if (!company.vatNumber.isEmpty())
        compliance << QStringLiteral("VAT: ") + company.vatNumber;
    if (!company.taxNumber.isEmpty())
        compliance << QStringLiteral("Tax: ") + company.taxNumber;
    companyComplianceLine = joinNonEmpty(compliance);
    bankLine = company.bankDetailsLine();
    notes = composeNotesWithTerms(inputs.notes, company);
}

QString DocumentPageData::title(bool isInvoice) const
{
    if (!isInvoice)
        return QStringLiteral("QUOTATION");
    return vatEnabled ? QStringLiteral("TAX INVOICE") : QStringLiteral("INVOICE");
}

QString DocumentPageData::money(double amount)
{
    return MoneyFormat::document(amount);
}

QString DocumentPageData::date(const QDate &value)
{
    // A fixed locale keeps the month names English whatever the system language is.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(value, QStringLiteral("d MMM yyyy"));
}

QString DocumentPageData::quantity(double value)
{
    // Only exact whole numbers lose their decimals: 2.999 is not whole and prints as "3.00".
    if (value == std::floor(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 2);
}

QString DocumentPageData::percent(double value)
{
    // Rounding first settles ties before formatting: 12.5 gives "13".
    return QString::number(std::round(value), 'f', 0);
}

QString DocumentPageData::joinNonEmpty(const QStringList &parts)
{
    // Blank parts leave no stray separator: "Cape Town", " " and "8001" give "Cape Town | 8001".
    QStringList kept;
    for (const QString &part : parts) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    return kept.join(QStringLiteral(" | "));
}

std::optional<QString> DocumentPageData::composeNotesWithTerms(const std::optional<QString> &notes,
                                                               const CompanySettings &company)
{
    // Notes of only spaces count as none. Default terms replace missing notes and are never
    // appended to existing ones.
    const QString own = notes.value_or(QString()).trimmed();
    if (!own.isEmpty())
        return own;
    const QString terms = company.defaultTerms.trimmed();
    if (company.includeDefaultTerms && !terms.isEmpty())
        return terms;
    return std::nullopt;
}

} // namespace kestrel
