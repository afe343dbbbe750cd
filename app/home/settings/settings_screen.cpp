/*
 * Builds the settings page and decides when its form is saved. The tabs edit one shared form
 * object, and each tab's content sits in its own scrolling, centred column. Ctrl+S, the window
 * being minimised or hidden, and the program quitting all lead to that form's save. The page
 * learns of the window's changes through an event filter, which it installs on its top-level
 * window once it is shown.
 */
#include "app/home/settings/settings_screen.h"

#include "app/core/detach.h"
#include "app/home/settings/account_tab.h"
#include "app/home/settings/company_tab.h"
#include "app/home/settings/documents_tab.h"
#include "app/home/settings/sars_tab.h"
#include "app/home/settings/settings_form.h"
#include "app/settings/settings_provider.h"
#include "app/ui/material_icon.h"
#include "app/ui/app_colors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

namespace kestrel {

namespace {

constexpr int kFormMaxWidth = 880;

} // namespace

// The form is made before any tab because each tab is given a reference to it and they all work on
// the same edits.
SettingsScreen::SettingsScreen(QWidget *parent)
    : ScreenPage(QStringLiteral("Settings"), parent)
    , m_form(new SettingsForm(settingsProvider(), *this, this))
    , m_tabs(new QTabWidget)
{
    setObjectName(QStringLiteral("settingsScreen"));
    // The callback holds a QPointer, so a refresh that runs after the page has been destroyed does
    // nothing.
    addRefresh([self = QPointer<SettingsScreen>(this)]() -> QCoro::Task<> {
        if (self)
            self->navigate(QStringLiteral("/settings"));
        // The body waits for nothing, so this co_return is what makes the lambda a coroutine with
        // the Task return type it declares.
        co_return;
    });

    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    const QColor iconColour = AppColors::slate();
    m_tabs->addTab(scrolling(new CompanyTab(*m_form)), MaterialIcon::icon(QStringLiteral("business"), iconColour, 18),
                   QStringLiteral("Company"));
    m_tabs->addTab(scrolling(new DocumentsTab(*m_form)),
                   MaterialIcon::icon(QStringLiteral("description"), iconColour, 18), QStringLiteral("Documents"));
    // Each tab gives its content; the screen puts it in the scrolling, centred column.
    m_tabs->addTab(scrolling(new SarsTab(*m_form)), MaterialIcon::icon(QStringLiteral("account_balance"), iconColour, 18),
                   QStringLiteral("SARS"));
    m_tabs->addTab(scrolling(new AccountTab(*m_form)), MaterialIcon::icon(QStringLiteral("manage_accounts"), iconColour, 18),
                   QStringLiteral("Account"));
    // Runs after the last addTab so that the count is complete. Index 0 gives "Company (Ctrl+1)",
    // matching the shortcuts made below.
    for (int index = 0; index < m_tabs->count(); ++index)
        m_tabs->setTabToolTip(index, QStringLiteral("%1 (Ctrl+%2)").arg(m_tabs->tabText(index)).arg(index + 1));
    setBody(m_tabs);

    // Limited to this page and its children, so the keys act only while the focus is inside it and
    // other pages may use the same ones.
    const auto shortcut = [this](const QKeySequence &keys, auto action) {
        auto *key = new QShortcut(keys, this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, action);
    };
    // Keys pair with tabs by position: Ctrl+3 selects index 2, SARS. A change in the addTab order,
    // or a fifth tab, has to be carried into this array, the loop's bound and the Tab enum.
    const int tabKeys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
    for (int index = 0; index < 4; ++index)
        shortcut(QKeySequence(Qt::CTRL | tabKeys[index]), [this, index] { m_tabs->setCurrentIndex(index); });
    // Ctrl+S does not ask whether anything has changed; it only declines to start a second save
    // while one is running.
    shortcut(QKeySequence::Save, [this] {
        if (!m_form->isSaving())
            detach(m_form->save(), m_form);
    });

    // Quitting: the holder writes the local copy before the save's first wait, so it is on disk
    // before the event loop ends.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &SettingsScreen::saveUnsavedEdits);
    detach(m_form->loadSummary(), m_form);
}

SettingsScreen::~SettingsScreen() = default;

// The stretches of 1, 100 and 1 give the content nearly all the width until it reaches its
// maximum; the spacers then share what is left. In a column 1280 wide the content takes 880 and
// each side gets 200.
QWidget *SettingsScreen::scrolling(QWidget *content)
{
    content->setMaximumWidth(kFormMaxWidth);
    auto *centred = new QWidget;
    auto *row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(content, 100);
    row->addStretch(1);
    auto *scroll = new QScrollArea;
    // Makes the column follow the width of the view; the stretches could not centre the content
    // otherwise.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    centred->setAutoFillBackground(false);
    scroll->setWidget(centred);
    return scroll;
}

// The window events and the quit signal arrive whether or not anything was edited, so a save
// starts only if the form reports unsaved changes.
void SettingsScreen::saveUnsavedEdits()
{
    if (m_form->hasUnsavedChanges())
        detach(m_form->save(), m_form);
}

// The top-level window is looked up at each showing because the page may be built before it is
// placed in one, or be moved to another later. A page that is its own window gets no filter.
void SettingsScreen::showEvent(QShowEvent *event)
{
    ScreenPage::showEvent(event);
    // Minimising or hiding the window saves; focus moving elsewhere (a file dialog) does not.
    QWidget *top = window();
    if (top != m_window && top != this) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = top;
        top->installEventFilter(this);
    }
}

// isHidden() is true only for a widget that was itself hidden. When the whole window goes away the
// page is no longer visible but still not "hidden" in this sense, so the save goes ahead;
// isVisible() would not tell the two cases apart.
bool SettingsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A page the router has put away is hidden itself; only the page on show saves.
    if (watched == m_window && !isHidden()) {
        // Maximising and restoring send WindowStateChange too, so the state itself is checked.
        const bool minimised = event->type() == QEvent::WindowStateChange && m_window->isMinimized();
        if (minimised || event->type() == QEvent::Hide)
            saveUnsavedEdits();
    }
    return ScreenPage::eventFilter(watched, event);
}

} // namespace kestrel
