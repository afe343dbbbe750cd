/*
 * Builds the rail once from the ShellDestinations tables and afterwards only changes which rows
 * are lit. A click on a row does not light it: it emits navigateRequested with the row's path, and
 * the highlight moves when setLocation() is called with the new location. The Settings row lives
 * outside the scrolling list and outside m_entries, so connecting, lighting and looking up rows
 * each treat it separately.
 */
#include "app/shell/side_rail.h"

#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/shell/company_brand_lockup.h"
#include "app/shell/shell_destinations.h"
#include "app/shell/side_rail_entry.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The thin line under the brand, shading from the active colour into the gradient's end.
class AccentLine : public QWidget {
public:
    explicit AccentLine(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient line(0, 0, width(), 0);
        line.setColorAt(0, AppColors::sidebarActive());
        // The end stop keeps its colour and loses only its opacity, so the line fades out into
        // whatever the rail has painted behind it.
        QColor end = AppColors::gradientEnd();
        end.setAlphaF(0.0);
        line.setColorAt(1, end);
        painter.fillRect(rect(), line);
    }
};

// Places the line by hand, as the holder has no layout: 8 px above, 1 px of line and 8 px below
// make up the height of 17. With kWidth at 230 the line is 182 px long.
QWidget *divider(QWidget *parent)
{
    auto *holder = new QWidget(parent);
    holder->setFixedHeight(17);
    auto *line = new QWidget(holder);
    line->setObjectName(QStringLiteral("sideRailDivider"));
    line->setGeometry(12, 8, SideRail::kWidth - 48, 1);
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 20);"));
    return holder;
}

} // namespace

SideRail::SideRail(SettingsNotifier &settings, QWidget *parent)
    : QWidget(parent)
    , m_lockup(new CompanyBrandLockup(settings, AppTextStyles::inter(15, 700), Qt::white, 32, 8, this))
{
    setObjectName(QStringLiteral("sideRail"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 22, 16, 16);
    column->setSpacing(0);

    column->addWidget(m_lockup, 0, Qt::AlignLeft);
    column->addSpacing(18);
    column->addWidget(new AccentLine(this));
    column->addSpacing(12);

    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("sideRailList"));
    list->setAttribute(Qt::WA_TranslucentBackground);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (const SideNavEntry &entry : ShellDestinations::sideNavEntries()) {
        // Dividers go into the layout only. Positions in m_entries therefore do not match
        // positions in sideNavEntries().
        if (entry.divider)
            rows->addWidget(divider(list));
        else
            rows->addWidget(addEntry(new SideRailEntry(entry.path, entry.icon, entry.label)));
    }
    // Takes up the spare height so that the rows stay together at the top when the rail is taller
    // than the list.
    rows->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sideRailScroll"));
    scroll->setWidget(list);
    // Lets the list follow the viewport's width, which the rows need in order to expand, while it
    // can still grow taller than the viewport and scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A thin, faint scroll bar that belongs on the dark rail.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea#sideRailScroll, QWidget#sideRailList { background: transparent; }"
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 36); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // The viewport must not fill itself, or it would cover the dark background painted by the
    // rail.
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    column->addSpacing(10);
    const SideNavEntry &settingsEntry = ShellDestinations::settingsEntry();
    m_settingsRow = new SideRailEntry(settingsEntry.path, settingsEntry.icon, settingsEntry.label,
                                      SideRailEntry::Style::Settings, this);
    connect(m_settingsRow, &SideRailEntry::clicked, this,
            [this] { Q_EMIT navigateRequested(m_settingsRow->path()); });
    column->addWidget(m_settingsRow);
}

// Records and connects a row, then returns it so that the constructor can add it to the layout,
// which gives it its parent.
SideRailEntry *SideRail::addEntry(SideRailEntry *entry)
{
    m_entries << entry;
    connect(entry, &SideRailEntry::clicked, this, [this, entry] { Q_EMIT navigateRequested(entry->path()); });
    return entry;
}

void SideRail::setLocation(const QString &location)
{
    for (SideRailEntry *entry : std::as_const(m_entries))
        entry->setActive(ShellDestinations::isActive(location, entry->path()));
    m_settingsRow->setActive(ShellDestinations::isActive(location, m_settingsRow->path()));
}

// Compares whole paths, unlike setLocation(), which matches by prefix: "/fleet/9" finds no row
// here. The result is null for an unknown path, so callers must check it.
SideRailEntry *SideRail::entryFor(const QString &path) const
{
    for (SideRailEntry *entry : m_entries) {
        if (entry->path() == path)
            return entry;
    }
    return m_settingsRow->path() == path ? m_settingsRow : nullptr;
}

void SideRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::sidebarBg());
}

} // namespace kestrel
