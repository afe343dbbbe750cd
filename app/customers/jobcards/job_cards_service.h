#pragma once

#include "app/customers/jobcards/job_card.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// The company's job cards in `job_cards`, and the projects they are filed under: the automatic
// project of a day ("Job Cards - 2025-03-05") or one found or made by name. Row-level security
// keeps another company's rows out of reach, so a foreign id reads as none and a delete of it
// changes nothing. Backend failures reach the caller unchanged; the program's own are AppException.
class JobCardsService {
public:
    // Latest job date first, then the card made last. Empty without a company; never creates one.
    static QCoro::Task<QList<JobCard>> getAll();
    static QCoro::Task<QList<JobCard>> getByProject(QString projectId);
    static QCoro::Task<std::optional<JobCard>> getById(QString id);
    // Stores the texts as given (nothing trimmed). Without a project id (or with an empty one) the
    // card goes into the day's automatic project, made on first use. Throws "Not signed in"
    // without an owner.
    static QCoro::Task<JobCard> add(QString workerName, QString workDescription, QDateTime jobDate,
                                    QString startTime, QString endTime, QString notes, QString signatureBase64,
                                    std::optional<QString> projectId = {});
    // "Job Cards - " and the local date as yyyy-MM-dd.
    static QString projectNameForDate(const QDateTime &date);
    // The id of the company's project of exactly this name (the oldest of several), else of a new
    // active one. Throws "Not signed in" without an owner.
    static QCoro::Task<QString> ensureProjectByName(QString name);
    static QCoro::Task<> delete_(QString id);

    // The id of the company's automatic project of the day, made when there is none yet.
    static QCoro::Task<QString> ensureProjectForJobDate(QString companyId, QDateTime jobDate);
};

using JobCardService = JobCardsService;

} // namespace kestrel
