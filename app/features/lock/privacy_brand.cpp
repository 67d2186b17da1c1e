/*
 * Stacks the application's name over its tagline as one centred block, which both the lock screen
 * and the privacy cover place between stretches.
 */
#include "features/lock/privacy_brand.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Starts from the label's own font, so the family stays and just size, weight and spacing change.
QLabel *brandLabel(const QString &text, int pixelSize, QFont::Weight weight, qreal letterSpacing,
                   QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Absolute spacing is in pixels added between letters; a negative value draws them closer.
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    label->setFont(font);
    return label;
}

} // namespace

PrivacyBrand::PrivacyBrand(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(brandLabel(QStringLiteral("Corvane"), 48, QFont::DemiBold, -0.3, this));
    QLabel *tagline = brandLabel(QStringLiteral("Your body, over time."), 16, QFont::Medium, 0.2, this);
    tagline->setProperty("tone", QStringLiteral("inkSubtle"));
    column->addWidget(tagline);
    // The fixed height leaves spare room to the stretches around the block.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace corvane
