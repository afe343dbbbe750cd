/*
 * Builds four fleet forms on FormDialog: adding a vehicle, choosing a driver, booking a service
 * and renewing a licence or insurance date. The first two close themselves by passing an answer to
 * finish(): a NewVehicleInput, or a member id or the unassign marker. The other two connect
 * nothing to their submit button here; their state is read through input() or newDate(), and
 * setSaving() disables Cancel and confirm while a save runs. Their date buttons start a detached
 * coroutine that awaits the picker and writes back through setBookingDate() or setNewDate().
 * Widgets carry object names, and the vehicle form relies on them to find its fields.
 */
#include "app/fleet/fleet_dialogs.h"

#include "app/ui/date_picker_dialog.h"

#include "app/core/amount_parser.h"
#include "app/core/clock.h"
#include "app/core/detach.h"
#include "app/fleet/fleet_labels.h"
#include "app/fleet/maintenance_rules.h"
#include "app/ui/app_colors.h"
#include "app/ui/app_text_styles.h"
#include "app/ui/dialog_answer.h"
#include "app/ui/kt_combo_box.h"
#include "app/ui/kt_icon_button.h"
#include "app/ui/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace kestrel {

namespace {

// The key is used twice: as the object name of the line edit and, with "Error" appended, as that
// of the label below it. submit() looks up the same strings, so renaming a key here without
// changing it there leaves field() returning null, which submit() dereferences.
struct FieldSpec {
    const char *key;
    const char *label;
    const char *hint;
};

// The Add Vehicle fields before and after the fuel type.
const FieldSpec kFieldsBefore[] = {
    {"registration", "Registration *", ""}, {"make", "Make (e.g. Toyota)", ""},
    {"model", "Model", ""},                 {"vehicleType", "Type (e.g. Van, Bakkie)", ""},
    {"odometer", "Odometer (km)", ""},      {"vin", "VIN", ""},
    {"color", "Colour", ""},                {"year", "Year", ""},
};
// These come after the fuel type box. submit() reads the numeric fields in the same top-to-bottom
// order as the form, so a field moved here should move there too, or the focus may land on a lower
// error first.
const FieldSpec kFieldsAfter[] = {
    {"tank", "Tank capacity (L)", ""},
    {"serviceOdoLimit", "Service ODO limit (km)", "e.g. 15000"},
};

// Each pair is the text shown, then the value stored as item data. submit() reads only the data,
// so the text can change freely while the second string is what ends up in NewVehicleInput.
const QList<std::pair<QString, QString>> kFuelTypes = {
    {QStringLiteral("Diesel"), QStringLiteral("diesel")},     {QStringLiteral("Petrol"), QStringLiteral("petrol")},
    {QStringLiteral("Electric"), QStringLiteral("electric")}, {QStringLiteral("Hybrid"), QStringLiteral("hybrid")},
    {QStringLiteral("LPG"), QStringLiteral("lpg")},
};

// The colour goes into the style sheet through QColor::name(), which gives #rrggbb and drops
// alpha, so a translucent colour comes out opaque. An empty text is fine: the error labels start
// that way and get their text later.
QLabel *tinted(const QString &text, const QColor &colour, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;%2").arg(colour.name(), bold ? QStringLiteral(" font-weight: 700;") : QString()));
    return label;
}

// Does not trim. Callers pass text that is already trimmed, which is what turns a field holding
// only spaces into an absent value.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A whole, non-negative number; "120 400" reads as 120400.
std::optional<int> wholeNumber(const QString &text)
{
    // The upper limit stays below the largest 32-bit int, 2147483647, so the cast below cannot
    // overflow. The floor test rejects fractions: 12.5 floors to 12, which differs, while 12.0
    // passes. It rejects NaN as well, since NaN differs from itself.
    const std::optional<double> value = parseAmount(text);
    if (!value || *value < 0 || *value > 2'000'000'000.0 || std::floor(*value) != *value)
        return std::nullopt;
    return static_cast<int>(*value);
}

// The header of the two alert dialogs: an icon, the title and a close button.
QWidget *alertHeader(const QString &icon, const QColor &colour, const QString &title, QDialog *dialog)
{
    auto *row = new QWidget(dialog);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *mark = new QLabel(row);
    mark->setPixmap(MaterialIcon::icon(icon, colour, 22).pixmap(22, 22));
    layout->addWidget(mark);
    auto *name = new QLabel(title, row);
    name->setObjectName(QStringLiteral("sheetTitle"));
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    layout->addWidget(name, 1);
    auto *close = new KtIconButton(QStringLiteral("close"), QStringLiteral("Close"), row);
    close->setObjectName(QStringLiteral("closeButton"));
    // Closing from the header is a plain reject, so no answer or input is handed over.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(close);
    return row;
}

QPushButton *viewVehicleButton(QWidget *parent)
{
    auto *view = new QPushButton(QStringLiteral("View vehicle detail"), parent);
    view->setObjectName(QStringLiteral("viewVehicleButton"));
    view->setProperty("ktVariant", QStringLiteral("text"));
    // Qt makes push buttons inside a dialog auto-default, which lets Enter in a text field press
    // one of them. Switching it off keeps Enter from leaving the form for the vehicle page.
    view->setAutoDefault(false);
    view->setIcon(MaterialIcon::icon(QStringLiteral("directions_car"), AppColors::primary(), 18));
    view->setCursor(Qt::PointingHandCursor);
    return view;
}

// A round avatar holding a member's initials.
QIcon initialsAvatar(const QString &initials, bool selected)
{
    // Everything is painted in a 64 by 64 pixel space at ratio 1. Only after painting is the pixel
    // ratio set to 2, which makes the image 32 by 32 logical pixels, the icon size the driver rows
    // use, and the 24 pixel font 12 logical pixels. Setting the ratio before painting would scale
    // these coordinates and push the drawing outside the pixmap.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppColors::primary();
    // A selected member gets a solid disc with white letters; the others get a 15% tint with
    // letters in the primary colour, so the text keeps its contrast in both cases.
    fill.setAlphaF(selected ? 1.0f : 0.15f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, 64, 64));
    QFont font = painter.font();
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(selected ? QColor(Qt::white) : AppColors::primary());
    painter.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, initials);
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

// The button's text starts as the hint and is later replaced by the chosen date. It is display
// only: the date itself lives in the dialog's m_date.
QPushButton *dateField(const QString &hint, QWidget *parent)
{
    auto *button = new QPushButton(hint, parent);
    button->setObjectName(QStringLiteral("dateField"));
    button->setAutoDefault(false);
    button->setIcon(MaterialIcon::icon(QStringLiteral("calendar_today"), AppColors::slate(), 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 10px;"));
    return button;
}

} // namespace

// ---- AddVehicleDialog

AddVehicleDialog::AddVehicleDialog(QWidget *parent)
    : FormDialog(QStringLiteral("Add Vehicle"), parent)
    , m_fuelType(new KtComboBox(this))
{
    setObjectName(QStringLiteral("addVehicleDialog"));
    setMinimumWidth(480);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(460);
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(4);
    // Adds a caption, an edit and a hidden error label for one field. The label hides again on
    // textEdited, which Qt emits for typing but not for setText(), so filling a field from code
    // leaves a shown error in place.
    const auto addField = [&](const FieldSpec &spec) {
        column->addWidget(AppTextStyles::caption(QString::fromUtf8(spec.label), form));
        auto *edit = new QLineEdit(form);
        edit->setObjectName(QString::fromLatin1(spec.key));
        edit->setPlaceholderText(QString::fromUtf8(spec.hint));
        column->addWidget(edit);
        auto *error = tinted(QString(), AppColors::danger(), form);
        error->setObjectName(QString::fromLatin1(spec.key) + QStringLiteral("Error"));
        error->hide();
        column->addWidget(error);
        connect(edit, &QLineEdit::textEdited, error, &QWidget::hide);
    };
    for (const FieldSpec &spec : kFieldsBefore)
        addField(spec);
    column->addWidget(AppTextStyles::caption(QStringLiteral("Fuel type"), form));
    m_fuelType->setObjectName(QStringLiteral("fuelType"));
    for (const auto &[text, value] : kFuelTypes)
        m_fuelType->addItem(text, value);
    column->addWidget(m_fuelType);
    for (const FieldSpec &spec : kFieldsAfter)
        addField(spec);
    column->addStretch(1);
    scroll->setWidget(form);
    content()->addWidget(scroll);
    m_fuelType->setParent(form);

    addCancel(QStringLiteral("Cancel"));
    connect(addSubmit(QStringLiteral("Add")), &QPushButton::clicked, this, &AddVehicleDialog::submit);
}

QLineEdit *AddVehicleDialog::field(const QString &key) const
{
    // The search is recursive, which it must be because the edits sit inside the scroll area's
    // form and not directly under the dialog. An unknown key gives null.
    return findChild<QLineEdit *>(key);
}

QString AddVehicleDialog::fieldError(const QString &key) const
{
    auto *error = findChild<QLabel *>(key + QStringLiteral("Error"));
    // Tests isHidden() and not isVisible(): a label inside a dialog that has not been shown is not
    // visible, yet its error has been set and should be reported. The text of a hidden label is
    // stale and is left out.
    return error && !error->isHidden() ? error->text() : QString();
}

// Reads every field before deciding, so all unreadable numbers are marked in one pass. Only when
// none is marked does the input reach m_result and finish(); otherwise the dialog stays open with
// the typed text intact.
void AddVehicleDialog::submit()
{
    const auto text = [this](const char *key) { return field(QString::fromLatin1(key))->text().trimmed(); };
    NewVehicleInput input;
    input.registration = text("registration");
    if (input.registration.isEmpty())
        return; // nothing to add yet; the dialog stays as it is
    bool readable = true;
    // Shows the message under a field and records that the form can't be submitted. Focus moves
    // only while readable is still true, so with a bad year and a bad tank capacity the cursor
    // goes to the year and both messages show.
    const auto mark = [this, &readable](const char *key, const QString &message) {
        auto *error = findChild<QLabel *>(QString::fromLatin1(key) + QStringLiteral("Error"));
        error->setText(message);
        error->show();
        if (readable)
            field(QString::fromLatin1(key))->setFocus();
        readable = false;
    };
    // Blank and unreadable both return no value, but only unreadable text marks the field. The
    // caller can therefore treat a missing value as blank, because a marked form never gets past
    // the readable check.
    const auto whole = [&](const char *key) -> std::optional<int> {
        const QString typed = text(key);
        if (typed.isEmpty())
            return std::nullopt;
        std::optional<int> value = wholeNumber(typed);
        if (!value)
            mark(key, QStringLiteral("Enter a whole number"));
        return value;
    };
    input.make = nonEmpty(text("make"));
    input.model = nonEmpty(text("model"));
    input.vehicleType = nonEmpty(text("vehicleType"));
    // A blank odometer becomes 0, whereas a blank year or service limit stays absent.
    input.odometer = whole("odometer").value_or(0);
    input.vin = nonEmpty(text("vin"));
    input.color = nonEmpty(text("color"));
    input.year = whole("year");
    const QVariant fuel = m_fuelType->currentData();
    input.fuelType = fuel.isValid() ? fuel.toString() : QStringLiteral("diesel");
    // Tank capacity may have a fraction, so it uses parseAmount directly and not the whole-number
    // reader. Zero is accepted, negative amounts are refused, and blank leaves the capacity
    // absent.
    if (const QString tank = text("tank"); !tank.isEmpty()) {
        const std::optional<double> litres = parseAmount(tank);
        if (!litres || *litres < 0)
            mark("tank", QStringLiteral("Enter a valid amount"));
        else
            input.tankCapacityLitres = litres;
    }
    input.serviceOdoLimit = whole("serviceOdoLimit");
    if (!readable)
        return;
    // Stored before finish(), so result() already holds the input when anything reacts to the
    // dialog closing.
    m_result = input;
    finish(QVariant::fromValue(input));
}

// ---- AssignDriverDialog

const QString AssignDriverDialog::kUnassign = QStringLiteral("__unassign__");

// Each row is a button that ends the dialog at once with its own answer, so there is no submit
// button. The unassign marker travels in the same string as member ids and must therefore never
// equal a real id.
AssignDriverDialog::AssignDriverDialog(const QString &registration, const std::optional<QString> &currentDriverId,
                                       const QList<TeamMember> &members, QWidget *parent)
    : FormDialog(QStringLiteral("Assign driver — ") + registration, parent)
{
    setObjectName(QStringLiteral("assignDriverDialog"));
    const auto row = [this](const QString &name, const QString &text, const QString &detail, const QIcon &icon,
                            bool selected, const QString &answer) {
        auto *button = new QPushButton(this);
        button->setObjectName(name);
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        // Without a role the button keeps a single line; the line break is added only when there
        // is a second line to show.
        button->setText(detail.isEmpty() ? text : text + QLatin1Char('\n') + detail);
        button->setIcon(icon);
        button->setIconSize(QSize(32, 32));
        QColor tint = AppColors::primary();
        tint.setAlphaF(0.08f);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: none; "
                                             "border-radius: 8px; background: %1; }"
                                             "QPushButton:hover { background: rgba(0,0,0,0.05); }")
                                  .arg(selected ? QStringLiteral("rgba(%1,%2,%3,0.08)").arg(tint.red()).arg(tint.green()).arg(tint.blue())
                                                : QStringLiteral("transparent")));
        button->setProperty("selected", selected);
        button->setProperty("memberId", answer);
        // The answer is captured by value because row() takes it by reference, and that reference
        // is long gone when the click arrives.
        connect(button, &QPushButton::clicked, this, [this, answer] { finish(answer); });
        content()->addWidget(button);
    };
    // Removal is offered only when a driver is assigned. It doesn't depend on the member list, so
    // a current driver who is not among the members can still be removed even though no row is
    // highlighted.
    if (currentDriverId)
        row(QStringLiteral("unassignRow"), QStringLiteral("Unassign (remove driver)"), {},
            MaterialIcon::icon(QStringLiteral("person_off"), AppColors::slate(), 22), false, kUnassign);
    if (members.isEmpty()) {
        content()->addWidget(tinted(QStringLiteral("No active team members found."), AppColors::muted(), this));
    } else {
        for (const TeamMember &member : members) {
            const bool selected = currentDriverId && *currentDriverId == member.id;
            row(QStringLiteral("memberRow"), member.fullName, member.role, initialsAvatar(member.initials(), selected), selected,
                member.id);
        }
    }
    addCancel(QStringLiteral("Cancel"));
}

// ---- ServiceBookingDialog

ServiceBookingDialog::ServiceBookingDialog(const QString &title, const QString &dateText, bool overdue,
                                           QWidget *parent)
    : FormDialog(QStringLiteral("Book Service"), parent)
    , m_type(new KtComboBox(this))
    , m_description(new QLineEdit(QStringLiteral("Scheduled service"), this))
    , m_vendor(new QLineEdit(this))
    , m_dateButton(dateField(QStringLiteral("Select date"), this))
{
    setObjectName(QStringLiteral("serviceBookingDialog"));
    // The overdue flag picks both the header tone and the wording of the due line; the date text
    // is shown as the caller formatted it.
    const QColor tone = overdue ? AppColors::danger() : AppColors::warning();
    content()->addWidget(alertHeader(QStringLiteral("build"), tone, title, this));
    auto *due = overdue ? tinted(QStringLiteral("Service OVERDUE — ") + dateText, AppColors::danger(), this)
                        : tinted(QStringLiteral("Service due: ") + dateText, AppColors::muted(), this);
    due->setObjectName(QStringLiteral("dueLine"));
    content()->addWidget(due);
    content()->addWidget(AppTextStyles::caption(QStringLiteral("Service Type"), this));
    m_type->setObjectName(QStringLiteral("serviceType"));
    for (const auto &type : maintenance_rules::kMaintenanceTypes)
        m_type->addItem(QString::fromLatin1(type.label), QString::fromLatin1(type.value));
    content()->addWidget(m_type);
    content()->addWidget(AppTextStyles::caption(QStringLiteral("Description"), this));
    m_description->setObjectName(QStringLiteral("description"));
    content()->addWidget(m_description);
    content()->addWidget(AppTextStyles::caption(QStringLiteral("Workshop / Vendor (optional)"), this));
    m_vendor->setObjectName(QStringLiteral("vendor"));
    content()->addWidget(m_vendor);
    content()->addWidget(AppTextStyles::caption(QStringLiteral("Booking Date"), this));
    content()->addWidget(m_dateButton);
    connect(m_dateButton, &QPushButton::clicked, this, [this] {
        // The instant is converted to the local zone before its date is taken, as the calendar day
        // can differ: 23:30 UTC is already 01:30 the next day at UTC+2. It is worked out on each
        // click, so a dialog left open past midnight uses the new day.
        const auto bounds = pickerBounds(Clock::now().toTimeZone(Clock::localZone()).date());
        // This coroutine lambda captures nothing and takes all it needs as parameters. Parameters
        // are copied into the coroutine frame, while captures would live in the lambda object,
        // which is destroyed when the click handler returns. The QPointer is tested after the
        // await because the dialog can be destroyed while the picker is open. If no date comes
        // back, the earlier choice stays.
        auto pick = [](QPointer<ServiceBookingDialog> self, std::array<QDate, 3> range) -> QCoro::Task<> {
            const std::optional<QDate> date =
                co_await DatePickerDialog::pick(self, QStringLiteral("Booking Date"), range[0], range[1], range[2]);
            if (self && date)
                self->setBookingDate(*date);
        };
        detach(pick(this, bounds), this);
    });
    auto *view = viewVehicleButton(this);
    connect(view, &QPushButton::clicked, this, [this] {
        // The dialog is rejected first, so it is already closed when receivers of the signal
        // navigate. Since the signal is emitted afterwards on the same object, a handler of the
        // close must use deleteLater() and not delete the dialog directly.
        reject();
        Q_EMIT viewVehicleRequested();
    });
    content()->addWidget(view);
    m_cancel = addCancel(QStringLiteral("Cancel"));
    addSubmit(QStringLiteral("Book Service"), QStringLiteral("bookmark_add"));
}

std::array<QDate, 3> ServiceBookingDialog::pickerBounds(QDate today)
{
    // The order matches the three arguments handed to DatePickerDialog::pick. For 15 May 2025 it
    // gives 1 January 2024, 15 May 2025 and 1 January 2028, so past bookings can be entered too.
    return {QDate(today.year() - 1, 1, 1), today, QDate(today.year() + 3, 1, 1)};
}

// Takes a snapshot without checking it. A cleared description falls back to the initial text, a
// blank vendor becomes absent, and the booking date stays absent until one is picked, so the
// caller must handle that case.
ServiceBookingInput ServiceBookingDialog::input() const
{
    ServiceBookingInput input;
    const QVariant type = m_type->currentData();
    input.maintenanceType = type.isValid() ? type.toString() : QStringLiteral("service");
    input.description = m_description->text().trimmed();
    if (input.description.isEmpty())
        input.description = QStringLiteral("Scheduled service");
    input.vendor = nonEmpty(m_vendor->text().trimmed());
    input.bookingDate = m_date;
    return input;
}

void ServiceBookingDialog::setBookingDate(QDate date)
{
    m_date = date;
    m_dateButton->setText(fleet_labels::dayMonthYear(date));
}

void ServiceBookingDialog::setSaving(bool saving)
{
    m_cancel->setEnabled(!saving);
    confirmButton()->setEnabled(!saving);
}

// ---- ExpiryUpdateDialog

ExpiryUpdateDialog::ExpiryUpdateDialog(const QString &title, const QString &dateText, bool overdue,
                                       const QString &alertType, QWidget *parent)
    : FormDialog(alertType == u"license_expiry" ? QStringLiteral("Update License") : QStringLiteral("Update Insurance"),
                  parent)
    , m_label(alertType == u"license_expiry" ? QStringLiteral("License Expiry") : QStringLiteral("Insurance Expiry"))
    , m_column(alertType == u"license_expiry" ? QStringLiteral("license_expiry") : QStringLiteral("insurance_expiry"))
    , m_dateButton(dateField(QStringLiteral("Select new date"), this))
{
    // Any alert type other than "license_expiry" is treated as insurance, in the title, label,
    // column and icon alike. A further type would need its own case in each of these choices.
    setObjectName(QStringLiteral("expiryUpdateDialog"));
    const QColor tone = overdue ? AppColors::danger() : AppColors::warning();
    content()->addWidget(alertHeader(alertType == u"license_expiry" ? QStringLiteral("badge") : QStringLiteral("shield"),
                                     tone, title, this));
    auto *due = overdue ? tinted(m_label + QStringLiteral(" OVERDUE — ") + dateText, AppColors::danger(), this)
                        : tinted(m_label + QStringLiteral(" due: ") + dateText, AppColors::muted(), this);
    due->setObjectName(QStringLiteral("dueLine"));
    content()->addWidget(due);
    content()->addWidget(AppTextStyles::caption(QStringLiteral("New ") + m_label + QStringLiteral(" Date"), this));
    content()->addWidget(m_dateButton);
    connect(m_dateButton, &QPushButton::clicked, this, [this] {
        const auto bounds = pickerBounds(Clock::now().toTimeZone(Clock::localZone()).date());
        // The caption is passed by value for the same reason as the range: the coroutine outlives
        // the click handler and must own what it uses after it suspends.
        auto pick = [](QPointer<ExpiryUpdateDialog> self, std::array<QDate, 3> range, QString caption) -> QCoro::Task<> {
            const std::optional<QDate> date = co_await DatePickerDialog::pick(self, caption, range[0], range[1], range[2]);
            if (self && date)
                self->setNewDate(*date);
        };
        detach(pick(this, bounds, QStringLiteral("New ") + m_label + QStringLiteral(" Date")), this);
    });
    auto *view = viewVehicleButton(this);
    connect(view, &QPushButton::clicked, this, [this] {
        reject();
        Q_EMIT viewVehicleRequested();
    });
    content()->addWidget(view);
    m_cancel = addCancel(QStringLiteral("Cancel"));
    addSubmit(QStringLiteral("Update ") + m_label, QStringLiteral("update"));
    // Has to come after addSubmit(), which creates the button it disables. No date is chosen yet,
    // so the dialog opens with confirm switched off.
    refreshConfirm();
}

std::array<QDate, 3> ExpiryUpdateDialog::pickerBounds(QDate today)
{
    // Starts at today, so a renewal can't be dated in the past. The middle value is 365 days on,
    // not a calendar year: 15 May 2025 gives 15 May 2026, but 15 May 2027 gives 14 May 2028
    // because of the leap day.
    return {today, today.addDays(365), QDate(today.year() + 10, 1, 1)};
}

void ExpiryUpdateDialog::setNewDate(QDate date)
{
    m_date = date;
    m_dateButton->setText(fleet_labels::dayMonthYear(date));
    refreshConfirm();
}

void ExpiryUpdateDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_cancel->setEnabled(!saving);
    refreshConfirm();
}

// The one place that decides whether confirm is enabled, called whenever the date or the saving
// state changes. Because both are tested together, setSaving(false) after a failed save can't
// enable the button while no date is set.
void ExpiryUpdateDialog::refreshConfirm()
{
    confirmButton()->setEnabled(m_date.has_value() && !m_saving);
}

} // namespace kestrel
