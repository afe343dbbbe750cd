/*
 * Shows one form that either adds a client or edits an existing one, depending on whether a client
 * id was given. The constructor builds the title bar, the pages and all inputs first, then starts
 * reading the client when editing, because the read writes its result into those inputs. Saving
 * runs the other way: the name is checked, the inputs are gathered and sent to CrmService, and a
 * success leads back to the client list. The chosen status and the tags live in members beside the
 * widgets, and the client that was read is kept as the base for an update.
 */
#include "app/customers/clients/add_client_screen.h"

#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/screen_action.h"
#include "app/customers/clients/client_title_bar.h"
#include "app/customers/clients/crm_service.h"
#include "app/shell/router_view.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/kt_message_bar.h"
#include "app/ui/kt_refresh_action.h"
#include "platform/router/router.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrel {

namespace {

// The values double as positions in m_pages, so the pages must be inserted in this order for
// showPage to pick the right one.
enum Page { LoadingPage, FormPage, NotFoundPage };

constexpr int kFormWidth = 760;

// Turns blank input into "no value" so that optional fields are not stored as empty text: "
// Durban " gives "Durban", while "   " gives none.
std::optional<QString> filledOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The height is fixed from the font: with a line spacing of 16, two lines give 16 * 2 + 24 = 56
// pixels. Tab moves on to the next input instead of typing a tab character.
QPlainTextEdit *multiLine(int lines, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(QFontMetrics(edit->font()).lineSpacing() * lines + 24);
    return edit;
}

QLabel *centred(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    AppTextStyles::apply(*label, TextRole::SecondaryBody);
    return label;
}

} // namespace

// These are the stored texts, in the order the status box lists them; buildForm derives the labels
// from them.
const QStringList AddClientScreen::kStatuses{QStringLiteral("active"), QStringLiteral("lead"), QStringLiteral("prospect"),
                                             QStringLiteral("inactive")};

// The form exists before loadExisting is started, since fill needs every input. The closing
// showPage then shows the form at once for a new client, or the loading page while a read is still
// pending.
AddClientScreen::AddClientScreen(std::optional<QString> clientId, QWidget *parent)
    : QWidget(parent)
    , m_clientId(std::move(clientId))
{
    setObjectName(QStringLiteral("addClientScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->setSpacing(14);
    setupTitle();
    m_pages = new QStackedWidget(this);
    m_pages->insertWidget(LoadingPage, centred(QStringLiteral("Loading client\u2026"), QStringLiteral("clientLoading"), m_pages));
    auto *scroller = new QScrollArea(m_pages);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(buildForm());
    m_pages->insertWidget(FormPage, scroller);
    m_pages->insertWidget(NotFoundPage, centred(QStringLiteral("Client not found"), QStringLiteral("clientNotFound"), m_pages));
    layout->addWidget(m_pages, 1);
    if (isEditing())
        detach(loadExisting(), this);
    showPage();
}

// Looks an input up by the object name addField gave it, such as "email" or "postalCode"; null
// when no child widget has that name and type.
QWidget *AddClientScreen::field(const QString &name) const
{
    return findChild<QWidget *>(name);
}

void AddClientScreen::setupTitle()
{
    auto *bar = new ClientTitleBar(isEditing() ? QStringLiteral("Edit Client") : QStringLiteral("Add Client"),
                                   [this] { goFrom(this, QStringLiteral("/clients")); }, this);
    // Opening the same location again builds the form anew, reading the client afresh.
    auto *refresh = new KtRefreshAction(
        [this]() -> QCoro::Task<> {
            if (router::Router *appRouter = RouterView::routerFor(this))
                appRouter->go(appRouter->location());
            // Makes the lambda a coroutine, as its Task return type requires, although it awaits
            // nothing.
            co_return;
        },
        QStringLiteral("Refresh"), bar);
    refresh->setObjectName(QStringLiteral("refreshClient"));
    bar->addAction(refresh);
    layout()->addWidget(bar);
}

// Creates the inputs that fill, validate and store use through members, so it must run before any
// of them. The returned page has no parent; the scroll area takes ownership of it in setWidget.
QWidget *AddClientScreen::buildForm()
{
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *form = new QWidget(page);
    form->setObjectName(QStringLiteral("clientForm"));
    form->setMaximumWidth(kFormWidth);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(12);
    centre->addWidget(form, 1);

    m_name = new QLineEdit(form);
    addField(form, QStringLiteral("name"), QStringLiteral("Business / Client Name *"), m_name);
    m_nameError = new QLabel(form);
    m_nameError->setObjectName(QStringLiteral("nameError"));
    AppTextStyles::apply(*m_nameError, TextRole::Caption);
    m_nameError->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    // Hidden until validate finds the name blank.
    m_nameError->hide();
    column->addWidget(m_nameError);
    m_contactPerson = new QLineEdit(form);
    addField(form, QStringLiteral("contactPerson"), QStringLiteral("Contact Person"), m_contactPerson);
    m_email = new QLineEdit(form);
    addField(form, QStringLiteral("email"), QStringLiteral("Email"), m_email);
    m_phone = new QLineEdit(form);
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    addField(form, QStringLiteral("phone"), QStringLiteral("Phone"), m_phone);
    m_vatNumber = new QLineEdit(form);
    addField(form, QStringLiteral("vatNumber"), QStringLiteral("VAT Number"), m_vatNumber);
    m_address = multiLine(2, form);
    addField(form, QStringLiteral("address"), QStringLiteral("Address"), m_address);

    auto *place = new QWidget(form);
    auto *placeRow = new QHBoxLayout(place);
    placeRow->setContentsMargins(0, 0, 0, 0);
    placeRow->setSpacing(12);
    m_city = new QLineEdit(form);
    m_province = new QLineEdit(form);
    // The row has a horizontal layout, so addField does not place the box itself; the returned box
    // is added here to put city and province side by side.
    placeRow->addWidget(addField(place, QStringLiteral("city"), QStringLiteral("City"), m_city));
    placeRow->addWidget(addField(place, QStringLiteral("province"), QStringLiteral("Province"), m_province));
    column->addWidget(place);

    m_postalCode = new QLineEdit(form);
    m_postalCode->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(form, QStringLiteral("postalCode"), QStringLiteral("Postal Code"), m_postalCode);

    m_statusBox = new KtComboBox(form);
    // The label is the stored text with a capital first letter, so "lead" reads "Lead", while the
    // item data keeps "lead" for saving.
    for (const QString &status : kStatuses)
        m_statusBox->addItem(status.left(1).toUpper() + status.mid(1), status);
    // The activated signal comes from a user's choice only. Filling the box from code therefore
    // leaves m_status alone, and fill has to set it separately.
    connect(m_statusBox, &QComboBox::activated, this,
            [this](int index) { m_status = m_statusBox->itemData(index).toString(); });
    addField(form, QStringLiteral("status"), QStringLiteral("Status"), m_statusBox);

    setupTags(form);

    m_notes = multiLine(3, form);
    addField(form, QStringLiteral("notes"), QStringLiteral("Notes"), m_notes);

    m_saveButton = new KTButton(isEditing() ? QStringLiteral("Update Client") : QStringLiteral("Add Client"),
                                {.action = [this] { save(); }, .fullWidth = true}, form);
    m_saveButton->setObjectName(QStringLiteral("saveClient"));
    column->addSpacing(6);
    column->addWidget(m_saveButton);
    column->addStretch();
    return page;
}

// Wraps the input in a box with its caption above and names it so that field can find it. The box
// joins the form's layout only when that is a QVBoxLayout; otherwise the caller must place the
// returned box.
QWidget *AddClientScreen::addField(QWidget *form, const QString &name, const QString &label, QWidget *input)
{
    auto *box = new QWidget(form);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new QLabel(label, box);
    AppTextStyles::apply(*caption, TextRole::Caption);
    column->addWidget(caption);
    // The input was created with another parent, so it is moved into the box that now holds it.
    input->setParent(box);
    input->setObjectName(name);
    column->addWidget(input);
    if (auto *formColumn = qobject_cast<QVBoxLayout *>(form->layout()))
        formColumn->addWidget(box);
    return box;
}

// Builds the tag input and the chip row. The chip row and its layout must exist before showTags
// runs at the end, and heading, input and chips are added in the order they appear.
void AddClientScreen::setupTags(QWidget *form)
{
    auto *heading = new QLabel(QStringLiteral("Tags"), form);
    AppTextStyles::apply(*heading, TextRole::CardTitle);
    form->layout()->addWidget(heading);
    auto *inputRow = new QWidget(form);
    auto *row = new QHBoxLayout(inputRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_tagInput = new QLineEdit(inputRow);
    m_tagInput->setObjectName(QStringLiteral("tagInput"));
    m_tagInput->setPlaceholderText(QStringLiteral("Add tag..."));
    connect(m_tagInput, &QLineEdit::returnPressed, this, &AddClientScreen::addTag);
    auto *add = new KtIconButton(QStringLiteral("add_circle"), QStringLiteral("Add tag"), inputRow);
    add->setObjectName(QStringLiteral("addTag"));
    add->usePrimary(true);
    connect(add, &QPushButton::clicked, this, &AddClientScreen::addTag);
    row->addWidget(m_tagInput, 1);
    row->addWidget(add);
    form->layout()->addWidget(inputRow);
    m_tagChips = new QWidget(form);
    m_tagChips->setObjectName(QStringLiteral("tagChips"));
    // The layout attaches itself to its parent widget; showTags gets it back through layout().
    new FlowLayout(m_tagChips, 6);
    form->layout()->addWidget(m_tagChips);
    showTags();
}

void AddClientScreen::addTag()
{
    const QString tag = m_tagInput->text().trimmed();
    // Tags compare exactly: "VIP" and "vip" are two tags; a repeat stays in the input.
    if (tag.isEmpty() || m_tags.contains(tag))
        return;
    m_tags.append(tag);
    m_tagInput->clear();
    showTags();
}

// Rebuilds all chips from m_tags, which is the only list of tags that gets saved. Every change to
// m_tags must be followed by a call here, or the chips shown no longer match it.
void AddClientScreen::showTags()
{
    QLayout *row = m_tagChips->layout();
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *chip = item->widget()) {
            chip->hide(); // the pressed chip may be the one going, so it leaves after its click
            chip->deleteLater();
        }
        // takeAt hands over the layout item, and deleting it does not delete the widget, which is
        // why the chip is disposed of separately.
        delete item;
    }
    for (const QString &tag : std::as_const(m_tags)) {
        auto *chip = new QPushButton(tag + QStringLiteral("  \u00D7"), m_tagChips);
        chip->setObjectName(QStringLiteral("tag:") + tag);
        chip->setProperty("ktVariant", QStringLiteral("chip"));
        chip->setToolTip(QStringLiteral("Remove ") + tag);
        // The tag is captured by value, so the handler keeps its own text while m_tags changes and
        // the chips are rebuilt around it.
        connect(chip, &QPushButton::clicked, this, [this, tag] {
            m_tags.removeAll(tag);
            showTags();
        });
        row->addWidget(chip);
    }
    // An empty row is hidden so that it takes no space in the form.
    m_tagChips->setVisible(!m_tags.isEmpty());
}

// Loading takes precedence over a failed read; the form appears only when neither applies.
void AddClientScreen::showPage()
{
    if (m_loading)
        m_pages->setCurrentIndex(LoadingPage);
    else
        m_pages->setCurrentIndex(m_readFailed ? NotFoundPage : FormPage);
}

// Reads the client named by m_clientId, which must hold a value here, so the constructor calls
// this only when editing. A failed read and a client that does not exist end alike, on the "Client
// not found" page.
QCoro::Task<> AddClientScreen::loadExisting()
{
    m_loading = true;
    showPage();
    // The screen can be destroyed while the read is pending. After the co_await, no member may be
    // touched before this pointer has been checked.
    QPointer<AddClientScreen> self(this);
    std::optional<Client> client;
    try {
        client = co_await CrmService::getById(*m_clientId);
    } catch (...) {
        client.reset();
    }
    if (!self)
        co_return;
    m_loading = false;
    // Filling comes before showPage, so the form first appears with the client's values in it.
    if (client)
        fill(*client);
    // Without its client an edit would silently add a new one, so the form is not offered.
    m_readFailed = !client.has_value();
    showPage();
}

// Keeps the whole client in m_loaded, which later makes store update instead of add, and copies
// its values into the inputs. Missing optional values show as empty text, which filledOrNone turns
// back into none on saving.
void AddClientScreen::fill(const Client &client)
{
    m_loaded = client;
    m_name->setText(client.name);
    m_contactPerson->setText(client.contactPerson.value_or(QString()));
    m_email->setText(client.email);
    m_phone->setText(client.phone);
    m_vatNumber->setText(client.vatNumber.value_or(QString()));
    m_address->setPlainText(client.address);
    m_city->setText(client.city.value_or(QString()));
    m_province->setText(client.province.value_or(QString()));
    m_postalCode->setText(client.postalCode.value_or(QString()));
    m_notes->setPlainText(client.notes.value_or(QString()));
    // Taken from the client and not from the box, so a status that kStatuses lacks is still kept
    // and saved until the user picks another.
    m_status = client.status;
    const int index = m_statusBox->findData(client.status);
    if (index >= 0)
        m_statusBox->setCurrentIndex(index);
    m_tags = client.tags;
    showTags();
}

// The name is the only required input; spaces alone count as blank. Each call sets or clears the
// error display, so a corrected name loses its mark on the next attempt.
bool AddClientScreen::validate()
{
    const bool named = !m_name->text().trimmed().isEmpty();
    m_nameError->setText(named ? QString() : QStringLiteral("Required"));
    m_nameError->setVisible(!named);
    m_name->setProperty("error", !named);
    // A changed property does not restyle a widget by itself; polishing again lets style rules
    // that depend on "error" take effect.
    m_name->style()->polish(m_name);
    return named;
}

// Does nothing while a save or the read is running, or after a failed read. Validation is tested
// last, so the name is marked only when a save could otherwise go ahead.
void AddClientScreen::save()
{
    if (m_saving || m_loading || m_readFailed || !validate())
        return;
    // The flag and the button change together: m_saving stops a second save inside this method,
    // and the disabled button shows that one is running.
    const ScreenHooks hooks{.setBusy = [this](bool busy) {
        m_saving = busy;
        m_saveButton->setEnabled(!busy);
    }};
    detach(guardedAction(this, hooks, [this](ActionScope &action) -> QCoro::Task<> {
               // Only errors derived from std::exception become a message here; anything else
               // leaves this coroutine for guardedAction. After a failure the screen stays open
               // with its inputs untouched, so the user can try again.
               QString failure;
               try {
                   co_await action.step(store());
               } catch (const std::exception &error) {
                   failure = ErrorHelper::textOf(error);
               }
               if (!failure.isEmpty()) {
                   KtMessageBar::showMessage(this, QStringLiteral("Error: ") + failure, KtMessageBar::Tone::Error);
                   co_return;
               }
               KtMessageBar::showMessage(this, isEditing() ? QStringLiteral("Client updated")
                                                           : QStringLiteral("Client added"));
               // Leaving comes last, after the message, as nothing here uses the screen once
               // navigation has been requested.
               goFrom(this, QStringLiteral("/clients"));
           }),
           this);
}

// Reads all text inputs before the first co_await, so typing during the request cannot mix into
// what is sent. Name, email, phone and address are sent as plain text even when empty; the other
// text inputs become none when blank.
QCoro::Task<> AddClientScreen::store()
{
    const QString name = m_name->text().trimmed();
    const QString email = m_email->text().trimmed();
    const QString phone = m_phone->text().trimmed();
    const QString address = m_address->toPlainText().trimmed();
    const std::optional<QString> contactPerson = filledOrNone(m_contactPerson->text());
    const std::optional<QString> vatNumber = filledOrNone(m_vatNumber->text());
    const std::optional<QString> city = filledOrNone(m_city->text());
    const std::optional<QString> province = filledOrNone(m_province->text());
    const std::optional<QString> postalCode = filledOrNone(m_postalCode->text());
    const std::optional<QString> notes = filledOrNone(m_notes->toPlainText());
    // Without a loaded client this adds a new one. When editing, save's checks on m_loading and
    // m_readFailed ensure that m_loaded is set by the time this is reached.
    if (!m_loaded) {
        co_await CrmService::addClient(name, contactPerson, email, phone, vatNumber, address, city, province,
                                       postalCode, m_status, m_tags, notes);
        co_return;
    }
    // Starting from a copy of the loaded client preserves whatever the form does not show, and
    // m_loaded itself stays unchanged if the update fails.
    Client client = *m_loaded;
    client.name = name;
    client.contactPerson = contactPerson;
    client.email = email;
    client.phone = phone;
    client.vatNumber = vatNumber;
    client.address = address;
    client.city = city;
    client.province = province;
    client.postalCode = postalCode;
    client.status = m_status;
    client.tags = m_tags;
    client.notes = notes;
    co_await CrmService::updateClient(client);
}

} // namespace kestrel
