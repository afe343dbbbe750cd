#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/caller.h"
#include "backend/server/core/pending_answer.h"
#include "backend/server/db/pg_pool.h"

#include <functional>
#include <memory>

namespace kestrel::backend {

// Runs work in one transaction as the caller's role, with the caller's claims set for the
// transaction only, so auth.uid() and the row-level security policies decide what it reaches.
// Commits when the work returns, rolls back when it throws (and rethrows).
void runAsCaller(PgPool &pool, const Caller &caller, const ApiRequest &request, bool readOnly,
                 const std::function<void(PgConnection &)> &work);

// The same for one statement, in one round trip: BEGIN, the caller's settings, the statement and
// COMMIT go out together. A write given `check` takes a second: the check sees the result before
// the write commits (throwing rolls it back).
PgResult runOneAsCaller(PgPool &pool, const Caller &caller, const ApiRequest &request, bool readOnly, const QByteArray &sql,
                        const std::vector<PgParam> &params, const std::function<void(const PgResult &)> &check = {});

// A request that needs one statement run as the caller (committed with it) and what makes the
// answer of its result, or of its failure.
struct CallerStatement {
    Caller caller;
    bool readOnly = true;
    QByteArray sql;
    std::vector<PgParam> params;
    std::function<ApiResponse(const PgResult &)> answer;
    std::function<ApiResponse(const PgError &)> failure;
};

// Runs it on this thread, waiting for the database (and for a connection, within the pool's bound).
ApiResponse answerCallerStatement(PgPool &pool, const ApiRequest &request, const CallerStatement &statement);

// Readies it on an idle connection of the pool, to be sent and read without waiting (see
// PendingAnswer); nothing when none is idle now.
std::unique_ptr<PendingAnswer> startCallerStatement(PgPool &pool, const ApiRequest &request, CallerStatement statement);

} // namespace kestrel::backend
