/*
 * Draws the extracted report as a sheet of paper, either as full text or as one card for each
 * matched row. setPreview() is the way in: it picks the empty or the filled state, fills the
 * heading and the meta line, then shows cards or text and writes the footer. Two stacked widgets
 * hold these choices, and their page indexes are relied on throughout. User clicks only send
 * signals; the view changes when the owner calls setPreview() again. The text is laid out anew
 * only when it or the colours have changed.
 */
#include "features/import/report_preview_pane.h"

#include "data/range_text.h"
#include "ecma_regex.h"
#include "features/import/editable_match.h"
#include "features/import/lab_review.h"
#include "number_text.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/elided_label.h"
#include "widgets/page_scroll_area.h"
#include "widgets/rounded_box.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/text_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The sheet's width and its side inset also give the room for a patient name in _showMeta(), here
// 440 - 2 * 24 = 392 pixels for the whole line.
constexpr int kSheetWidth = 440;
constexpr int kSheetInset = 24;
// pageCount() spells the same marker in its own pattern, so a change here needs one there too.
const QString kPageMarker = QStringLiteral("--- page ");

// A line may wrap after a slash, which would split units such as "g/dL";
// a word joiner after each slash inside a word keeps them whole.
QString unitsKeptWhole(QString line)
{
    // Walks backwards so that an insertion never shifts a character still to be visited. In "4
    // g/dL" the slash at index 3 gets a joiner at index 4. The bounds leave out the first and last
    // characters, so both neighbours exist, and an empty line skips the loop.
    for (qsizetype i = line.size() - 2; i > 0; --i) {
        if (line.at(i) == QLatin1Char('/') && !line.at(i - 1).isSpace() && !line.at(i + 1).isSpace())
            line.insert(i + 1, QChar(0x2060));
    }
    return line;
}

// Words joined by no-break spaces wrap as one.
QString unbroken(QString text)
{
    return text.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
}

// Report text reads as printed matter.
QFont paperFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font(QStringLiteral("Georgia"));
    // Lets Qt choose another serif face where Georgia is not installed.
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

TextLabel *paperLabel(const QString &text, int pixelSize, QFont::Weight weight, LumenaryColors::Token tone)
{
    auto *label = new TextLabel(text);
    label->setFont(paperFont(pixelSize, weight));
    label->setTone(tone);
    return label;
}

ElidedLabel *paperCell(int pixelSize, QFont::Weight weight, LumenaryColors::Token tone, int maxLines = 1)
{
    auto *label = new ElidedLabel(QString(), TextRole::BodyMedium, maxLines);
    label->setFont(paperFont(pixelSize, weight));
    label->setTone(tone);
    return label;
}

// One matched row on the sheet: page, report line, value, unit, range.
class PreviewRowCard : public RoundedBox
{
public:
    PreviewRowCard()
        : RoundedBox(10, tokenColor(LumenaryColors::Token::Paper))
        , _page(paperCell(11, QFont::Bold, LumenaryColors::Token::Teal))
        , _source(paperCell(11, QFont::Normal, LumenaryColors::Token::InkMuted, 2))
        , _value(paperCell(11, QFont::DemiBold, LumenaryColors::Token::Ink))
        , _unit(paperCell(11, QFont::Normal, LumenaryColors::Token::InkMuted))
        , _range(paperCell(11, QFont::Normal, LumenaryColors::Token::InkMuted))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(0);
        // Fixed widths keep these cells in line from card to card. They take 44 + 56 + 56 + 84 =
        // 240 pixels, and the source line, the one stretching cell, gets what is left and may use
        // two rows.
        for (const auto &[cell, width] :
             { std::pair { _page, 44 }, { _value, 56 }, { _unit, 56 }, { _range, 84 } }) {
            cell->setFixedWidth(width);
            cell->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        }
        row->addWidget(_page);
        row->addWidget(_source, 1);
        row->addSpacing(6);
        row->addWidget(_value);
        row->addWidget(_unit);
        row->addWidget(_range);
    }

    // Sets every cell, the fill colour and the accessible names, because a card is reused and may
    // have shown another row before.
    void fill(const EditableMatch &row)
    {
        _page->setFullText(QStringLiteral("p%1").arg(row.page));
        _source->setFullText(unitsKeptWhole(row.sourceLine));
        // The accessible name takes the line as it was read, without the word joiners put in for
        // wrapping.
        _source->setAccessibleName(row.sourceLine);
        _value->setFullText(row.value);
        _unit->setFullText(row.unit);
        _range->setFullText(ReportPreviewPane::rangeText(row.range.snapshot()));
        // A row the user has left out stays on the sheet, set apart by its colour.
        setFill(row.included ? LumenaryColors::Token::Paper : LumenaryColors::Token::IconWell);
        setAccessibleName(
            QStringList { _page->fullText(), row.sourceLine, row.value, row.unit, _range->fullText() }.join(
                kDot));
    }

private:
    ElidedLabel *_page;
    ElidedLabel *_source;
    ElidedLabel *_value;
    ElidedLabel *_unit;
    ElidedLabel *_range;
};

// A width of 0 leaves the head free to stretch.
TextLabel *columnHead(const QString &text, int width)
{
    TextLabel *head = paperLabel(text, 12, QFont::Bold, LumenaryColors::Token::Ink);
    if (width > 0)
        head->setFixedWidth(width);
    return head;
}

} // namespace

// Builds both states once; later calls only fill and switch them. Page 0 of _states is the
// invitation and page 1 the sheet, while page 0 of _body is the full text and page 1 the cards.
// setPreview(), showsRowCards() and changeEvent() use these numbers, so the order in which pages
// are added must stay.
ReportPreviewPane::ReportPreviewPane(QWidget *parent)
    : QWidget(parent)
    , _states(new QStackedWidget)
    , _emptyChoose(new LumenaryButton(ButtonKind::Tonal, QStringLiteral("Choose PDF"), Glyph::PictureAsPdf))
    , _sheetChoose(new LumenaryButton(ButtonKind::Tonal, QStringLiteral("Choose PDF"), Glyph::PictureAsPdf))
    , _heading(paperLabel(QString(), 16, QFont::Bold, LumenaryColors::Token::Ink))
    , _meta(paperLabel(QString(), 12, QFont::Normal, LumenaryColors::Token::InkMuted))
    , _chips(new QWidget)
    , _heads(new QWidget)
    , _matchedChip(new Chip(QString()))
    , _allPagesChip(new Chip(QString()))
    , _body(new QStackedWidget)
    , _fullText(new QTextEdit)
    , _cardList(new QWidget)
    , _cardLayout(new QVBoxLayout(_cardList))
    , _footer(paperLabel(QString(), 11, QFont::Normal, LumenaryColors::Token::InkSubtle))
{
    setFixedWidth(paneWidth);
    setAccessibleName(QStringLiteral("Report preview"));
    for (LumenaryButton *choose : { _emptyChoose, _sheetChoose })
        connect(choose, &QPushButton::clicked, this, &ReportPreviewPane::choosePdfRequested);

    // Nothing read yet: an invitation.
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto *invitation = new TextLabel(
        QStringLiteral("Add a lab PDF to review extracted values\nagainst the original page."),
        TextRole::BodyMedium);
    invitation->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(invitation, 0, Qt::AlignHCenter);
    emptyColumn->addSpacing(16);
    emptyColumn->addWidget(_emptyChoose, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);

    // The sheet.
    _heading->setWordWrap(true);
    _meta->setWordWrap(true);
    _footer->setWordWrap(true);
    auto *heads = new QHBoxLayout(_heads);
    heads->setContentsMargins(0, 0, 0, 0);
    heads->setSpacing(0);
    heads->addWidget(columnHead(QStringLiteral("Test"), 0), 1);
    heads->addWidget(columnHead(QStringLiteral("Result"), 60));
    heads->addWidget(columnHead(QStringLiteral("Unit"), 60));
    heads->addWidget(columnHead(QStringLiteral("Ref. range"), 90));

    auto *chipRow = new QHBoxLayout(_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    chipRow->addWidget(_matchedChip);
    chipRow->addWidget(_allPagesChip);
    chipRow->addStretch(1);
    // A click on a checked chip would uncheck it. The owner may send no new state when the choice
    // stays the same, so the chip has to be checked again here; the other chip is cleared by the
    // next setPreview().
    connect(_matchedChip, &QPushButton::clicked, this, [this] {
        _matchedChip->setChecked(true); // choosing the chosen chip changes nothing
        Q_EMIT showAllPagesRequested(false);
    });
    connect(_allPagesChip, &QPushButton::clicked, this, [this] {
        _allPagesChip->setChecked(true);
        Q_EMIT showAllPagesRequested(true);
    });

    _fullText->setReadOnly(true);
    _fullText->setFrameShape(QFrame::NoFrame);
    _fullText->setAccessibleName(QStringLiteral("Report text"));
    _fullText->setFocusPolicy(Qt::StrongFocus);
    _fullText->setProperty("kind", QStringLiteral("bare"));
    // The report's text and its matched lines run on below the sheet.
    showSlimScrollBar(_fullText);
    _cardLayout->setContentsMargins(0, 0, 0, 0);
    _cardLayout->setSpacing(6);
    // This stretch pushes the cards to the top and stays the last item, so the layout always holds
    // one item more than there are cards.
    _cardLayout->addStretch(1);
    _body->addWidget(_fullText);
    QScrollArea *cards = pageScrollArea(_cardList);
    showSlimScrollBar(cards);
    _body->addWidget(cards);

    auto *sheet = new RoundedBox(14, tokenColor(LumenaryColors::Token::Surface), &LumenaryColors::border);
    _sheet = sheet;
    sheet->setFixedWidth(kSheetWidth);
    auto *paper = new RoundedBox(8, tokenColor(LumenaryColors::Token::Paper));
    auto *paperColumn = new QVBoxLayout(paper);
    paperColumn->setContentsMargins(6, 6, 6, 6);
    paperColumn->addWidget(_body);
    auto *sheetColumn = new QVBoxLayout(sheet);
    // The side margins must be kSheetInset, since _showMeta() works out its room from that value.
    sheetColumn->setContentsMargins(kSheetInset, 22, kSheetInset, 16);
    sheetColumn->setSpacing(8);
    sheetColumn->addWidget(_heading);
    sheetColumn->addWidget(_meta);
    sheetColumn->addWidget(new Divider);
    // The column heads stand right above the table they name.
    sheetColumn->addWidget(_chips);
    sheetColumn->addWidget(_heads);
    sheetColumn->addWidget(paper, 1);
    sheetColumn->addWidget(new Divider);
    sheetColumn->addWidget(_footer);

    auto *filled = new QWidget;
    auto *filledColumn = new QVBoxLayout(filled);
    filledColumn->setContentsMargins(0, 0, 0, 0);
    filledColumn->setSpacing(12);
    filledColumn->addWidget(_sheetChoose, 0, Qt::AlignLeft);
    // The sheet lines up with the button above it and the page's other content.
    filledColumn->addWidget(sheet, 1, Qt::AlignLeft);

    _states->addWidget(empty);
    _states->addWidget(filled);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_states);
}

// Shows one whole state. The row pointers are read during the call and not kept, so the caller may
// drop the rows afterwards.
void ReportPreviewPane::setPreview(const ReportPreview &preview)
{
    // Comes before the early return, so that the button on the empty page is also disabled while a
    // read runs.
    for (LumenaryButton *choose : { _emptyChoose, _sheetChoose })
        choose->setEnabled(!preview.busy);
    // Rows without text still get the sheet; only when both are missing does the invitation
    // return.
    if (preview.text.isEmpty() && preview.rows.isEmpty()) {
        _states->setCurrentIndex(0);
        return;
    }
    _states->setCurrentIndex(1);

    const QString title = trim(preview.title);
    _heading->setText(title.isEmpty() ? QStringLiteral("LAB REPORT") : title.toUpper());
    _showMeta(preview);

    const int pages = pageCount(preview.text);
    const int rows = static_cast<int>(preview.rows.size());
    // Without text there are no pages to switch to, so the chips go.
    _chips->setVisible(!preview.text.isEmpty());
    _matchedChip->setText(rows > 0 ? QStringLiteral("Matched (%1)").arg(rows) : QStringLiteral("Matched"));
    _matchedChip->setChecked(!preview.showAllPages);
    _allPagesChip->setText(QStringLiteral("All pages (%1)").arg(pages));
    _allPagesChip->setChecked(preview.showAllPages);

    // With no matched rows the text shows even when the matched view is chosen, so the sheet is
    // not left blank.
    const bool showCards = rows > 0 && !preview.showAllPages;
    if (showCards)
        _showRowCards(preview.rows);
    else
        _showText(preview.text);
    _body->setCurrentIndex(showCards ? 1 : 0);
    _footer->setText(footerText(pages, rows, preview.showAllPages));
}

// Builds the line twice in step: `shown` with the name cut to fit, `whole` with everything for the
// tooltip and the accessible name.
void ReportPreviewPane::_showMeta(const ReportPreview &preview)
{
    QStringList whole;
    QStringList shown;
    bool cut = false;
    if (preview.patientName) {
        // A long name gives way so that the line never needs a third row:
        // it is cut to one row of its own, and the date after it stays whole.
        const QString patient = QStringLiteral("Patient: ");
        // Measured with the label's own font, since another font would give a wrong cut.
        const QFontMetrics metrics(_meta->font());
        // If "Patient: " measures 50 pixels, 392 - 50 = 342 remain for the name.
        const int room = kSheetWidth - 2 * kSheetInset - metrics.horizontalAdvance(patient);
        const QString name = metrics.elidedText(*preview.patientName, Qt::ElideRight, room);
        cut = name != *preview.patientName;
        whole << patient + *preview.patientName;
        shown << patient + name;
    }
    whole << QStringLiteral("Extracted on this device");
    shown << whole.last();
    // The no-break spaces go only into the visible date; the tooltip and the accessible name keep
    // plain ones.
    if (preview.collectedAt) {
        whole << QStringLiteral("Check ") + reviewDateText(*preview.collectedAt);
        shown << unbroken(whole.last());
    }
    _meta->setText(shown.join(kDot));
    _meta->setToolTip(cut ? plainToolTip(whole.join(kDot)) : QString());
    _meta->setAccessibleName(whole.join(kDot));
}

void ReportPreviewPane::_showText(const QString &text)
{
    // setPreview() runs after every change on the screen, even a keystroke in the title. Skipping
    // unchanged text saves the layout work and keeps the reader's scroll position.
    if (!_textStale && text == _shownText)
        return;
    _shownText = text;
    _textStale = false;
    static const QRegularExpression lineBreak = ecmaRegex(QStringLiteral(R"(\r?\n)"));

    // The colours are copied into the formats, so laid-out text does not follow a palette change
    // by itself; see changeEvent().
    QTextCharFormat plain;
    plain.setFont(paperFont(11));
    plain.setForeground(LumenaryColors::inkMuted());
    QTextCharFormat marker = plain;
    marker.setFontWeight(QFont::Bold);
    marker.setForeground(LumenaryColors::teal());
    QTextBlockFormat block;
    block.setLineHeight(135, QTextBlockFormat::ProportionalHeight);

    _fullText->clear();
    QTextCursor cursor(_fullText->document());
    bool first = true;
    for (const QString &line : text.split(lineBreak)) {
        // A cleared document still holds one block. The first line uses it, as inserting a block
        // there would leave an empty line on top.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        // An empty line keeps its height.
        cursor.insertText(line.isEmpty() ? QStringLiteral(" ") : line,
                          line.startsWith(kPageMarker) ? marker : plain);
    }
    // Brings new text into view from its beginning.
    _fullText->moveCursor(QTextCursor::Start);
}

void ReportPreviewPane::_showRowCards(const QList<const EditableMatch *> &rows)
{
    // The cards are kept and refilled; only the number of them changes.
    while (_cardLayout->count() - 1 > rows.size()) {
        // takeAt() hands over the layout item but does not delete its widget, so both are deleted
        // here. Which card goes does not matter, as all that remain are refilled below: with 5
        // cards and 3 rows, two are taken from the front.
        QLayoutItem *item = _cardLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    while (_cardLayout->count() - 1 < rows.size())
        _cardLayout->insertWidget(_cardLayout->count() - 1, new PreviewRowCard);
    // Only PreviewRowCard widgets are put before the stretch, which the cast relies on. By now the
    // cards and the rows are equal in number, and card i shows row i.
    for (qsizetype i = 0; i < rows.size(); ++i)
        static_cast<PreviewRowCard *>(_cardLayout->itemAt(static_cast<int>(i))->widget())->fill(*rows.at(i));
}

// Leaves out the closing stretch. The cards stay in the layout while the full text shows, so ask
// showsRowCards() whether they are in view.
QList<QWidget *> ReportPreviewPane::rowCards() const
{
    QList<QWidget *> cards;
    for (int i = 0; i < _cardLayout->count() - 1; ++i)
        cards << _cardLayout->itemAt(i)->widget();
    return cards;
}

// Both stacks are asked, because _body keeps its page while the invitation covers it.
bool ReportPreviewPane::showsRowCards() const
{
    return _states->currentIndex() == 1 && _body->currentIndex() == 1;
}

void ReportPreviewPane::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The text's colours come from the tokens of the brightness it was laid out in.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // If the text page is current it is laid out again at once. Otherwise the flag makes the
        // next _showText() do it, even for the same text.
        _textStale = true;
        if (_body->currentIndex() == 0 && !_shownText.isEmpty())
            _showText(_shownText);
    }
}

int ReportPreviewPane::pageCount(const QString &text)
{
    // Multiline lets the marker match at the start of each line instead of only at the start of
    // the text.
    static const QRegularExpression marker
        = ecmaRegex(QStringLiteral(R"(^--- page (\d+))"), EcmaFlag::Multiline);
    int pages = 0;
    bool found = false;
    auto it = marker.globalMatch(text);
    while (it.hasNext()) {
        found = true;
        const std::optional<qint64> number = parseInt(it.next().captured(1));
        // Takes the highest number, not the count of markers: pages 1, 2 and 5 give 5. A number
        // too large for an int counts as 0, so it cannot overflow or win.
        pages = qMax(pages, number && *number <= INT_MAX ? static_cast<int>(*number) : 0);
    }
    if (found)
        return pages;
    // Text without a marker is one page; blank text is none.
    return trim(text).isEmpty() ? 0 : 1;
}

QString ReportPreviewPane::rangeText(const RefRangeSnapshot &range)
{
    // A single band is not worth counting as stages, so it falls through to the plain low and high
    // limits.
    if (range.bands && range.bands->size() >= 2)
        return QStringLiteral("%1 stages").arg(range.bands->size());
    if (!range.low && !range.high)
        return QStringLiteral("—");
    // The namespace is named because this method hides the free function of the same name. One
    // limit may still be missing here.
    return corvane::rangeText(range.low, range.high, &doubleText);
}

// Three pages and 12 rows give "3 pages extracted · full text · 12 catalogue matches" in the full
// view. Without rows the page part stands alone.
QString ReportPreviewPane::footerText(int pages, int rows, bool showAllPages)
{
    const QString pageText
        = pages > 1 ? QStringLiteral("%1 pages extracted").arg(pages) : QStringLiteral("1 page extracted");
    if (rows == 0)
        return pageText;
    if (showAllPages)
        return pageText + QStringLiteral(" · full text · %1 catalogue matches").arg(rows);
    return pageText + QStringLiteral(" · %1 matched — open All pages to scroll the full report").arg(rows);
}

} // namespace corvane
