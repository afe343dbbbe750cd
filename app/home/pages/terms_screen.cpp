/*
 * Lays out the terms of use as a column of headed paragraphs on the frame that ReadingPage
 * supplies. The constructor names the widget and calls redraw(), which reaches write() to fill the
 * column. No text is kept between two drawings: the maker and the contacts are asked for again
 * each time write() runs.
 */
#include "app/home/pages/terms_screen.h"

#include "app/core/build_settings.h"

namespace kestrel {

TermsScreen::TermsScreen(QWidget *parent)
    : ReadingPage(QStringLiteral("Terms of Use"), parent)
{
    setObjectName(QStringLiteral("termsScreen"));
    // Called here and not left to the ReadingPage constructor: while the base is being built the
    // override is not in place yet, and write() is pure there.
    redraw();
}

void TermsScreen::write()
{
    addHeading(QStringLiteral("Terms of Use"));
    addLastUpdated();

    // Used in two sections below. The literals have no blank before %1, so with no maker set
    // "product%1. It" reads "product. It", without a gap before the full stop.
    const QString maker = ofMaker();
    addSection(QStringLiteral("About The Service"),
               QStringLiteral("Kestrel SA is a software product%1. It is meant to help businesses record their "
                              "operational and financial activity, produce commercial documents and prepare supporting "
                              "exports for internal use, for their accountants and for their SARS work.")
                   .arg(maker));
    addSection(QStringLiteral("Acceptance"),
               QStringLiteral("By using Kestrel SA you accept these terms. If you do not accept them, you must stop "
                              "using the service."));
    addSection(QStringLiteral("Your Responsibilities"),
               QStringLiteral("You are responsible for keeping complete and accurate records, for reviewing every "
                              "export before you file it, for keeping your login details safe, and for keeping your "
                              "source documents, such as receipts, supplier invoices, bank proofs and client approvals."));
    addSection(QStringLiteral("Recording And Compliance"),
               QStringLiteral("Kestrel SA organises your records, but it does not replace bookkeeping standards, "
                              "accounting controls or tax advice. Your business remains responsible for its SARS, CIPC, "
                              "labour and other statutory compliance, and for the quality of its data."));
    addSection(QStringLiteral("Exports And Filings"),
               QStringLiteral("CSV and PDF exports are convenience outputs. Before you use one for SARS, accounting or "
                              "audit purposes, check its period, your year-end settings, the VAT treatment, the payment "
                              "data and the source records behind it."));
    addSection(QStringLiteral("Data Ownership"),
               QStringLiteral("You keep ownership of your business data. The maker of Kestrel SA takes no ownership "
                              "of your records, your customer data or your documents."));
    addSection(QStringLiteral("Availability And Changes"),
               QStringLiteral("Features of Kestrel SA and these terms may change from time to time. Continuing to use "
                              "the service after a change means that you accept it."));
    addSection(QStringLiteral("Limitation Of Liability"),
               QStringLiteral("Kestrel SA is a business tool provided as available. As far as the law allows, its "
                              "maker is not liable for losses that arise from wrong entries, missed filings, penalties, "
                              "filing decisions, lost exports, or reliance on outputs that were not reviewed."));
    // With neither address set this is empty, and the whole first sentence is dropped rather than
    // ending in "at .". The product sentence follows in both cases, so the section has text under
    // its heading.
    const QString reach = contacts();
    // The last arg(maker) belongs to the second literal alone, because a member call binds tighter
    // than +. A percent sign in the contact text is therefore not taken for a placeholder.
    addSection(QStringLiteral("Support Contact"),
               (reach.isEmpty() ? QString() : QStringLiteral("You can reach support at %1. ").arg(reach))
                   + QStringLiteral("Kestrel SA is a product%1.").arg(maker));
    addSection(QStringLiteral("Governing Law"),
               QStringLiteral("These terms are governed by the laws of the Republic of South Africa."));
}

} // namespace kestrel
