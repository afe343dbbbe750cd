#pragma once

#include <QCoroTask>
#include <QDate>
#include <QTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QButtonGroup;
class QLayout;
class QLocale;
class QWidget;

namespace kestrel {

class KtIconButton;

// Pieces the project and job card screens share: English dates whatever the machine's locale,
// status chip labels, the row menu and a date picker dialog.
namespace WorkParts {

// "05 Mar 2025".
QString dayMonthYear(const QDate &date);
// "Dec 16, 2025".
QString mediumDate(const QDate &date);
// "5/3/2025": day/month/year without leading zeros.
QString shortDate(const QDate &date);
// "Dec 2025".
QString monthLabel(const QDate &date);
// "on_hold" gives "On Hold": each "_" a blank, each word capitalised.
QString statusLabel(const QString &status);

using MenuEntry = std::pair<QString, std::function<void()>>;
// The right-click menu of a row, also opened by its menu button.
void popupRowMenu(QWidget *anchor, const QList<MenuEntry> &entries, const QPoint &globalPosition);
// A small "more" button that opens the row menu under itself; shown while the row is hovered or
// focused.
KtIconButton *rowMenuButton(QWidget *row, std::function<QList<MenuEntry>()> entries);

// A horizontally scrolling row of checkable chips named "chip_<key>".
QWidget *chipRow(const QStringList &keys, const std::function<QString(const QString &)> &label,
                 const QString &selected, QButtonGroup *group, std::function<void(const QString &)> onChosen);

// Empties a layout the screen rebuilds; the old widgets leave the screen at once and are deleted
// once the event loop is back.
void clearLayout(QLayout *layout);

// A modal 24-hour time field: Enter takes it, Esc cancels.
QCoro::Task<std::optional<QTime>> pickTime(QWidget *parent, QString title, QTime initial);

} // namespace WorkParts

} // namespace kestrel
