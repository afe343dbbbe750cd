#pragma once

#include "app/shell/more_sheet.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace kestrel {

class BottomNavBar;
class SettingsNotifier;
class SideRail;

// The frame around every owner screen. Wide windows (860 logical pixels and more) show the dark
// side rail beside the content; narrow ones the bottom bar under it, whose last item opens the
// More sheet. Resizing across the threshold switches at once and keeps the content. Every
// navigation replaces the current location. The owner's guided tour lies over the whole view.
class AppShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideMinWidth = 860;

    AppShell(QWidget *content, QString location, SettingsNotifier &settings, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    const QString &location() const { return m_location; }
    void setLocation(const QString &location);

    bool isWide() const;
    SideRail *sideRail() const { return m_rail; }
    BottomNavBar *bottomBar() const { return m_bar; }
    // The open More sheet; null when closed.
    MoreSheet *moreSheet() const { return m_moreSheet; }

    // Index 4 opens the More sheet; any other goes to its item's path unless already there.
    void onNavTap(int index);
    void showMoreSheet();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void chooseLayout();
    void navigate(const QString &path);

    QWidget *m_content;
    QString m_location;
    SideRail *m_rail;
    BottomNavBar *m_bar;
    QPointer<MoreSheet> m_moreSheet;
};

} // namespace kestrel
