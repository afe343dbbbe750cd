#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

class QWidget;

namespace kestrel {

struct ClientMeeting {
    QDateTime moment; // local, seconds zero
    QString notes;    // trimmed
};

// The client page's questions, each in a dialog that does not block the event loop; none when the
// owner cancels. Answers set through DialogAnswer::setNextAnswer stand in for the owner: a text for
// the summary, a map with "moment" and "notes" for the meeting.
class ClientPrompts {
public:
    // A three-line "Summary" field; the answer trimmed.
    static QCoro::Task<std::optional<QString>> askSummary(QWidget *parent, QString title);
    // "Schedule client meeting": a date from today up to 1 January five years ahead (first shown:
    // the day 24 hours from now), a time (09:00 first) and meeting notes.
    static QCoro::Task<std::optional<ClientMeeting>> askMeeting(QWidget *parent);
};

} // namespace kestrel
