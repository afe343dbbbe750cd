/*
 * Shows a vehicle's inspections as a list of cards and opens one of them in a modal sheet with its
 * checklist, remarks and signature. setInspections() stores the list and rebuild() draws it
 * afresh; a tap or Enter on a card leads through its index to openSheet(), which builds an
 * InspectionSheet from the stored entry. Both views map stored results to the same three states
 * and take colours and icons from the shared helpers above them. The sheet copies what it needs
 * into its widgets while it is built, so a later redraw of the list does not disturb an open one.
 */
#include "app/fleet/vehicle_detail/inspections_tab.h"

#include "app/core/signature_bytes.h"
#include "app/fleet/vehicle_detail/vehicle_detail_rules.h"
#include "app/ui/app_colors.h"
#include "app/ui/kt_button.h"
#include "app/ui/kt_card.h"
#include "app/ui/material_icon.h"
#include "app/ui/row_keys.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrel {

namespace {

using vehicle_detail::CheckResult;

const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kDarkRed(0x8E, 0x1B, 0x1B);
const QColor kOrange(0xEF, 0x6C, 0x00);
constexpr int kSignatureHeight = 80;

// NotRecorded leaves the switch for the muted fallback. Without a default label, compilers that
// check enum switches can point out a state added later; iconOf() is built the same way.
QColor colourOf(CheckResult result)
{
    switch (result) {
    case CheckResult::Passed:
        return kGreen;
    case CheckResult::Failed:
        return kRed;
    case CheckResult::NotRecorded:
        break;
    }
    return AppColors::muted();
}

QString iconOf(CheckResult result)
{
    switch (result) {
    case CheckResult::Passed:
        return QStringLiteral("check_circle");
    case CheckResult::Failed:
        return QStringLiteral("cancel");
    case CheckResult::NotRecorded:
        break;
    }
    return QStringLiteral("help_outline");
}

// The fixed square keeps a layout from stretching the icon, so the texts beside it line up from
// row to row.
QLabel *iconLabel(const QString &name, const QColor &colour, int side, QWidget *parent)
{
    auto *mark = new QLabel(parent);
    mark->setPixmap(MaterialIcon::icon(name, colour, side).pixmap(side, side));
    mark->setFixedSize(side, side);
    return mark;
}

QLabel *text(const QString &value, const QString &style, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(value, parent);
    // Inspection remarks are free text. QLabel would otherwise detect markup by itself and render
    // something like "<b>" as formatting instead of showing it as typed.
    label->setTextFormat(Qt::PlainText);
    // An empty style leaves the label to the style sheet of its ancestors. The list cards rely on
    // this: their labels pass no style and are matched by object name in the sheet set on
    // m_content.
    if (!style.isEmpty())
        label->setStyleSheet(style);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QLabel *resultPill(CheckResult result, QWidget *parent)
{
    // Text and background come from this one colour, so the pill cannot mix two results.
    const QColor colour = colourOf(result);
    QLabel *pill = text(vehicle_detail::resultText(result),
                        QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 2px 10px; font-weight: 700;")
                            .arg(colour.name(), AppColors::css(colour, 0.12)),
                        parent, QStringLiteral("resultPill"));
    return pill;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::borderSubtle().name()));
    return line;
}

QLabel *heading(const QString &title, QWidget *parent)
{
    return text(title, QStringLiteral("font-weight: 700; font-size: 14px;"), parent, QStringLiteral("sheetHeading"));
}

} // namespace

InspectionSheet::InspectionSheet(const FleetInspection &inspection, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("inspectionSheet"));
    setWindowTitle(vehicle_detail::inspectionHeading(inspection.inspectionType));
    setModal(true);
    setSizeGripEnabled(true);
    // Closing deletes the sheet, through reject() as well as close(). A pointer kept beyond that
    // moment has to be one that clears itself, such as QPointer, because openSheet() tests m_sheet
    // before using it.
    setAttribute(Qt::WA_DeleteOnClose);

    // The overall result is the stored one and is not derived from the checklist; the failed box
    // further down counts the items separately, so the two can disagree when the stored data does.
    const CheckResult overall = vehicle_detail::resultOf(inspection.overallPassStored);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("sheetContent"));
    // The selector names this one widget. A bare "background: white" would pass down to the
    // children and also colour labels that set no background.
    content->setStyleSheet(QStringLiteral("QWidget#sheetContent { background: white; }"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    // The content must have its layout before it is handed to the scroll area, or it would not
    // become visible; widgets may still be added to that layout afterwards, as happens below.
    scroll->setWidget(content);
    // Only the content scrolls. The button row joins the outer layout later, so Close stays in
    // view however long the checklist is.
    outer->addWidget(scroll, 1);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(iconLabel(iconOf(overall), colourOf(overall), 26, content));
    header->addWidget(text(vehicle_detail::inspectionHeading(inspection.inspectionType),
                           QStringLiteral("font-weight: 800; font-size: 17px;"), content, QStringLiteral("sheetTitle")),
                      1);
    header->addWidget(resultPill(overall, content));
    column->addLayout(header);
    column->addWidget(text(vehicle_detail::inspectionSheetLine(inspection),
                           QStringLiteral("color: %1;").arg(AppColors::muted().name()), content, QStringLiteral("sheetLine")));
    column->addWidget(divider(content));
    column->addWidget(heading(QStringLiteral("Checklist"), content));

    for (int item = 0; item < FleetInspection::kChecklistSize; ++item) {
        // Item and label are paired by index alone, so checklistLabels() must keep the checklist's
        // order and have at least kChecklistSize entries; reordering one of them would put results
        // beside the wrong check.
        const CheckResult result = vehicle_detail::resultOf(inspection.checklist.at(std::size_t(item)));
        auto *line = new QWidget(content);
        line->setObjectName(QStringLiteral("checkRow"));
        line->setProperty("result", int(result));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(10);
        const QString icon = result == CheckResult::Passed   ? QStringLiteral("check_circle_outline")
                             : result == CheckResult::Failed ? QStringLiteral("highlight_off")
                                                             : QStringLiteral("help_outline");
        row->addWidget(iconLabel(icon, colourOf(result), 20, line));
        const QString style = result == CheckResult::Failed ? QStringLiteral("color: %1; font-weight: 600;").arg(kDarkRed.name())
                                                            : QStringLiteral("color: %1;").arg(AppColors::ink().name());
        row->addWidget(text(vehicle_detail::checklistLabels().at(item), style, line, QStringLiteral("checkLabel")), 1);
        // A passed item gets no tag. An unrecorded one is named as such in muted text, so that a
        // missing answer is not mistaken for a pass or a failure.
        if (result == CheckResult::Failed) {
            row->addWidget(text(QStringLiteral("FAIL"),
                                QStringLiteral("color: %1; background: #FDECEA; border-radius: 4px; padding: 1px 6px; "
                                               "font-size: 11px; font-weight: 700;")
                                    .arg(kRed.name()),
                                line, QStringLiteral("checkTag")));
        } else if (result == CheckResult::NotRecorded) {
            row->addWidget(text(QStringLiteral("Not recorded"),
                                QStringLiteral("color: %1; font-size: 11px;").arg(AppColors::muted().name()), line,
                                QStringLiteral("checkTag")));
        }
        column->addWidget(line);
    }

    if (const int failed = inspection.failCount(); failed > 0) {
        auto *box = new QFrame(content);
        box->setObjectName(QStringLiteral("failedBox"));
        box->setStyleSheet(QStringLiteral("QFrame#failedBox { background: #FDECEA; border-radius: 8px; }"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(iconLabel(QStringLiteral("warning"), kRed, 18, box));
        row->addWidget(text(vehicle_detail::failedItemsText(failed), QStringLiteral("color: %1; font-weight: 600;").arg(kRed.name()),
                            box, QStringLiteral("failedItems")),
                       1);
        column->addWidget(box);
    }

    // An absent and an empty text both drop the whole section, divider and heading included; the
    // notes and the signature follow the same rule.
    if (inspection.defects && !inspection.defects->isEmpty()) {
        column->addWidget(divider(content));
        column->addWidget(heading(QStringLiteral("Defects / Notes Reported"), content));
        QLabel *defects = text(*inspection.defects,
                               QStringLiteral("background: #FFF3E0; border: 1px solid %1; border-radius: 8px; padding: 10px;")
                                   .arg(kOrange.name()),
                               content, QStringLiteral("defects"));
        // Without wrapping, one long line would set the label's minimum width and make the sheet
        // scroll sideways.
        defects->setWordWrap(true);
        column->addWidget(defects);
    }
    if (inspection.notes && !inspection.notes->isEmpty()) {
        column->addWidget(divider(content));
        column->addWidget(heading(QStringLiteral("Additional Notes"), content));
        QLabel *notes = text(*inspection.notes, QString(), content, QStringLiteral("notes"));
        notes->setWordWrap(true);
        column->addWidget(notes);
    }
    if (inspection.signatureBase64 && !inspection.signatureBase64->isEmpty()) {
        column->addWidget(divider(content));
        column->addWidget(heading(QStringLiteral("Signature"), content));
        QPixmap picture;
        // Both failures end in a null pixmap: text that yields no bytes skips the load, and bytes
        // that are no readable image fail it. The single isNull() test then covers both and shows
        // a message in place of the picture.
        if (const std::optional<QByteArray> bytes = signatureBytes(*inspection.signatureBase64))
            picture.loadFromData(*bytes);
        m_signatureShown = !picture.isNull();
        if (picture.isNull()) {
            column->addWidget(text(QStringLiteral("Signature could not be shown"),
                                   QStringLiteral("color: %1; font-style: italic;").arg(AppColors::muted().name()), content,
                                   QStringLiteral("signatureUnreadable")));
        } else {
            auto *image = new QLabel(content);
            image->setObjectName(QStringLiteral("signatureImage"));
            // The picture is fitted into 600 by 80 with its proportions kept: 400 by 200 becomes
            // 160 by 80, and 1200 by 100 becomes 600 by 50. Smaller pictures are enlarged the same
            // way.
            image->setPixmap(picture.scaled(QSize(600, kSignatureHeight), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            image->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 8px; padding: 4px; background: white;")
                                     .arg(AppColors::borderSubtle().name()));
            // Left alignment keeps the label at the picture's size; otherwise its border would
            // stretch across the column.
            column->addWidget(image, 0, Qt::AlignLeft);
        }
    }
    // Takes up spare height, so a short inspection stays at the top instead of being spread over
    // the sheet.
    column->addStretch(1);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(24, 8, 24, 16);
    actions->addStretch(1);
    auto *close = new KTButton(QStringLiteral("Close"), {.action = [this] { reject(); }, .outlined = true}, this);
    close->setObjectName(QStringLiteral("closeSheet"));
    // Push buttons in a dialog are auto-default, so without this Enter could press Close while the
    // focus is elsewhere in the sheet.
    close->setAutoDefault(false);
    actions->addWidget(close);
    outer->addLayout(actions);

    // Three quarters of the window's height, as wide as the content reads well.
    const QWidget *window = parent ? parent->window() : nullptr;
    // A window of 1000 by 800 gives a sheet of 640 by 600; one only 600 wide narrows it to 540.
    // Without a parent there is nothing to measure, and fixed sizes apply.
    const int height = window ? int(window->height() * 0.75) : 690;
    const int width = window ? std::min(640, int(window->width() * 0.9)) : 640;
    resize(width, height);
}

// Members are initialised in the order the class declares them, so m_content has to be declared
// before m_layout, which is built on it. m_content starts without a parent and is owned by the
// scroll area once setWidget() has taken it.
InspectionsTab::InspectionsTab(QWidget *parent)
    : QWidget(parent)
    , m_content(new QWidget)
    , m_layout(new QVBoxLayout(m_content))
    , m_keys(new RowKeys(this))
{
    setObjectName(QStringLiteral("inspectionsTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which switches the widget's background filling on; set earlier,
    // it would be undone and the list would paint over what lies behind it.
    m_content->setAutoFillBackground(false);
    outer->addWidget(scroll);
    m_layout->setContentsMargins(0, 16, 8, 24);
    m_layout->setSpacing(10);
    // One sheet for all cards rather than one per label.
    m_content->setStyleSheet(QStringLiteral("QLabel#inspectionTitle { font-weight: 600; }"
                                            "QLabel#inspectionLine { color: %1; font-size: 12px; }"
                                            "QLabel#inspectionResult { font-weight: 700; color: %1; }"
                                            "QLabel#inspectionResult[result=\"%2\"] { color: %3; }"
                                            "QLabel#inspectionResult[result=\"%4\"] { color: %5; }")
                                 .arg(AppColors::muted().name())
                                 .arg(int(CheckResult::Passed))
                                 .arg(kGreen.name())
                                 .arg(int(CheckResult::Failed))
                                 .arg(kRed.name()));
    // Draws the empty state right away, so the tab is not blank before the first setInspections().
    rebuild();
}

void InspectionsTab::setInspections(QList<FleetInspection> inspections)
{
    // The cards' handlers hold indexes into this list, so replacing it must be followed by
    // rebuild(); a card left from a longer list would open the wrong inspection or none.
    m_inspections = std::move(inspections);
    rebuild();
}

// In the order of the inspections, and empty when there are none. The pointers hold until the next
// rebuild(), which schedules these cards for deletion.
QList<KTCard *> InspectionsTab::cards() const
{
    return m_cards;
}

InspectionSheet *InspectionsTab::openSheet(qsizetype index)
{
    // Index 0 to size - 1 opens a sheet; anything else returns null and leaves an open sheet as it
    // is.
    if (index < 0 || index >= m_inspections.size())
        return nullptr;
    // At most one sheet stays open: the previous one is closed, and so deleted, before m_sheet is
    // pointed at the new one. The tab is the parent, not m_content, so rebuilding the cards does
    // not take the sheet with it.
    if (m_sheet)
        m_sheet->close();
    m_sheet = new InspectionSheet(m_inspections.at(index), this);
    // open() returns at once, unlike exec(), so the caller gets the pointer while the sheet is
    // showing.
    m_sheet->open();
    return m_sheet;
}

void InspectionsTab::rebuild()
{
    // A layout item does not own its widget, so the two are released separately. deleteLater()
    // lets a card finish if its own event led here. Items without a widget, such as the closing
    // stretch, are just deleted; a nested layout added directly to m_layout would leave its
    // widgets behind.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // The old cards live on until the event loop runs, so the list and the key handling must let
    // go of them now, before new ones are registered.
    m_cards.clear();
    m_keys->clear();
    if (m_inspections.isEmpty()) {
        QLabel *none = text(QStringLiteral("No inspections"),
                            QStringLiteral("color: %1; font-size: 15px;").arg(AppColors::muted().name()), m_content,
                            QStringLiteral("noInspections"));
        none->setAlignment(Qt::AlignCenter);
        // The stretch factor gives the label the full height, which together with the centred text
        // puts the message in the middle of the tab.
        m_layout->addWidget(none, 1);
        return;
    }
    for (qsizetype i = 0; i < m_inspections.size(); ++i) {
        const FleetInspection &inspection = m_inspections.at(i);
        const CheckResult overall = vehicle_detail::resultOf(inspection.overallPassStored);
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(iconLabel(iconOf(overall), colourOf(overall), 24, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(text(vehicle_detail::inspectionTitle(inspection.inspectionType), {}, row,
                              QStringLiteral("inspectionTitle")));
        texts->addWidget(text(vehicle_detail::inspectionLine(inspection), {}, row, QStringLiteral("inspectionLine")));
        line->addLayout(texts, 1);
        QLabel *result = text(vehicle_detail::resultText(overall), {}, row, QStringLiteral("inspectionResult"));
        // The list's style sheet selects the colour by this number, so it must be the same
        // int(CheckResult) used there. It is set before the label is first styled; changing it
        // later would need a repolish to show.
        result->setProperty("result", int(overall));
        line->addWidget(result);
        line->addWidget(iconLabel(QStringLiteral("chevron_right"), AppColors::muted(), 20, row));
        KTCardOptions options;
        options.padding = QMargins(16, 12, 16, 12);
        options.radius = 12;
        // Captures the index by value; a reference to the loop's inspection would dangle as soon
        // as the list is replaced.
        options.onTap = [this, i] { openSheet(i); };
        auto *card = new KTCard(row, options, m_content);
        card->setObjectName(QStringLiteral("inspectionCard"));
        // Lets a card take focus by Tab as well as by click, which it needs for key presses to
        // reach it.
        card->setFocusPolicy(Qt::StrongFocus);
        m_cards << card;
        // Arrow keys move between the cards, Enter opens one; inspections are never deleted here.
        m_keys->add(card, [this, i] { openSheet(i); }, {});
        m_layout->addWidget(card);
    }
    // Keeps a few cards together at the top; the next rebuild() removes this stretch along with
    // them.
    m_layout->addStretch(1);
}

} // namespace kestrel
