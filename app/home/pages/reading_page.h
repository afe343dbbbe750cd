#pragma once

#include "app/shell/screen_page.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class QLabel;
class QVBoxLayout;

namespace kestrel {

class FlowLayout;
class KTButton;

// The frame of the pages of fixed text (usage guide, terms, privacy): a title bar with a back arrow
// and refresh, then one column of a large heading and sections. Back (arrow, Esc, Alt+Left, the
// mouse's back button) returns to the previous page, or to the dashboard when there is none.
// Refresh draws the page again, so the year and the maker's details are read afresh.
class ReadingPage : public ScreenPage {
    Q_OBJECT
public:
    static constexpr int kTextWidth = 860;

    void goBack();
    void redraw();

    // The maker's details from the build settings, as links: invalid when the setting is empty or
    // not a web address.
    static QUrl supportMailUrl();
    static QUrl websiteUrl();
    static QUrl privacyPolicyUrl();
    // "of <maker>" for a sentence naming the maker; nothing when no maker is set.
    static QString ofMaker();
    // The support address and the website as the build names them, "<e-mail> or <website>"; either
    // alone when the other is not set.
    static QString contacts();
    // The year of today's date, from the clock.
    static int currentYear();

protected:
    explicit ReadingPage(const QString &title, QWidget *parent = nullptr);

    // Fills the column; called by redraw().
    virtual void write() = 0;

    QLabel *addHeading(const QString &text);
    QLabel *addText(const QString &text);
    // A section's bold heading.
    QLabel *addSubheading(const QString &text);
    QLabel *addLastUpdated();
    // A bold heading over a paragraph.
    void addSection(const QString &heading, const QString &text);
    // A bold heading over points, each after a small dot in the primary colour.
    void addPoints(const QString &heading, const QStringList &points);
    // Buttons side by side that wrap on a narrow window.
    FlowLayout *addButtonRow();
    // A button that hands `url` to the system; without a usable link it stays disabled.
    KTButton *addLinkButton(FlowLayout *row, const QString &label, const QString &icon, const QUrl &url);

    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void takeFocus();

    QWidget *m_holder = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace kestrel
