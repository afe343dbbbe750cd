/*
 * Collects the fields of a maintenance record, for adding one or editing an existing one, and
 * emits them as a MaintenanceFormInput. The constructor builds the form, fills it from the record
 * if there is one, and wires the submit button to read(), which either marks the invalid fields or
 * yields the input to emit. Text fields are found by object name through field(), while the two
 * dates live in m_scheduled and m_completed, with the buttons merely showing them. Nothing is
 * stored here: the receiver of submitted() does the saving and reports back through setSaving()
 * and showFailure().
 */
#include "app/fleet/maintenance/maintenance_form_dialog.h"

#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/fleet/fleet_dialogs.h"
#include "app/fleet/fleet_labels.h"
#include "app/fleet/maintenance_rules.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/date_picker_dialog.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/labelled_field.h"
#include "app/ui/material_icon.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrel {

namespace {

QPushButton *dateButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("Select date"), parent);
    button->setObjectName(name);
    // A push button in a dialog is auto-default unless told otherwise, and Enter could then open
    // the date picker instead of submitting.
    button->setAutoDefault(false);
    button->setIcon(MaterialIcon::icon(QStringLiteral("calendar_today"), AppColors::slate(), 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 10px;"));
    return button;
}

QWidget *dateColumn(const QString &label, QPushButton *button, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(AppTextStyles::caption(label, column));
    layout->addWidget(button);
    layout->addStretch(1);
    return column;
}

// Keeps blank optional fields out of the input: "   " gives none, and " INV 7 " gives "INV 7".
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

// The title is chosen from the parameter before it is moved into m_record; from then on isEdit()
// tells the two modes apart. Widgets created here with the dialog as parent move into the scrolled
// form further down.
MaintenanceFormDialog::MaintenanceFormDialog(std::optional<MaintenanceRecord> record, QWidget *parent)
    : FormDialog(record ? QStringLiteral("Edit Maintenance Record") : QStringLiteral("New Maintenance Record"), parent)
    , m_record(std::move(record))
    , m_type(new KtComboBox(this))
    , m_notes(new QPlainTextEdit(this))
    , m_scheduledButton(dateButton(QStringLiteral("scheduledDate"), this))
    , m_switchRow(new QWidget(this))
    , m_nextDue(new QCheckBox(QStringLiteral("Update vehicle next service due date"), m_switchRow))
    , m_switchNote(new QLabel(m_switchRow))
    , m_failure(new QLabel(this))
{
    setObjectName(isEdit() ? QStringLiteral("editMaintenanceDialog") : QStringLiteral("addMaintenanceDialog"));
    setMinimumWidth(520);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(520);
    // Has no parent yet; the scroll area takes ownership in setWidget() below.
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Type"), form));
    m_type->setObjectName(QStringLiteral("maintenanceType"));
    // The label is what the user sees, the value travels as item data. read() and the prefill both
    // work with the data, so labels can change without touching stored records.
    for (const auto &type : maintenance_rules::kMaintenanceTypes)
        m_type->addItem(QString::fromLatin1(type.label), QString::fromLatin1(type.value));
    m_type->setParent(form);
    column->addWidget(m_type);

    // The key becomes the object name that field() searches for, so it must match the keys used in
    // the prefill and in read(). textEdited fires on typing but not on setText, so an error
    // disappears once the user starts correcting the field.
    const auto addField = [&](const QString &key, const QString &label, QWidget *into) {
        auto *field = new LabelledField(label, QString(), into);
        field->setObjectName(key);
        connect(field->lineEdit(), &QLineEdit::textEdited, field, [field] { field->setError(QString()); });
        return field;
    };
    LabelledField *description = addField(QStringLiteral("description"), QStringLiteral("Description *"), form);
    if (!isEdit())
        description->lineEdit()->setPlaceholderText(QStringLiteral("e.g. 90 000 km full service"));
    column->addWidget(description);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    LabelledField *odometer = addField(QStringLiteral("odometer"), QStringLiteral("Odometer (km)"), form);
    grid->addWidget(dateColumn(QStringLiteral("Scheduled Date"), m_scheduledButton, form), 0, 0);
    // Only editing offers a completed date. It takes the cell beside the scheduled date, and the
    // odometer moves to a row of its own across both columns; for a new record the odometer fills
    // that cell.
    if (isEdit()) {
        m_completedButton = dateButton(QStringLiteral("completedDate"), form);
        grid->addWidget(dateColumn(QStringLiteral("Completed Date"), m_completedButton, form), 0, 1);
        grid->addWidget(odometer, 1, 0, 1, 2);
    } else {
        grid->addWidget(odometer, 0, 1);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    column->addWidget(addField(QStringLiteral("vendor"), QStringLiteral("Vendor / Workshop"), form));
    auto *money = new QHBoxLayout;
    money->setSpacing(12);
    money->addWidget(addField(QStringLiteral("cost"), QStringLiteral("Cost (R)"), form), 1);
    money->addWidget(addField(QStringLiteral("invoiceRef"), QStringLiteral("Invoice Ref"), form), 1);
    column->addLayout(money);

    column->addWidget(AppTextStyles::caption(QStringLiteral("Notes"), form));
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setParent(form);
    // Tab moves on to the next control instead of putting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    // Room for three lines of text plus 28 pixels for the frame and margins.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 28);
    column->addWidget(m_notes);

    m_switchRow->setParent(form);
    m_switchRow->setObjectName(QStringLiteral("nextDueRow"));
    auto *switchLayout = new QVBoxLayout(m_switchRow);
    switchLayout->setContentsMargins(0, 4, 0, 0);
    switchLayout->setSpacing(2);
    m_nextDue->setObjectName(QStringLiteral("nextDueSwitch"));
    // On for a new record and off for an edit, so correcting an old record leaves the vehicle's
    // due date alone unless the user asks for the update.
    m_nextDue->setChecked(!isEdit());
    switchLayout->addWidget(m_nextDue);
    m_switchNote->setObjectName(QStringLiteral("nextDueNote"));
    AppTextStyles::apply(*m_switchNote, TextRole::Caption);
    switchLayout->addWidget(m_switchNote);
    column->addWidget(m_switchRow);

    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setWordWrap(true);
    m_failure->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::danger().name()));
    m_failure->hide();
    column->addWidget(m_failure);
    column->addStretch(1);
    // This joins the form to the dialog's widget tree. It must come before the prefill, because
    // field() searches the dialog's descendants and would find none of the form's fields until
    // then.
    scroll->setWidget(form);
    content()->addWidget(scroll);

    connect(m_scheduledButton, &QPushButton::clicked, this, [this] { pickDate(false); });
    if (m_completedButton)
        connect(m_completedButton, &QPushButton::clicked, this, [this] { pickDate(true); });

    if (m_record) {
        const MaintenanceRecord &r = *m_record;
        const int known = m_type->findData(r.maintenanceType);
        if (known < 0) // a type written elsewhere stays as stored until another is picked
            m_type->addItem(maintenance_rules::words(r.maintenanceType), r.maintenanceType);
        // Searched again rather than reusing the first result, which is -1 for a type that has
        // just been added.
        m_type->setCurrentIndex(m_type->findData(r.maintenanceType));
        description->lineEdit()->setText(r.description);
        if (r.odometerAtService)
            odometer->lineEdit()->setText(QString::number(*r.odometerAtService));
        field(QStringLiteral("vendor"))->lineEdit()->setText(r.vendor.value_or(QString()));
        field(QStringLiteral("cost"))->lineEdit()->setText(maintenance_rules::costFieldText(r.cost));
        field(QStringLiteral("invoiceRef"))->lineEdit()->setText(r.invoiceRef.value_or(QString()));
        m_notes->setPlainText(r.notes.value_or(QString()));
        if (r.scheduledDate)
            setScheduledDate(r.scheduledDate->date());
        if (r.completedDate)
            setCompletedDate(r.completedDate->date());
    }
    // Needed for a record without a scheduled date too, since setScheduledDate() has not run then
    // and the row would stay visible.
    refreshSwitch();

    m_cancel = addCancel(QStringLiteral("Cancel"));
    QPushButton *submit = isEdit() ? addSubmit(QStringLiteral("Save Changes"), QStringLiteral("save"))
                                   : addSubmit(QStringLiteral("Add Record"), QStringLiteral("add"));
    // Emits only when read() accepts the form. The dialog stays open here, so the entries are
    // still there if saving fails.
    connect(submit, &QPushButton::clicked, this, [this] {
        if (const std::optional<MaintenanceFormInput> input = read())
            Q_EMIT submitted(*input);
    });
    description->lineEdit()->setFocus();
}

// Searches by name and by type, through all levels of children. The result is null for a key that
// is not a LabelledField, such as "notes", which is why m_notes is read directly.
LabelledField *MaintenanceFormDialog::field(const QString &key) const
{
    return findChild<LabelledField *>(key);
}

QString MaintenanceFormDialog::failureText() const
{
    // isHidden() reflects the explicit hide() and show() calls, so the text is also reported while
    // the dialog itself is not on screen; isVisible() would be false then.
    return m_failure->isHidden() ? QString() : m_failure->text();
}

// Date, button text and switch row change together here, so prefill and picker both go through
// this method rather than setting m_scheduled.
void MaintenanceFormDialog::setScheduledDate(QDate date)
{
    m_scheduled = date;
    m_scheduledButton->setText(fleet_labels::dayMonthYear(date));
    refreshSwitch();
}

// The date is kept even without a button to show it, as in a new record.
void MaintenanceFormDialog::setCompletedDate(QDate date)
{
    m_completed = date;
    if (m_completedButton)
        m_completedButton->setText(fleet_labels::dayMonthYear(date));
}

// The due-date option makes sense only with a scheduled date, so its row appears with one, and the
// note names the day that would be set.
void MaintenanceFormDialog::refreshSwitch()
{
    m_switchRow->setVisible(m_scheduled.has_value());
    if (m_scheduled)
        m_switchNote->setText(QStringLiteral("Sets dashboard alert to ") + fleet_labels::dayMonthYear(*m_scheduled));
}

// Returns the first day, the day to start on and the last day, in the order pickDate() passes them
// on. With today in 2030 the range runs from 1 January 2025 to 1 January 2035, and it starts on
// today when no date has been chosen.
std::array<QDate, 3> MaintenanceFormDialog::pickerBounds(QDate today, std::optional<QDate> current)
{
    return {QDate(today.year() - 5, 1, 1), current.value_or(today), QDate(today.year() + 5, 1, 1)};
}

void MaintenanceFormDialog::pickDate(bool completed)
{
    // The calendar day depends on the zone: late in the evening UTC it may already be tomorrow
    // locally.
    const QDate today = Clock::now().toTimeZone(Clock::localZone()).date();
    const auto bounds = pickerBounds(today, completed ? m_completed : m_scheduled);
    // The lambda captures nothing and takes its state as parameters, because those are copied into
    // the coroutine frame. Captures would live in the closure object, which is gone once
    // pickDate() returns while the picker is still open.
    auto pick = [](QPointer<MaintenanceFormDialog> self, std::array<QDate, 3> range, bool done) -> QCoro::Task<> {
        const QString title = done ? QStringLiteral("Completed Date") : QStringLiteral("Scheduled Date");
        const std::optional<QDate> date = co_await DatePickerDialog::pick(self, title, range[0], range[1], range[2]);
        // The dialog may have been destroyed during the wait, which the QPointer shows as null; no
        // date means nothing was picked, and the earlier one stays.
        if (!self || !date)
            co_return;
        if (done)
            self->setCompletedDate(*date);
        else
            self->setScheduledDate(*date);
    };
    detach(pick(this, bounds, completed), this);
}

// Checks description, cost and odometer before giving up, so all their errors show at once instead
// of one per attempt. Returns none if any of them fails.
std::optional<MaintenanceFormInput> MaintenanceFormDialog::read()
{
    MaintenanceFormInput input;
    bool valid = true;
    input.maintenanceType = m_type->currentData().toString();
    input.description = field(QStringLiteral("description"))->lineEdit()->text().trimmed();
    if (input.description.isEmpty()) {
        field(QStringLiteral("description"))->setError(QStringLiteral("Description required"));
        valid = false;
    }
    const auto cost = maintenance_rules::readCost(field(QStringLiteral("cost"))->lineEdit()->text());
    // Set even when the text is fine: the empty error then clears what an earlier attempt left
    // behind.
    field(QStringLiteral("cost"))->setError(cost.error);
    valid = valid && cost.error.isEmpty();
    const auto odometer = maintenance_rules::readOdometer(field(QStringLiteral("odometer"))->lineEdit()->text());
    field(QStringLiteral("odometer"))->setError(odometer.error);
    valid = valid && odometer.error.isEmpty();
    if (!valid)
        return std::nullopt;
    // A cost the reader accepts without a value is stored as 0, whereas a missing odometer reading
    // stays absent.
    input.cost = cost.value.value_or(0);
    input.odometerAtService = odometer.value;
    input.vendor = trimmedOrNone(field(QStringLiteral("vendor"))->lineEdit()->text());
    input.invoiceRef = trimmedOrNone(field(QStringLiteral("invoiceRef"))->lineEdit()->text());
    input.notes = trimmedOrNone(m_notes->toPlainText());
    input.scheduledDate = m_scheduled;
    input.completedDate = m_completed;
    // The box is ticked by default in a new record even while its row is hidden, so the date has
    // to be tested as well: ticked but without a scheduled date gives false.
    input.updateNextDue = m_scheduled && m_nextDue->isChecked();
    return input;
}

// Blocks cancelling and a second submit while a save runs. The old failure is hidden when saving
// starts and not when it ends, so showFailure() may be called before or after setSaving(false).
void MaintenanceFormDialog::setSaving(bool saving)
{
    m_cancel->setEnabled(!saving);
    confirmButton()->setEnabled(!saving);
    if (saving)
        m_failure->hide();
}

void MaintenanceFormDialog::showFailure(const QString &text)
{
    m_failure->setText(text);
    m_failure->show();
}

} // namespace kestrel
