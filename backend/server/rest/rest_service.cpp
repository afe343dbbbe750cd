#include "backend/server/core/service.h"

#include <QJsonObject>

namespace kestrel::backend {

namespace {

class RestService final : public Service {
public:
    ApiResponse handle(const ApiRequest &, const QString &) override
    {
        return ApiResponse::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Not available yet")}});
    }
};

} // namespace

std::unique_ptr<Service> makeRestService(ServerContext &)
{
    return std::make_unique<RestService>();
}

} // namespace kestrel::backend
