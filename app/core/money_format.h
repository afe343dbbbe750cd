#pragma once

#include <QString>

namespace kestrel {

// The one money formatter: rand with comma thousands, a point and two decimals, the minus before
// the symbol; the same on every machine, whatever its locale.
class MoneyFormat {
public:
    // Editors and documents: "R 1,234.50", "-R 50.00".
    static QString document(double amount);
    // List screens: "R1,234.50", "-R50.00".
    static QString list(double amount);
    // The digits alone: "1,234.50" (the sign is dropped).
    static QString digits(double amount);
};

} // namespace kestrel
