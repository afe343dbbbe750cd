/*
 * Shows a month with its document count and reports requests to change it. The arrows and the
 * picker all end in m_onMonthChanged with a new date, and the calendar button calls
 * m_onToggleCalendar. None of them alters the bar itself: the owner answers by calling setState,
 * which is the one place that writes m_month and the visible texts. The arrows step from that
 * stored month, so they repeat the same step until setState is called.
 */
#include "app/ui/doc_month_bar.h"

#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/doc_month_picker_dialog.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_icon_mark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

namespace kestrel {

// Members are initialised in the order the class declares them; m_centre must stay declared ahead
// of m_label and m_count, which take it as their parent.
DocMonthBar::DocMonthBar(const DocMonthBarState &state, std::function<void(QDate)> onMonthChanged,
                         std::function<void()> onToggleCalendar, QWidget *parent)
    : QWidget(parent)
    , m_onMonthChanged(std::move(onMonthChanged))
    , m_onToggleCalendar(std::move(onToggleCalendar))
    , m_previous(new KtIconButton(QStringLiteral("chevron_left"), QStringLiteral("Previous month"), this))
    , m_next(new KtIconButton(QStringLiteral("chevron_right"), QStringLiteral("Next month"), this))
    , m_centre(new QPushButton(this))
    , m_label(new QLabel(m_centre))
    , m_count(new QLabel(m_centre))
    , m_calendar(new KtIconButton(QStringLiteral("calendar_today"), QStringLiteral("Calendar"), this))
{
    setObjectName(QStringLiteral("docMonthBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    m_centre->setObjectName(QStringLiteral("docMonthCentre"));
    m_centre->setProperty("ktVariant", QStringLiteral("monthCentre"));
    m_centre->setCursor(Qt::PointingHandCursor);
    m_centre->setFixedHeight(40);
    m_centre->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *centre = new QHBoxLayout(m_centre);
    centre->setContentsMargins(8, 0, 8, 0);
    centre->setSpacing(2);
    centre->addStretch();
    m_label->setObjectName(QStringLiteral("docMonthLabel"));
    m_label->setFont(AppTextStyles::inter(15, 700, -0.2));
    // The label and the pill lie on top of the button, so they let mouse events through; otherwise
    // a click on the text would not reach m_centre.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_count->setObjectName(QStringLiteral("docMonthCount"));
    m_count->setProperty("ktRole", QStringLiteral("countPill"));
    m_count->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_count->setFixedHeight(18);
    m_count->setMinimumWidth(18);
    m_count->setAlignment(Qt::AlignCenter);
    centre->addWidget(m_label);
    centre->addWidget(new KtIconMark(QStringLiteral("arrow_drop_down"), &AppColors::slate, 20, m_centre));
    centre->addSpacing(4);
    centre->addWidget(m_count);
    centre->addStretch();

    row->addWidget(m_previous);
    row->addWidget(m_centre, 1);
    row->addWidget(m_next);
    row->addSpacing(6);
    row->addWidget(m_calendar);

    connect(m_previous, &QPushButton::clicked, this, [this] {
        if (const auto report = m_onMonthChanged)
            report(stepMonth(m_month, -1));
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (const auto report = m_onMonthChanged)
            report(stepMonth(m_month, 1));
    });
    connect(m_calendar, &QPushButton::clicked, this, [this] {
        if (const auto toggle = m_onToggleCalendar)
            toggle();
    });
    // A slot cannot await, so the picker's task is handed to detach.
    connect(m_centre, &QPushButton::clicked, this, [this] { detach(showPicker(), this); });
    // Comes last because it writes to the label, the pill and the calendar button built above.
    setState(state);
}

void DocMonthBar::setState(const DocMonthBarState &state)
{
    m_month = QDate(state.month.year(), state.month.month(), 1);
    m_label->setText(monthLabel(m_month));
    m_count->setText(QString::number(state.count));
    m_count->setVisible(state.count > 0);
    m_calendar->setIconName(state.calendarVisible ? QStringLiteral("event") : QStringLiteral("calendar_today"));
    m_calendar->usePrimary(state.calendarVisible);
}

// The locale is fixed so that the month name stays English whatever the system's language.
QString DocMonthBar::monthLabel(const QDate &month)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(month, QStringLiteral("MMMM yyyy"));
}

// Stepping from the 1st avoids the clipping addMonths does for short months. One step on from any
// day of December 2025 gives 1 January 2026.
QDate DocMonthBar::stepMonth(const QDate &month, int steps)
{
    return QDate(month.year(), month.month(), 1).addMonths(steps);
}

// Defined here rather than in the header, where KtIconButton is just declared and cannot be
// converted to QPushButton.
QPushButton *DocMonthBar::previousButton() const
{
    return m_previous;
}

QPushButton *DocMonthBar::nextButton() const
{
    return m_next;
}

QCoro::Task<> DocMonthBar::showPicker()
{
    // The dialog belongs to the window, so the bar can be destroyed while the picker is open. This
    // guard sits in the coroutine frame and is checked before any member is touched again.
    QPointer<DocMonthBar> self(this);
    DialogAnswer answer;
    auto *dialog = new DocMonthPickerDialog(m_month, Clock::now().date(), window());
    dialog->setAnswer(&answer);
    const QDate chosen = (co_await answer.ask(dialog)).toDate();
    // A cancelled picker answers with an invalid date, and then nothing is reported.
    if (!self || !chosen.isValid())
        co_return;
    if (const auto report = m_onMonthChanged)
        report(chosen);
}

} // namespace kestrel
