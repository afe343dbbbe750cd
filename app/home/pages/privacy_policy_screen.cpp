/*
 * Writes the privacy policy as headed sections through the helpers of ReadingPage. The constructor
 * calls redraw(), which builds an empty text column and calls back into write() to fill it; a
 * later refresh takes the same path. The maker's name, the contacts and the link come from the
 * build settings, and the wording closes up around those that are empty.
 */
#include "app/home/pages/privacy_policy_screen.h"

#include "app/ui/kt_button.h"

namespace kestrel {

PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget *parent)
    : ReadingPage(QStringLiteral("Privacy Policy"), parent)
{
    setObjectName(QStringLiteral("privacyPolicyScreen"));
    // The first redraw belongs here and not in the base constructor: while ReadingPage is being
    // constructed, a virtual call to write() would not reach this class.
    redraw();
}

void PrivacyPolicyScreen::write()
{
    addHeading(QStringLiteral("Privacy Policy"));
    addLastUpdated();

    // Comes with its own leading " of ", or empty, so the sentence reads "Kestrel SA is a product
    // of Maker." or just "Kestrel SA is a product."
    const QString maker = ofMaker();
    addSection(QStringLiteral("Who We Are"),
               QStringLiteral("Kestrel SA is a product%1. It provides operations, quoting, invoicing, expense, project "
                              "and compliance tools for South African organisations.")
                   .arg(maker));
    addSection(QStringLiteral("Information We Process"),
               QStringLiteral("We process the business information you enter, such as your company profile, clients, "
                              "quotes, invoices, expenses, projects, tickets and uploaded documents, and the account "
                              "data needed to sign you in and run the service."));
    addSection(QStringLiteral("Location And Device Data"),
               QStringLiteral("Where GPS features are switched on for staff clock-in and clock-out, trip tracking or "
                              "field work, approximate or precise location is used for those features only. It is "
                              "never used for advertising."));
    addSection(QStringLiteral("How Data Is Stored"),
               QStringLiteral("Your data is stored with secure cloud services under access controls, so that each "
                              "company reaches only its own records. Some settings are also kept on your device for "
                              "continuity and resilience when you are offline."));
    addSection(QStringLiteral("Security"),
               QStringLiteral("We use standard transport and platform security, secure account handling and access "
                              "restrictions. You remain responsible for the security of your account and your devices, "
                              "and for the files you export."));
    addSection(QStringLiteral("Exports And Sharing"),
               QStringLiteral("Exported CSV and PDF files may be saved or shared through other apps. Once a file is "
                              "exported, you decide where it goes and who receives it."));
    addSection(QStringLiteral("Your Rights"),
               QStringLiteral("You may review, correct or export your business data, or ask for it to be deleted, "
                              "subject to legal retention requirements. You should keep your own backups and source "
                              "records."));
    addSection(QStringLiteral("POPIA And Compliance"),
               QStringLiteral("Kestrel SA aims to support responsible data handling in line with South African privacy "
                              "expectations, including POPIA. It does not replace legal, tax or compliance advice."));
    // With neither an e-mail address nor a website set, the enquiries sentence is dropped whole
    // and only the product line remains. Each arg() fills its own literal before the two are
    // joined, so a "%1" inside a contact is not replaced by the maker.
    const QString reach = contacts();
    addSection(QStringLiteral("Contact"),
               (reach.isEmpty() ? QString()
                                : QStringLiteral("Send privacy, support and product enquiries to %1. ").arg(reach))
                   + QStringLiteral("Kestrel SA is a product%1.").arg(maker));

    // Set again on every write, because redraw() deletes the previous button with the rest of the
    // old text; a pointer kept from fullPolicyButton() does not outlive a refresh. Without a valid
    // address the button still appears, but has no action.
    m_fullPolicy = addLinkButton(addButtonRow(), QStringLiteral("View Full Privacy Policy Online"),
                                 QStringLiteral("open_in_new"), privacyPolicyUrl());
    m_fullPolicy->setObjectName(QStringLiteral("fullPrivacyPolicyButton"));
}

} // namespace kestrel
