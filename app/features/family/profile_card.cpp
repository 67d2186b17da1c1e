/*
 * Builds and paints the card for one profile: a header with avatar, name and buttons, optional
 * lines for birth date and weight, three count tiles and a footer. All content is made once in the
 * constructor from the values passed in, so new data needs a new card. The card draws its own
 * background and border, while the content lies in a child widget that resizeEvent fits to the
 * card. The edit and delete buttons and the long press end in signals; the card changes no data
 * itself.
 */
#include "features/family/profile_card.h"

#include "data/models.h"
#include "features/family/profile_summary.h"
#include "features/profiles/profile_vocabulary.h"
#include "text_util.h"
#include "widgets/action_row.h"
#include "widgets/avatar.h"
#include "widgets/buttons.h"
#include "widgets/count_text.h"
#include "widgets/date_text.h"
#include "widgets/elided_label.h"
#include "widgets/kit_accessibility.h"
#include "widgets/pill.h"
#include "widgets/pressable.h"
#include "widgets/stat_tile.h"
#include "widgets/text_label.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QVBoxLayout>

#include <cstdlib>

namespace corvane {

namespace {

// Joins the relation and the age with kDot. An empty relation reads as the label of "self" on the
// active card but as "Family" on the others, and the age part is left out when there is none to
// show.
QString summaryLine(const ProfileRecord &profile, bool active, const QDate &today)
{
    QStringList parts;
    if (active) {
        parts.append(
            profileRelationLabel(profile.relation.isEmpty() ? QStringLiteral("self") : profile.relation)
            + QStringLiteral(" · currently viewing"));
    } else {
        parts.append(profile.relation.isEmpty() ? QStringLiteral("Family")
                                                : profileRelationLabel(profile.relation));
    }
    if (const auto age = profileAgeLabel(profile.dob, today))
        parts.append(*age);
    return parts.join(kDot);
}

// Shows the value as it was reported, without converting it. A blank unit is left out together
// with its space, so no double gap appears before the date.
QString weightLine(const ObservationRecord &weight)
{
    QString line = QStringLiteral("Weight ") + trim(weight.valueReported);
    const QString unit = trim(weight.unitReported);
    if (!unit.isEmpty())
        line += QLatin1Char(' ') + unit;
    return line + kDot + dayMonthYearText(weight.observedAt.date());
}

StatTile *stat(const QString &label, const QString &value, const QString &detail)
{
    auto *tile = new StatTile(label, value);
    tile->setDetail(detail);
    return tile;
}

// Cut with "…" in a narrow card, the whole line as its tooltip.
ElidedLabel *quietLine(const QString &text)
{
    auto *label = new ElidedLabel(text, TextRole::BodySmall);
    // Ignored makes the layout disregard the text's own width. A long line is then shortened to
    // the space there is instead of forcing the card wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

// The two accessible texts are set first because the buttons further down take their row name from
// accessibleName().
ProfileCard::ProfileCard(const ProfileRecord &profile, bool active, const ProfileSummary &summary,
                         int currentMedicines, const QDate &today, QWidget *parent)
    : Pressable(parent)
    , _profileId(profile.id)
    , _active(active)
{
    const QString summaryText = summaryLine(profile, active, today);
    setAccessibleName(profile.name.isEmpty() ? QStringLiteral("Unnamed profile") : profile.name);
    setAccessibleDescription(summaryText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // Fires once per press, after the platform's own press-and-hold time. It is started in
    // mousePressEvent and stopped in mouseReleaseEvent, so a shorter press never reaches the
    // handler.
    _longPress.setSingleShot(true);
    _longPress.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&_longPress, &QTimer::timeout, this, [this] {
        // The press became a long press: no click follows on release.
        setDown(false);
        Q_EMIT editRequested();
    });

    // Who: avatar, name and summary, the status badge and the two actions.
    const QString initial = profile.name.isEmpty() ? QStringLiteral("?") : profile.name.left(1).toUpper();
    auto *name = new ElidedLabel(profile.name, TextRole::HeadlineSmall);
    name->setPixelSize(18);
    // As in quietLine, a long name must not set the width of the card.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *who = new QVBoxLayout;
    who->setSpacing(2);
    who->addWidget(name);
    who->addWidget(quietLine(summaryText));
    auto *edit
        = new IconButton(Glyph::Edit, QStringLiteral("Edit profile"), 20, LumenaryColors::Token::InkMuted);
    auto *remove = new IconButton(Glyph::DeleteOutline, QStringLiteral("Delete member"), 20,
                                  LumenaryColors::Token::InkMuted);
    // Every card has the same two buttons, so each gets the member's name to tell them apart for
    // assistive tools. accessibleName() also covers a profile without a name, as "Unnamed
    // profile".
    nameForRow(edit, accessibleName());
    nameForRow(remove, accessibleName());
    connect(edit, &QToolButton::clicked, this, &ProfileCard::editRequested);
    connect(remove, &QToolButton::clicked, this, &ProfileCard::deleteRequested);
    // Decides both the badge in the header and the attention text in the footer, so the two cannot
    // disagree.
    const bool flagged = summary.attentionCount > 0;
    // A member without any test has nothing to be in range.
    Pill *badge = nullptr;
    if (summary.trackedCount > 0)
        badge = new Pill(flagged ? QString::number(summary.attentionCount) + QStringLiteral(" flagged")
                                 : QStringLiteral("In range"),
                         flagged ? PillTone::Orange : PillTone::Teal);
    auto *header = new ActionRow;
    header->setSpacing(12);
    header->setActionsAtTop(true);
    header->setLead(new Avatar(initial, avatarColorIndex(profile.name), 20));
    header->setText(who);
    // The badge is added before the buttons, so it stands first among the actions. It stays null
    // for a profile with no tracked parameter.
    if (badge)
        header->addAction(badge);
    header->addAction(edit);
    header->addAction(remove);

    // The content sits in a child, not in a layout of the card: a layout
    // would answer for the card's height and drop its fixed shape.
    _content = new QWidget(this);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(0);
    column->addLayout(header);

    // Date of birth and the latest weight, when known.
    const auto born = profileBirthDate(profile.dob);
    // The gap above belongs to these lines and appears only with at least one of them. The 2 pixel
    // gap between them needs both, so a single line leaves no stray space.
    if (born || summary.latestWeight) {
        column->addSpacing(8);
        if (born)
            column->addWidget(quietLine(QStringLiteral("DOB ") + dayMonthYearText(*born)));
        if (born && summary.latestWeight)
            column->addSpacing(2);
        if (summary.latestWeight)
            column->addWidget(quietLine(weightLine(*summary.latestWeight)));
    }

    column->addSpacing(14);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    tiles->addWidget(
        stat(QStringLiteral("Tracked"), QString::number(summary.trackedCount), QStringLiteral("parameters")));
    // The detail stays empty without a report, as there is then no first year to name.
    tiles->addWidget(stat(QStringLiteral("Reports"), QString::number(summary.reportCount),
                          summary.firstReportYear
                              ? QStringLiteral("since ") + QString::number(*summary.firstReportYear)
                              : QString()));
    tiles->addWidget(stat(QStringLiteral("Meds"), QString::number(currentMedicines),
                          currentMedicines > 0 ? QStringLiteral("current") : QStringLiteral("none")));
    column->addLayout(tiles);

    // Takes up the spare height, which keeps the footer at the bottom edge when the card's shape
    // makes it taller than its content.
    column->addStretch(1);
    auto *footer = new QHBoxLayout;
    footer->addWidget(quietLine(summary.lastReportAt ? QStringLiteral("Last test ")
                                        + dayMonthYearText(summary.lastReportAt->date())
                                                     : QStringLiteral("No tests yet")),
                      1);
    if (flagged) {
        auto *attention = new TextLabel(countText(summary.attentionCount, QStringLiteral("needs attention"),
                                                  QStringLiteral("need attention")),
                                        TextRole::LabelMedium);
        attention->setPixelSize(13);
        attention->setTone(LumenaryColors::Token::TealDark);
        footer->addWidget(attention);
    }
    column->addSpacing(12);
    column->addLayout(footer);
}

// Keeps the width to height ratio until the content needs more room. A width of 480 gives 480 /
// 1.55 = 309.7, rounded to 310; if the content needs at least 330, the card becomes 330 high and
// loses the ratio rather than cutting text.
int ProfileCard::heightForWidth(int width) const
{
    return qMax(qRound(width / aspectRatio), _content->minimumSizeHint().height());
}

QSize ProfileCard::sizeHint() const
{
    // Only a starting width for layouts; the height follows from it by the same rule as at any
    // other width.
    const int width = 480;
    return { width, heightForWidth(width) };
}

// Asks the content directly, since the card has no layout that would pass its minimum on.
QSize ProfileCard::minimumSizeHint() const
{
    return _content->minimumSizeHint();
}

void ProfileCard::resizeEvent(QResizeEvent *event)
{
    Pressable::resizeEvent(event);
    // No layout places the child, so it must follow every resize by hand. Without this line the
    // content would keep its old size.
    _content->setGeometry(rect());
}

// The 32-bit product wraps around on overflow, which the hash relies on, so the type must stay
// unsigned and 32 bits wide. The name "a" gives 3826002220 before the remainder is taken. An empty
// name skips the loop and still gets a valid index from the start value.
int ProfileCard::avatarColorIndex(const QString &name)
{
    // FNV-1a over the UTF-16 code units: the same colour on every run.
    quint32 hash = 2166136261u;
    for (const QChar c : name) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return static_cast<int>(hash % LumenaryColors::avatarColorCount);
}

void ProfileCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The active card has the thicker border. A pen draws half its width on each side of the path,
    // so the box is moved in by that half: with 2.0 it moves by 1, and the stroke covers 0 to 2
    // instead of being cut at the widget's edge.
    const qreal line = _active ? 2.0 : 1.0;
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(_active ? LumenaryColors::teal() : LumenaryColors::border(), line));
    painter.setBrush(underMouse() ? LumenaryColors::chip() : LumenaryColors::surface());
    painter.drawRoundedRect(box, 18, 18);
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), 18, FocusRing::Inset);
}

// Other mouse buttons do not start the timer, so holding them opens no editor.
void ProfileCard::mousePressEvent(QMouseEvent *event)
{
    Pressable::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        _longPress.start();
}

void ProfileCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Stopped before the base class handles the release, which may emit clicked. A slot of that
    // signal can run for a while, and a timer still running could then ask for an edit as well.
    _longPress.stop();
    Pressable::mouseReleaseEvent(event);
}

} // namespace corvane
