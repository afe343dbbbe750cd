/*
 * Gives screen tests a routed window they can drive from outside. SetUp pins theme, timing scale
 * and time, open() builds a router and a view at a location, and shown() hands back the page once
 * it has loaded. The remaining helpers act on that view or wait for its effects, so open() has to
 * come before them. Signing up the owner happens while the fixture is constructed, before SetUp
 * fixes the clock.
 */
#pragma once

// The project and job card screens offscreen in a router view against the shared stack, with a
// fixed clock, and pictures at the full window and at the narrowest width.
#include "app/core/clock.h"
#include "app/customers/customers_routes.h"
#include "app/shell/placeholder_route.h"
#include "app/shell/router_view.h"
#include "app/ui/app_theme.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/theme_preset.h"
#include "app/ui/ui_timing.h"
#include "platform/router/router.h"
#include "tests/app/support/app_backend_session.h"
#include "tests/backend/support/stack_env.h"
#include "tests/backend/support/storage_owner_fixture.h"
#include "tests/support/run_task.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace kestrel::test {

class WorkScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::apply(ThemePreset::all().front());
        UiTiming::setScale(0);
        Clock::setLocalZone(QTimeZone(QByteArrayLiteral("Africa/Johannesburg")));
        Clock::setNow([] { return QDateTime(QDate(2025, 3, 15), QTime(10, 30), QTimeZone(QByteArrayLiteral("Africa/Johannesburg"))); });
    }
    void TearDown() override
    {
        // The view was built on a reference to the router, so it has to go first.
        view.reset();
        appRouter.reset();
        // Answer and clock are set through static calls, so a leftover value would reach the next
        // test.
        DialogAnswer::setNextAnswer(std::nullopt);
        Clock::reset();
    }

    void open(const QString &location)
    {
        router::Router::Options options;
        options.routes = customersRoutes();
        // The two editor paths lead to a placeholder titled "Editor", so a test can check that a
        // screen navigated there without the real editor.
        for (const char *path : {"/quotes/:id/edit", "/invoices/:id/edit"})
            options.routes.push_back(placeholderRoute(QString::fromLatin1(path), QStringLiteral("Editor")));
        options.initialLocation = location;
        appRouter = std::make_unique<router::Router>(std::move(options));
        view = std::make_unique<RouterView>(*appRouter);
        view->resize(1440, 920);
        view->show();
    }
    template <typename Screen>
    Screen *shown()
    {
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
        // After a timeout the result may be null or a page that is still loading.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            auto *screen = qobject_cast<Screen *>(view->currentPage());
            return screen && !screen->isLoading();
        }));
        return qobject_cast<Screen *>(view->currentPage());
    }
    bool waitForMessage(const QString &text)
    {
        return QTest::qWaitFor([&] {
            KtMessageBar *bar = KtMessageBar::current(view.get());
            return bar && bar->text() == text;
        });
    }
    bool waitForLocation(const QString &location)
    {
        return QTest::qWaitFor([&] { return appRouter->location() == location; });
    }
    void pictures(const QString &name)
    {
        // Each size gives one file named after its width: "jobs" is saved as jobs_1440.png and
        // jobs_860.png.
        const QSize sizes[] = {{1440, 920}, {860, 700}};
        for (const QSize &size : sizes) {
            view->resize(size);
            // Layout and painting follow the resize through the event loop, so they get a moment
            // before the grab.
            QCoreApplication::processEvents();
            QTest::qWait(20);
            view->grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS))
                                  .filePath(QStringLiteral("%1_%2.png").arg(name).arg(size.width())));
        }
        // Back to the size open() uses, so later steps don't run in the narrow layout.
        view->resize(1440, 920);
        QCoreApplication::processEvents();
    }
    // A right-click on the widget, then the menu entry of that text.
    static void rightClickChoose(QWidget *row, const QString &entry)
    {
        const QPoint centre = row->rect().center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, centre, row->mapToGlobal(centre));
        QApplication::sendEvent(row, &click);
        // The menu is a window of its own, not a child of the row, so it is looked for among the
        // top-level widgets by object name.
        QMenu *menu = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QMenu *>(top); candidate && candidate->isVisible()
                    && candidate->objectName() == QLatin1String("rowMenu"))
                    menu = candidate;
            }
            return menu != nullptr;
        });
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions()) {
            if (action->text() == entry) {
                action->trigger();
                menu->close();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    }
    static QByteArray query(const QByteArray &sql, const QList<QByteArray> &params = {})
    {
        return superuserQuery(sql, params).trimmed();
    }

    // Declaration order matters here: owner is initialised from session, and view, declared after
    // appRouter, is destroyed before it even if TearDown did not run.
    AppBackendSession session{StackEnv::get().backendUrl, StackEnv::get().anonKey};
    supabase::User owner = session.signUpOwner(QStringLiteral("workui"));
    std::unique_ptr<router::Router> appRouter;
    std::unique_ptr<RouterView> view;
};

} // namespace kestrel::test
