#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace kestrel {

// The one scale of text styles, all in Inter.
enum class TextRole { Display, PageHeading, SectionTitle, CardTitle, Body, SecondaryBody, Caption, Small, Overline };

class AppTextStyles {
public:
    static QString family(); // "Inter"
    static QFont inter(int pixelSize, int weight = 400, qreal letterSpacing = 0);
    static QFont font(TextRole role);
    static QColor colour(TextRole role);
    static qreal lineHeight(TextRole role);
    // Sets the role's font and tags the label so the style sheet colours it.
    static void apply(QLabel &label, TextRole role);
    // A new label in the role; `caption` is the field caption every form puts over its inputs.
    static QLabel *label(const QString &text, TextRole role, QWidget *parent = nullptr);
    static QLabel *caption(const QString &text, QWidget *parent = nullptr);
    // The tag value the style sheet matches (`textRole="caption"`).
    static QString roleName(TextRole role);
};

} // namespace kestrel
