// The deal record as read from and written to `deals`, the stage order, and the board columns.
#include "app/core/json_field_reader.h"
#include "app/customers/deals/deal.h"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Checks in memory, with no backend, how a deal is read from a row and written back, how the
// stages follow each other and how deals are sorted into board columns. This row holds just the
// five columns a deal cannot be read without. The record cases add, blank out or remove columns
// from a new copy of it, so no case sees another's changes. The stage and column cases need no row
// and build their deals with dealIn.
QJsonObject dealRow()
{
    return {{"id", "d-1"},
            {"company_id", "co-1"},
            {"title", "Website"},
            {"created_at", "2027-01-01T08:00:00Z"},
            {"updated_at", "2027-01-02T08:00:00+02:00"}};
}

// Sets only what grouping and totals are checked by; the other fields keep their defaults.
Deal dealIn(const QString &id, const QString &stage, double value = 0)
{
    Deal d;
    d.id = id;
    d.stage = stage;
    d.value = value;
    return d;
}

TEST(DealRecord, ReadsEachColumnWithItsFallback)
{
    // Starts from a new dealRow each time and overwrites or adds the given columns, then reads the
    // result as a deal.
    const auto with = [](std::initializer_list<std::pair<QString, QJsonValue>> columns) {
        QJsonObject row = dealRow();
        for (const auto &[key, value] : columns)
            row.insert(key, value);
        return Deal::fromJson(row);
    };
    const QJsonValue null = QJsonValue::Null;
    // The deals are read while the table is being built, so a row that is wrongly refused ends the
    // test before the first comparison.
    const struct {
        const char *name;
        Deal read;
        QString stage;
        int probability;
        double value;
        QString clientName;
    } cases[] = {
        {"absent columns", Deal::fromJson(dealRow()), "lead", 10, 0, ""},
        {"null columns", with({{"stage", null}, {"probability", null}, {"value", null}, {"client_name", null}}), "lead",
         10, 0, ""},
        {"a decimal probability is cut toward zero", with({{"probability", 33.9}}), "lead", 33, 0, ""},
        {"a whole value reads as a double", with({{"value", 1500}}), "lead", 10, 1500.0, ""},
        {"stored values", with({{"stage", "won"}, {"probability", 90}, {"value", 1500.75}, {"client_name", "Acme"}}),
         "won", 90, 1500.75, "Acme"},
        {"a stage outside the six is kept", with({{"stage", "archived"}}), "archived", 10, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read.stage, c.stage);
        EXPECT_EQ(c.read.probability, c.probability);
        // An exact comparison is fine for these amounts: 1500.75 has an exact binary form.
        EXPECT_EQ(c.read.value, c.value);
        EXPECT_EQ(c.read.clientName, c.clientName);
    }

    const Deal full = with({{"client_id", "c-1"}, {"source_ticket_id", "t-1"}, {"notes", "Call back"},
                            {"expected_close_date", "2027-03-05"}});
    EXPECT_EQ(full.clientId, "c-1");
    EXPECT_EQ(full.sourceTicketId, "t-1");
    EXPECT_EQ(full.notes, "Call back");
    EXPECT_EQ(full.expectedCloseDate, QDate(2027, 3, 5));
    // An unreadable closing date is dropped, whereas an unreadable created_at in the next test
    // refuses the whole row.
    EXPECT_EQ(with({{"expected_close_date", "soon"}}).expectedCloseDate, std::nullopt) << "not a date is no date";
    // Compares whole deals, so a null in any of these columns must read the same as a column that
    // is absent.
    EXPECT_EQ(with({{"expected_close_date", null}, {"notes", null}, {"client_id", null}}), Deal::fromJson(dealRow()));
}

TEST(DealRecord, RowsMissingWhatADealCannotLackAreRefused)
{
    // Removes one key at a time from an otherwise complete row, so each refusal is due to that key
    // alone.
    for (const char *key : {"id", "company_id", "title", "created_at", "updated_at"}) {
        SCOPED_TRACE(key);
        QJsonObject row = dealRow();
        row.remove(key);
        EXPECT_THROW(Deal::fromJson(row), JsonTypeError);
    }
    QJsonObject badTime = dealRow();
    badTime.insert("created_at", "yesterday");
    EXPECT_THROW(Deal::fromJson(badTime), JsonTypeError);
    QJsonObject textValue = dealRow();
    // A number sent as text is refused and not converted.
    textValue.insert("value", "1500");
    EXPECT_THROW(Deal::fromJson(textValue), JsonTypeError);
}

TEST(DealRecord, InsertLeavesOutWhatIsUnsetWhileUpdateClearsNotesAndClient)
{
    Deal d = Deal::fromJson(dealRow());
    d.value = 12000;
    d.probability = 33;
    d.sourceTicketId = "t-1";
    // The id and both timestamps are left out, and so are the unset client, notes and closing
    // date. An empty client name is still written, as an empty text.
    const QJsonObject plain{{"company_id", "co-1"}, {"client_name", ""},   {"title", "Website"},
                            {"value", 12000.0},     {"stage", "lead"},     {"probability", 33},
                            {"source_ticket_id", "t-1"}};
    EXPECT_EQ(d.toJson(), plain);

    // The update is the insert plus two explicit nulls. A key that is left out would keep the
    // stored value, so clearing a column needs the null.
    QJsonObject cleared = plain;
    cleared.insert("client_id", QJsonValue::Null);
    cleared.insert("notes", QJsonValue::Null);
    EXPECT_EQ(d.toUpdateJson(), cleared) << "the source ticket and close date are never cleared";

    d.clientId = "c-1";
    d.notes = "Follow up";
    d.expectedCloseDate = QDate(2027, 3, 5);
    const QJsonObject update = d.toUpdateJson();
    EXPECT_EQ(update.value("client_id"), "c-1");
    EXPECT_EQ(update.value("notes"), "Follow up");
    EXPECT_EQ(update.value("expected_close_date"), "2027-03-05");
    // The id is not among the values written, even though the deal has one.
    EXPECT_FALSE(update.contains("id"));
}

TEST(DealStages, PipelineOrderWithWonAndLostAsNeighbours)
{
    QStringList wires;
    // Collects the stored texts in the order of all(), which is also the order that next and
    // previous walk through.
    for (DealStage stage : DealStages::all())
        wires.append(DealStages::wireText(stage));
    EXPECT_EQ(wires, (QStringList{"lead", "qualified", "proposal", "negotiation", "won", "lost"}));
    // Both ends of the order answer with no stage instead of wrapping round.
    EXPECT_EQ(DealStages::previous(DealStage::Lead), std::nullopt);
    EXPECT_EQ(DealStages::next(DealStage::Lead), DealStage::Qualified);
    EXPECT_EQ(DealStages::next(DealStage::Won), DealStage::Lost);
    EXPECT_EQ(DealStages::previous(DealStage::Lost), DealStage::Won);
    EXPECT_EQ(DealStages::next(DealStage::Lost), std::nullopt);
    EXPECT_EQ(DealStages::fromWire("Won"), std::nullopt) << "stages are matched exactly";
    EXPECT_EQ(DealStages::label(DealStage::Negotiation), "Negotiation");
}

TEST(DealStageGroups, SixColumnsInOrderAndUnknownStagesInNone)
{
    // Without any deals there are still six groups, so the board can show its empty columns.
    const QList<DealStageGroup> empty = groupDealsByStage({});
    ASSERT_EQ(empty.size(), 6);
    for (qsizetype i = 0; i < empty.size(); ++i) {
        EXPECT_EQ(empty[i].stage, DealStages::all()[i]);
        EXPECT_TRUE(empty[i].deals.isEmpty());
    }

    // Three deals have a stage that matches none of the six: "archived", the empty text, and
    // "Lead" with a capital. Their values differ from zero, so one put in a column by mistake
    // would also show in its total.
    const QList<Deal> deals{dealIn("n1", "negotiation", 10000), dealIn("x", "archived", 99),
                            dealIn("w", "won", 1),          dealIn("n2", "negotiation", 5000),
                            dealIn("y", "", 7),             dealIn("z", "Lead", 3)};
    const QList<DealStageGroup> groups = groupDealsByStage(deals);
    ASSERT_EQ(groups.size(), 6);
    QStringList placed;
    for (const DealStageGroup &group : groups) {
        for (const Deal &deal : group.deals)
            placed.append(DealStages::wireText(group.stage) + ":" + deal.id);
    }
    // Groups come in stage order, so both negotiation deals precede the won one, although the
    // input has w between them.
    EXPECT_EQ(placed, (QStringList{"negotiation:n1", "negotiation:n2", "won:w"})) << "order kept, strays left out";
    // Index 3 is negotiation: 10000 + 5000. Index 0 is lead, which stays at zero because "Lead"
    // was not taken for it.
    EXPECT_EQ(groups[3].total(), 15000.0);
    EXPECT_EQ(groups[0].total(), 0.0);
}

} // namespace
