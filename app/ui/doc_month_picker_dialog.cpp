/*
 * Lets the user choose a year and then a month, and sends the first day of that month to a
 * DialogAnswer. A year chip changes m_year and leaves the dialog open; a month tile stores
 * m_result and accepts, which leads to done, where the answer is given. Cancelling also passes
 * through done, which clears the result, so an invalid date goes out. The destructor sends the
 * same invalid date in case the dialog is destroyed unanswered.
 */
#include "app/ui/doc_month_picker_dialog.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/material_icon.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrel {

namespace {

const char *const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kContentWidth = 280;

// Style sheet rules that select on a dynamic property are not evaluated again when the property
// changes, so the widget is unpolished and polished to pick up its new look.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Both ends are included: 2024 to 2026 gives three years. A first year after the last gives an
// empty list.
QList<int> yearRange(int first, int last)
{
    QList<int> years;
    for (int year = first; year <= last; ++year)
        years.append(year);
    return years;
}

} // namespace

DocMonthPickerDialog::DocMonthPickerDialog(const QDate &month, const QDate &today, QWidget *parent)
    : DocMonthPickerDialog(month, yearRange(today.year() - 1, today.year() + 1), parent)
{
}

DocMonthPickerDialog::DocMonthPickerDialog(const QDate &month, int firstYear, int lastYear, QWidget *parent)
    : DocMonthPickerDialog(month, yearRange(firstYear, lastYear), parent)
{
}

// The other two constructors end here. The given month sets the starting choice; if its year is
// not among the offered ones, no chip is marked.
DocMonthPickerDialog::DocMonthPickerDialog(const QDate &month, QList<int> years, QWidget *parent)
    : QDialog(parent)
    , m_years(std::move(years))
    , m_year(month.year())
    , m_month(month.month())
{
    setObjectName(QStringLiteral("docMonthPicker"));
    setWindowTitle(QStringLiteral("Select Month"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 14);
    layout->setSpacing(16);
    auto *title = new QLabel(QStringLiteral("Select Month"), this);
    AppTextStyles::apply(*title, TextRole::SectionTitle);
    layout->addWidget(title);

    auto *content = new QWidget(this);
    content->setFixedWidth(kContentWidth);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(16);
    // Three years sit in one centred line; a longer range takes lines of four.
    const bool oneLine = m_years.size() <= 3;
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch();
    auto *chipGrid = new QGridLayout;
    chipGrid->setSpacing(8);
    for (int year : m_years) {
        auto *chip = new QPushButton(QString::number(year), content);
        chip->setObjectName(QStringLiteral("yearChip%1").arg(year));
        chip->setProperty("ktVariant", QStringLiteral("choiceChip"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIconSize(QSize(16, 16));
        connect(chip, &QPushButton::clicked, this, [this, year] { pickYear(year); });
        if (oneLine)
            chips->addWidget(chip);
        else
            chipGrid->addWidget(chip, int(m_yearChips.size()) / 4, int(m_yearChips.size()) % 4);
        m_yearChips.append(chip);
    }
    chips->addStretch();
    // Both layouts were made without a parent, so nothing else would free the one left unused. The
    // other gets its owner from addLayout.
    if (oneLine) {
        delete chipGrid;
        contentLayout->addLayout(chips);
    } else {
        delete chips;
        contentLayout->addLayout(chipGrid);
    }

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    for (int index = 0; index < 12; ++index) {
        auto *tile = new QPushButton(QString::fromLatin1(kMonthNames[index]), content);
        tile->setObjectName(QStringLiteral("monthTile%1").arg(index + 1));
        tile->setProperty("ktVariant", QStringLiteral("monthTile"));
        tile->setCursor(Qt::PointingHandCursor);
        connect(tile, &QPushButton::clicked, this, [this, index] { pickMonth(index + 1); });
        grid->addWidget(tile, index / 4, index % 4);
        m_monthTiles.append(tile);
    }
    contentLayout->addLayout(grid);
    layout->addWidget(content);

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("monthPickerCancel"));
    cancel->setProperty("ktVariant", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    layout->addLayout(actions);
    // Needs both button lists filled, as it marks the starting year and month.
    restyle();
}

// After a normal close done has already answered, and DialogAnswer ignores this second value.
DocMonthPickerDialog::~DocMonthPickerDialog()
{
    if (m_answer)
        m_answer->give(QDate());
}

void DocMonthPickerDialog::pickYear(int year)
{
    m_year = year;
    restyle();
}

// The result must be set before accept, because accept runs done at once and done sends it. With
// 2026 picked, the "Mar" tile has index 2, passes month 3 and yields 1 March 2026.
void DocMonthPickerDialog::pickMonth(int month)
{
    m_month = month;
    m_result = QDate(m_year, month, 1);
    accept();
}

// Any code but Accepted drops the result, so cancelling cannot send a month.
void DocMonthPickerDialog::done(int code)
{
    if (code != QDialog::Accepted)
        m_result.reset();
    QDialog::done(code);
    if (m_answer)
        m_answer->give(m_result.value_or(QDate()));
}

void DocMonthPickerDialog::restyle()
{
    // m_years and m_yearChips run in parallel: the same index means the same year, so they must be
    // filled in the same order.
    for (int index = 0; index < m_years.size(); ++index) {
        QPushButton *chip = m_yearChips[index];
        const bool selected = m_years[index] == m_year;
        chip->setProperty("selected", selected);
        chip->setIcon(selected ? MaterialIcon::icon(QStringLiteral("check"), AppColors::primary(), 16) : QIcon());
        repolish(chip);
    }
    for (int index = 0; index < m_monthTiles.size(); ++index) {
        m_monthTiles[index]->setProperty("selected", index + 1 == m_month);
        repolish(m_monthTiles[index]);
    }
}

} // namespace kestrel
