/*
 * Small helpers for screens made of rows: English date and status text, a row's popup menu and its
 * button, a strip of exclusive chips, layout clearing and an awaitable time dialog. Month names
 * come from one fixed locale object shared by the date functions. The menu button asks for its
 * entries on each click and hands them to the popup, while an event filter owned by the row shows
 * and hides the button. Chips report a click through a callback, so remembering the chosen key is
 * left to the caller.
 */
#include "app/customers/work/work_parts.h"

#include "app/ui/app_colors.h"
#include "app/ui/form_dialog.h"
#include "app/ui/kt_icon_button.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kestrel::WorkParts {

namespace {

const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Shows the row's menu button only while the row is hovered or holds the focus.
class HoverReveal : public QObject {
public:
    HoverReveal(QWidget *row, QWidget *button)
        : QObject(row)
        , m_row(row)
        , m_button(button)
    {
        // Both widgets are watched because focus can move from the row to its button, and either
        // change has to be weighed again.
        row->installEventFilter(this);
        button->installEventFilter(this);
        // Makes Qt send the row the hover events that the filter listens for.
        row->setAttribute(Qt::WA_Hover);
        update();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Enter:
        case QEvent::Leave:
            update();
            break;
        default:
            break;
        }
        // The events are only observed; returning true would keep them from the row and the
        // button.
        return false;
    }

private:
    void update()
    {
        // The button's own focus counts too, otherwise it would vanish once the keyboard reached
        // it.
        const bool shown = m_row->underMouse() || m_row->hasFocus() || m_button->hasFocus();
        // Kept in the layout, so the row does not shift when it appears.
        m_button->setProperty("revealed", shown);
        QSizePolicy policy = m_button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_button->setSizePolicy(policy);
        m_button->setVisible(shown);
    }

    QWidget *m_row;
    QWidget *m_button;
};

} // namespace

// An invalid date gives an empty string, as in the other functions that go through the locale.
QString dayMonthYear(const QDate &date)
{
    return english().toString(date, QStringLiteral("dd MMM yyyy"));
}

QString mediumDate(const QDate &date)
{
    return english().toString(date, QStringLiteral("MMM d, yyyy"));
}

// Built from plain numbers without the locale. An invalid date gives "0/0/0", since QDate returns
// 0 for each part.
QString shortDate(const QDate &date)
{
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString monthLabel(const QDate &date)
{
    return english().toString(date, QStringLiteral("MMM yyyy"));
}

QString statusLabel(const QString &status)
{
    QStringList words = status.split(QLatin1Char('_'));
    for (QString &word : words) {
        // "a__b" splits into "a", "" and "b"; the empty word has no first letter to change. Only
        // first letters are touched, so "IN_use" becomes "IN Use".
        if (!word.isEmpty())
            word[0] = word.at(0).toUpper();
    }
    return words.join(QLatin1Char(' '));
}

void popupRowMenu(QWidget *anchor, const QList<MenuEntry> &entries, const QPoint &globalPosition)
{
    auto *menu = new QMenu(anchor);
    menu->setObjectName(QStringLiteral("rowMenu"));
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself on closing. Otherwise each opening would leave another one under the anchor.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry &entry : entries)
        menu->addAction(entry.first, anchor, entry.second);
    menu->popup(globalPosition);
}

KtIconButton *rowMenuButton(QWidget *row, std::function<QList<MenuEntry>()> entries)
{
    auto *button = new KtIconButton(QStringLiteral("more_vert"), QStringLiteral("More"));
    button->setObjectName(QStringLiteral("rowMenuButton"));
    button->setFocusPolicy(Qt::StrongFocus);
    // The entries are built at the click, so they can follow the row's state at that moment. A
    // button 32 pixels high at (100, 200) on the screen opens its menu at (100, 232).
    QObject::connect(button, &QPushButton::clicked, button, [button, entries = std::move(entries)] {
        popupRowMenu(button, entries(), button->mapToGlobal(QPoint(0, button->height())));
    });
    // The row owns the filter, which keeps a plain pointer to the button, so the button must live
    // as long as the row.
    new HoverReveal(row, button);
    return button;
}

QWidget *chipRow(const QStringList &keys, const std::function<QString(const QString &)> &label,
                 const QString &selected, QButtonGroup *group, std::function<void(const QString &)> onChosen)
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    group->setExclusive(true);
    for (const QString &key : keys) {
        auto *chip = new QPushButton(label(key), strip);
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setCheckable(true);
        // If no key equals the selected one, the strip starts with no chip checked.
        chip->setChecked(key == selected);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 16px;"
                                           " padding: 6px 14px; color: %3; }"
                                           "QPushButton:hover, QPushButton:focus { border-color: %4; }"
                                           "QPushButton:checked { background: %5; border-color: %4; color: %4;"
                                           " font-weight: 600; }")
                                .arg(AppColors::surface().name(), AppColors::borderSubtle().name(),
                                     AppColors::slate().name(), AppColors::primary().name(),
                                     AppColors::primarySoft().name()));
        // clicked comes from a press and not from setChecked(), so building the strip never calls
        // back. Pressing the chip that is already checked does call back again. The callback and
        // key are copied because they outlive this function.
        QObject::connect(chip, &QPushButton::clicked, chip, [onChosen, key] { onChosen(key); });
        group->addButton(chip);
        row->addWidget(chip);
    }
    row->addStretch();
    auto *scroller = new QScrollArea;
    scroller->setObjectName(QStringLiteral("statusChips"));
    scroller->setWidget(strip);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    strip->setStyleSheet(QStringLiteral("background: transparent;"));
    // Measured only now, because the size hint depends on the chips already in the layout. A strip
    // 34 pixels high gives a scroller of 40.
    scroller->setFixedHeight(strip->sizeHint().height() + 6);
    return scroller;
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            // Deletion waits for the event loop because the call may come from a signal of one of
            // these very widgets.
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            // Deleting a layout does not delete the widgets it arranged, so the inner one is
            // emptied first. It is its own item, and the delete below frees it.
            clearLayout(inner);
        }
        delete item;
    }
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *parent, QString title, QTime initial)
{
    auto *dialog = new FormDialog(title, parent);
    dialog->setObjectName(QStringLiteral("timePicker"));
    auto *edit = new QTimeEdit(initial, dialog);
    edit->setObjectName(QStringLiteral("timePickerField"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    dialog->content()->addWidget(edit);
    dialog->addCancel(QStringLiteral("Cancel"));
    dialog->addConfirm(QStringLiteral("OK"));
    auto chosen = std::make_shared<QTime>();
    // The time is copied out as the dialog finishes, so the code after the await needs only the
    // shared value and not the field. This runs on cancelling too; the accepted flag then discards
    // the value.
    QObject::connect(dialog, &QDialog::finished, dialog, [chosen, edit] { *chosen = edit->time(); });
    edit->setFocus();
    const bool accepted = co_await FormDialog::ask(dialog);
    if (!accepted || !chosen->isValid())
        co_return std::nullopt;
    co_return *chosen;
}

} // namespace kestrel::WorkParts
