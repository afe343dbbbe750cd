#pragma once

#include <QPushButton>
#include <QString>

#include <functional>

class QTimer;

namespace kestrel {

struct KtTextButtonOptions {
    std::function<void()> action;
    QString icon;       // Material name before the label
    bool muted = false; // a grey label, for the least important action of a page
};

// A borderless text button with an optional Material icon before its label. While busy it shows a
// small turning ring in place of the icon, reads the busy label and ignores presses.
class KtTextButton : public QPushButton {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    KtTextButton(const QString &label, KtTextButtonOptions options, QWidget *parent = nullptr);

    void setBusy(bool busy, const QString &busyLabel = {});
    bool isBusy() const { return m_busy; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();
    QColor labelColour() const;

    Action m_action;
    QString m_label;
    QString m_icon;
    bool m_muted;
    bool m_busy = false;
    int m_angle = 0;
    QTimer *m_spin;
};

} // namespace kestrel
