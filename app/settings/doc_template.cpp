/*
 * Holds the fixed catalogue of document templates and answers lookups in it. Both lookups go
 * through the one list that all() returns: info() takes an entry by position, fromId() searches by
 * the stored id.
 */
#include "app/settings/doc_template.h"

namespace kestrel {

const QList<DocTemplateInfo> &DocTemplates::all()
{
    // Built on the first call and kept until the program ends, so references handed out by info()
    // stay valid. Entries must stand in enumeration order, because info() finds them by position.
    static const QList<DocTemplateInfo> templates = {
        {DocTemplate::Corporate, QStringLiteral("corporate"), QStringLiteral("Corporate Elite"),
         QStringLiteral("Formal high-end presentation with refined spacing and executive polish."), 0x9A7B2F},
        {DocTemplate::ExecutiveNavy, QStringLiteral("executive_navy"), QStringLiteral("Executive Navy"),
         QStringLiteral("Bold navy styling with contrast-led sections and precision detail."), 0x1D4ED8},
        {DocTemplate::PlatinumLedger, QStringLiteral("platinum_ledger"), QStringLiteral("Platinum Ledger"),
         QStringLiteral("Authoritative ledger-style quote with strong callouts and clear totals."), 0xF59E0B},
        {DocTemplate::EmeraldBrief, QStringLiteral("emerald_brief"), QStringLiteral("Emerald Brief"),
         QStringLiteral("Clean green-accented brief with friendly, modern business tone."), 0x0F8B8D},
        {DocTemplate::BurgundyCounsel, QStringLiteral("burgundy_counsel"), QStringLiteral("Burgundy Counsel"),
         QStringLiteral("Luxury counsel styling with elevated detail and executive clarity."), 0x3F6B48},
        {DocTemplate::MidnightBlueprint, QStringLiteral("midnight_blueprint"), QStringLiteral("Midnight Blueprint"),
         QStringLiteral("Sophisticated organic layout with warm canvas tones and calm order."), 0x7A9E7E},
        {DocTemplate::GraphiteEdge, QStringLiteral("graphite_edge"), QStringLiteral("Graphite Edge"),
         QStringLiteral("High-impact graphite design with sharp sectioning and crisp totals."), 0xF97316},
        {DocTemplate::SlateMinimal, QStringLiteral("slate_minimal"), QStringLiteral("Slate Minimal"),
         QStringLiteral("Modern minimal template with open spacing and subtle corporate blue."), 0x2563EB},
    };
    return templates;
}

const DocTemplateInfo &DocTemplates::info(DocTemplate value)
{
    // The enumerator's number is the index: PlatinumLedger is 2 and gives the third entry. A new
    // enumerator therefore needs its entry at the same position in the list.
    return all().at(int(value));
}

DocTemplate DocTemplates::fromId(const QString &id)
{
    for (const DocTemplateInfo &entry : all()) {
        if (entry.id == id)
            return entry.value;
    }
    // Reached by an empty, unknown or differently cased id: "Slate_Minimal" does not equal
    // "slate_minimal" and ends here.
    return DocTemplate::Corporate;
}

} // namespace kestrel
