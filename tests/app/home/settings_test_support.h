/*
 * Starts a real router on /settings, shows it in a RouterView of its own and waits until the
 * settings page is current, so a test can work on live widgets. The accessors look the page up
 * again on each call through the view. Construct the helper after the QApplication, as with other
 * widgets.
 */
#pragma once

// What the settings screen tests share: the screen opened through the home routes in a window of
// its own, its form, its tabs and the message bar.
#include "app/home/home_routes.h"
#include "app/home/settings/company_tab.h"
#include "app/home/settings/documents_tab.h"
#include "app/home/settings/settings_form.h"
#include "app/home/settings/settings_screen.h"
#include "app/shell/router_view.h"
#include "app/ui/kt_message_bar.h"
#include "platform/router/router.h"

#include <QDir>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel::test {

class SettingsWindow {
public:
    explicit SettingsWindow(QSize size = {1440, 920})
    {
        router::Router::Options options;
        options.routes = homeRoutes();
        options.initialLocation = QStringLiteral("/settings");
        router = std::make_unique<router::Router>(std::move(options));
        view = std::make_unique<RouterView>(*router);
        view->resize(size);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The page may appear after the window does. form(), tab() and showTab() use screen()
        // unchecked, so they need this wait to have succeeded.
        EXPECT_TRUE(QTest::qWaitFor([this] { return screen() != nullptr; }, 5000));
    }
    ~SettingsWindow()
    {
        // The view was built on *router, so it has to go first.
        view.reset();
        router.reset();
    }

    SettingsScreen *screen() const { return qobject_cast<SettingsScreen *>(view->currentPage()); }
    SettingsForm &form() const { return screen()->form(); }
    template <typename Tab>
    Tab *tab() const
    {
        return screen()->findChild<Tab *>();
    }
    // Gives an empty string when the view has no current bar, so waiting for an empty text also
    // succeeds without a bar.
    QString message() const
    {
        KtMessageBar *bar = KtMessageBar::current(view.get());
        return bar ? bar->text() : QString();
    }
    bool waitForMessage(const QString &text, int ms = 10000) const
    {
        const bool seen = QTest::qWaitFor([&] { return message() == text; }, ms);
        if (!seen)
            ADD_FAILURE() << "message bar shows \"" << message().toStdString() << "\", not \"" << text.toStdString() << '"';
        return seen;
    }
    void showTab(SettingsScreen::Tab index) const
    {
        screen()->tabs()->setCurrentIndex(index);
        // Delivers what the tab switch has queued before the caller looks at the new tab.
        QCoreApplication::processEvents();
    }
    void picture(const QString &name) const
    {
        // Runs the event loop briefly so that pending layout and painting can settle before the
        // grab.
        QTest::qWait(50);
        view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name + QStringLiteral(".png")));
    }

    std::unique_ptr<router::Router> router;
    std::unique_ptr<RouterView> view;
};

} // namespace kestrel::test
