/*
 * Finds widgets in a live router view and works them with key and mouse events, then reads back
 * errors, messages and the location. Lookups of screens, fields and buttons start from the page
 * shown at that moment, so after a route change a test waits for the new page first. Fields are
 * found by object name, buttons by label. The router passed in must outlive the driver, because
 * the view refers to it.
 */
#pragma once

#include "app/account/auth_text_field.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/shell/router_view.h"
#include "platform/router/router.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace kestrel::test {

// Drives the account screens the way an owner does: typing into the named fields and clicking the
// buttons by their labels, in a router view shown offscreen.
class SigninScreenDriver {
public:
    explicit SigninScreenDriver(router::Router &router)
        : view(router)
    {
        view.resize(1100, 860);
        view.show();
        QCoreApplication::processEvents();
    }

    // The page may be the screen itself or a wrapper around it, so both are tried. Null means
    // neither matched.
    template <typename Screen>
    Screen *screen() const
    {
        QWidget *page = view.currentPage();
        if (!page)
            return nullptr;
        if (auto *itself = qobject_cast<Screen *>(page))
            return itself;
        return page->findChild<Screen *>();
    }

    AuthTextField *field(const char *name) const
    {
        return view.currentPage() ? view.currentPage()->findChild<AuthTextField *>(QString::fromLatin1(name)) : nullptr;
    }

    // The assertion leaves only this method when the field is missing; the calling test runs on.
    void type(const char *fieldName, const QString &text) const
    {
        AuthTextField *target = field(fieldName);
        ASSERT_NE(target, nullptr) << fieldName;
        target->lineEdit()->clear();
        QTest::keyClicks(target->lineEdit(), text);
    }

    // A missing field gives a marker text, so it can't pass for a field without an error, which is
    // empty.
    QString fieldError(const char *fieldName) const
    {
        AuthTextField *target = field(fieldName);
        return target ? target->error() : QStringLiteral("<no field>");
    }

    // A KTButton is matched by label(), other buttons by text(), and either by accessible name.
    // The first match wins. A page must be shown.
    QPushButton *button(const QString &label) const
    {
        const auto buttons = view.currentPage()->findChildren<QPushButton *>();
        for (QPushButton *candidate : buttons) {
            const auto *shared = qobject_cast<KTButton *>(candidate);
            const QString text = shared ? shared->label() : candidate->text();
            if (text == label || candidate->accessibleName() == label)
                return candidate;
        }
        return nullptr;
    }

    void click(const QString &label) const
    {
        QPushButton *target = button(label);
        ASSERT_NE(target, nullptr) << label.toStdString();
        QTest::mouseClick(target, Qt::LeftButton);
    }

    QString location() const { return view.router().location(); }

    QString messageBarText() const
    {
        const KtMessageBar *bar = KtMessageBar::current(&view);
        return bar ? bar->text() : QString();
    }

    // Runs the event loop while waiting; the long default leaves time for calls to the stack.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000)
    {
        return QTest::qWaitFor(done, timeoutMs);
    }

    void save(const QString &name)
    {
        QCoreApplication::processEvents();
        view.grab().save(QDir(QStringLiteral(KESTREL_TEST_ARTIFACTS)).filePath(name));
    }

    RouterView view;
};

} // namespace kestrel::test
