/*
 * Holds the fixed colours of the document templates and looks them up by template. The table is
 * built once, on the first lookup, and callers share references into it.
 */
#include "app/rendering/doc_style.h"

#include <array>

namespace kestrel {

namespace {
// Values are written as red, green and blue bytes; the top byte is filled with full opacity, so
// 0x8B6914 becomes 0xFF8B6914.
QColor rgb(unsigned value)
{
    return QColor::fromRgb(QRgb(0xFF000000u | value));
}

// The braces fill DocStyle by position. All the arguments have the same type, so a swapped pair
// would compile and merely show wrong colours.
DocStyle palette(unsigned accent, unsigned rule, unsigned lightFill, unsigned zebra, unsigned tint, unsigned dark,
                 unsigned muted, unsigned ground)
{
    return {rgb(accent), rgb(rule), rgb(lightFill), rgb(zebra), rgb(tint), rgb(dark), rgb(muted), rgb(ground)};
}
} // namespace

const DocStyle &DocStyle::of(DocTemplate templ)
{
    // In DocTemplate order.
    static const std::array<DocStyle, 8> styles = {
        palette(0x8B6914, 0xE5E2DC, 0xF5F1E8, 0xF8F7F4, 0xF5F1E8, 0x18181B, 0x57534E, 0xFFFFFF),
        palette(0x1E3A5F, 0xCBD5E1, 0xEDF2F7, 0xF7F9FC, 0xEEF4FB, 0x0F172A, 0x4B5E75, 0xFFFFFF),
        palette(0x2C3E50, 0xD1D5DB, 0xF3F4F6, 0xF9FAFB, 0xF1F3F5, 0x111827, 0x4B5563, 0xFFFFFF),
        palette(0x1A5C6B, 0xB2D4DA, 0xE6F4F7, 0xF1FAFB, 0xE8F6F8, 0x0D3840, 0x3A5760, 0xFFFFFF),
        palette(0x2D4F36, 0xCDD5CE, 0xE6EDE7, 0xF5F8F5, 0xEDF2EE, 0x1A2E1F, 0x4A5C4F, 0xFFFFFF),
        palette(0x4A6B50, 0xCDD8C4, 0xEEF3EA, 0xF7FAF5, 0xEBF0E7, 0x2C3D30, 0x5A6B5E, 0xFFFCF7),
        palette(0x1F2937, 0xD1D5DB, 0xF3F4F6, 0xF9FAFB, 0xF1F3F5, 0x111827, 0x4B5563, 0xFFFFFF),
        palette(0x2563EB, 0xCBD5E1, 0xF8FAFC, 0xF1F5FF, 0xEFF6FF, 0x0F172A, 0x475569, 0xFFFFFF),
    };
    // A value outside the table falls back to the first row, so a ninth template without a row of
    // its own would take that row's colours.
    const int index = int(templ);
    return styles.at(index >= 0 && index < int(styles.size()) ? index : 0);
}

} // namespace kestrel
