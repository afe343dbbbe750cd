#pragma once

#include "app/settings/doc_template.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace kestrel {

class SettingsForm;
class TemplateCard;

// The Documents tab: number prefixes, payment terms and notes, the default terms with their
// switch, and the eight template cards (a choice is stored at once).
class DocumentsTab : public QWidget {
    Q_OBJECT
public:
    explicit DocumentsTab(SettingsForm &form, QWidget *parent = nullptr);

    // Opens the sample quote in the template; stores nothing.
    QCoro::Task<> previewTemplate(DocTemplate docTemplate);
    QAbstractButton *termsSwitch() const { return m_switch; }
    const QList<TemplateCard *> &cards() const { return m_cards; }

    // The note of the sample quote shown in each template's preview.
    static QString sampleNote(DocTemplate docTemplate);

private:
    QWidget *termsBox();
    QWidget *templatesBox();
    void refresh();

    SettingsForm &m_form;
    QAbstractButton *m_switch = nullptr;
    QList<TemplateCard *> m_cards;
};

// One template: its icon, name, description and a Preview button. The selected card is drawn in
// the template's colour; the change of look runs over 160 ms.
class TemplateCard : public QWidget {
    Q_OBJECT
public:
    TemplateCard(DocTemplate docTemplate, QWidget *parent = nullptr);

    DocTemplate docTemplate() const { return m_template; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QAbstractButton *previewButton() const { return m_preview; }

Q_SIGNALS:
    void chosen();
    void previewRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    DocTemplate m_template;
    QColor m_colour;
    bool m_selected = false;
    bool m_hovered = false;
    qreal m_shown = 0; // 0: plain look, 1: selected look
    QAbstractButton *m_preview;
    QVariantAnimation *m_animation;
};

} // namespace kestrel
