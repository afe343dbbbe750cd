/*
 * Builds CSV text in memory: each CsvCell remembers whether it is text or a number, and CsvWriter
 * joins the encoded cells into rows with the chosen line ends.
 */
#include "platform/csv/csv_writer.h"

namespace kestrel::csv {

CsvCell::CsvCell(QString text)
    : m_value(std::move(text))
{
}

CsvCell::CsvCell(const char *text)
    : m_value(QString::fromUtf8(text))
{
}

CsvCell::CsvCell(QString value, bool isNumber)
    : m_value(std::move(value))
    , m_isNumber(isNumber)
{
}

CsvCell CsvCell::number(qint64 value)
{
    return CsvCell(QString::number(value), true);
}

CsvCell CsvCell::number(double value)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
    return CsvCell(QString::number(value, 'g', 15), true);
}

CsvCell CsvCell::numeral(QString text)
{
    return CsvCell(std::move(text), true);
}

// The guard comes before the quoting, so the apostrophe lands inside the quotes: =A1,B1 becomes
// "'=A1,B1". Numbers skip the guard, which keeps -5 numeric.
QString CsvCell::encoded() const
{
    QString field = m_value;
    // A spreadsheet runs a cell starting with one of these as a formula.
    if (!m_isNumber && !field.isEmpty()) {
        const QChar first = field.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
            first == u'\r')
            field.prepend(u'\'');
    }
    const bool needsQuotes = field.contains(u',') || field.contains(u'"') || field.contains(u'\r') ||
                             field.contains(u'\n');
    if (!needsQuotes)
        return field;
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

void CsvWriter::addRow(const QList<CsvCell> &cells)
{
    // A flag rather than a test for empty text, because a first row without cells adds no text yet
    // still needs a separator after it.
    if (m_lineEnds == LineEnds::CrLfBetween && m_hasRow)
        m_text += QStringLiteral("\r\n");
    m_hasRow = true;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            m_text += u',';
        m_text += cells[i].encoded();
    }
    if (m_lineEnds == LineEnds::LineFeedAfterEach)
        m_text += u'\n';
}

} // namespace kestrel::csv
