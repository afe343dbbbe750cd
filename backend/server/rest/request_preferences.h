#pragma once

#include "backend/server/core/api_request.h"

#include <QStringList>

#include <optional>

namespace kestrel::backend::rest {

// What the `Prefer`, `Range` and `Accept` headers ask for.
struct RequestPreferences {
    enum class Return { Unset, Minimal, HeadersOnly, Representation };
    enum class Count { None, Exact, Planned, Estimated };
    enum class Resolution { None, MergeDuplicates, IgnoreDuplicates };

    Return returning = Return::Unset;
    Count count = Count::None;
    Resolution resolution = Resolution::None;
    bool missingDefault = false;
    bool strict = false;
    std::optional<qint64> maxAffected;
    QStringList unknownTokens;

    // `Range: first-last` (items); last may be open.
    std::optional<qint64> rangeFirst;
    std::optional<qint64> rangeLast;

    bool singular = false;     // Accept: application/vnd.pgrst.object+json
    bool stripNulls = false;   // ...;nulls=stripped
    bool acceptable = true;    // false when Accept names only types we cannot produce
    QString acceptText;

    bool wantsRepresentation() const { return returning == Return::Representation; }

    // Tokens are split on commas and trimmed; an empty header is fine. Throws HttpError for a
    // malformed Range (416) or, with handling=strict, for an unknown token (400).
    static RequestPreferences read(const ApiRequest &request);
};

} // namespace kestrel::backend::rest
