/*
 * Lays out a caption, the date and a note on its origin beside one button, and rewrites date, note
 * and button together in showDate. No date is stored here: a click only emits pickRequested, and
 * the field stays as it is until showDate is called again.
 */
#include "features/import/review_date_field.h"

#include "features/import/lab_review.h"
#include "widgets/buttons.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane {

ReviewDateField::ReviewDateField(QWidget *parent)
    : QFrame(parent)
    , _value(new TextLabel(QString(), TextRole::TitleMedium))
    , _note(new TextLabel(QString(), TextRole::BodySmall))
    , _button(new LumenaryButton(ButtonKind::Text, QStringLiteral("Set")))
{
    setProperty("kind", QStringLiteral("textField"));
    auto *label = new TextLabel(QStringLiteral("Check / collection date"), TextRole::BodySmall);
    label->setTone(LumenaryColors::Token::InkMuted);
    _note->setWordWrap(true);
    connect(_button, &QPushButton::clicked, this, &ReviewDateField::pickRequested);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label);
    texts->addWidget(_value);
    texts->addWidget(_note);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->addLayout(texts, 1);
    row->addWidget(_button, 0, Qt::AlignVCenter);
    // Starts in the undated state, so both labels and the button's accessible name are filled
    // before a date is handed in.
    showDate(std::nullopt, std::nullopt);
}

void ReviewDateField::showDate(const std::optional<QDateTime> &date, const std::optional<QString> &source)
{
    // Without a date the source is ignored; a date with source "Collected" reads "From report:
    // Collected".
    if (!date)
        _note->setText(QStringLiteral("Not found in PDF — using today unless you set one"));
    else if (source)
        _note->setText(QStringLiteral("From report: ") + *source);
    else
        _note->setText(QStringLiteral("From report text"));
    _value->setText(date ? reviewDateText(*date) : QStringLiteral("Click to set"));
    _button->setText(date ? QStringLiteral("Change") : QStringLiteral("Set"));
    // Reads back the text set just above, so it must follow it: "Change check / collection date"
    // once there is a date.
    _button->setAccessibleName(_button->text() + QStringLiteral(" check / collection date"));
}

} // namespace corvane
