#pragma once

#include "backend/server/core/api_response.h"

namespace kestrel::backend::rest {

// A table, column, relationship or function the cached catalog does not know. The request is
// retried once against a freshly loaded catalog before this answer is given.
class CatalogMiss : public HttpError {
public:
    using HttpError::HttpError;
};

} // namespace kestrel::backend::rest
