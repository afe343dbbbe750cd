// The five employee notices: type, title, sentence and payload, with a client and with a blank one.
#include "app/customers/notices/companion_activity_service.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kestrel;
using Svc = CompanionActivityService;

namespace {

// Builds an object from key and value pairs. QJsonObject compares by content, not by the order of
// insertion, so the cases may list their keys in any order.
QJsonObject payload(std::initializer_list<QPair<QString, QJsonValue>> keys)
{
    QJsonObject object;
    for (const auto &[key, value] : keys)
        object.insert(key, value);
    return object;
}

TEST(CompanionNotice, EachEventWithAndWithoutAClient)
{
    // Padded on purpose: the name must arrive trimmed as "Acme" both in the sentence and in the
    // payload.
    const std::optional<QString> client = QString("  Acme  ");
    // A client of nothing but spaces must count as no client. The sentence then loses its "for
    // Acme" part, and the payload has no client_name key at all, not an empty or null one.
    const std::optional<QString> blank = QString("   ");
    // The fields common to the project notices; each case adds its own on top.
    const QJsonObject projectBase = payload({{"project_id", "p-1"}, {"name", "Roof"}});
    // Takes the object by value, so adding keys changes a copy and the shared base stays as it was
    // for the next case.
    const auto with = [](QJsonObject object, std::initializer_list<QPair<QString, QJsonValue>> keys) {
        for (const auto &[key, value] : keys)
            object.insert(key, value);
        return object;
    };
    // The ticket counterpart of projectBase. The ticket's subject is in each ticket payload,
    // though the status sentence does not mention it.
    const QJsonObject ticketBase = payload({{"ticket_id", "t-1"}, {"ticket_number", "TK-0007"}, {"subject", "No power"}});

    // The status and priority arguments are trimmed like the client: " active " becomes "active",
    // and a blank one drops its key. A completed project takes no status argument, yet its payload
    // says "completed". A changed ticket status is worded for people in the sentence, "in
    // progress", while the payload keeps the stored form "in_progress".
    const struct {
        const char *what;
        // Made by the call under test while the table is being initialised, so all the notices
        // exist before the first check runs.
        CompanionNotice notice;
        // Filled in member order: type, title, body, payload. The word order of the body differs
        // by event: a project "was created for Acme", but "for Acme was updated".
        CompanionNotice expected;
    } cases[] = {
        {"project created", Svc::projectCreated("p-1", "Roof", client, " active "),
         {"project", "New project created", "Project \"Roof\" was created for Acme.",
          with(projectBase, {{"client_name", "Acme"}, {"status", "active"}, {"action", "created"}, {"source", "main_app"}})}},
        {"project created, no client", Svc::projectCreated("p-1", "Roof", blank, "  "),
         {"project", "New project created", "Project \"Roof\" was created.",
          with(projectBase, {{"action", "created"}, {"source", "main_app"}})}},
        {"project updated", Svc::projectUpdated("p-1", "Roof", client, "on_hold"),
         {"project", "Project updated", "Project \"Roof\" for Acme was updated.",
          with(projectBase, {{"client_name", "Acme"}, {"status", "on_hold"}, {"action", "updated"}, {"source", "main_app"}})}},
        {"project updated, no client", Svc::projectUpdated("p-1", "Roof", std::nullopt, "on_hold"),
         {"project", "Project updated", "Project \"Roof\" was updated.",
          with(projectBase, {{"status", "on_hold"}, {"action", "updated"}, {"source", "main_app"}})}},
        {"project completed", Svc::projectCompleted("p-1", "Roof", client),
         {"project", "Project completed", "Project \"Roof\" for Acme was marked complete.",
          with(projectBase, {{"client_name", "Acme"}, {"status", "completed"}, {"action", "completed"}, {"source", "main_app"}})}},
        {"project completed, no client", Svc::projectCompleted("p-1", "Roof", blank),
         {"project", "Project completed", "Project \"Roof\" was marked complete.",
          with(projectBase, {{"status", "completed"}, {"action", "completed"}, {"source", "main_app"}})}},
        {"ticket created", Svc::ticketCreated("t-1", "TK-0007", "No power", client, " high "),
         {"ticket", "New support ticket created", "Ticket TK-0007 for Acme was logged: No power",
          with(ticketBase, {{"client_name", "Acme"}, {"priority", "high"}, {"action", "created"}, {"source", "main_app"}})}},
        {"ticket created, no client", Svc::ticketCreated("t-1", "TK-0007", "No power", blank, ""),
         {"ticket", "New support ticket created", "Ticket TK-0007 was logged: No power",
          with(ticketBase, {{"action", "created"}, {"source", "main_app"}})}},
        {"ticket status changed", Svc::ticketStatusChanged("t-1", "TK-0007", "No power", client, "low", "in_progress"),
         {"ticket", "Support ticket status updated", "Ticket TK-0007 for Acme is now in progress.",
          with(ticketBase, {{"status", "in_progress"}, {"client_name", "Acme"}, {"priority", "low"},
                            {"action", "status_changed"}, {"source", "main_app"}})}},
        {"ticket status changed, no client", Svc::ticketStatusChanged("t-1", "TK-0007", "No power", blank, "low", "in_progress"),
         {"ticket", "Support ticket status updated", "Ticket TK-0007 is now in progress.",
          with(ticketBase, {{"status", "in_progress"}, {"priority", "low"}, {"action", "status_changed"}, {"source", "main_app"}})}},
    };
    for (const auto &c : cases) {
        // Adds the case's name to a failure of any of the four checks, which otherwise look alike
        // for all ten cases.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.notice.type, c.expected.type);
        EXPECT_EQ(c.notice.title, c.expected.title);
        EXPECT_EQ(c.notice.body, c.expected.body);
        // Compares whole objects, so an unexpected extra key fails as surely as a missing one. The
        // actual payload is printed as JSON to show which it was.
        EXPECT_EQ(c.notice.payload, c.expected.payload) << QJsonDocument(c.notice.payload).toJson().toStdString();
    }
}

} // namespace
