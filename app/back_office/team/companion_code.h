#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <exception>
#include <functional>

namespace kestrel {

// The 8-character access code a member signs in to Companion mode with. The backend keeps codes
// unique, so a new code is written and a refusal as a duplicate means: try another. Codes are
// secrets: they never reach a log, debug output or error text.
class CompanionCode {
public:
    static constexpr int kLength = 8;
    static constexpr int kMaxAttempts = 6;
    // A uniform whole number from 0 to bound - 1.
    using Draw = std::function<quint32(quint32 bound)>;
    // Stores the row with the code and gives the stored row back; throws when the backend refuses.
    using Attempt = std::function<QCoro::Task<QJsonObject>(QString code)>;

    // A-Z without I and O, then 2-9: 32 characters no reader mistakes for one another.
    static const QString &alphabet();
    // One draw per character from the system's secure generator (or the test source), or from `draw`.
    static QString make();
    static QString make(const Draw &draw);
    // Test seam: codes come from `draw` until it is reset with an empty one.
    static void setDrawForTesting(Draw draw);
    // A refusal because the code is taken: its text mentions "unique" or "duplicate".
    static bool isClash(const std::exception &error);
    // Runs `attempt` with fresh codes until one is stored; a failure that is no clash ends it at
    // once (with any code in its text masked). Throws "Failed to generate unique companion ref"
    // after the last clash.
    static QCoro::Task<QJsonObject> storeWithFreshCode(Attempt attempt);
};

} // namespace kestrel
