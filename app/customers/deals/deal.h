#pragma once

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kestrel {

// The pipeline's stages, in board order; Lost comes after Won.
enum class DealStage { Lead, Qualified, Proposal, Negotiation, Won, Lost };

class DealStages {
public:
    // The six, in pipeline order.
    static const QList<DealStage> &all();
    static QString wireText(DealStage stage);
    // "Lead" .. "Lost".
    static QString label(DealStage stage);
    // None for a text that is no stage: such a deal stays stored but sits on no board column.
    static std::optional<DealStage> fromWire(const QString &text);
    // The neighbours on the board; none before Lead and after Lost (so Won and Lost are neighbours).
    static std::optional<DealStage> previous(DealStage stage);
    static std::optional<DealStage> next(DealStage stage);
};

// A sales opportunity, a row of `deals`. Mutable: the editor changes a loaded deal before saving.
struct Deal {
    QString id;
    QString companyId;
    std::optional<QString> clientId;
    std::optional<QString> sourceTicketId;
    QString clientName;
    QString title;
    // Rand.
    double value = 0;
    // A wire text of DealStages; kept as stored, even when it is none of the six.
    QString stage = QStringLiteral("lead");
    // Percent, 0..100.
    int probability = 10;
    std::optional<QDate> expectedCloseDate;
    std::optional<QString> notes;

    // Throws JsonTypeError when id, company_id, title or a valid created_at or updated_at is
    // missing, or a value has the wrong type. Null value, stage, probability and client name read
    // as 0, "lead", 10 and ""; a decimal probability is truncated (33.9 reads as 33); a close date
    // that is no date reads as none.
    static Deal fromJson(const QJsonObject &row);
    // The columns of a write: never the id or timestamps; optional columns only when set.
    QJsonObject toJson() const;
    // As toJson, with null for an unset client link and notes, so what the owner cleared is
    // cleared. The source ticket and close date stay as stored.
    QJsonObject toUpdateJson() const;

    friend bool operator==(const Deal &, const Deal &) = default;
};

// One board column: a stage and its deals, newest first.
struct DealStageGroup {
    DealStage stage = DealStage::Lead;
    QList<Deal> deals;

    // Sum of the values.
    double total() const;

    friend bool operator==(const DealStageGroup &, const DealStageGroup &) = default;
};

// The six columns in pipeline order, each with the deals of exactly that stage in the given order
// (empty columns included). A deal of an unknown stage is in none.
QList<DealStageGroup> groupDealsByStage(const QList<Deal> &deals);

} // namespace kestrel
