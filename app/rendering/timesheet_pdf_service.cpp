/*
 * Lays out recorded work entries as PDF timesheets, either for one worker or for a whole company
 * grouped by member. The build functions stamp the current local time and call workerPdf or
 * companyPdf, which assemble a header, tables and totals into a FlowDocument; the sharing
 * functions then hand the bytes and a cleaned file name to FileShareService. Row durations, member
 * totals and section totals all go through entrySeconds, so they rest on the same reading of an
 * entry. An unreadable timestamp or logo throws and ends the build, while a malformed duration
 * counts as zero and malformed coordinates become a dash.
 */
#include "app/rendering/timesheet_pdf_service.h"

#include "app/core/app_exception.h"
#include "app/core/clock.h"
#include "app/desktop/file_share_service.h"

#include "platform/pdf/flow_document.h"

#include <QHash>
#include <QImage>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace kestrel {

namespace {

using namespace pdf;

// In points. It serves as the side margin through sides() and as the top and bottom margin through
// plainDocument().
constexpr double kMargin = 18;
// Stands for a missing end time and for coordinates that cannot be shown.
const QString kDash = QStringLiteral("—");

// Built once on first use and then shared. Being fixed to English, it keeps month names the same
// whatever the system language is.
const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

TextStyle style(double size, bool bold = false, Qt::Alignment align = Qt::AlignLeft)
{
    TextStyle result;
    result.size = size;
    result.bold = bold;
    result.color = Qt::black;
    result.align = align;
    return result;
}

// The document sets only the top and bottom strips, so each block and table has to bring its side
// margins through these insets.
Insets sides(double top = 0, double bottom = 0)
{
    return {kMargin, top, kMargin, bottom};
}

// A missing key and a JSON null count alike as absent; empty text counts as present.
bool present(const QJsonObject &entry, const QString &key)
{
    const QJsonValue value = entry.value(key);
    return !value.isUndefined() && !value.isNull();
}

// A stored moment in local time; absent stays absent, text that is not ISO 8601 fails the build.
std::optional<QDateTime> localMoment(const QJsonObject &entry, const QString &key)
{
    if (!present(entry, key))
        return std::nullopt;
    const QString text = entry.value(key).toVariant().toString();
    // Text with a "Z" or an offset is read in that zone and then converted: "2024-12-01T06:30:00Z"
    // becomes 08:30 at +02:00. Empty text is present but not valid, so it throws as well.
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        throw AppException(QStringLiteral("Invalid date-time in %1: %2").arg(key, text));
    return moment.toTimeZone(Clock::localZone());
}

// Accepts a JSON number or a number written as text, so " -12.5 " gives -12.5.
std::optional<double> coordinate(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        // The conversion also accepts "nan" and "inf", which the finite check turns away.
        if (ok && std::isfinite(number))
            return number;
    }
    return std::nullopt;
}

// The empty flexible item takes up the spare width and so pushes the child to the right edge.
NodePtr atRight(NodePtr child)
{
    return row({flexItem(hspace(0)), RowItem(std::move(child))});
}

// Shared by the entry tables and the summary, so a change here shows in both. The outer frame
// reaches 8 points beyond the table; with a side margin of 18 it stays 10 points inside the page
// edge.
TableStyle tableStyle()
{
    TableStyle result;
    result.cellPadding = Insets::all(5);
    result.headerPadding = Insets::all(5);
    result.cellAlign = VAlign::Top;
    result.headerAlign = Qt::AlignHCenter;
    result.borderColor = Qt::black;
    result.borderWidth = 1;
    result.dividerColor = Qt::black;
    result.dividerWidth = 1;
    result.headerRuleColor = Qt::black;
    result.headerRuleWidth = 1;
    result.columnDividerColor = Qt::black;
    result.columnDividerWidth = 1;
    // A long table shows its column titles again on every page it continues on.
    result.repeatHeader = true;
    // Every table stands in a light frame 8 points out, on each page it runs onto.
    result.outerFrameColor = QColor(0xE0, 0xE0, 0xE0);
    result.outerFrameWidth = 1;
    result.outerFrameMargin = 8;
    return result;
}

std::shared_ptr<const Table> entryTable(const QList<QJsonObject> &entries)
{
    static const QStringList kHeaders{QStringLiteral("Date"),     QStringLiteral("Time In"),
                                      QStringLiteral("Time Out"), QStringLiteral("Duration"),
                                      QStringLiteral("In Location"), QStringLiteral("Out Location")};
    // Shares of the width, not points. They add up to 8.2, so each location column gets 2/8.2,
    // just under a quarter. Headers, shares and the values below are matched by position and must
    // change together.
    static const QList<double> kShares{1.2, 1, 1, 1, 2, 2};
    QList<TableColumn> columns;
    TableRow header;
    for (int index = 0; index < kHeaders.size(); ++index) {
        columns.append(TableColumn::flex(kShares.at(index)));
        header.cells.append(text(kHeaders.at(index), style(8, true, Qt::AlignHCenter)));
    }
    QList<TableRow> rows;
    rows.reserve(entries.size());
    for (const QJsonObject &entry : entries) {
        const std::optional<QDateTime> start = localMoment(entry, QStringLiteral("started_at"));
        const std::optional<QDateTime> end = localMoment(entry, QStringLiteral("ended_at"));
        // An absent start leaves its cells blank, while an absent end shows the dash. The duration
        // is worked out separately, so an entry without an end shows 00:00 unless it has a stored
        // duration.
        const QStringList values{
            start ? english().toString(*start, QStringLiteral("dd MMM")) : QString(),
            start ? start->toString(QStringLiteral("HH:mm")) : QString(),
            end ? end->toString(QStringLiteral("HH:mm")) : kDash,
            TimesheetPdfService::formatDuration(TimesheetPdfService::entrySeconds(entry)),
            TimesheetPdfService::formatCoords(entry.value(QStringLiteral("start_lat")),
                                              entry.value(QStringLiteral("start_lng"))),
            TimesheetPdfService::formatCoords(entry.value(QStringLiteral("end_lat")),
                                              entry.value(QStringLiteral("end_lng"))),
        };
        TableRow line;
        for (const QString &value : values)
            line.cells.append(text(value, style(8)));
        rows.append(line);
    }
    return std::make_shared<Table>(columns, header, rows, tableStyle());
}

// The members' totals; each column as wide as its widest text, the two filling the width.
std::shared_ptr<const Table> summaryTable(const QList<std::pair<QString, qint64>> &totals)
{
    TableRow header;
    header.cells = {text(QStringLiteral("Member"), style(9, true, Qt::AlignHCenter)),
                    text(QStringLiteral("Total"), style(9, true, Qt::AlignHCenter))};
    // Measuring starts from the header cells, so a column title counts even when every name or
    // total is narrower.
    double widest[2] = {header.cells[0]->naturalWidth(), header.cells[1]->naturalWidth()};
    QList<TableRow> rows;
    for (const auto &[name, seconds] : totals) {
        TableRow line;
        line.cells = {text(name, style(9)), text(TimesheetPdfService::formatDuration(seconds), style(9))};
        widest[0] = std::max(widest[0], line.cells[0]->naturalWidth());
        widest[1] = std::max(widest[1], line.cells[1]->naturalWidth());
        rows.append(line);
    }
    // The natural widths serve as flex shares: widths of 90 and 30 divide the table three to one.
    // The floor of 1 keeps a column without any text from getting a zero share.
    const QList<TableColumn> columns{TableColumn::flex(std::max(widest[0], 1.0)),
                                     TableColumn::flex(std::max(widest[1], 1.0))};
    return std::make_shared<Table>(columns, header, rows, tableStyle());
}

// Logo (when there is one), the titles, and the generated time at the right.
NodePtr headerRow(const CompanySettings &settings, QList<NodePtr> titles, const QDateTime &generated)
{
    QList<RowItem> items;
    const QByteArray logo = settings.logoBytes();
    // Without a logo neither the picture nor its gap is added, so the titles begin at the left
    // margin.
    if (!logo.isEmpty()) {
        const QImage picture = QImage::fromData(logo);
        // Logo bytes that cannot be decoded stop the build instead of yielding a timesheet without
        // its logo.
        if (picture.isNull())
            throw AppException(QStringLiteral("The company logo is not a readable image"));
        // The picture is fitted into a 46-point square with its proportions kept; one twice as
        // wide as high is drawn 46 by 23.
        items.append(fixedItem(image(picture, QSizeF(46, 46), ImageFit::Contain), 46));
        items.append(fixedItem(hspace(12), 12));
    }
    // The titles take whatever width the logo, the gaps and the generated time leave over.
    items.append(flexItem(column(std::move(titles))));
    items.append(fixedItem(hspace(10), 10));
    items.append(RowItem(text(QStringLiteral("Generated: ") +
                                  english().toString(generated, QStringLiteral("dd MMM yyyy HH:mm")),
                              style(8))));
    return row(items, VAlign::Top);
}

// Takes the month before the year, whereas fileName takes the year first. Both are plain integers,
// so a swapped call still compiles.
QString monthTitle(int month, int year)
{
    return english().toString(QDate(year, month, 1), QStringLiteral("MMMM yyyy"));
}

// A4 upright, 18 points all round, no running header or footer.
FlowDocument plainDocument()
{
    FlowDocument document;
    // The blank header and footer strips act as the top and bottom margins of every page.
    document.setHeader([](const PageContext &) { return vspace(kMargin); });
    document.setFooter([](const PageContext &) { return vspace(kMargin); });
    return document;
}

NodePtr totalLine(qint64 seconds)
{
    return atRight(text(QStringLiteral("Total: ") + TimesheetPdfService::formatDuration(seconds), style(10, true)));
}

// Adds whole seconds and leaves the rounding down to formatDuration. Two entries of 90 seconds
// each show 00:01, yet their total shows 00:03.
qint64 totalSeconds(const QList<QJsonObject> &entries)
{
    qint64 total = 0;
    for (const QJsonObject &entry : entries)
        total += TimesheetPdfService::entrySeconds(entry);
    return total;
}

// The single place where the timesheets read the current time; the PDF functions receive it as an
// argument.
QDateTime generatedNow()
{
    return Clock::now().toTimeZone(Clock::localZone());
}

} // namespace

// Leftover seconds are dropped, not rounded: 3725 seconds give "01:02". Hours do not roll over
// into days, so 360000 seconds give "100:00".
QString TimesheetPdfService::formatDuration(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
}

// Both values are needed; one alone does not make a position, so the result is then the dash.
QString TimesheetPdfService::formatCoords(const QJsonValue &latitude, const QJsonValue &longitude)
{
    const std::optional<double> lat = coordinate(latitude);
    const std::optional<double> lng = coordinate(longitude);
    if (!lat || !lng)
        return kDash;
    return QString::number(*lat, 'f', 4) + QStringLiteral(", ") + QString::number(*lng, 'f', 4);
}

qint64 TimesheetPdfService::entrySeconds(const QJsonObject &entry)
{
    const QString key = QStringLiteral("duration_seconds");
    // A stored duration takes precedence over the timestamps. If it is present but unusable the
    // result is 0, without falling back to the start and end.
    if (present(entry, key)) {
        const QJsonValue value = entry.value(key);
        if (value.isDouble()) {
            const double number = value.toDouble();
            // Only whole numbers count, so 90.5 gives 0. The bound of 9e15 lies just under 2^53,
            // up to which a double holds every integer exactly, and keeps the conversion to qint64
            // in range.
            return std::trunc(number) == number && std::abs(number) < 9e15 ? qint64(number) : 0;
        }
        bool ok = false;
        // Text such as " 3600 " is accepted. Values that are neither number nor text turn into an
        // empty string here, fail to parse and give 0.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? number : 0;
    }
    const std::optional<QDateTime> start = localMoment(entry, QStringLiteral("started_at"));
    const std::optional<QDateTime> end = localMoment(entry, QStringLiteral("ended_at"));
    // Without both moments there is no span to measure, so the entry adds nothing to the totals.
    if (!start || !end)
        return 0;
    return start->msecsTo(*end) / 1000;
}

QString TimesheetPdfService::memberName(const QJsonObject &entry)
{
    const QJsonValue member = entry.value(QStringLiteral("team_members"));
    // A joined member object settles the name: the first of the three fields that is neither
    // missing nor null is used. The member_id is consulted only when there is no such object.
    if (member.isObject()) {
        const QJsonObject fields = member.toObject();
        for (const char *key : {"full_name", "display_name", "email"}) {
            const QJsonValue value = fields.value(QLatin1String(key));
            if (!value.isUndefined() && !value.isNull())
                return value.toVariant().toString();
        }
        return QString();
    }
    const QJsonValue id = entry.value(QStringLiteral("member_id"));
    if (!id.isUndefined() && !id.isNull())
        return id.toVariant().toString();
    return QStringLiteral("Unknown");
}

// Replaces spaces and the characters Windows forbids in file names. The month is not padded:
// "Night/Day Crew" for March 2024 gives "Timesheet_Night_Day_Crew_2024-3.pdf".
QString TimesheetPdfService::fileName(const QString &name, int year, int month)
{
    QString safe = name;
    for (QChar &character : safe) {
        if (character == QLatin1Char(' ') || QStringLiteral("\\/:*?\"<>|").contains(character))
            character = QLatin1Char('_');
    }
    return QStringLiteral("Timesheet_") + safe + QLatin1Char('_') + QString::number(year) + QLatin1Char('-') +
           QString::number(month) + QStringLiteral(".pdf");
}

// Entries are drawn in the order given, and an empty list still yields the header, the column
// titles and a total of 00:00.
QByteArray TimesheetPdfService::workerPdf(const CompanySettings &settings, const QList<QJsonObject> &entries,
                                          const QString &displayName, int month, int year,
                                          const QDateTime &generated)
{
    FlowDocument document = plainDocument();
    const NodePtr header = headerRow(
        settings,
        {text(settings.companyName, style(16, true)), vspace(4),
         text(QStringLiteral("Timesheet — ") + monthTitle(month, year), style(10)), vspace(2),
         text(QStringLiteral("Worker: ") + displayName, style(9))},
        generated);
    document.addBlock(header, sides());
    document.addTable(entryTable(entries), sides(12));
    document.addBlock(totalLine(totalSeconds(entries)), sides(8));
    return document.toPdf({QStringLiteral("Timesheet"), settings.companyName});
}

QByteArray TimesheetPdfService::companyPdf(const CompanySettings &settings, const QList<QJsonObject> &entries,
                                           int month, int year, const QDateTime &generated)
{
    // Groups in the order their names first occur; rows keep their order within a group.
    QList<QString> names;
    // The hash has no dependable order, so the names list beside it records who came first. The
    // displayed name is the key, so entries for which memberName returns the same text share a
    // group.
    QHash<QString, QList<QJsonObject>> groups;
    for (const QJsonObject &entry : entries) {
        const QString name = memberName(entry);
        auto found = groups.find(name);
        if (found == groups.end()) {
            names.append(name);
            // Inserting can invalidate existing iterators, so the one returned by insert is used
            // for the append below.
            found = groups.insert(name, {});
        }
        found->append(entry);
    }
    QList<std::pair<QString, qint64>> totals;
    for (const QString &name : names)
        totals.append({name, totalSeconds(groups.value(name))});

    FlowDocument document = plainDocument();
    const NodePtr header = headerRow(settings,
                                     {text(settings.companyName, style(16, true)), vspace(4),
                                      text(QStringLiteral("Company Timesheet — ") + monthTitle(month, year),
                                           style(10))},
                                     generated);
    document.addBlock(header, sides());
    document.addTable(summaryTable(totals), sides(12, 12));

    // A sorted copy orders the detailed sections, while the summary above keeps the order of first
    // occurrence.
    QList<QString> sorted = names;
    std::sort(sorted.begin(), sorted.end()); // by character code: upper case before lower case
    for (const QString &name : sorted) {
        const QList<QJsonObject> rows = groups.value(name);
        document.addBlock(text(name, style(12, true)), sides(8, 6), true);
        document.addTable(entryTable(rows), sides());
        // Computed from the same rows as the member's line in the summary, so the two figures
        // agree.
        document.addBlock(totalLine(totalSeconds(rows)), sides(6, 12));
    }
    return document.toPdf({QStringLiteral("Company Timesheet"), settings.companyName});
}

// Suspends nowhere itself; as a coroutine it delivers a failed build to the caller when the task
// is awaited.
QCoro::Task<QByteArray> TimesheetPdfService::buildBytes(CompanySettings settings, QList<QJsonObject> entries,
                                                        QString displayName, int month, int year)
{
    co_return workerPdf(settings, entries, displayName, month, year, generatedNow());
}

QCoro::Task<> TimesheetPdfService::share(CompanySettings settings, QList<QJsonObject> entries, QString displayName,
                                         int month, int year)
{
    // The file is built completely before sharing starts, so a failed build shares nothing. The
    // name is still needed for the file name, hence it is copied and not moved.
    const QByteArray bytes = co_await buildBytes(settings, entries, displayName, month, year);
    co_await FileShareService::shareBytes(bytes, fileName(displayName, year, month));
}

QCoro::Task<> TimesheetPdfService::printOrDownload(CompanySettings settings, QList<QJsonObject> entries,
                                                   QString displayName, int month, int year)
{
    // Does exactly what share does. The arguments can be moved because nothing here uses them
    // afterwards.
    co_await share(std::move(settings), std::move(entries), std::move(displayName), month, year);
}

QCoro::Task<QByteArray> TimesheetPdfService::buildCompanyBytes(CompanySettings settings, QList<QJsonObject> entries,
                                                               int month, int year)
{
    co_return companyPdf(settings, entries, month, year, generatedNow());
}

QCoro::Task<> TimesheetPdfService::printCompanyOrDownload(CompanySettings settings, QList<QJsonObject> entries,
                                                          int month, int year)
{
    // The settings are passed as a copy because the company name is read again for the file name.
    const QByteArray bytes = co_await buildCompanyBytes(settings, entries, month, year);
    co_await FileShareService::shareBytes(bytes, fileName(settings.companyName, year, month));
}

} // namespace kestrel
