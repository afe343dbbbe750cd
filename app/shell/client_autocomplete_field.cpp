/*
 * Wraps a form's line edit and floats a list of matching saved clients under it. The first show
 * starts one asynchronous load, and setClients ends the loading state whether or not that load
 * succeeded. Typing, focus and the arrow all lead to refreshSuggestions, which fills m_shown with
 * indexes into the client list and adds one popup row for each, in the same order. pick relies on
 * that order to turn a row back into a client, which it reports through onSelected, while typed
 * text goes to onTyped.
 */
#include "app/shell/client_autocomplete_field.h"

#include "app/core/detach.h"
#include "app/customers/clients/crm_service.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/material_icon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrel {

namespace {

constexpr int kRowHeight = 52;

// The pixmap has twice the pixels and a device pixel ratio of 2, so the badge stays sharp on dense
// screens while the drawing below still counts in 32 logical units.
QIcon initialsBadge(const QString &initials)
{
    const int side = 32;
    QPixmap badge(side * 2, side * 2);
    badge.setDevicePixelRatio(2);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::primarySoft());
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.setPen(AppColors::primary());
    painter.setFont(AppTextStyles::inter(12, 600));
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, initials);
    return QIcon(badge);
}

// An entry: the badge, the name in semi-bold and, under it, the contact line in a smaller font.
class SuggestionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(option.rect, AppColors::primarySoft());
        const QRect box = option.rect.adjusted(8, 0, -8, 0);
        const QIcon badge = index.data(Qt::DecorationRole).value<QIcon>();
        badge.paint(painter, QRect(box.left(), box.center().y() - 16, 32, 32));
        // The left offset of 44 is the 32-pixel badge plus a gap of 12. In a row of 52 the text
        // area is 40 high: the name takes the upper 20 and the contact the lower 20, or the name
        // is centred in all 40 when there is no contact.
        const QRect texts = box.adjusted(44, 6, 0, -6);
        const QString contact = index.data(Qt::UserRole).toString();
        painter->setPen(AppColors::ink());
        painter->setFont(AppTextStyles::inter(14, 600));
        const QRect nameBox = contact.isEmpty() ? texts : texts.adjusted(0, 0, 0, -texts.height() / 2);
        painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            nameBox.width()));
        if (!contact.isEmpty()) {
            painter->setPen(AppColors::muted());
            painter->setFont(AppTextStyles::inter(12));
            const QRect contactBox = texts.adjusted(0, texts.height() / 2, 0, 0);
            painter->drawText(contactBox, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(contact, Qt::ElideRight, contactBox.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {0, kRowHeight}; }
};

} // namespace

ClientAutocompleteField::ClientAutocompleteField(QLineEdit *edit, Options options, QWidget *parent)
    : QWidget(parent)
    , m_edit(edit)
    , m_options(std::move(options))
    , m_caption(new QLabel(m_options.caption))
    , m_error(new QLabel)
    , m_arrow(new QToolButton)
    , m_ring(new QLabel)
{
    setObjectName(QStringLiteral("clientAutocompleteField"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *title = new QLabel(m_options.label);
    AppTextStyles::apply(*title, TextRole::Caption);
    column->addWidget(title);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // The edit becomes a child of this widget, so Qt deletes it together with the field.
    m_edit->setParent(this);
    m_edit->setAccessibleName(m_options.label);
    // At least as tall as the theme's padding and font ask, so descenders are never cut.
    m_edit->ensurePolished();
    m_edit->setMinimumHeight(std::max(40, m_edit->sizeHint().height()));
    row->addWidget(m_edit, 1);
    m_ring->setText(QStringLiteral("…"));
    m_ring->setToolTip(tr("Loading clients"));
    row->addWidget(m_ring);
    m_arrow->setIcon(MaterialIcon::icon(QStringLiteral("arrow_drop_down"), AppColors::slate(), 24));
    m_arrow->setAutoRaise(true);
    // A click on the arrow must not take the focus from the edit, because losing it closes the
    // list.
    m_arrow->setFocusPolicy(Qt::NoFocus);
    m_arrow->setToolTip(tr("Saved clients"));
    m_arrow->hide();
    row->addWidget(m_arrow);
    column->addLayout(row);
    AppTextStyles::apply(*m_caption, TextRole::Small);
    m_caption->setVisible(!m_options.caption.isEmpty());
    column->addWidget(m_caption);
    AppTextStyles::apply(*m_error, TextRole::Small);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    m_error->hide();
    column->addWidget(m_error);

    // refreshSuggestions only hides the list while the edit lacks focus, so the focus is set
    // first.
    connect(m_arrow, &QToolButton::clicked, this, [this] {
        if (!m_edit->hasFocus())
            m_edit->setFocus(Qt::OtherFocusReason);
        refreshSuggestions();
    });
    // textEdited reports the user's own edits only. The setText call in pick therefore neither
    // reopens the list nor reaches onTyped.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_error->hide();
        refreshSuggestions();
        if (m_options.onTyped)
            m_options.onTyped(text);
    });
    m_edit->installEventFilter(this);
}

// The guarded pointer is null if the window has already deleted the list, and deleting null does
// nothing.
ClientAutocompleteField::~ClientAutocompleteField()
{
    // The list lives on the window, so it can float over the rows under the field.
    delete m_popup.data();
}

QString ClientAutocompleteField::requiredValidator(const QString &text)
{
    return text.trimmed().isEmpty() ? tr("Required") : QString();
}

// Without a validator every text passes, and an error shown earlier is cleared.
bool ClientAutocompleteField::validate()
{
    const QString sentence = m_options.validator ? m_options.validator(m_edit->text()) : QString();
    m_error->setText(sentence);
    m_error->setVisible(!sentence.isEmpty());
    return sentence.isEmpty();
}

void ClientAutocompleteField::setClients(QList<Client> clients)
{
    // Also set here, so that clients handed over before the first show keep showEvent from
    // loading.
    m_loadStarted = true;
    m_loading = false;
    m_suggestions.setClients(std::move(clients));
    m_ring->hide();
    m_arrow->show();
    // A user who is already in the field gets the suggestions as soon as the clients arrive.
    if (m_edit->hasFocus())
        refreshSuggestions();
}

// m_shown is not cleared when the list closes, so the visibility test is what makes the result
// empty then.
QList<Client> ClientAutocompleteField::shownSuggestions() const
{
    QList<Client> shown;
    if (!m_popup || !m_popup->isVisible())
        return shown;
    for (int index : m_shown)
        shown.append(m_suggestions.clients().at(index));
    return shown;
}

void ClientAutocompleteField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_loadStarted)
        load();
}

void ClientAutocompleteField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The list floats on the window: it follows the field when the window is resized.
    if (m_popup && m_popup->isVisible())
        placePopup();
}

void ClientAutocompleteField::load()
{
    m_loadStarted = true;
    // The guarded pointer is a parameter, not a capture: parameters are kept in the coroutine's
    // frame, while captures belong to the lambda object, which may be gone once the coroutine
    // resumes.
    detach([](QPointer<ClientAutocompleteField> self) -> QCoro::Task<> {
        QList<Client> clients;
        try {
            clients = co_await CrmService::getAll();
        } catch (const std::exception &) {
            // No suggestions then; typing still works.
        }
        // The field may have been destroyed during the wait. After a failed load the list is
        // empty, but setClients still has to run to hide the loading sign.
        if (self)
            self->setClients(std::move(clients));
    }(QPointer<ClientAutocompleteField>(this)),
           this);
}

void ClientAutocompleteField::refreshSuggestions()
{
    // While loading, nothing is shown; setClients calls this method again once the clients are
    // there.
    if (!m_edit->hasFocus() || m_loading) {
        hidePopup();
        return;
    }
    m_shown = m_suggestions.matching(m_edit->text());
    if (m_shown.isEmpty()) {
        hidePopup();
        return;
    }
    // The list is created at the first match and then reused; later calls only replace its rows.
    if (!m_popup) {
        m_popup = new QListWidget(window());
        m_popup->setObjectName(QStringLiteral("clientSuggestions"));
        // If a click gave the list the focus, the edit's FocusOut would hide it before itemClicked
        // could pick the row.
        m_popup->setFocusPolicy(Qt::NoFocus);
        m_popup->setUniformItemSizes(true);
        m_popup->setIconSize(QSize(32, 32));
        m_popup->setMouseTracking(true);
        m_popup->setItemDelegate(new SuggestionDelegate(m_popup));
        m_popup->setStyleSheet(QStringLiteral("QListWidget { background: white; border: 1px solid %1; border-radius: 8px; }"
                                              "QListWidget::item { padding: 4px 8px; }"
                                              "QListWidget::item:hover { background: %2; }"
                                              "QListWidget::item:selected { background: %2; color: %3; }")
                                   .arg(AppColors::borderSubtle().name(), AppColors::primarySoft().name(),
                                        AppColors::ink().name()));
        connect(m_popup, &QListWidget::itemClicked, this,
                [this](QListWidgetItem *item) { pick(m_popup->row(item)); });
    }
    // Updates stay off during the refill, so a half-built list is never painted.
    m_popup->setUpdatesEnabled(false);
    // Clearing also drops the current row, so after each keystroke Enter picks nothing until an
    // arrow key has chosen a row.
    m_popup->clear();
    const QList<Client> &clients = m_suggestions.clients();
    for (int index : std::as_const(m_shown)) {
        const Client &client = clients.at(index);
        QStringList contact;
        if (!client.email.trimmed().isEmpty())
            contact.append(client.email.trimmed());
        if (!client.phone.trimmed().isEmpty())
            contact.append(client.phone.trimmed());
        auto *item = new QListWidgetItem(initialsBadge(client.initials()), client.name);
        item->setData(Qt::UserRole, contact.join(QStringLiteral(" • ")));
        item->setSizeHint(QSize(0, kRowHeight));
        m_popup->addItem(item);
    }
    m_popup->setUpdatesEnabled(true);
    placePopup();
}

void ClientAutocompleteField::placePopup()
{
    QWidget *host = window();
    // The list is a child of the window, so the point 2 pixels below the edit is needed in window
    // coordinates.
    const QPoint topLeft = m_edit->mapTo(host, QPoint(0, m_edit->height() + 2));
    // The list follows the edit's width between 280 and kPopupMaxWidth: an edit of 200 gets a list
    // of 280, one of 700 gets 560.
    const int width = qMin(kPopupMaxWidth, qMax(m_edit->width(), 280));
    // Three matches need 3 × 52 + 6 = 162 pixels; five would need 266 and are held to 260, so the
    // list scrolls.
    const int height = qMin(kPopupMaxHeight, static_cast<int>(m_shown.size()) * kRowHeight + 6);
    m_popup->setGeometry(topLeft.x(), topLeft.y(), width, height);
    m_popup->show();
    m_popup->raise();
}

void ClientAutocompleteField::hidePopup()
{
    if (m_popup)
        m_popup->hide();
}

void ClientAutocompleteField::pick(int row)
{
    if (row < 0 || row >= m_shown.size())
        return;
    // A copy, so the client stays valid even if onSelected leads to setClients and replaces the
    // list.
    const Client client = m_suggestions.clients().at(m_shown.at(row));
    hidePopup();
    m_edit->setText(client.name);
    m_edit->setCursorPosition(static_cast<int>(client.name.size()));
    m_error->hide();
    if (m_options.onSelected)
        m_options.onSelected(client);
}

// Watches the edit without subclassing it. Keys are intercepted only while the list is open, and
// returning true keeps them from the edit.
bool ClientAutocompleteField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn) {
            refreshSuggestions();
        } else if (event->type() == QEvent::FocusOut) {
            hidePopup();
        } else if (event->type() == QEvent::KeyPress && m_popup && m_popup->isVisible()) {
            auto *key = static_cast<QKeyEvent *>(event);
            const int count = m_popup->count();
            switch (key->key()) {
            case Qt::Key_Down:
                // With no current row, currentRow is -1, so Down lands on row 0; on the last row
                // it stays there.
                m_popup->setCurrentRow(qMin(count - 1, m_popup->currentRow() + 1));
                return true;
            case Qt::Key_Up:
                // Up stops at row 0 and, with no row chosen, goes there as well.
                m_popup->setCurrentRow(qMax(0, m_popup->currentRow() - 1));
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // With no row chosen, Enter passes on to the edit, so a freely typed name can be
                // confirmed as usual.
                if (m_popup->currentRow() >= 0) {
                    pick(m_popup->currentRow());
                    return true;
                }
                break;
            case Qt::Key_Escape:
                hidePopup();
                return true;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrel
