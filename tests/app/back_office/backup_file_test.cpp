// Our JSON text and the backup's layout: literal forms of numbers, member order, the golden file of a
// small company, which deals and projects count as converted, and which files are refused.
#include "app/back_office/data_export/backup_file.h"
#include "app/back_office/data_export/data_export_service.h"
#include "app/core/app_exception.h"
#include "app/core/ordered_json.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <limits>

using namespace kestrel;

namespace {

// A bad literal is recorded together with its text but does not stop the test; the default node
// handed back then saves the caller from dereferencing an empty optional.
JsonNode parsed(const char *text)
{
    std::optional<JsonNode> node = OrderedJson::parse(QByteArray(text));
    EXPECT_TRUE(node.has_value()) << text;
    return node ? *node : JsonNode();
}

TEST(OrderedJson, KeepsIntegerAndRealLiteralsApartAndMembersInOrder)
{
    // The kind comes from the spelling, not the value: 1500 is an Integer, while a fraction
    // (1500.0) or an exponent (1.5e3) makes a Real.
    const JsonNode row = parsed(R"({"z": 1500, "a": 1500.0, "m": 1.5e3, "n": -0, "big": 12345678901234567})");
    // An ASSERT, because the next line indexes the first member.
    ASSERT_EQ(row.members().size(), 5u);
    EXPECT_EQ(row.members()[0].first, "z") << "file order, not sorted";
    EXPECT_EQ(row.find(u"z")->kind(), JsonNode::Kind::Integer);
    EXPECT_EQ(row.find(u"a")->kind(), JsonNode::Kind::Real);
    EXPECT_EQ(row.find(u"m")->kind(), JsonNode::Kind::Real);
    // 12345678901234567 lies above 2^53, where doubles are two apart, so an odd number like this
    // one would come back changed from a double.
    EXPECT_EQ(row.find(u"big")->toInteger(), 12345678901234567LL) << "no trip through a double";
    // Reals keep their kind but not their spelling: 1.5e3 is written as 1500.0. An integer has no
    // negative zero, so -0 is written as 0.
    EXPECT_EQ(OrderedJson::write(row),
              "{\n  \"z\": 1500,\n  \"a\": 1500.0,\n  \"m\": 1500.0,\n  \"n\": 0,\n  \"big\": 12345678901234567\n}");
    EXPECT_EQ(OrderedJson::number(JsonNode::real(0.1)), "0.1") << "shortest form";
    // A whole real gets ".0", because a bare -80 would read back as an Integer.
    EXPECT_EQ(OrderedJson::number(JsonNode::real(-80)), "-80.0");
}

TEST(OrderedJson, TextIsUtf8AndOnlyQuotesBackslashesAndControlsAreEscaped)
{
    const JsonNode text = JsonNode::text(QString::fromUtf8("Ré \"q\" \\ / \x01\n€"));
    const QByteArray written = OrderedJson::write(text);
    EXPECT_EQ(written, QByteArray("\"R\xC3\xA9 \\\"q\\\" \\\\ / \\u0001\\n\xE2\x82\xAC\""));
    EXPECT_EQ(OrderedJson::parse(written), text) << "reads back the same";
    EXPECT_EQ(parsed(R"("\u00e9\ud83d\ude00")").toText(), QString::fromUtf8("é😀")) << "escapes and surrogate pairs";
}

TEST(OrderedJson, RefusesWhatIsNotOneJsonValue)
{
    // Among these, "[1] 2" holds a second value after a complete one, and the bytes C3 28 are
    // broken UTF-8, since C3 needs a continuation byte after it. The 300 brackets are never
    // closed, so that case shows deep nesting ending in a refusal, not which depth is allowed.
    for (const QByteArray &bad : {QByteArray("{"), QByteArray("[1,]"), QByteArray("{\"a\" 1}"), QByteArray("01"),
                                  QByteArray("1."), QByteArray("\"a\nb\""), QByteArray("[1] 2"), QByteArray("plain words"),
                                  QByteArray("\"\xC3\x28\""), QByteArray(300, '[')})
        EXPECT_FALSE(OrderedJson::parse(bad).has_value()) << bad.left(40).constData();
    EXPECT_EQ(parsed("\xEF\xBB\xBF{}"), JsonNode::object()) << "a byte-order mark is allowed";
}

TEST(OrderedJson, TextOfEveryKindOfCharacterWritesAsItsUtf8AndReadsBack)
{
    // ASCII runs, escapes, two- to four-byte characters and a lone surrogate, in every neighbourhood.
    const QString pieces[] = {QStringLiteral("plain"), QStringLiteral("\""), QStringLiteral("\\"),
                              QString(QChar(0x1f)), QStringLiteral("\t"), QString::fromUtf8("é"),
                              QString::fromUtf8("€"), QString::fromUtf8("😀"), QString(QChar(0xd800))};
    // Putting b between two copies of a gives 81 texts in which each piece starts, ends and
    // touches each other piece, itself included. No low surrogate ever follows the lone 0xd800
    // directly, so it never turns into a valid pair by accident.
    for (const QString &a : pieces)
        for (const QString &b : pieces) {
            const QString text = a + b + a;
            QByteArray expected = text.toUtf8();
            // The backslash has to be replaced first; done later, it would double the backslashes
            // that the other replacements put in.
            expected.replace("\\", "\\\\").replace("\"", "\\\"").replace("\t", "\\t").replace("\x1f", "\\u001f");
            EXPECT_EQ(OrderedJson::quoted(text), '"' + expected + '"') << text.toStdString();
            // A lone surrogate has no UTF-8 form, so toUtf8() puts a replacement in its place and
            // the original string cannot be read back.
            if (!text.contains(QChar(0xd800))) {
                EXPECT_EQ(OrderedJson::parse(OrderedJson::quoted(text)), JsonNode::text(text)) << text.toStdString();
            }
        }
}

TEST(OrderedJson, NumbersAndUtf8ChecksPastALongAsciiHead)
{
    // The largest qint64 is 9223372036854775807; a longer run of digits falls back to a Real
    // instead of being refused or wrapping round.
    EXPECT_EQ(parsed("12345678901234567890").kind(), JsonNode::Kind::Real) << "too large for an integer";
    // Without its sign this number is one more than the largest qint64, so reading the digits
    // first and negating afterwards would overflow.
    EXPECT_EQ(parsed("-9223372036854775808").toInteger(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(OrderedJson::number(JsonNode::integer(std::numeric_limits<qint64>::min())), "-9223372036854775808");
    // The trailing zero of 5751.150 makes no difference: both spellings name the same double.
    EXPECT_EQ(parsed("[0.1, 5751.150, 2.5e-7]"),
              JsonNode::array({JsonNode::real(0.1), JsonNode::real(5751.15), JsonNode::real(2.5e-7)}));
    // The largest finite double is about 1.8e308.
    EXPECT_FALSE(OrderedJson::parse("1e400").has_value()) << "not finite";
    // The 37 plain bytes put the interesting ones well inside the string, so a check that runs
    // quickly over ASCII still has to notice what follows, good or bad.
    const QByteArray head(37, 'a');
    EXPECT_EQ(parsed(QByteArray('"' + head + "\xC3\xA9\"").constData()).toText(), QString(head) + QChar(0xe9));
    // In order: a lead byte without its continuation, the encoded surrogate U+D800, an overlong
    // form of the slash, and a continuation byte with no lead.
    for (const QByteArray &bad : {QByteArray("\xC3\x28"), QByteArray("\xED\xA0\x80"), QByteArray("\xC0\xAF"),
                                  QByteArray("\x80")})
        EXPECT_FALSE(OrderedJson::parse('"' + head + bad + '"').has_value()) << bad.toHex().constData();
}

TEST(OrderedJson, StreamedDocumentLargerThanOneWriteIsWholeAndAFailedDeviceIsReported)
{
    JsonNode rows = JsonNode::array();
    // Adding 0.25 to a small integer is exact in a double, so the totals compare equal after the
    // round trip.
    for (int i = 0; i < 20000; ++i)
        rows.elements().push_back(JsonNode::object({{QStringLiteral("id"), JsonNode::integer(i)},
                                                    {QStringLiteral("name"), JsonNode::text(QStringLiteral("Row %1").arg(i))},
                                                    {QStringLiteral("total"), JsonNode::real(i + 0.25)}}));
    const QByteArray whole = OrderedJson::write(rows);
    // Guards the premise of the test: if the rows were made smaller, the streaming below could fit
    // in one write and show nothing.
    ASSERT_GT(whole.size(), 1024 * 1024);
    EXPECT_EQ(OrderedJson::parse(whole), rows);

    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    {
        // Row by row, the stream writer has to produce the same bytes as write() on the whole
        // array, commas and indentation included.
        JsonStreamWriter writer(&out);
        writer.beginArray();
        for (const JsonNode &row : rows.elements())
            writer.value(row);
        writer.endArray();
        EXPECT_TRUE(writer.flush());
    }
    EXPECT_EQ(bytes, whole);

    // The buffer is never opened, so its writes fail; the test looks for that failure in the
    // result of flush().
    QBuffer closed;
    JsonStreamWriter failing(&closed);
    failing.value(rows);
    EXPECT_FALSE(failing.flush()) << "a device that takes nothing";
}

TEST(BackupFile, SmallCompanyMatchesTheGoldenFile)
{
    // The rows mix what the layout has to keep: escaped text, integers beside reals, a null title,
    // an empty object, and children that stand before their parent's id. d2 claims to be converted
    // although nothing refers to it, while d1 has no flag although invoice i1 names it.
    QMap<QString, JsonNode> rows;
    rows["clients"] = parsed(R"([{"id": "c1", "name": "Café Ndlovu \"Zulu\" \\ Söhne", "visits": 3, "balance": 1500.0}])");
    rows["deals"] = parsed(R"([{"id": "d1", "title": "Line\nbreak\ttab"}, {"id": "d2", "title": null, "is_converted": true}])");
    rows["invoices"] = parsed(R"([{"invoice_items": [{"id": "ii1", "quantity": 2, "unit_price": 99.95}],
        "id": "i1", "source_deal_id": "d1", "source_project_id": null, "total": 1500.0, "paid": false, "meta": {}}])");
    // p2 names p1 as its source, but only quotes and invoices are searched for references, so p1
    // does not count as converted.
    rows["projects"] = parsed(R"([{"id": "p1"}, {"tasks": [], "id": "p2", "source_project_id": "p1"}])");

    // This company has no quotes, so the references found here come from the one invoice: deals
    // holds d1, and projects stays empty because a null reference does not count.
    const QSet<QString> deals = BackupFile::referencedIds(rows["quotes"], rows["invoices"], u"source_deal_id");
    const QSet<QString> projects = BackupFile::referencedIds(rows["quotes"], rows["invoices"], u"source_project_id");
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    BackupFile::Writer writer(&out);
    // A fixed time and company id keep the output the same on each run, which a comparison by
    // bytes needs.
    writer.meta(BackupFile::createdAt(QDateTime(QDate(2025, 3, 1), QTime(9, 15, 0, 250))), "co-1");
    writer.single("company", JsonNode());
    writer.single("app_settings", JsonNode());
    for (const BackupTable &table : BackupFile::tables()) {
        // Tables that do not mark conversion get a null pointer, which differs from an empty set:
        // projects has an empty set here and is still a marked table.
        const QSet<QString> *converted =
            !table.marksConverted ? nullptr : table.member == "deals" ? &deals : &projects;
        writer.table(table.member, rows.value(table.member, JsonNode::array()), table.child, converted);
        // The interactions go in right after the clients, outside the table list; their place
        // matters because the golden file is compared byte for byte.
        if (table.member == "clients")
            writer.table("client_interactions", JsonNode::array());
    }
    ASSERT_TRUE(writer.finish());

    QFile golden(QStringLiteral(KESTREL_GOLDEN_DIR "/backup_small.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Compared as std::string so that GoogleTest prints a line by line difference when the layout
    // changes.
    EXPECT_EQ(bytes.toStdString(), golden.readAll().toStdString());
    EXPECT_EQ(BackupFile::fileName(QDate(2025, 3, 1)), "kestrel_backup_2025-03-01.json");
    EXPECT_NO_THROW(DataExportService::readBackup(bytes)) << "our own file passes our own check";
}

TEST(BackupFile, ConvertedMeansReferencedByAQuoteOrAnInvoice)
{
    // Each case searches both lists for one member name and asks whether one id is among the
    // values found.
    struct Case {
        const char *what;
        const char *quotes;
        const char *invoices;
        const char *member;
        const char *id;
        bool converted;
    };
    // The unreferenced case covers three ways to miss d1: another id, a null and a row without the
    // member. The numeric case has 7 in the file and looks for the text "7".
    const Case cases[] = {
        {"deal referenced only by an invoice", "[]", R"([{"source_deal_id": "d1"}])", "source_deal_id", "d1", true},
        {"deal referenced by a quote", R"([{"source_deal_id": "d1"}])", "[]", "source_deal_id", "d1", true},
        {"unreferenced deal", R"([{"source_deal_id": "d9"}, {"source_deal_id": null}, {}])", "[]",
         "source_deal_id", "d1", false},
        {"numeric ids compare as text", "[]", R"([{"source_project_id": 7}])", "source_project_id", "7", true},
        {"a project's source does not count for deals", R"([{"source_project_id": "d1"}])", "[]",
         "source_deal_id", "d1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupFile::referencedIds(parsed(c.quotes), parsed(c.invoices), QString::fromLatin1(c.member))
                      .contains(c.id),
                  c.converted)
            << c.what;
}

TEST(BackupFile, RefusesFilesOfAnotherShape)
{
    const QString notJson = QString::fromUtf8("Invalid backup file — not valid JSON");
    const QString notOurs = "This file is not a Kestrel SA backup";
    // Valid JSON whose root is not an object gets the same message as text that is no JSON at all.
    // An empty message marks the file that is accepted: null may stand for the company, a table or
    // a list of children.
    const struct {
        const char *file;
        QString message;
    } cases[] = {
        {"[1, 2]", notJson},
        {"plain words", notJson},
        {R"({"clients": []})", notOurs},
        {R"({"_meta": "Kestrel SA"})", notOurs},
        {R"({"_meta": {"app": "Other"}})", notOurs},
        {R"({"_meta": {"app": "Kestrel SA"}, "clients": {}})", notOurs},
        {R"({"_meta": {"app": "Kestrel SA"}, "clients": [1]})", notOurs},
        {R"({"_meta": {"app": "Kestrel SA"}, "company": []})", notOurs},
        {R"({"_meta": {"app": "Kestrel SA"}, "quotes": [{"id": "q", "quote_items": "x"}]})", notOurs},
        {R"({"_meta": {"app": "Kestrel SA"}, "quotes": [{"id": "q", "quote_items": [[]]}]})", notOurs},
        {R"({"_meta": {"app": "Kestrel SA"}, "company": null, "clients": null, "quotes": [{"quote_items": null}]})", {}},
    };
    for (const auto &c : cases) {
        // Stays empty when nothing is thrown, which equals the empty message of the accepted case.
        QString message;
        try {
            DataExportService::readBackup(QByteArray(c.file));
        } catch (const AppException &e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message) << c.file;
    }
}

} // namespace

// The rows of a large restore, ready to go in parts.
TEST(BackupStaging, SizeBoundIsNeverBelowTheWrittenSize)
{
    const QString lone = QString(QChar(0xd800)) + QStringLiteral("x");
    // The values aim at what makes written text longer than it looks: many digits, exponents,
    // whole doubles, escapes, control characters, multi-byte text, a lone surrogate and nesting.
    const QJsonValue values[] = {
        QJsonValue(),
        QJsonValue(true),
        QJsonValue(0),
        QJsonValue(-1.2345678901234567e-300),
        QJsonValue(std::numeric_limits<qint64>::min()),
        QJsonValue(1e308),
        QJsonValue(120.0),
        QJsonValue(100000.0),
        QJsonValue(-0.0),
        QJsonValue(1e15),
        QJsonValue(9007199254740991.0),
        QJsonValue(0.1),
        QJsonValue(-123456.789e-10),
        QJsonValue(QString()),
        QJsonValue(QStringLiteral("tab\there \"quoted\" back\\slash \x01\x1f\x7f")),
        QJsonValue(QStringLiteral("Zoë Café — ünïcödé 漢字 \U0001F600")),
        QJsonValue(lone),
        QJsonArray{},
        QJsonObject{},
        QJsonArray{1, "two", QJsonArray{QJsonObject{{"k\n", 3.25}}}, QJsonValue()},
        QJsonObject{{"é", QJsonArray{true, false}}, {"n", QJsonObject{{"deep", "\r\n"}}}},
    };
    for (const QJsonValue &value : values) {
        // A JSON document needs an array or object at its root, so the value is wrapped and the
        // two brackets are taken off again: true is written as [true], 6 bytes, which leaves 4.
        // The bound may be above that but not below.
        const QByteArray written = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        EXPECT_GE(DataExportService::jsonBytesAtMost(value), written.size() - 2) << written.toStdString();
    }
}

TEST(BackupStaging, ChildrenLeaveTheirParentsAndARowNamedTwiceIsKeptOnceAsLastGiven)
{
    const QJsonObject item1{{"id", "i1"}, {"invoice_id", "v1"}, {"description", "first"}};
    const QJsonObject item1Again{{"id", "i1"}, {"invoice_id", "v1"}, {"description", "again"}};
    const QJsonObject task{{"id", "t1"}, {"project_id", "p1"}};
    // Not const, because backupTableRows() takes the tables out of this object. v1 appears twice
    // with the same item id inside, and tasks come both from a project and from a table of their
    // own.
    QJsonObject backup{
        {"_meta", QJsonObject{{"app", "Kestrel SA"}}},
        {"company", QJsonObject{{"name", "Co"}}},
        {"invoices", QJsonArray{QJsonObject{{"id", "v1"}, {"total", 1}, {"invoice_items", QJsonArray{item1}}},
                                QJsonObject{{"id", "v2"}, {"invoice_items", QJsonArray{}}},
                                QJsonObject{{"id", "v1"}, {"total", 2}, {"invoice_items", QJsonArray{item1Again}}}}},
        {"projects", QJsonArray{QJsonObject{{"id", "p1"}, {"tasks", QJsonArray{task}}}}},
        {"tasks", QJsonArray{QJsonObject{{"id", "t2"}, {"project_id", "p1"}}}},
        {"clients", QJsonArray{QJsonObject{{"name", "no id"}}, QJsonObject{{"name", "no id"}}}},
    };
    const QList<QPair<QString, QJsonArray>> tables = DataExportService::backupTableRows(backup);

    EXPECT_EQ(backup.keys(), (QStringList{"_meta", "company"})) << "rows leave the call's own document";
    // Keyed by name so that the checks below do not depend on the order in which the tables are
    // returned.
    QMap<QString, QJsonArray> byName;
    for (const auto &[name, rows] : tables)
        byName.insert(name, rows);
    EXPECT_EQ(byName.keys(), (QStringList{"clients", "invoice_items", "invoices", "projects", "tasks"}));
    // The row named twice takes the place of its last appearance: v1, v2, v1 becomes v2 and then
    // v1 with total 2. The item lists are gone from the parents.
    EXPECT_EQ(byName.value("invoices"),
              (QJsonArray{QJsonObject{{"id", "v2"}}, QJsonObject{{"id", "v1"}, {"total", 2}}}));
    EXPECT_EQ(byName.value("invoice_items"), QJsonArray{item1Again});
    EXPECT_EQ(byName.value("projects"), (QJsonArray{QJsonObject{{"id", "p1"}}}));
    // Rows from the file's own tasks table come before the ones lifted out of projects.
    EXPECT_EQ(byName.value("tasks"), (QJsonArray{QJsonObject{{"id", "t2"}, {"project_id", "p1"}}, task}));
    EXPECT_EQ(byName.value("clients").size(), 2) << "rows without an id are all kept";
}
