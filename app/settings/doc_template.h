#pragma once

#include <QList>
#include <QString>

namespace kestrel {

// The eight layouts of quotes and invoices, in the order the settings screen lists them.
enum class DocTemplate {
    Corporate,
    ExecutiveNavy,
    PlatinumLedger,
    EmeraldBrief,
    BurgundyCounsel,
    MidnightBlueprint,
    GraphiteEdge,
    SlateMinimal,
};

// What the screens show of a template; `id` is the stored form.
struct DocTemplateInfo {
    DocTemplate value;
    QString id;
    QString displayName;
    QString description;
    unsigned accentRgb; // 0xRRGGBB, opaque
};

class DocTemplates {
public:
    // All eight, in enumeration order.
    static const QList<DocTemplateInfo> &all();
    static const DocTemplateInfo &info(DocTemplate value);
    // Exact, case-sensitive match of the id; anything else is Corporate.
    static DocTemplate fromId(const QString &id);
};

} // namespace kestrel
