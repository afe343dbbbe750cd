/*
 * Turns stored deal rows into Deal values and back, and sorts deals into the columns of the
 * pipeline. One table, kStageTexts, ties each stage to its wire text and label, and the order of
 * its rows decides which stages are neighbours. A deal keeps its stage as plain text, so an
 * unknown stage survives a read and a write; it is matched against the table only when deals are
 * grouped or a neighbour is wanted.
 */
#include "app/customers/deals/deal.h"

#include "app/core/json_field_reader.h"
#include "app/core/wire_table.h"

#include <QDateTime>

#include <iterator>

namespace kestrel {

namespace {

// The row order matters: stageAt() indexes this table by a position that indexOf() takes from
// DealStages::all(), so both must list the stages alike.
constexpr WireText<DealStage> kStageTexts[] = {
    {DealStage::Lead, "lead", "Lead"},
    {DealStage::Qualified, "qualified", "Qualified"},
    {DealStage::Proposal, "proposal", "Proposal"},
    {DealStage::Negotiation, "negotiation", "Negotiation"},
    {DealStage::Won, "won", "Won"},
    {DealStage::Lost, "lost", "Lost"},
};

// A date or a date and time; anything else is no date.
std::optional<QDate> lenientDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // The first ten characters are tried alone, so "2024-03-05T23:30:00Z" gives 5 March as
    // written, with no shift to another time zone. The whole text is parsed only when they are no
    // date.
    QDate date = QDate::fromString(text->left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDateTime::fromString(*text, Qt::ISODateWithMs).date();
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<DealStage> stageAt(qsizetype index)
{
    // Stepping back from the first stage asks for -1 and stepping on from the last asks for 6;
    // both end here as no stage.
    if (index < 0 || index >= static_cast<qsizetype>(std::size(kStageTexts)))
        return std::nullopt;
    return kStageTexts[index].value;
}

qsizetype indexOf(DealStage stage)
{
    return DealStages::all().indexOf(stage);
}

} // namespace

const QList<DealStage> &DealStages::all()
{
    static const QList<DealStage> stages = valuesOf(kStageTexts);
    return stages;
}

QString DealStages::wireText(DealStage stage)
{
    return QLatin1String(wireRowOf(kStageTexts, stage).wire);
}

QString DealStages::label(DealStage stage)
{
    return QLatin1String(wireRowOf(kStageTexts, stage).label);
}

std::optional<DealStage> DealStages::fromWire(const QString &text)
{
    for (const WireText<DealStage> &row : kStageTexts) {
        if (text == QLatin1String(row.wire))
            return row.value;
    }
    return std::nullopt;
}

std::optional<DealStage> DealStages::previous(DealStage stage)
{
    return stageAt(indexOf(stage) - 1);
}

std::optional<DealStage> DealStages::next(DealStage stage)
{
    return stageAt(indexOf(stage) + 1);
}

Deal Deal::fromJson(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    // Neither is kept, but a row without them is not a stored deal.
    in.requiredTimestamp(QStringLiteral("created_at"));
    in.requiredTimestamp(QStringLiteral("updated_at"));
    Deal d;
    d.id = in.requiredText(QStringLiteral("id"));
    d.companyId = in.requiredText(QStringLiteral("company_id"));
    d.clientId = in.optionalText(QStringLiteral("client_id"));
    d.sourceTicketId = in.optionalText(QStringLiteral("source_ticket_id"));
    d.clientName = in.text(QStringLiteral("client_name"));
    d.title = in.requiredText(QStringLiteral("title"));
    d.value = in.real(QStringLiteral("value"), 0);
    // The member's own initial value is passed as the fallback, so the defaults for stage and
    // probability are set in one place, the struct.
    d.stage = in.text(QStringLiteral("stage"), d.stage);
    d.probability = in.truncatedInteger(QStringLiteral("probability"), d.probability);
    d.expectedCloseDate = lenientDate(in.optionalText(QStringLiteral("expected_close_date")));
    d.notes = in.optionalText(QStringLiteral("notes"));
    return d;
}

QJsonObject Deal::toJson() const
{
    QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("client_name"), clientName},
        {QStringLiteral("title"), title},
        {QStringLiteral("value"), value},
        {QStringLiteral("stage"), stage},
        {QStringLiteral("probability"), probability},
    };
    if (sourceTicketId)
        row.insert(QStringLiteral("source_ticket_id"), *sourceTicketId);
    if (clientId)
        row.insert(QStringLiteral("client_id"), *clientId);
    if (expectedCloseDate)
        row.insert(QStringLiteral("expected_close_date"), expectedCloseDate->toString(Qt::ISODate));
    if (notes)
        row.insert(QStringLiteral("notes"), *notes);
    return row;
}

QJsonObject Deal::toUpdateJson() const
{
    QJsonObject row = toJson();
    // Only columns that toJson() left out are filled, so a client link or notes that are set keep
    // their values.
    for (const char *column : {"client_id", "notes"}) {
        if (!row.contains(QLatin1String(column)))
            row.insert(QLatin1String(column), QJsonValue::Null);
    }
    return row;
}

double DealStageGroup::total() const
{
    double sum = 0;
    for (const Deal &deal : deals)
        sum += deal.value;
    return sum;
}

QList<DealStageGroup> groupDealsByStage(const QList<Deal> &deals)
{
    QList<DealStageGroup> groups;
    for (DealStage stage : DealStages::all())
        groups.append(DealStageGroup{stage, {}});
    for (const Deal &deal : deals) {
        // The groups were appended in the order of DealStages::all(), so a stage's position there
        // is also its group's index: "proposal" goes to groups[2].
        if (const std::optional<DealStage> stage = DealStages::fromWire(deal.stage))
            groups[indexOf(*stage)].deals.append(deal);
    }
    return groups;
}

} // namespace kestrel
