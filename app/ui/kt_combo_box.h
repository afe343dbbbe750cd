#pragma once

#include <QComboBox>

namespace kestrel {

class KtIconMark;

// A combo box in the theme's look: the style sheet clears the drop-down's own frame and arrow end,
// and the theme's chevron is drawn there instead. Clicks pass through the chevron to the box.
class KtComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit KtComboBox(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    KtIconMark *m_chevron;
};

} // namespace kestrel
