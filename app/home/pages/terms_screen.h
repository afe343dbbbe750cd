#pragma once

#include "app/home/pages/reading_page.h"

namespace kestrel {

// The terms of use; open to anyone, signed in or not.
class TermsScreen : public ReadingPage {
    Q_OBJECT
public:
    explicit TermsScreen(QWidget *parent = nullptr);

protected:
    void write() override;
};

} // namespace kestrel
