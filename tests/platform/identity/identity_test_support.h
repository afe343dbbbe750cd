#pragma once

#include "platform/identity/identity_client.h"
#include "platform/identity/identity_exception.h"

#include "tests/support/run_task.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kestrel::identity::test {

using kestrel::test::runTask;

// Runs the task and gives the IdentityException it fails with; records a failure when it succeeds.
template <typename T>
std::optional<IdentityException> failureOf(QCoro::Task<T> task)
{
    try {
        kestrel::test::runTask(std::move(task));
    } catch (const IdentityException &error) {
        return error;
    }
    ADD_FAILURE() << "expected an IdentityException";
    return std::nullopt;
}

// The code of the failure, or empty when the task succeeded.
template <typename T>
QString codeOf(QCoro::Task<T> task)
{
    const std::optional<IdentityException> failure = failureOf(std::move(task));
    return failure ? failure->code() : QString();
}

// The uids that authStateChanged carried, in order ("" for signed out).
struct AuthEvents {
    explicit AuthEvents(IdentityClient &client)
    {
        QObject::connect(&client, &IdentityClient::authStateChanged, &client,
                         [this](const std::optional<IdentityUser> &user) { uids.push_back(user ? user->uid : QString()); });
    }
    std::vector<QString> uids;
};

} // namespace kestrel::identity::test
