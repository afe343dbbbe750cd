/*
 * Writes the usage guide: an introduction, lists of points, the maker's contact details, two link
 * buttons and a closing note. The constructor calls redraw(), which reaches write(); the base
 * class supplies the helpers that append to the column, so the order of the calls is the order on
 * the page. The two buttons are also kept as members, which the getters hand out, and they are set
 * anew whenever write() runs.
 */
#include "app/home/pages/usage_guide_screen.h"

#include "app/core/build_settings.h"
#include "app/ui/kt_button.h"

#include <QLabel>

namespace kestrel {

UsageGuideScreen::UsageGuideScreen(QWidget *parent)
    : ReadingPage(QStringLiteral("How To Use Kestrel SA"), parent)
{
    setObjectName(QStringLiteral("usageGuideScreen"));
    // Needs to run in this constructor, not the base one, since only here does the virtual call
    // end in this class's write(). It also means that both button pointers are set before the
    // constructor returns.
    redraw();
}

// Appends from top to bottom, so moving a block moves it on the page. A pointer from
// emailSupportButton() or visitWebsiteButton() belongs to one drawing; ask the getter again after
// a refresh instead of holding on to it.
void UsageGuideScreen::write()
{
    addHeading(QStringLiteral("Use Kestrel SA Effectively"));
    addText(QStringLiteral("Kestrel SA is a product%1. It is designed to help South African businesses keep commercial "
                           "records, issue documents, track expenses, and prepare export files for advisors and SARS "
                           "submissions.")
                .arg(ofMaker()));

    // The points are handed over as one list, and their order carries meaning here: it is the
    // order in which a new user is told to work.
    addPoints(QStringLiteral("Recommended Setup Order"),
              {QStringLiteral("Open Settings first and complete your company details, banking details, invoice and "
                              "quote prefixes, financial year end and SARS reminder days."),
               QStringLiteral("Add your products or services so that quotes and invoices are quicker to prepare and "
                              "stay consistent."),
               QStringLiteral("Add your clients before you issue documents, so that names, e-mail addresses and "
                              "addresses stay standardised."),
               QStringLiteral("Set your opening funds and keep your payment terms up to date.")});
    addPoints(QStringLiteral("Daily Operating Workflow"),
              {QStringLiteral("Create a quote before work starts and move its status from draft to sent, then to "
                              "accepted or declined."),
               QStringLiteral("Create an invoice, or convert the quote, as soon as a sale is billable, and record part "
                              "and final payments when the money arrives."),
               QStringLiteral("Capture every expense on the day it happens, with its category, amount, date and "
                              "whether its VAT can be claimed."),
               QStringLiteral("Use projects, deals and support tickets as your operational records.")});
    addPoints(QStringLiteral("What Must Be Recorded For Every Transaction"),
              {QStringLiteral("The actual date of the transaction."),
               QStringLiteral("The exact gross amount, its VAT treatment and its payment status."),
               QStringLiteral("The link to the right client, project, product or category."),
               QStringLiteral("The source document: an invoice, supplier invoice, till slip, EFT proof, card slip, "
                              "cash-up sheet or signed quote."),
               QStringLiteral("Corrections as corrected entries rather than overwritten history, unless the first "
                              "entry was drafted in error."),
               QStringLiteral("Every money movement: sales, deposits, supplier payments, refunds, write-offs, owner "
                              "injections and expense reimbursements.")});
    addPoints(QStringLiteral("Exporting The Financial Year CSV For SARS"),
              {QStringLiteral("Set your year-end month and day and your reminder days in Settings."),
               QStringLiteral("Open the exports in Settings and choose the financial-year CSV."),
               QStringLiteral("Choose the ending year of the filing period."),
               QStringLiteral("Save or share the CSV with your accountant or tax practitioner, to cloud storage or "
                              "to your device."),
               QStringLiteral("Use it together with your source documents, bank statements and VAT schedules for "
                              "your SARS filing.")});
    addPoints(QStringLiteral("Monthly PDF Statement"),
              {QStringLiteral("The monthly PDF statement serves management reporting, month-end review and quick "
                              "summaries of invoices, quotes and expenses."),
               QStringLiteral("It does not replace the detailed CSV and the source documents for compliance filing.")});

    addSubheading(QStringLiteral("Support & Product Owner"));
    // A detail the build leaves out is left off rather than shown as an empty line.
    const struct {
        // Joined to the value through QLatin1String below, so a label has to stay within Latin-1;
        // other characters would come out wrong.
        const char *label;
        QString value;
    } contacts[] = {{"Support email: ", BuildSettings::supportEmail()},
                    {"Website: ", BuildSettings::websiteUrl()},
                    {"Product owner: ", BuildSettings::makerName()}};
    // The array hides the inherited contacts() inside this method. With an e-mail and a maker but
    // no website, two lines appear and the "Website: " line is left out. Only an empty value is
    // skipped; one made of blanks would still be shown.
    for (const auto &contact : contacts) {
        if (!contact.value.isEmpty())
            addText(QLatin1String(contact.label) + contact.value);
    }

    FlowLayout *buttons = addButtonRow();
    // The lines above print the settings as they are, while the buttons need a usable link. A
    // website setting that is not a web address therefore still shows as text, beside a button
    // that stays disabled.
    m_emailSupport = addLinkButton(buttons, QStringLiteral("Email Support"), QStringLiteral("mail"), supportMailUrl());
    m_emailSupport->setObjectName(QStringLiteral("emailSupportButton"));
    m_visitWebsite = addLinkButton(buttons, QStringLiteral("Visit Website"), QStringLiteral("language"), websiteUrl());
    m_visitWebsite->setObjectName(QStringLiteral("visitWebsiteButton"));

    // addText() returns the label it made, which lets the note get its object name in the same
    // statement.
    addText(QStringLiteral("Kestrel SA helps you maintain organised records, but every business remains responsible "
                           "for the completeness and accuracy of its own accounting and tax submissions."))
        ->setObjectName(QStringLiteral("closingNote"));
}

} // namespace kestrel
