/*
 * Shows the ticket form, fills it from the stored ticket when editing, and writes it back as an
 * update or a new ticket. The constructor builds the widgets before the load starts, because the
 * load writes into them. Saving runs from the button or a key through save(), which checks the
 * subject, to store(), which sends the request. The loaded ticket decides between update and
 * insert, and the client id is kept beside the typed name for as long as the two belong together.
 * Code after a wait first checks that the screen still exists.
 */
#include "app/customers/tickets/add_ticket_screen.h"

#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/customers/tickets/tickets_service.h"
#include "app/shell/client_autocomplete_field.h"
#include "app/shell/router_view.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_combo_box.h"
#include "platform/router/router.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrel {

namespace {

constexpr int kFormWidth = 760;
const QString kListLocation = QStringLiteral("/support");

// Expects text that is already trimmed: "" becomes none, while "  " would count as filled.
std::optional<QString> filledOrNone(const QString &trimmed)
{
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// The title is chosen from ticketId before the member initializer moves it away; the base class is
// initialized first, so that order holds. From the body on, m_ticketId is the one to ask, through
// isEditing().
AddTicketScreen::AddTicketScreen(std::optional<QString> ticketId, QWidget *parent)
    : ScreenPage(ticketId ? QStringLiteral("Edit Ticket") : QStringLiteral("New Ticket"), parent)
    , m_ticketId(std::move(ticketId))
{
    setObjectName(QStringLiteral("addTicketScreen"));
    addBackArrow(kListLocation);
    // Opening the same location again builds the form anew, reading the ticket afresh.
    addRefresh([self = QPointer<AddTicketScreen>(this)]() -> QCoro::Task<> {
        // The guarded pointer is empty once the screen is gone, so a refresh that runs late does
        // nothing.
        if (!self)
            co_return;
        if (router::Router *appRouter = RouterView::routerFor(self))
            appRouter->go(appRouter->location());
    });
    auto *scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(buildForm());
    setBody(scroller);

    if (isEditing()) {
        // Loading also blocks save(). Without that, an early save would find m_loaded still empty
        // and store() would add a second ticket instead of updating this one.
        setLoading(true);
        detach(loadExisting(), this);
    }
}

// The item data holds the wire text, not the label. With nothing selected the data is empty, and
// "medium" stands in.
QString AddTicketScreen::priority() const
{
    const QString chosen = m_priority->currentData().toString();
    return chosen.isEmpty() ? QStringLiteral("medium") : chosen;
}

// Looks up an input by the same text that buildForm() sets as its object name; any other name
// gives nullptr.
QWidget *AddTicketScreen::field(const QString &name) const
{
    if (name == QLatin1String("subject"))
        return m_subject;
    if (name == QLatin1String("description"))
        return m_description;
    if (name == QLatin1String("client"))
        return m_client;
    if (name == QLatin1String("priority"))
        return m_priority;
    return nullptr;
}

// Creates the inputs and assigns the member pointers the other methods rely on, so it has to run
// before anything reads or fills the form. The page it returns has no parent yet; the scroll area
// takes it over.
QWidget *AddTicketScreen::buildForm()
{
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *form = new QWidget(page);
    form->setObjectName(QStringLiteral("ticketForm"));
    form->setMaximumWidth(kFormWidth);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(14);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Subject *"), form));
    m_subject = new QLineEdit(form);
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setAccessibleName(QStringLiteral("Subject"));
    m_subject->installEventFilter(this);
    // textEdited fires for the user's typing but not for setText(), so filling the form from a
    // ticket does not run this. The label is created just below, before any typing can happen.
    connect(m_subject, &QLineEdit::textEdited, this, [this] { m_subjectError->hide(); });
    column->addWidget(m_subject);
    m_subjectError = new QLabel(QStringLiteral("Required"), form);
    m_subjectError->setObjectName(QStringLiteral("subjectError"));
    m_subjectError->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    m_subjectError->hide();
    column->addWidget(m_subjectError);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Description"), form));
    m_description = new QPlainTextEdit(form);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setAccessibleName(QStringLiteral("Description"));
    // Tab moves on to the next field instead of putting a tab character into the description.
    m_description->setTabChangesFocus(true);
    // Room for four lines plus 24 pixels: with a line spacing of 16 that is 16 * 4 + 24 = 88.
    m_description->setFixedHeight(QFontMetrics(m_description->font()).lineSpacing() * 4 + 24);
    column->addWidget(m_description);

    m_client = new QLineEdit(form);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setAccessibleName(QStringLiteral("Client Name"));
    ClientAutocompleteField::Options client;
    client.label = QStringLiteral("Client Name (optional)");
    client.onSelected = [this](const Client &picked) { clientSelected(picked); };
    client.onTyped = [this](const QString &text) { clientTyped(text); };
    m_clientField = new ClientAutocompleteField(m_client, std::move(client), form);
    // Installed after the field's own filter, so it sees keys first and must leave the open
    // suggestion list its Enter and Esc.
    m_client->installEventFilter(this);
    column->addWidget(m_clientField);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Priority"), form));
    m_priority = new KtComboBox(form);
    m_priority->setObjectName(QStringLiteral("priority"));
    m_priority->setAccessibleName(QStringLiteral("Priority"));
    // Each item shows the label and carries the wire text as data, which findData() and priority()
    // work with.
    for (TicketPriority priority : TicketPriorities::all())
        m_priority->addItem(TicketPriorities::label(priority), TicketPriorities::wireText(priority));
    m_priority->setCurrentIndex(m_priority->findData(QStringLiteral("medium")));
    column->addWidget(m_priority);

    m_saveButton = new KTButton(isEditing() ? QStringLiteral("Update Ticket") : QStringLiteral("Create Ticket"),
                                {.action = [this] { save(); }, .fullWidth = true});
    m_saveButton->setObjectName(QStringLiteral("saveTicket"));
    column->addSpacing(8);
    column->addWidget(m_saveButton);
    column->addStretch(1);

    centre->addStretch();
    // The large stretch lets the form take the width first, up to its maximum of 760; what is left
    // goes to the spacers on both sides and keeps it centred.
    centre->addWidget(form, 100);
    centre->addStretch();
    return page;
}

QCoro::Task<> AddTicketScreen::loadExisting()
{
    // The screen can be closed while the request runs. This pointer tells whether it still exists,
    // and no member may be touched after the wait until it has been checked.
    QPointer<AddTicketScreen> self(this);
    std::optional<Ticket> found;
    QString failure;
    try {
        found = co_await TicketsService::getById(*m_ticketId);
        // A ticket that is not there takes the same path as a failed request, so one branch below
        // handles both.
        if (!found)
            failure = QStringLiteral("Exception: Ticket not found");
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    setLoading(false);
    if (!failure.isEmpty()) {
        // Nothing to write back to: the list, rather than a form that would store a new ticket.
        showMessage(QStringLiteral("Error: ") + failure, true);
        navigate(kListLocation);
        co_return;
    }
    // From here on store() updates this ticket instead of adding one. The copy also keeps the
    // values the form does not show.
    m_loaded = found;
    m_subject->setText(found->subject);
    m_description->setPlainText(found->description.value_or(QString()));
    m_client->setText(found->clientName.value_or(QString()));
    // Set after the name field is filled, so the stored link stands whatever the text change set
    // off.
    m_clientId = found->clientId;
    m_linkedName = found->clientName.value_or(QString()).trimmed();
    // findData() gives -1 for a priority that is not in the list; the form then shows "medium"
    // rather than an empty selection.
    const int at = m_priority->findData(found->priority);
    m_priority->setCurrentIndex(at < 0 ? m_priority->findData(QStringLiteral("medium")) : at);
}

// The link is set before the text, so if the change of text reaches clientTyped(), the name
// already matches and the new link survives.
void AddTicketScreen::clientSelected(const Client &client)
{
    m_clientId = client.id;
    m_linkedName = client.name.trimmed();
    m_client->setText(client.name);
}

// With "Baker" linked, typing "Baker " keeps the link because both sides are trimmed, and "Bakers"
// drops it. The name is remembered but the id is not, so typing "Baker" again does not restore the
// link; picking the client does.
void AddTicketScreen::clientTyped(const QString &text)
{
    // Another name than the linked client's is a client typed by hand: the link goes.
    if (text.trimmed() != m_linkedName)
        m_clientId.reset();
}

void AddTicketScreen::save()
{
    // Keys can call this as well as the button, so disabling the button alone would not stop a
    // second save while one is running.
    if (m_saving || isLoading())
        return;
    const bool subjectBlank = m_subject->text().trimmed().isEmpty();
    // Set in both directions, so an error left from an earlier attempt disappears once the subject
    // is filled.
    m_subjectError->setVisible(subjectBlank);
    if (subjectBlank) {
        m_subject->setFocus();
        return;
    }
    detach(store(), this);
}

QCoro::Task<> AddTicketScreen::store()
{
    QPointer<AddTicketScreen> self(this);
    // The inputs are copied before the request starts, so typing during the wait cannot change
    // what is being sent.
    const QString subject = m_subject->text().trimmed();
    const QString description = m_description->toPlainText().trimmed();
    const QString clientName = m_client->text().trimmed();
    const std::optional<QString> clientId = m_clientId;
    const QString chosenPriority = priority();
    const bool updating = m_loaded.has_value();
    std::optional<Ticket> edited;
    if (updating) {
        // Starts from the whole loaded ticket and replaces the form's fields, so values such as
        // the status go back as they were read.
        edited = *m_loaded;
        // What the owner emptied is cleared in the stored row.
        edited->clientId = clientId;
        edited->clientName = filledOrNone(clientName);
        edited->subject = subject;
        edited->description = filledOrNone(description);
        edited->priority = chosenPriority;
    }

    // Set before the first wait, so a second call to save() already finds it and returns.
    m_saving = true;
    m_saveButton->setEnabled(false);
    QString failure;
    try {
        if (edited) {
            co_await TicketsService::update(*edited);
        } else {
            // Designated initializers must follow the order in which the struct declares its
            // members; that is why the subject comes last.
            NewTicket fresh{.clientId = clientId,
                            .clientName = filledOrNone(clientName),
                            .description = filledOrNone(description),
                            .priority = chosenPriority,
                            .subject = subject};
            co_await TicketsService::add(std::move(fresh));
        }
    } catch (const std::exception &error) {
        failure = ErrorHelper::textOf(error);
    }
    if (!self)
        co_return;
    // Released before the outcome is looked at, so after a failure the form stays open with its
    // text and can be saved again.
    m_saving = false;
    m_saveButton->setEnabled(true);
    if (!failure.isEmpty()) {
        showMessage(QStringLiteral("Error: ") + failure, true);
        co_return;
    }
    showMessage(updating ? QStringLiteral("Ticket updated") : QStringLiteral("Ticket created"));
    navigate(kListLocation);
}

// Receives the events of the subject and client inputs, where buildForm() installs it. A key that
// is taken here, to save or to go back to the list, stops at this point; everything else goes on
// to the base class.
bool AddTicketScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (takeEditorKey(watched, event, [this] { save(); }, kListLocation, m_clientField))
        return true;
    return ScreenPage::eventFilter(watched, event);
}

} // namespace kestrel
