#pragma once

#include "app/home/pages/reading_page.h"

namespace kestrel {

class KTButton;

// The privacy policy, with a link to its full text on the maker's website; open to anyone.
class PrivacyPolicyScreen : public ReadingPage {
    Q_OBJECT
public:
    explicit PrivacyPolicyScreen(QWidget *parent = nullptr);

    KTButton *fullPolicyButton() const { return m_fullPolicy; }

protected:
    void write() override;

private:
    KTButton *m_fullPolicy = nullptr;
};

} // namespace kestrel
