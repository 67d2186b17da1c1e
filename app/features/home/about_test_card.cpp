/*
 * Builds a folding card from catalogue texts looked up by key. The state is fixed at construction:
 * a folded card gets only the header with a short lead, an open one also a body with the texts
 * that are not empty. Pressing the header only emits toggleRequested, so unfolding means building
 * another card. Dividers are placed according to which texts exist, so that missing ones leave no
 * gap.
 */
#include "features/home/about_test_card.h"

#include "features/home/panel_parts.h"
#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"
#include "widgets/card.h"
#include "widgets/elided_label.h"
#include "widgets/glyph_view.h"
#include "widgets/pressable.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane {

using namespace panel_parts;

// A missing key and an empty text count the same. "review_status" is not in the list: it only
// controls a closing remark and gives the card nothing to show by itself. A new section's key
// belongs here too, or a catalogue entry with that text alone would count as empty.
bool AboutTestCard::hasContent(const CatalogTexts &about)
{
    static const QStringList keys {
        QStringLiteral("what_it_measures"),    QStringLiteral("why_its_tested"),
        QStringLiteral("before_the_test"),     QStringLiteral("what_can_shift_it"),
        QStringLiteral("above_range_general"), QStringLiteral("below_range_general"),
        QStringLiteral("often_tested_with"),   QStringLiteral("closing_line"),
    };
    for (const QString &key : keys) {
        if (!about.value(key).value_or(QString()).isEmpty())
            return true;
    }
    return false;
}

AboutTestCard::AboutTestCard(const CatalogTexts &about, bool expanded, QWidget *parent)
    : RoundedBox(14, &LumenaryColors::surface, &LumenaryColors::border, 1, parent)
{
    // Holds the catalogue texts by reference, so it may be used only while the constructor runs. A
    // missing key comes back as an empty string, which lets every test below be a plain isEmpty().
    const auto text
        = [&about](const char *key) { return about.value(QLatin1String(key)).value_or(QString()); };
    auto *card = this;
    auto *layout = column(card, QMargins(6, 6, 6, 12), 8);

    auto *header = new PressableBox(10, ColorOf(), ColorOf());
    header->setAccessibleName(QStringLiteral("About this test"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(10, 8, 10, 8);
    auto *headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(2);
    headerTexts->addWidget(label(QStringLiteral("About this test"), TextRole::TitleSmall, 0, QFont::Bold));
    const QString lead = text("what_it_measures");
    // The lead stands in the header only while folded. Once open it moves to the body, so it is
    // not shown twice.
    if (!expanded && !lead.isEmpty()) {
        auto *leadLabel = new ElidedLabel(lead, TextRole::BodySmall, 2);
        leadLabel->setTone(LumenaryColors::Token::InkSubtle);
        headerTexts->addWidget(leadLabel);
    }
    headerRow->addLayout(headerTexts, 1);
    headerRow->addWidget(new GlyphView(expanded ? Glyph::ExpandLess : Glyph::ExpandMore, 22,
                                       LumenaryColors::Token::InkSubtle));
    // Connected before the early return below, as a folded card needs the signal just as much as
    // an open one.
    connect(header, &QAbstractButton::clicked, this, &AboutTestCard::toggleRequested);
    layout->addWidget(header);
    // A folded card is complete at this point; the body is not hidden but never created.
    if (!expanded)
        return;

    auto *body = new QWidget;
    auto *bodyLayout = column(body, QMargins(10, 0, 10, 0), 10);
    bodyLayout->addWidget(new Divider);
    // The order of this array is the order on screen. Each key is paired with its heading, and a
    // pair whose text is empty is skipped as a whole.
    const std::pair<const char *, QString> sections[] = {
        { "why_its_tested", QStringLiteral("Why it’s checked") },
        { "before_the_test", QStringLiteral("Before you measure") },
        { "what_can_shift_it", QStringLiteral("What can change it") },
        { "above_range_general", QStringLiteral("When it’s higher") },
        { "below_range_general", QStringLiteral("When it’s lower") },
        { "often_tested_with", QStringLiteral("Often checked with") },
    };
    // Found out ahead of the loop, because the divider after the lead is wanted only if a section
    // follows it.
    bool anySection = false;
    for (const auto &[key, heading] : sections)
        anySection = anySection || !text(key).isEmpty();
    if (!lead.isEmpty()) {
        bodyLayout->addWidget(label(lead, TextRole::BodyMedium));
        if (anySection)
            bodyLayout->addWidget(new Divider);
    }
    bool first = true;
    for (const auto &[key, heading] : sections) {
        const QString value = text(key);
        if (value.isEmpty())
            continue;
        // The divider goes in front of each section but the first shown, not the first in the
        // array. If only the second and fourth texts exist, there is a single divider, between
        // those two.
        if (!first)
            bodyLayout->addWidget(new Divider);
        first = false;
        auto *headingLabel = label(heading.toUpper(), TextRole::LabelMedium, 11, QFont::Bold,
                                   LumenaryColors::Token::InkSubtle);
        headingLabel->setLetterSpacing(0.6);
        bodyLayout->addWidget(headingLabel);
        bodyLayout->addWidget(label(value, TextRole::BodyMedium));
    }
    const QString closing = text("closing_line");
    // Brings its own divider, so it is set apart from whichever lead or section came last.
    if (!closing.isEmpty()) {
        bodyLayout->addWidget(new Divider);
        bodyLayout->addWidget(
            label(closing, TextRole::BodySmall, 0, QFont::Normal, LumenaryColors::Token::InkSubtle));
    }
    // Looks for the word anywhere and in any letter case, so "Draft 2" matches as well. Without a
    // status the text is empty and the remark is left out.
    if (text("review_status").toLower().contains(QLatin1String("draft")))
        bodyLayout->addWidget(label(QStringLiteral("Educational only — not a diagnosis."),
                                    TextRole::BodySmall, 11, QFont::Normal,
                                    LumenaryColors::Token::InkSubtle));
    layout->addWidget(body);
}

} // namespace corvane
