/*
 * Runs the form that adds a team member or, when given a member id, edits an existing one. The
 * constructor builds the widgets, resets them and, for an edit, starts loadExisting(), which keeps
 * the record in m_loaded and copies it into the fields through fill(). save() validates, has
 * edited() lay the form's values over a copy of the record, and sends the result to HrService.
 * Whether m_loaded is set decides between update and add, so the Save button stays off after a
 * failed load. A successful save returns to the team page, after showing a companion code where
 * there is one to show.
 */
#include "app/back_office/team/add_member_screen.h"

#include "app/back_office/hr_service.h"
#include "app/back_office/team/companion_code_dialog.h"
#include "app/back_office/team/payroll.h"
#include "app/core/amount_parser.h"
#include "app/core/detach.h"
#include "app/core/error_helper.h"
#include "app/core/screen_action.h"
#include "app/settings/settings_notifier.h"
#include "app/settings/settings_provider.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace kestrel {

namespace {

const QString kTeamLocation = QStringLiteral("/hr");
// The order here is the order in the role box: resetForm() and fill() turn a role into a box index
// with indexOf(), so the box must be filled from this list.
const QStringList kRoles{QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("accountant"),
                         QStringLiteral("member")};
// Name of the dynamic property by which a field finds its error label; addField() sets it, and
// fieldError() and setFieldError() read it.
const char *const kErrorLabel = "errorLabel";

std::optional<QString> trimmedOrNone(const QLineEdit *field)
{
    const QString text = field->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Blank is no salary; anything else must read as an amount of zero or more.
std::optional<double> salaryOf(const QLineEdit *field)
{
    // Blank and unreadable text both give none, so validate() checks for blank text itself before
    // it treats none as an error.
    const std::optional<double> amount = parseAmount(field->text().trimmed());
    return amount && *amount >= 0 ? amount : std::nullopt;
}

} // namespace

// The title is chosen in the base initialiser, which runs before the id is moved into m_memberId;
// from there on, only the member holds the id.
AddMemberScreen::AddMemberScreen(std::optional<QString> memberId, QWidget *parent)
    : ScreenPage(memberId ? QStringLiteral("Edit Member") : QStringLiteral("Add Member"), parent)
    , m_memberId(std::move(memberId))
{
    setObjectName(QStringLiteral("addMemberScreen"));
    addBackArrow(kTeamLocation);
    // Refreshing throws away unsaved input: the form goes back to its defaults, and for an edit
    // the record is read again.
    addRefresh([this]() -> QCoro::Task<> {
        resetForm();
        if (m_memberId)
            co_await loadExisting();
    });
    setBody(buildForm());
    // Needs the widgets from buildForm(), and comes before the load so that the fetched values
    // land on a clean form.
    resetForm();
    if (m_memberId)
        detach(loadExisting(), this);
}

// Creates the widgets once and leaves their values to resetForm() and fill().
QWidget *AddMemberScreen::buildForm()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 24);
    auto *column = new QWidget(page);
    column->setMaximumWidth(720);
    pageLayout->addWidget(column);
    auto *form = new QVBoxLayout(column);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);

    m_loadError = new QLabel(column);
    m_loadError->setObjectName(QStringLiteral("loadError"));
    m_loadError->setWordWrap(true);
    m_loadError->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    m_loadError->hide();
    form->addWidget(m_loadError);

    m_fullName = addField(form, QStringLiteral("Full Name *"), QStringLiteral("fullName"));
    m_email = addField(form, QStringLiteral("Email *"), QStringLiteral("email"));
    m_phone = addField(form, QStringLiteral("Phone"), QStringLiteral("phone"));
    m_department = addField(form, QStringLiteral("Department"), QStringLiteral("department"));
    m_salary = addField(form, QStringLiteral("Monthly Salary (R)"), QStringLiteral("salary"));

    auto *payDayLabel = AppTextStyles::caption(QStringLiteral("Pay Day (day of month)"), column);
    form->addWidget(payDayLabel);
    m_payDay = new KtComboBox(column);
    m_payDay->setObjectName(QStringLiteral("payDay"));
    // "Not set" at index 0 carries an invalid QVariant, and the days follow in order, so a day's
    // index equals the day: 25 sits at index 25. fill() relies on this, and edited() reads the
    // invalid value as no pay day.
    m_payDay->addItem(MaterialIcon::icon(QStringLiteral("calendar_today"), AppColors::slate(), 18),
                      QStringLiteral("Not set"), QVariant());
    for (int day = 1; day <= 31; ++day)
        m_payDay->addItem(Payroll::ordinal(day), day);
    form->addWidget(m_payDay);
    form->addSpacing(8);

    form->addWidget(AppTextStyles::caption(QStringLiteral("Role"), column));
    m_role = new KtComboBox(column);
    m_role->setObjectName(QStringLiteral("role"));
    // The text gets a capital first letter for display, while the item data keeps the role as it
    // is stored: "Admin" is shown and "admin" is saved.
    for (const QString &role : kRoles)
        m_role->addItem(role.left(1).toUpper() + role.mid(1), role);
    form->addWidget(m_role);
    form->addSpacing(8);

    m_active = new QCheckBox(QStringLiteral("Active"), column);
    m_active->setObjectName(QStringLiteral("active"));
    form->addWidget(m_active);
    m_companion = new QCheckBox(QStringLiteral("Grant Companion Access"), column);
    m_companion->setObjectName(QStringLiteral("companionAccess"));
    form->addWidget(m_companion);
    auto *companionHint = AppTextStyles::caption(QStringLiteral("When enabled, a Companion code is generated for this member"), column);
    companionHint->setWordWrap(true);
    form->addWidget(companionHint);
    form->addSpacing(8);

    m_codeBox = new QFrame(column);
    m_codeBox->setObjectName(QStringLiteral("companionCodeBox"));
    m_codeBox->setStyleSheet(QStringLiteral("#companionCodeBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(AppColors::primarySoft().name(), AppColors::borderSubtle().name()));
    // Installs an empty layout on the box, which showCodeBox() later fetches and fills. Without
    // it, that method would work on a null layout.
    new QHBoxLayout(m_codeBox);
    form->addWidget(m_codeBox);
    form->addSpacing(12);

    m_save = new KTButton(isEditing() ? QStringLiteral("Update Member") : QStringLiteral("Add Member"),
                          {.action = [this] { save(); }, .fullWidth = true});
    m_save->setObjectName(QStringLiteral("saveMember"));
    form->addWidget(m_save);
    form->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

// Adds a caption, an input and a hidden error label below it, in that order. The name becomes the
// field's object name, and the label's is the same with "Error" added, such as "emailError".
QLineEdit *AddMemberScreen::addField(QLayout *layout, const QString &label, const QString &name)
{
    auto *caption = AppTextStyles::caption(label, this);
    layout->addWidget(caption);
    auto *field = new QLineEdit;
    field->setObjectName(name);
    field->setAccessibleName(label);
    layout->addWidget(field);
    auto *error = new QLabel;
    error->setObjectName(name + QStringLiteral("Error"));
    AppTextStyles::apply(*error, TextRole::Small);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    error->hide();
    layout->addWidget(error);
    // Stored as a QObject pointer, so readers have to cast it back to QLabel.
    field->setProperty(kErrorLabel, QVariant::fromValue<QObject *>(error));
    // Return in a field calls save() directly, without going through the button, which is why
    // save() checks the button's state itself.
    connect(field, &QLineEdit::returnPressed, this, &AddMemberScreen::save);
    return field;
}

QString AddMemberScreen::fieldError(QLineEdit *field) const
{
    auto *label = qobject_cast<QLabel *>(field->property(kErrorLabel).value<QObject *>());
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the screen isn't on display, and an error would then be missed.
    return label && !label->isHidden() ? label->text() : QString();
}

void AddMemberScreen::setFieldError(QLineEdit *field, const QString &message)
{
    auto *label = qobject_cast<QLabel *>(field->property(kErrorLabel).value<QObject *>());
    label->setText(message);
    label->setVisible(!message.isEmpty());
    // A style sheet rule that depends on a property isn't applied again when the property changes,
    // so the style is taken off and put back to show the new state.
    field->setProperty("error", !message.isEmpty());
    field->style()->unpolish(field);
    field->style()->polish(field);
}

// Brings the form to the state of a new, active member with the "member" role and no pay day. An
// edit passes through it as well, before its record is filled in.
void AddMemberScreen::resetForm()
{
    for (QLineEdit *field : {m_fullName, m_email, m_phone, m_department, m_salary}) {
        field->clear();
        setFieldError(field, {});
    }
    m_payDay->setCurrentIndex(0);
    m_role->setCurrentIndex(int(kRoles.indexOf(QStringLiteral("member"))));
    m_active->setChecked(true);
    // A new member starts with access when the company requires it of members; read once.
    m_companion->setChecked(!isEditing()
                            && settingsProvider().state().companionRequiredRoles.contains(QStringLiteral("member")));
    // Forgets the record together with its shown salary, as edited() compares the field with
    // m_shownSalary only while a record is loaded.
    m_loaded.reset();
    m_shownSalary.clear();
    m_loadError->hide();
    m_save->setEnabled(true);
    showCodeBox(std::nullopt);
}

// Rebuilds the box's contents from nothing on each call. No code, or an empty one, gives the hint
// that a code comes after saving; otherwise the code appears with a copy button.
void AddMemberScreen::showCodeBox(const std::optional<QString> &code)
{
    auto *layout = static_cast<QHBoxLayout *>(m_codeBox->layout());
    // takeAt() hands over the layout item but not its widget, which remains a child of the box.
    // Both have to be removed, or the old labels would stay visible under the new ones.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    auto *key = new QLabel(m_codeBox);
    key->setPixmap(MaterialIcon::icon(QStringLiteral("key"), AppColors::primary(), 22).pixmap(22, 22));
    key->setFixedSize(26, 26);
    layout->addWidget(key);
    if (!code || code->isEmpty()) {
        auto *text = new QLabel(QStringLiteral("A companion access code will be auto-generated and shown after saving."),
                                m_codeBox);
        text->setObjectName(QStringLiteral("codeHint"));
        text->setWordWrap(true);
        AppTextStyles::apply(*text, TextRole::SecondaryBody);
        layout->addWidget(text, 1);
        return;
    }
    auto *texts = new QWidget(m_codeBox);
    auto *textsLayout = new QVBoxLayout(texts);
    textsLayout->setContentsMargins(0, 0, 0, 0);
    textsLayout->addWidget(AppTextStyles::caption(QStringLiteral("Companion Code"), texts));
    textsLayout->addWidget(companionCodeLabel(*code, texts));
    layout->addWidget(texts, 1);
    auto *copy = new KtIconButton(QStringLiteral("content_copy"), QStringLiteral("Copy code"), m_codeBox);
    copy->setObjectName(QStringLiteral("copyStoredCode"));
    // The lambda outlives this call, so it keeps its own copy of the code and not the reference
    // that was passed in.
    const QString stored = *code;
    connect(copy, &QPushButton::clicked, this, [this, stored] { copyCompanionCode(this, stored); });
    layout->addWidget(copy);
}

void AddMemberScreen::fill(const TeamMember &member)
{
    m_fullName->setText(member.fullName);
    m_email->setText(member.email);
    m_phone->setText(member.phone.value_or(QString()));
    m_department->setText(member.department.value_or(QString()));
    // Rounded to whole rand, so 12500.50 shows as "12501". The text is remembered so that edited()
    // can tell an untouched field from a changed one and not store the rounded figure.
    m_shownSalary = member.salary ? QString::number(std::llround(*member.salary)) : QString();
    m_salary->setText(m_shownSalary);
    // A role missing from kRoles gives -1 and leaves the box on its current choice, which is
    // "member" after resetForm().
    const int role = int(kRoles.indexOf(member.role));
    if (role >= 0)
        m_role->setCurrentIndex(role);
    m_active->setChecked(member.isActive);
    // The day doubles as the box index. A missing day or one outside 1 to 31 falls back to index
    // 0, "Not set".
    m_payDay->setCurrentIndex(member.payDate && *member.payDate >= 1 && *member.payDate <= 31 ? *member.payDate : 0);
    m_companion->setChecked(member.companionAccess);
    showCodeBox(member.companionRef);
}

// Needs m_memberId to be set; both callers check that first. A missing record and a thrown error
// end the same way, with a message on the page and saving turned off.
QCoro::Task<> AddMemberScreen::loadExisting()
{
    QPointer<AddMemberScreen> self(this);
    setLoading(true);
    std::optional<TeamMember> member;
    QString failure;
    try {
        member = co_await HrService::getById(*m_memberId);
        if (!member)
            failure = QStringLiteral("Team member not found");
    } catch (const std::exception &error) {
        failure = QStringLiteral("Error: ") + ErrorHelper::textOf(error);
    }
    // The screen may have been destroyed during the await. Up to this point only locals were
    // written, and no member may be touched before this check.
    if (!self)
        co_return;
    if (member) {
        m_loaded = member;
        fill(*member);
    } else {
        // Saving would add a second member in place of the one asked for.
        m_loadError->setText(failure);
        m_loadError->show();
        m_save->setEnabled(false);
        showMessage(failure, true);
    }
    setLoading(false);
}

// Updates the messages of all three checked fields before it returns, so the user sees every
// problem at once and old messages disappear.
bool AddMemberScreen::validate()
{
    setFieldError(m_fullName, m_fullName->text().isEmpty() ? QStringLiteral("Required") : QString());
    setFieldError(m_email, m_email->text().contains(QLatin1Char('@')) ? QString() : QStringLiteral("Valid email required"));
    // A blank salary is allowed. The test asks whether there is an amount, not whether it differs
    // from zero, so "0" passes too.
    const bool salaryOk = m_salary->text().trimmed().isEmpty() || salaryOf(m_salary);
    setFieldError(m_salary, salaryOk ? QString() : QStringLiteral("Enter a valid amount"));
    return fieldError(m_fullName).isEmpty() && fieldError(m_email).isEmpty() && salaryOk;
}

TeamMember AddMemberScreen::edited(const TeamMember &loaded) const
{
    // Starting from a copy keeps whatever the record holds that the form doesn't edit, such as
    // companionRef.
    TeamMember member = loaded;
    member.fullName = m_fullName->text().trimmed();
    member.email = m_email->text().trimmed();
    member.phone = trimmedOrNone(m_phone);
    member.department = trimmedOrNone(m_department);
    // The form shows whole rand; an untouched salary keeps its cents.
    if (!m_loaded || m_salary->text() != m_shownSalary)
        member.salary = salaryOf(m_salary);
    member.role = m_role->currentData().toString();
    member.isActive = m_active->isChecked();
    member.payDate = m_payDay->currentData().isValid() ? std::optional<int>(m_payDay->currentData().toInt()) : std::nullopt;
    member.companionAccess = m_companion->isChecked();
    return member;
}

void AddMemberScreen::setSaving(bool saving)
{
    m_saving = saving;
    // The end of a save doesn't simply turn the button on: an edit whose record isn't loaded keeps
    // it off, as saving it would take the add path.
    m_save->setEnabled(!saving && !(isEditing() && !m_loaded));
}

void AddMemberScreen::save()
{
    // validate() comes last because it changes the error messages, which a save that is refused
    // anyway should leave alone.
    if (m_saving || !m_save->isEnabled() || !validate())
        return;
    ScreenHooks hooks{.setBusy = [this](bool busy) { setSaving(busy); }};
    detach(guardedAction(this, hooks,
                         [this](ActionScope &scope) -> QCoro::Task<> {
                             try {
                                 if (!m_loaded) {
                                     // A new member is built by the same edited() as an update, on
                                     // top of a default record.
                                     const TeamMember draft = edited(TeamMember{});
                                     const TeamMember added = co_await scope.step(HrService::add(
                                         draft.fullName, draft.email, draft.role, draft.department, draft.phone,
                                         draft.salary, draft.isActive, draft.payDate, draft.companionAccess));
                                     // Waits for the dialog before leaving the page, so that the
                                     // new code can be read. A dash stands in when the service
                                     // returned no code.
                                     if (draft.companionAccess)
                                         co_await scope.step(
                                             showCompanionCodeDialog(this, added.companionRef.value_or(QStringLiteral("—"))));
                                     navigate(kTeamLocation);
                                     co_return;
                                 }
                                 // Copied because a refresh during the awaits below resets
                                 // m_loaded, while the update and the comparison after it still
                                 // need the record as it was.
                                 const TeamMember loaded = *m_loaded;
                                 const TeamMember changed = edited(loaded);
                                 const TeamMember stored = co_await scope.step(HrService::update(loaded, changed));
                                 // True only when the member had no code before and has one now,
                                 // so updating a member who already has a code doesn't open the
                                 // dialog again. It also ensures that companionRef holds a value
                                 // when it is dereferenced below.
                                 const bool newCode = loaded.companionRef.value_or(QString()).isEmpty()
                                                      && !stored.companionRef.value_or(QString()).isEmpty();
                                 if (newCode)
                                     co_await scope.step(showCompanionCodeDialog(this, *stored.companionRef));
                                 showMessage(QStringLiteral("Member updated"));
                                 navigate(kTeamLocation);
                             } catch (const std::exception &error) {
                                 // The error may arrive after the screen is gone, so the scope is
                                 // asked before the screen shows a message. On failure there is no
                                 // navigation, and the input stays for another try.
                                 if (scope.alive())
                                     showMessage(QStringLiteral("Error: ") + ErrorHelper::textOf(error), true);
                             }
                         }),
           this);
}

} // namespace kestrel
