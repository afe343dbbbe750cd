#pragma once

#include <QString>

namespace kestrel::backend {

// The rules for bucket ids and object names that arrive in URLs and bodies. Names never reach the
// file system (bodies are stored under the object's id), but a name that could mean a different
// path to some other tool, or that holds control characters, is refused outright.
class ObjectName {
public:
    static constexpr int kMaxNameBytes = 1024;
    static constexpr int kMaxSegmentBytes = 255;
    static constexpr int kMaxBucketBytes = 100;

    // Empty when the name is acceptable, else the reason.
    static QString problem(const QString &name);
    static bool isValidBucketId(const QString &bucketId);
};

} // namespace kestrel::backend
