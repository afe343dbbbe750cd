#pragma once

#include <QPushButton>
#include <QString>

#include <functional>

namespace kestrel {

struct KTButtonOptions {
    std::function<void()> action; // none: disabled until one is set
    QString icon;                 // Material name before the label
    bool outlined = false;        // outlined rather than filled
    bool fullWidth = false;       // stretches across its row
};

// The shared button: filled (primary box, white label) or outlined, with an optional Material icon
// before the label. Without an action it is disabled: the filled box turns borderSubtle with a
// muted label. Callers show progress by changing the label and withholding the action.
class KTButton : public QPushButton {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit KTButton(const QString &label, KTButtonOptions options = {}, QWidget *parent = nullptr);

    // The label as given; an "&" shows as itself, not as a shortcut mark.
    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setAction(Action action);
    bool hasAction() const { return static_cast<bool>(m_action); }
    bool isOutlined() const { return m_outlined; }
    void setIconName(const QString &icon);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();

    Action m_action;
    QString m_label;
    QString m_icon;
    bool m_outlined;
};

} // namespace kestrel
