// The texts the project and job card screens build: English whatever the machine's locale, and the
// task status cycle.
#include "app/customers/work/work_parts.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(WorkPartsTest, DatesAndLabelsStayEnglishUnderAnotherLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        QString got;
        const char *want;
    } cases[] = {
        {WorkParts::dayMonthYear(QDate(2025, 3, 5)), "05 Mar 2025"},
        {WorkParts::mediumDate(QDate(2025, 12, 16)), "Dec 16, 2025"},
        {WorkParts::shortDate(QDate(2025, 3, 5)), "5/3/2025"},
        {WorkParts::monthLabel(QDate(2025, 12, 1)), "Dec 2025"},
        {WorkParts::statusLabel(QStringLiteral("on_hold")), "On Hold"},
        {WorkParts::statusLabel(QStringLiteral("in_progress")), "In Progress"},
        {WorkParts::statusLabel(QStringLiteral("all")), "All"},
    };
    QLocale::setDefault(before);
    for (const Case &c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.want));
}

} // namespace
} // namespace kestrel
