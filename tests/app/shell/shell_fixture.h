/*
 * Puts an app shell on screen for tests that derive from the fixture. The constructor points the
 * app-wide services at a temporary folder and then makes the settings. open() gathers the
 * destination paths, puts a placeholder page for each under one shell route, and shows the router
 * in a view of the given size. The shells refer to the fixture's single settings object, and the
 * destructor takes the view down before the router and settings it depends on.
 */
#pragma once

#include "app/shell/app_shell.h"
#include "app/core/app_data_folder.h"
#include "app/settings/settings_notifier.h"
#include "app/core/storage_service.h"
#include "app/core/supabase_service.h"
#include "app/ui/app_theme.h"
#include "app/shell/route_placeholder_screen.h"
#include "app/shell/router_view.h"
#include "app/shell/shell_destinations.h"
#include "platform/router/router.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel::test {

// A router whose owner shell frames a placeholder page for every destination the shell offers,
// shown in a view, with the company settings of a signed-out owner (the local cache only).
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture()
    {
        SupabaseService::resetForTesting();
        // The folder is redirected before the settings and the stored preferences are touched, so
        // that they belong to this test alone.
        AppDataFolder::setPath(m_folder.path());
        AppTheme::apply(ThemePreset::fromId(QStringLiteral("kestrel")));
        m_settings = std::make_unique<SettingsNotifier>();
        // The guided tour would cover the shell; tests of the tour turn it on themselves.
        StorageService::reset();
        runTask(StorageService::setOwnerWalkthroughEnabled(false));
    }
    ~ShellFixture() override
    {
        // The view goes first because it refers to the router and its shells to the settings.
        // Members would be destroyed in this order anyway, but only after this body, when the
        // storage and theme had already been reset beneath them.
        m_view.reset();
        m_router.reset();
        m_settings.reset();
        StorageService::reset();
        AppTheme::apply(ThemePreset::all().first());
        AppDataFolder::setPath({});
    }

    void saveCompanyName(const QString &name)
    {
        // Works on a copy of the current record, so the other settings are saved back unchanged.
        CompanySettings record = m_settings->state();
        record.companyName = name;
        runTask(m_settings->save(record));
    }

    // Opens the view at `location`, `width` × `height` logical pixels.
    void open(const QString &location, int width, int height = 720)
    {
        router::Router::Options options;
        options.initialLocation = location;
        std::vector<router::Route> pages;
        // A set, because the side navigation, the More list and the fixed paths may name the same
        // page, and each path should become one route.
        QSet<QString> paths{QStringLiteral("/settings/guide"), QStringLiteral("/quotes/create"),
                            QStringLiteral("/deals/add")};
        for (const SideNavEntry &entry : ShellDestinations::sideNavEntries())
            paths << entry.path;
        for (const MoreItem &item : ShellDestinations::moreItems())
            paths << item.path;
        for (const QString &path : std::as_const(m_extraPaths))
            paths << path;
        // An entry with an empty path leaves an empty string in the set. Removing it here keeps it
        // from becoming a route, and does nothing when there is none.
        paths.remove(QString());
        for (const QString &path : std::as_const(paths)) {
            pages.push_back(router::Route::path(path, [](const router::RouteState &state) {
                return new RoutePlaceholderScreen(QStringLiteral("Page"), state);
            }));
        }
        // The builder keeps this raw pointer for as long as the router lives, so the settings must
        // outlive the router.
        SettingsNotifier *settings = m_settings.get();
        options.routes = {router::Route::shell(
            [settings](const router::RouteState &state, QObject *child) {
                return new AppShell(qobject_cast<QWidget *>(child), state.location, *settings);
            },
            std::move(pages))};
        m_router = std::make_unique<router::Router>(std::move(options));
        m_view = std::make_unique<RouterView>(*m_router);
        // Sized before it is shown, so the shell appears at the requested width and not first at a
        // default one.
        m_view->resize(width, height);
        m_view->show();
        QCoreApplication::processEvents();
    }

    // Null when the current page is not a shell, as on the error page.
    AppShell *shell() const { return qobject_cast<AppShell *>(m_view->currentPage()); }
    QString location() const { return m_router->location(); }

    void resize(int width, int height = 720)
    {
        m_view->resize(width, height);
        QCoreApplication::processEvents();
    }

    void savePng(const QString &name)
    {
        QCoreApplication::processEvents();
        m_view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    QStringList m_extraPaths; // more placeholder pages under the shell, for a test that needs them
    QTemporaryDir m_folder;
    std::unique_ptr<SettingsNotifier> m_settings;
    std::unique_ptr<router::Router> m_router;
    std::unique_ptr<RouterView> m_view;
};

} // namespace kestrel::test
