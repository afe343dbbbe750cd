#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/api_response.h"
#include "backend/server/core/service.h"
#include "backend/server/functions/id_token_verifier.h"
#include "backend/server/functions/identity_client.h"

namespace kestrel::backend {

// The server function `repair-legacy-account`: sets the backend password of an address to the one
// the identity provider has just accepted. The caller proves the address with the provider's ID
// token, whose signature and claims this function checks itself before it asks the provider for
// the account's current state; nothing in the body is trusted until then.
class RepairLegacyAccount {
public:
    RepairLegacyAccount(const ServerContext &context, IdentityClient identity, IdTokenVerifier::KeyFetcher fetcher =
                                                                                  IdTokenVerifier::fetchOverHttp);

    ApiResponse handle(const ApiRequest &request) const;

private:
    const ServerContext &m_context;
    IdentityClient m_identity;
    IdTokenVerifier m_verifier;
};

} // namespace kestrel::backend
