#include "backend/server/core/service.h"

#include <QJsonObject>

namespace kestrel::backend {

namespace {

class AuthService final : public Service {
public:
    ApiResponse handle(const ApiRequest &, const QString &) override
    {
        return ApiResponse::json(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Not available yet")}});
    }
};

} // namespace

std::unique_ptr<Service> makeAuthService(ServerContext &)
{
    return std::make_unique<AuthService>();
}

} // namespace kestrel::backend
