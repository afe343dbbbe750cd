#include "backend/server/core/service.h"

#include <QJsonObject>

namespace kestrel::backend {

namespace {

class StorageService final : public Service {
public:
    ApiResponse handle(const ApiRequest &, const QString &) override
    {
        return ApiResponse::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Not available yet")}});
    }
};

} // namespace

std::unique_ptr<Service> makeStorageService(ServerContext &)
{
    return std::make_unique<StorageService>();
}

} // namespace kestrel::backend
