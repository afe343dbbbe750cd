#pragma once

#include "app/fleet/fleet_inspection.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace kestrel {

class KTCard;
class RowKeys;

// One inspection in full: result, checklist, failed items, defects, notes and the driver's
// signature. Modal and resizable; it opens at three quarters of the window's height and Esc closes it.
class InspectionSheet : public QDialog {
    Q_OBJECT
public:
    InspectionSheet(const FleetInspection &inspection, QWidget *parent);

    // Whether the stored signature became a picture; none when there is no signature.
    std::optional<bool> signatureShown() const { return m_signatureShown; }

private:
    std::optional<bool> m_signatureShown;
};

// The vehicle's inspections, newest first, one card each; a card opens its sheet.
class InspectionsTab : public QWidget {
    Q_OBJECT
public:
    explicit InspectionsTab(QWidget *parent = nullptr);

    void setInspections(QList<FleetInspection> inspections);
    QList<KTCard *> cards() const;
    // Opens the sheet of the inspection at that place in the list.
    InspectionSheet *openSheet(qsizetype index);
    InspectionSheet *openedSheet() const { return m_sheet; }

private:
    void rebuild();

    QList<FleetInspection> m_inspections;
    QWidget *m_content;
    QVBoxLayout *m_layout;
    QList<KTCard *> m_cards;
    RowKeys *m_keys;
    QPointer<InspectionSheet> m_sheet;
};

} // namespace kestrel
