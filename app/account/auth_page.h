#pragma once

#include "app/account/auth_page_frame.h"

#include <functional>

class QVBoxLayout;

namespace kestrel {

// The sign-in and sign-up pages: the account frame (with an optional back button and the refresh
// action) holding one card of at most 400 logical pixels wide, topped by the brand tile.
class AuthPage : public AuthPageFrame {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 400;

    // A back action puts a narrow back arrow at the start of the title bar.
    explicit AuthPage(std::function<void()> back = {}, QWidget *parent = nullptr);

    // The card's column, where the screen puts its content top to bottom.
    QVBoxLayout *card() const { return m_card; }

private:
    QVBoxLayout *m_card;
};

} // namespace kestrel
