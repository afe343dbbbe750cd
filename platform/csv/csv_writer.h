#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kestrel::csv {

// One field of a row: text, which is guarded against spreadsheet formulas, or a number, which is
// written as given.
class CsvCell {
public:
    CsvCell(QString text); // NOLINT(google-explicit-constructor): rows read as lists of texts
    CsvCell(const char *text);
    static CsvCell number(qint64 value);
    static CsvCell number(double value);
    // A number the program has already formatted ("-80.00", "1500.0"): written as given, unguarded.
    static CsvCell numeral(QString text);

    // The field as written: a text starting with = + - @, a tab or CR gets a leading ', and a field
    // holding a comma, a double quote, CR or LF is enclosed in double quotes with its quotes doubled.
    QString encoded() const;

private:
    CsvCell(QString value, bool isNumber);

    QString m_value;
    bool m_isNumber = false;
};

// Comma-separated rows, UTF-8 without a byte-order mark. By default each row is ended by LF (so the
// file ends with one); spreadsheet exports separate rows by CR LF with nothing after the last row.
class CsvWriter {
public:
    enum class LineEnds { LineFeedAfterEach, CrLfBetween };

    explicit CsvWriter(LineEnds lineEnds = LineEnds::LineFeedAfterEach)
        : m_lineEnds(lineEnds)
    {
    }

    // A row without cells is an empty line.
    void addRow(const QList<CsvCell> &cells);
    const QString &text() const { return m_text; }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    QString m_text;
    LineEnds m_lineEnds;
    bool m_hasRow = false;
};

} // namespace kestrel::csv
