#pragma once

#include <optional>

namespace kestrel {

// How near a vehicle's odometer is to its service limit, as the vehicle card draws it.
struct ServiceBar {
    enum class Level { Fine, Near, Due };

    double ratio = 0; // odometer / limit, held to 0..1
    Level level = Level::Fine;
    bool bold = false; // from 85 % on

    // None without a limit of at least 1.
    static std::optional<ServiceBar> of(int odometer, std::optional<int> serviceOdoLimit)
    {
        if (!serviceOdoLimit || *serviceOdoLimit < 1)
            return std::nullopt;
        const double raw = double(odometer) / *serviceOdoLimit;
        ServiceBar bar;
        bar.ratio = raw < 0 ? 0 : (raw > 1 ? 1 : raw);
        bar.level = bar.ratio >= 1.0 ? Level::Due : (bar.ratio >= 0.85 ? Level::Near : Level::Fine);
        bar.bold = bar.ratio >= 0.85;
        return bar;
    }
};

} // namespace kestrel
