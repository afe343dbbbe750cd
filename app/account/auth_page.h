#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace kestrel {

class AuthPageFrame;

// The sign-in and sign-up page: the account screens' frame (page background, transparent title bar
// with an optional back button and the refresh action) holding one card of at most 400 logical
// pixels wide, topped by the brand tile.
class AuthPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 400;

    // A back action puts a narrow back arrow at the start of the title bar.
    explicit AuthPage(std::function<void()> back = {}, QWidget *parent = nullptr);

    // Where the screen puts its content, top to bottom.
    QVBoxLayout *column() const { return m_column; }

    // Navigates the router showing this page; nothing outside a router view.
    void goTo(const QString &location) const;
    // True while the page is still the one shown: steps after a wait check this first.
    bool isShown() const;

    // The title and subtitle under the brand tile.
    void addHeading(const QString &title, const QString &subtitle);
    // A text button with an optional second part in the primary colour ("Sign Up").
    QWidget *addLinkRow(const QString &lead, const QString &link, std::function<void()> action);

private:
    AuthPageFrame *m_frame;
    QVBoxLayout *m_column;
};

} // namespace kestrel
