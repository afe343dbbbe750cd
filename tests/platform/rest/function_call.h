/*
 * Helpers for tests that call server functions: one wraps a body in invoke options, the other runs
 * a call to its end and hands back the exception it threw.
 */
#pragma once

#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_exceptions.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace kestrel::test {

inline supabase::FunctionInvokeOptions withBody(supabase::FunctionBody body)
{
    supabase::FunctionInvokeOptions options;
    options.body = std::move(body);
    return options;
}

// The FunctionException a call fails with; a call that succeeds fails the test.
inline supabase::FunctionException invokeFailure(supabase::SupabaseClient &client, const QString &name,
                                                 supabase::FunctionInvokeOptions options = {})
{
    try {
        runTask(client.functions().invoke(name, std::move(options)));
    } catch (const supabase::FunctionException &error) {
        return error;
    }
    // ADD_FAILURE records the failure without leaving the function, so an empty exception is
    // returned for the caller's own checks.
    ADD_FAILURE() << "the function call succeeded";
    return supabase::FunctionException(QString());
}

} // namespace kestrel::test
