#include "features/import/report_review_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "ecma_regex.h"
#include "error_report.h"
#include "features/import/editable_match.h"
#include "features/import/report_preview_pane.h"
#include "features/import/review_row_card.h"
#include "lab_report_date.h"
#include "ocr_layout.h"
#include "ocr_normalize.h"
#include "platform/clock.h"
#include "platform/file_picker.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/layout_swap.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/page_route.h"
#include "widgets/page_scroll_area.h"
#include "widgets/report_title.h"
#include "widgets/snack_bar.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

const QString kDefaultTitle = QStringLiteral("Imported report");

} // namespace

ReportReviewScreen::ReportReviewScreen(LocalStore &store, std::function<void()> onSaved, QWidget *parent)
    : ReportReviewScreen(store, std::move(onSaved), nullptr, parent)
{ }

ReportReviewScreen::ReportReviewScreen(LocalStore &store, std::function<void()> onSaved,
                                       std::unique_ptr<FilePicker> picker, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _onSaved(std::move(onSaved))
    , _picker(picker ? std::move(picker) : std::make_unique<DialogFilePicker>(this, QStringLiteral("PDF")))
{
    setAccessibleName(QStringLiteral("Review report"));
    _preview = new ReportPreviewPane;
    connect(_preview, &ReportPreviewPane::choosePdfRequested, this, &ReportReviewScreen::pickPdf);
    connect(_preview, &ReportPreviewPane::showAllPagesRequested, this, [this](bool showAll) {
        if (_showAllPages == showAll)
            return;
        _showAllPages = showAll;
        _refresh();
    });

    auto *body = new QHBoxLayout;
    body->setSpacing(20);
    body->addWidget(_preview);
    body->addWidget(_buildMatchedPane(), 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 8, 32, 28);
    column->setSpacing(20);
    column->addWidget(_buildHeader());
    column->addLayout(body, 1);

    _rebuildList();
    _refresh();
}

ReportReviewScreen::~ReportReviewScreen() = default;

QWidget *ReportReviewScreen::_buildHeader()
{
    auto *header = new QWidget;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new TextLabel(QStringLiteral("Review report"), TextRole::HeadlineMedium));
    _subtitle = new TextLabel(QString(), TextRole::BodyMedium);
    _subtitle->setWordWrap(true);
    texts->addWidget(_subtitle);
    _statusLabel = new TextLabel(QString(), TextRole::BodySmall);
    _statusLabel->setWordWrap(true);
    texts->addWidget(_statusLabel);

    _cancelButton = new LumenaryButton(ButtonKind::Outline, QStringLiteral("Cancel"));
    connect(_cancelButton, &QPushButton::clicked, this, &ReportReviewScreen::_close);
    _saveButton = new LumenaryButton(ButtonKind::Ink, QStringLiteral("Save values"));
    connect(_saveButton, &QPushButton::clicked, this, &ReportReviewScreen::save);

    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addLayout(texts, 1);
    row->addWidget(_cancelButton, 0, Qt::AlignTop);
    row->addWidget(_saveButton, 0, Qt::AlignTop);
    return header;
}

QWidget *ReportReviewScreen::_buildDateField()
{
    auto *box = new QFrame;
    box->setProperty("kind", QStringLiteral("textField"));
    auto *label = new TextLabel(QStringLiteral("Check / collection date"), TextRole::BodySmall);
    label->setTone(LumenaryColors::Token::InkMuted);
    _dateValue = new TextLabel(QString(), TextRole::TitleMedium);
    _dateNote = new TextLabel(QString(), TextRole::BodySmall);
    _dateNote->setWordWrap(true);
    _dateButton = new LumenaryButton(ButtonKind::Text, QStringLiteral("Set"));
    connect(_dateButton, &QPushButton::clicked, this, &ReportReviewScreen::pickCollectedDate);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label);
    texts->addWidget(_dateValue);
    texts->addWidget(_dateNote);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 8, 8, 8);
    row->addLayout(texts, 1);
    row->addWidget(_dateButton, 0, Qt::AlignVCenter);
    return box;
}

QWidget *ReportReviewScreen::_buildMatchedPane()
{
    auto *pane = new QWidget;
    _titleField = new TextField(QStringLiteral("Report title"));
    _titleField->setText(_title);
    connect(_titleField->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        _title = text;
        _refresh();
    });

    _summary = new TextLabel(QString(), TextRole::LabelLarge);
    _summary->setWeight(QFont::Bold);
    _summary->setTone(LumenaryColors::Token::Teal);
    _summaryRest = new TextLabel(QString(), TextRole::BodyMedium);
    _summaryRest->setTone(LumenaryColors::Token::InkSubtle);
    auto *summary = new QHBoxLayout;
    summary->setSpacing(8);
    summary->addWidget(_summary);
    summary->addWidget(_summaryRest);
    summary->addStretch(1);

    auto *chips = new QWidget;
    _chipRow = new QHBoxLayout(chips);
    _chipRow->setContentsMargins(0, 0, 0, 0);
    _chipRow->setSpacing(8);
    QScrollArea *chipScroll = pageScrollArea(chips);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(40);
    _chipStrip = chipScroll;

    auto *heads = new QHBoxLayout;
    heads->setContentsMargins(12, 0, 12, 0);
    heads->setSpacing(0);
    heads->addSpacing(ReviewRowCard::tickWidth);
    const auto head = [heads](const QString &text, int width) {
        auto *label = new TextLabel(text, TextRole::LabelMedium);
        label->setTone(LumenaryColors::Token::InkSubtle);
        if (width > 0) {
            heads->addSpacing(8);
            label->setFixedWidth(width);
            heads->addWidget(label);
        } else {
            heads->addWidget(label, 1);
        }
    };
    head(QStringLiteral("Parameter"), 0);
    head(QStringLiteral("Value"), ReviewRowCard::valueWidth);
    head(QStringLiteral("Unit"), ReviewRowCard::unitWidth);

    _listMessage = new TextLabel(QString(), TextRole::BodyMedium);
    _listMessage->setAlignment(Qt::AlignCenter);
    auto *entries = new QWidget;
    _listLayout = new QVBoxLayout(entries);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(8);
    _listStates = new QStackedWidget;
    _listStates->addWidget(_listMessage);
    _listStates->addWidget(pageScrollArea(entries));

    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_titleField);
    column->addWidget(_buildDateField());
    column->addLayout(summary);
    column->addWidget(_chipStrip);
    column->addLayout(heads);
    column->addWidget(_listStates, 1);
    return pane;
}

QList<EditableMatch *> ReportReviewScreen::rows() const
{
    QList<EditableMatch *> rows;
    for (const auto &row : _rows)
        rows.append(row.get());
    return rows;
}

QList<const EditableMatch *> ReportReviewScreen::_constRows() const
{
    QList<const EditableMatch *> rows;
    for (const auto &row : _rows)
        rows.append(row.get());
    return rows;
}

int ReportReviewScreen::includedCount() const
{
    return static_cast<int>(
        std::count_if(_rows.begin(), _rows.end(), [](const auto &row) { return row->isSaveable(); }));
}

std::optional<QString> ReportReviewScreen::_profileName() const
{
    const std::optional<QString> &active = _store.activeProfileId();
    if (!active)
        return std::nullopt;
    for (const ProfileRecord &profile : _store.profiles()) {
        if (profile.id == *active)
            return profile.name;
    }
    return std::nullopt;
}

void ReportReviewScreen::pickPdf()
{
    if (_busy)
        return;
    const QPointer<ReportReviewScreen> self(this);
    std::optional<PickedFile> file;
    try {
        file = _picker->pickOne({ QStringLiteral("pdf") });
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("pick a PDF"), error);
        return;
    }
    if (!self || !file)
        return;
    if (file->path.isEmpty() && file->bytes.isEmpty()) {
        _status = QStringLiteral("Could not open that file. Try again, or paste the report text.");
        _refresh();
        return;
    }

    _busy = true;
    _status = QStringLiteral("Reading PDF text…");
    _refresh();
    try {
        const PdfReportText read = readReportPdf(this, *file);
        if (!self)
            return;
        if (read.failure) {
            _busy = false;
            _status = read.failure;
            _refresh();
            return;
        }
        if (_title == kDefaultTitle) {
            _title = displayReportTitle(withoutPdfExtension(file->name));
            _titleField->setText(_title);
        }
        // The page markers and the dates live in the text before its clean-up.
        const QString reportText = read.text;
        _pdfPath = file->path;
        _pdfBytes = file->bytes;
        _pdfName = file->name;
        _previewText = reportText;
        _busy = false;
        _status = QStringLiteral("PDF text extracted on-device. Review matches before saving.");
        _refresh();
        _parse(reportText, read.wordBoxes);
    } catch (const std::exception &error) {
        if (self)
            _readFailed(error);
    }
}

void ReportReviewScreen::_readFailed(const std::exception &error)
{
    logFailure(QStringLiteral("read the PDF"), error);
    _busy = false;
    _status = QStringLiteral("PDF read failed.");
    _rebuildList();
    _refresh();
}

void ReportReviewScreen::_parse(const QString &text, const std::optional<QList<WordBox>> &boxes)
{
    _busy = true;
    _refresh();
    matchReportText(
        this, _store, text, boxes, [this, text](const QList<ParsedLabLine> &lines) { _applyMatches(text, lines); },
        [this](const std::exception &error) { _readFailed(error); });
}

void ReportReviewScreen::_applyMatches(const QString &text, QList<ParsedLabLine> lines)
{
    sortForReview(lines);
    // The cards edit the old rows; they go first.
    clearLayout(_listLayout);
    _headings.clear();
    _cards.clear();
    _groups.clear();
    _rows.clear();
    for (const ParsedLabLine &line : std::as_const(lines))
        _rows.push_back(EditableMatch::fromLine(line, _store));
    _previewText = text;
    _pageFilter.reset();
    _busy = false;
    _showAllPages = true;
    _applyDatesFromText(text);
    _status = _statusAfterMatching(lines, text);
    _rebuildPanelGroups();
    _rebuildList();
    _refresh();
}

QString ReportReviewScreen::_statusAfterMatching(const QList<ParsedLabLine> &lines, const QString &text) const
{
    const int pages = ReportPreviewPane::pageCount(text);
    if (lines.isEmpty()) {
        if (ocrLooksLikeFooterWithoutResults(text))
            return QStringLiteral(
                "Looks like a report footer (address / page number), not the results table — "
                "reframe the photo or import the PDF.");
        if (ocrLooksLikeLabelsWithoutValues(text))
            return QStringLiteral("Couldn't find numbers next to test names — try a flatter photo or PDF.");
        return QStringLiteral(
                   "No known tests matched across %1 page(s). Try All pages view, or enter a panel "
                   "manually.")
            .arg(pages);
    }
    QList<int> pageOrder;
    QHash<int, int> perPage;
    for (const ParsedLabLine &line : lines) {
        if (!perPage.contains(line.page))
            pageOrder.append(line.page);
        ++perPage[line.page];
    }
    QStringList counts;
    for (int page : std::as_const(pageOrder))
        counts << QStringLiteral("p%1:%2").arg(page).arg(perPage.value(page));
    QString date;
    if (_collectedAt) {
        date = QStringLiteral(" · check date ") + reviewDateText(*_collectedAt);
        if (_dateLabel)
            date += QStringLiteral(" (") + *_dateLabel + QLatin1Char(')');
    }
    return QStringLiteral("%1 page(s) · %2 matches (%3)").arg(pages).arg(lines.size()).arg(counts.join(" · "))
        + date + QStringLiteral(". Review by panel, then save.");
}

void ReportReviewScreen::_applyDatesFromText(const QString &text)
{
    const LabReportDates dates = parseLabReportDates(text, _store.clock().now());
    _collectedAt = dates.primary ? dates.primary : dates.reported;
    _dateLabel = dates.label;
}

void ReportReviewScreen::_rebuildPanelGroups()
{
    _groups = groupRowsByPanel(_store, rows());
}

void ReportReviewScreen::pickCollectedDate()
{
    const QPointer<ReportReviewScreen> self(this);
    const QDateTime now = _store.clock().now();
    const QDate first(now.date().year() - 30, 1, 1);
    const QDate last = now.date().addDays(1);
    const QDate initial = _collectedAt && *_collectedAt <= now ? _collectedAt->date() : now.date();
    std::optional<QDate> picked;
    try {
        picked = pickLumenaryDate(this, first, initial, last);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("pick the date"), error);
        return;
    }
    if (!self || !picked)
        return;
    _collectedAt = localMidnight(*picked);
    _dateLabel = QStringLiteral("Set manually");
    _refresh();
}

void ReportReviewScreen::save()
{
    const std::optional<QString> profileId = _store.activeProfileId();
    if (!profileId)
        return;
    const QPointer<ReportReviewScreen> self(this);
    SavedPanels saved;
    try {
        if (_groups.isEmpty())
            _rebuildPanelGroups();
        const QDateTime date = _collectedAt.value_or(_store.clock().now());
        saveReviewedPanels(_store, *profileId, date, _title, _groups, saved);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("save panels"), error);
        if (!self)
            return;
        _excludeStoredPanels(saved.panelCodes);
        SnackBar::show(this, QStringLiteral("Could not save panels: ") + errorText(error));
        return;
    }
    if (!self || !saved.first)
        return;
    const bool attached = _attachPdf(saved.first->id);
    QString message = saved.count == 1 ? QStringLiteral("Saved 1 panel")
                                       : QStringLiteral("Saved %1 panels").arg(saved.count);
    if (!attached)
        message += QStringLiteral(" (PDF not attached)");
    SnackBar::show(this, message);
    if (_onSaved)
        _onSaved();
    if (self)
        _close();
}

void ReportReviewScreen::_excludeStoredPanels(const QStringList &panelCodes)
{
    // Panels stored before a failure stay stored; saving again must not store them twice.
    if (panelCodes.isEmpty())
        return;
    for (const ReviewPanelGroup &group : std::as_const(_groups)) {
        if (!panelCodes.contains(group.panelCode))
            continue;
        for (EditableMatch *row : group.rows)
            row->included = false;
    }
    _rebuildList();
    _refresh();
}

bool ReportReviewScreen::_attachPdf(const QString &reportId)
{
    const QString name = _pdfName.value_or(QStringLiteral("lab-report.pdf"));
    const QString mime = QStringLiteral("application/pdf");
    const QString owner = QStringLiteral("report");
    // The reports are stored; a file that cannot be kept does not undo them.
    // The content read when the report was picked is what was reviewed: the
    // file may have changed or gone since.
    try {
        if (!_pdfBytes.isEmpty())
            _store.addAttachmentBytes(_pdfBytes, owner, reportId, mime, name);
        else if (!_pdfPath.isEmpty())
            _store.addAttachment(owner, reportId, _pdfPath, mime, name);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("attach the PDF"), error);
        return false;
    }
    return true;
}

void ReportReviewScreen::_close()
{
    Q_EMIT closed();
    if (Route *route = PageRoute::of(this))
        route->finish();
}

void ReportReviewScreen::_setPageFilter(std::optional<int> page)
{
    _pageFilter = page;
    _rebuildList();
    _refresh();
}

QList<QWidget *> ReportReviewScreen::listEntries() const
{
    QList<QWidget *> entries;
    for (int i = 0; i < _listLayout->count(); ++i) {
        if (QWidget *widget = _listLayout->itemAt(i)->widget())
            entries.append(widget);
    }
    return entries;
}

QString ReportReviewScreen::listMessage() const
{
    return _listStates->currentIndex() == 0 ? _listMessage->text() : QString();
}

void ReportReviewScreen::_rebuildList()
{
    clearLayout(_chipRow);
    _pageChips.clear();
    clearLayout(_listLayout);
    _headings.clear();
    _cards.clear();

    // Page chips, when the rows come from more than one page.
    QList<int> pages;
    for (const auto &row : _rows) {
        if (!pages.contains(row->page))
            pages.append(row->page);
    }
    std::sort(pages.begin(), pages.end());
    if (pages.size() > 1) {
        const auto addChip = [this](const QString &text, bool selected, std::optional<int> page) {
            auto *chip = new Chip(text);
            chip->setChecked(selected);
            connect(chip, &QPushButton::clicked, this, [this, chip, page] {
                chip->setChecked(true);
                if (_pageFilter != page)
                    _setPageFilter(page);
            });
            _chipRow->addWidget(chip);
            _pageChips.append(chip);
        };
        addChip(QStringLiteral("All pages (%1)").arg(_rows.size()), !_pageFilter, std::nullopt);
        for (int page : std::as_const(pages)) {
            const auto onPage = std::count_if(_rows.begin(), _rows.end(),
                                              [page](const auto &row) { return row->page == page; });
            addChip(QStringLiteral("Page %1 (%2)").arg(page).arg(onPage), _pageFilter == page, page);
        }
    }
    _chipRow->addStretch(1);
    _chipStrip->setVisible(pages.size() > 1);

    // Headings and rows, panel by panel.
    const QList<ReviewPanelGroup> groups = _groups.isEmpty()
        ? QList<ReviewPanelGroup> { { QStringLiteral("all"), QStringLiteral("Matched tests"), rows() } }
        : _groups;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        QList<EditableMatch *> shown;
        for (EditableMatch *row : groups.at(g).rows) {
            if (!_pageFilter || row->page == *_pageFilter)
                shown.append(row);
        }
        if (shown.isEmpty())
            continue;
        auto *heading = new TextLabel(QString(), TextRole::LabelLarge);
        heading->setPixelSize(13);
        heading->setWeight(QFont::Bold);
        heading->setTone(LumenaryColors::Token::Teal);
        heading->setContentsMargins(0, _headings.isEmpty() ? 4 : 16, 0, 0);
        _listLayout->addWidget(heading);
        _headings.append({ heading, g });
        for (EditableMatch *row : std::as_const(shown)) {
            auto *card = new ReviewRowCard(*row);
            connect(card, &ReviewRowCard::changed, this, &ReportReviewScreen::_refresh);
            _listLayout->addWidget(card);
            _cards.append(card);
        }
    }
    _listLayout->addStretch(1);
}

void ReportReviewScreen::_refresh()
{
    const int rowCount = static_cast<int>(_rows.size());
    const int included = includedCount();
    const int groupCount = static_cast<int>(_groups.size());

    QStringList parts;
    const QString title = trim(_title);
    if (!title.isEmpty())
        parts << title;
    const std::optional<QString> profileName = _profileName();
    if (profileName)
        parts << QStringLiteral("for ") + *profileName;
    if (rowCount > 0)
        parts << QStringLiteral("%1 of %2 to save").arg(included).arg(rowCount);
    _subtitle->setText(parts.join(kDot));
    _statusLabel->setVisible(_status.has_value());
    _statusLabel->setText(_status.value_or(QString()));

    if (included == 0)
        _saveButton->setText(QStringLiteral("Save values"));
    else if (groupCount > 1)
        _saveButton->setText(QStringLiteral("Save %1 panels").arg(groupCount));
    else
        _saveButton->setText(QStringLiteral("Save panel (%1)").arg(included));
    _saveButton->setEnabled(included > 0 && !_busy);

    if (!_collectedAt)
        _dateNote->setText(QStringLiteral("Not found in PDF — using today unless you set one"));
    else if (_dateLabel)
        _dateNote->setText(QStringLiteral("From report: ") + *_dateLabel);
    else
        _dateNote->setText(QStringLiteral("From report text"));
    _dateValue->setText(_collectedAt ? reviewDateText(*_collectedAt) : QStringLiteral("Tap to set"));
    _dateButton->setText(_collectedAt ? QStringLiteral("Change") : QStringLiteral("Set"));
    _dateButton->setAccessibleName(_dateButton->text() + QStringLiteral(" check / collection date"));

    _summary->setText(groupCount > 1 ? QStringLiteral("%1 to save · %2 panels").arg(included).arg(groupCount)
                                     : QStringLiteral("%1 to save").arg(included));
    _summaryRest->setText(included == rowCount ? QStringLiteral("%1 matched").arg(rowCount)
                                               : QStringLiteral("%1 excluded").arg(rowCount - included));

    const QList<ReviewPanelGroup> &groups = _groups;
    for (const auto &[heading, g] : std::as_const(_headings)) {
        const QList<EditableMatch *> groupRows = groups.isEmpty() ? rows() : groups.at(g).rows;
        int shown = 0;
        int ticked = 0;
        QString name = groups.isEmpty() ? QStringLiteral("Matched tests") : groups.at(g).panelName;
        for (const EditableMatch *row : groupRows) {
            if (_pageFilter && row->page != *_pageFilter)
                continue;
            ++shown;
            if (row->included)
                ++ticked;
        }
        heading->setText(QStringLiteral("%1 · %2 of %3").arg(name).arg(ticked).arg(shown));
    }

    const bool anyVisible = std::any_of(_rows.begin(), _rows.end(), [this](const auto &row) {
        return !_pageFilter || row->page == *_pageFilter;
    });
    if (_busy) {
        _listMessage->setText(QStringLiteral("Matching…"));
        _listStates->setCurrentIndex(0);
    } else if (anyVisible) {
        _listStates->setCurrentIndex(1);
    } else {
        _listMessage->setText(_rows.empty() ? QStringLiteral("Matched values appear here.")
                                            : QStringLiteral("No matches on this page."));
        _listStates->setCurrentIndex(0);
    }

    _preview->setPreview(
        { _title, profileName, _previewText, _constRows(), _showAllPages, _collectedAt, _busy });
}

} // namespace corvane
