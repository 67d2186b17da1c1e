/*
 * Marks a chip as "tabChip" and names it by its text.
 */
#include "widgets/tab_chip.h"

namespace corvane {

TabChip::TabChip(const QString &text, QWidget *parent)
    : Chip(text, parent)
{
    setProperty("kind", QStringLiteral("tabChip"));
    setAccessibleName(text);
}

} // namespace corvane
