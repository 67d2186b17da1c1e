/*
 * Inline helpers for putting a panel together: one makes a styled label, the other gives a widget
 * a vertical layout without margins or spacing unless asked.
 */
#pragma once

#include "theme/lumenary_colors.h"
#include "widgets/text_label.h"

#include <QMargins>
#include <QVBoxLayout>

#include <optional>

namespace corvane::panel_parts {

// The trend panel's word-wrapped text, in one call.
inline TextLabel *label(const QString &text, TextRole role, int pixelSize = 0,
                        QFont::Weight weight = QFont::Normal,
                        std::optional<LumenaryColors::Token> tone = std::nullopt)
{
    // Created without a parent, so the caller must add it to a layout or own it. Default arguments
    // leave the role's own style untouched.
    auto *l = new TextLabel(text, role);
    if (pixelSize > 0)
        l->setPixelSize(pixelSize);
    if (weight != QFont::Normal)
        l->setWeight(weight);
    if (tone)
        l->setTone(*tone);
    l->setWordWrap(true);
    return l;
}

inline QVBoxLayout *column(QWidget *owner, const QMargins &margins = {}, int spacing = 0)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace corvane::panel_parts
