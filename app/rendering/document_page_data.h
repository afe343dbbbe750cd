#pragma once

#include "app/rendering/document_inputs.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrel {

// The figures, labels and company lines of one quote or invoice page, worked out once from the
// inputs and the company settings. Amounts are rand, unrounded until shown.
struct DocumentPageData {
    DocumentPageData(const DocumentInputs &inputs, const CompanySettings &company);

    double subtotal = 0;
    double discountAmount = 0;
    double totalExclVat = 0;
    double vat = 0;
    double total = 0;
    bool vatEnabled = false;
    bool hasDeposit = false;
    double depositAmount = 0; // at most the total, as the totals rule stores it
    QString depositLabel;
    double depositBalance = 0;
    double balanceAfterDeposit = 0;
    bool hasPayment = false;
    bool hasPartialPayment = false;
    double balanceDue = 0;

    QString docTypeLabel; // "QUOTE", "INVOICE"
    bool isQuote = false;
    bool isPreviewMode = false;
    QString docRef; // the number, or "PREVIEW" for a sample

    QString companyDisplayName;
    QString companyAddressLine;
    QString companyContactLine;
    QString companyComplianceLine;
    QString bankLine;
    std::optional<QString> notes; // the notes, else the default terms, else none

    // "TAX INVOICE" / "INVOICE" / "QUOTATION".
    QString title(bool isInvoice) const;

    static QString money(double amount);
    static QString date(const QDate &date); // "5 Mar 2025"
    static QString quantity(double quantity); // 2, 2.50, 0.33
    static QString percent(double percent);  // no decimals, half away from zero
    static QString joinNonEmpty(const QStringList &parts);
    static std::optional<QString> composeNotesWithTerms(const std::optional<QString> &notes,
                                                        const CompanySettings &company);
};

} // namespace kestrel
