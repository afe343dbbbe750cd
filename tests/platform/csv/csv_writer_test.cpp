// The CSV writer as a spreadsheet reads its output: one field per cell, no formula run from text.
#include "platform/csv/csv_writer.h"

#include <gtest/gtest.h>

using kestrel::csv::CsvCell;
using kestrel::csv::CsvWriter;

namespace {

// One cell's input and its exact encoded form. `name` becomes part of the test's name, so it must
// be unique and free of spaces and punctuation.
struct CellCase {
    const char *name;
    QString text;
    QString written;
};

class CsvCellText : public ::testing::TestWithParam<CellCase> {};

TEST_P(CsvCellText, IsWrittenAsOneSafeField)
{
    EXPECT_EQ(CsvCell(GetParam().text).encoded(), GetParam().written);
}

// The apostrophe guard depends on the first character only, so "a=b" stays as it is. It goes on
// before quoting: "=A1,B1" becomes '=A1,B1 and is then quoted for its comma, with the apostrophe
// inside the quotes. A leading tab is guarded but needs no quotes.
INSTANTIATE_TEST_SUITE_P(
    Cells, CsvCellText,
    ::testing::Values(CellCase{"Plain", "Toyota", "Toyota"}, CellCase{"Empty", "", ""},
                      CellCase{"Comma", "Mercedes, Benz", "\"Mercedes, Benz\""},
                      CellCase{"Quote", "Hilux \"Raider\"", "\"Hilux \"\"Raider\"\"\""},
                      CellCase{"CarriageReturn", "a\rb", "\"a\rb\""}, CellCase{"LineFeed", "a\nb", "\"a\nb\""},
                      CellCase{"Formula", "=SUM(A1)", "'=SUM(A1)"}, CellCase{"Plus", "+27 82", "'+27 82"},
                      CellCase{"Minus", "-5", "'-5"}, CellCase{"At", "@cmd", "'@cmd"},
                      CellCase{"Tab", "\tx", "'\tx"}, CellCase{"LeadingCarriageReturn", "\rx", "\"'\rx\""},
                      CellCase{"FormulaWithComma", "=A1,B1", "\"'=A1,B1\""},
                      CellCase{"Accented", QStringLiteral("Ren\u00e9"), QStringLiteral("Ren\u00e9")},
                      CellCase{"InnerEquals", "a=b", "a=b"}),
    [](const ::testing::TestParamInfo<CellCase> &cell) { return std::string(cell.param.name); });

// A number cell keeps its minus sign bare, whereas the text "-5" above gets an apostrophe.
TEST(CsvWriter, RowsEndWithLineFeedsAndNumbersAreNotGuarded)
{
    CsvWriter writer;
    writer.addRow({"Driver", "Odometer"});
    writer.addRow({QStringLiteral("Ren\u00e9"), CsvCell::number(qint64(-12))});
    writer.addRow({"", CsvCell::number(2.5)});
    EXPECT_EQ(writer.text(), QStringLiteral("Driver,Odometer\nRen\u00e9,-12\n,2.5\n"));
    const QByteArray bytes = writer.bytes();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    EXPECT_TRUE(bytes.contains("Ren\xC3\xA9")) << "UTF-8";
}

// The same "-80.00" is written bare as a numeral and guarded as text. The row without cells still
// takes its place as an empty line, and the line break inside the last cell stays within its
// quotes.
TEST(CsvWriter, SpreadsheetDialectSeparatesRowsByCrLfWithNothingAfterTheLast)
{
    CsvWriter writer(CsvWriter::LineEnds::CrLfBetween);
    writer.addRow({"Total", CsvCell::numeral("-80.00"), "-80.00"});
    writer.addRow({});
    writer.addRow({"a\r\nb"});
    EXPECT_EQ(writer.text(), QStringLiteral("Total,-80.00,'-80.00\r\n\r\n\"a\r\nb\""));
}

} // namespace
