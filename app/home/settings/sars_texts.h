#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kestrel {

struct CompanySettings;

// The dates and choices of the settings screen's SARS tab.
namespace SarsTexts {

// Today in the local zone, by the app's clock.
QDate today();
// "January" .. "December", by month minus one.
const QStringList &monthNames();
// "28 February 2025".
QString longDate(const QDate &date);
// The six years the statement-month picker offers: four back to one ahead of `today`'s year.
QList<int> statementYears(const QDate &today);
// The seven financial years the year picker offers, three back to three ahead of `today`'s year,
// each as its ending year and "FY ending 28 February 2025".
QList<QPair<int, QString>> financialYearChoices(const CompanySettings &settings, const QDate &today);
// The financial year end of `year` under the saved settings, as the tab writes it.
QString yearEndText(const CompanySettings &settings, int year);
// The information box: "Next financial year end: …" and "SARS reminder date: …" on `today`.
QStringList yearEndLines(const CompanySettings &settings, const QDate &today);

} // namespace SarsTexts

} // namespace kestrel
