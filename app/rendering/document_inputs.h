#pragma once

#include "app/settings/company_settings.h"
#include "app/settings/doc_template.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// One line of a quote or invoice as the document shows it.
struct DocPreviewItem {
    QString description;
    double quantity = 1;
    double unitPrice = 0; // rand, VAT excluded
    double vatRate = 0;   // a fraction: 0.15 or 0
    std::optional<QString> imagePath{}; // storage path of the line's picture

    double net() const { return quantity * unitPrice; }
    double lineVat() const { return net() * vatRate; }
    double lineTotalInclVat() const { return net() + vatRate * net(); }
};

// What a quote or an invoice page is drawn from; the preview holds it unchanged.
struct DocumentInputs {
    QString docType = QStringLiteral("Invoice"); // "Quote" or "Invoice"
    QString number;                              // "PREVIEW" in any case marks a sample
    QString clientName;
    QString clientEmail;
    QString clientAddress;
    std::optional<QString> clientVatNumber{};
    QDate issueDate;
    QDate termDate; // valid-until of a quote, due date of an invoice
    QList<DocPreviewItem> items;
    std::optional<QString> notes{};
    double discountPercent = 0;
    double depositPercent = 0;
    QString depositMode = QStringLiteral("percent"); // "percent" or "amount"
    double depositAmount = 0;
    double amountPaid = 0;
    std::optional<QDate> paidAt{};
    QString paymentMethod;
    std::optional<DocTemplate> templ{};
};

// The pictures a page shows, fetched before the layout (DocumentAssetFetcher).
struct DocumentAssets {
    QImage logo;                       // null: no logo
    QHash<QString, QImage> itemImages; // by storage path; a path missing here shows no picture
};

// Everything one layout run needs; laying out reads nothing else and touches no network.
struct DocumentPageInput {
    DocumentInputs inputs;
    CompanySettings company;
    DocTemplate templ = DocTemplate::Corporate; // the template to draw (the dialog's pick, else ...)
    bool showAcceptance = true;                 // the client acceptance block on a quote
    DocumentAssets assets;
};

} // namespace kestrel
