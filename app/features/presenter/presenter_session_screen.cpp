/*
 * Shows one filtered set of records full screen and guards the way out. The constructor reads the
 * records once and builds the page from that copy; after that the store is needed only to open a
 * file. Being shown turns the window full screen and puts an event filter on it, so that closing
 * the window can be held back. The keys, the button and the window's close lead to requestEnd,
 * which asks, locks, gives the window its old state back and finishes, in that order.
 */
#include "features/presenter/presenter_session_screen.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "text_util.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/clinical_attachments.h"
#include "widgets/date_text.h"
#include "widgets/glyph_view.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_scroll_area.h"
#include "widgets/pressable.h"
#include "widgets/report_title.h"
#include "widgets/rounded_box.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

const QString kCouldNotOpen = QStringLiteral("Could not open that file on this device.");

// Makes a label that has no parent yet; adding it to a layout gives it one.
TextLabel *text(const QString &value, int size, QFont::Weight weight = QFont::Normal,
                std::optional<Token> tone = std::nullopt)
{
    auto *label = new TextLabel(value, TextRole::BodyMedium);
    // Names and notes from the records show as typed: a text such as "<b>Iron</b>" keeps its marks
    // instead of turning bold.
    label->setTextFormat(Qt::PlainText);
    label->setPixelSize(size);
    label->setWeight(weight);
    label->setWordWrap(true);
    if (tone)
        label->setTone(*tone);
    return label;
}

QString dayText(const QDateTime &when)
{
    return dayMonthYearText(when.date());
}

} // namespace

// The order matters: the header and an empty body are laid out first, the records are read next,
// and only then can the patient's name and the body be filled in. The filter is copied, so the
// caller's own may change or go away afterwards.
PresenterSessionScreen::PresenterSessionScreen(LocalStore &store, const PresenterFilter &filter,
                                               AppLockController *lock, FileServices files, QWidget *parent)
    : Route(Kind::Page, parent)
    , _store(store)
    , _filter(filter)
    , _lock(lock)
    , _files(std::move(files))
{
    setAccessibleName(QStringLiteral("Presenting"));
    // A QWidget subclass needs this attribute for a style sheet to paint its background.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", QStringLiteral("paper"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *brand = new TextLabel(QStringLiteral("Corvane \u00b7 Presenting"), TextRole::LabelLarge);
    brand->setWeight(QFont::Bold);
    brand->setLetterSpacing(0.2);
    brand->setTone(Token::TealDark);
    titles->addWidget(brand);
    _body = new QWidget;
    header->addLayout(titles, 1);
    auto *end = new LumenaryButton(ButtonKind::FilledInk, QStringLiteral("End presentation"));
    connect(end, &QPushButton::clicked, this, [this] { requestEnd(); });
    header->addWidget(end, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(16);
    column->addWidget(new Divider);
    auto *bodySlot = new QVBoxLayout;
    bodySlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bodySlot, 1);
    bodySlot->addWidget(_body);
    // Runs to its end before returning, so the name is ready for the label below. A failed load
    // also leaves a name, "Patient".
    _load();
    // The patient's name under the brand line, once the snapshot knows it.
    auto *patient = new TextLabel(_snapshot.patientName, TextRole::HeadlineMedium);
    patient->setTextFormat(Qt::PlainText);
    patient->setWeight(QFont::ExtraBold);
    titles->addWidget(patient);
    titles->addWidget(text(QStringLiteral("On this device only \u00b7 values vs the lab\u2019s printed range"), 13));
    _render();
}

PresenterSessionScreen::~PresenterSessionScreen()
{
    // Covers a screen destroyed without going through requestEnd, which would otherwise leave the
    // window full screen. After a normal end this does nothing.
    _leaveFullScreen();
}

void PresenterSessionScreen::_load()
{
    try {
        // Assigned only once the whole read has succeeded, so a failure halfway never shows part
        // of the records as if it were all of them.
        _snapshot = loadPresenterSnapshot(_store, _filter);
        _loading = false;
    } catch (const std::exception &error) {
        // The page says so rather than spinning for ever.
        qDebug().noquote() << "Corvane: presentation load failed:" << error.what();
        _snapshot = PresenterSnapshot { .patientName = QStringLiteral("Patient") };
        // An empty snapshot alone would read as "no records match"; this flag makes _render say
        // that loading failed.
        _loadFailed = true;
        _loading = false;
    }
}

void PresenterSessionScreen::showEvent(QShowEvent *event)
{
    Route::showEvent(event);
    // Done here and not in the constructor, because window() finds the real top window only once
    // the screen has been placed in it. Show events can come again; the repeats return at once.
    _enterFullScreen();
}

void PresenterSessionScreen::_enterFullScreen()
{
    if (_fullScreen)
        return;
    QWidget *top = window();
    // A screen that is its own top window has no surrounding window to take over.
    if (!top || top == this)
        return;
    _window = top;
    // Kept before the change, so a maximised window comes back maximised and one that was already
    // full screen stays so.
    _windowStateBefore = top->windowState();
    // Lets eventFilter see the window's Close event before the window does.
    top->installEventFilter(this);
    top->setWindowState(top->windowState() | Qt::WindowFullScreen);
    _fullScreen = true;
}

void PresenterSessionScreen::_leaveFullScreen()
{
    if (!_fullScreen)
        return;
    // Lowered before the window is touched, so a call arriving while its state changes finds
    // nothing left to do.
    _fullScreen = false;
    // Empty when the window has already been destroyed; then there is nothing to give back.
    if (_window) {
        _window->removeEventFilter(this);
        _window->setWindowState(_windowStateBefore);
    }
}

void PresenterSessionScreen::keyPressEvent(QKeyEvent *event)
{
    // Back (Esc or Alt+Left) asks first instead of leaving.
    if (event->key() == Qt::Key_Escape
        || (event->key() == Qt::Key_Left && event->modifiers().testFlag(Qt::AltModifier))) {
        requestEnd();
        return;
    }
    // Passes other keys to QWidget's own handling, which by default leaves them for the parent.
    QWidget::keyPressEvent(event);
}

bool PresenterSessionScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Once the screen has finished, a close goes through untouched; until then each one is turned
    // into the question.
    if (watched == _window && event->type() == QEvent::Close && !isFinished()) {
        event->ignore();
        // Asked after the close has been refused, outside the window's own handling.
        QTimer::singleShot(0, this, [this] {
            // Copied to a local because ending may destroy this screen, and the member with it,
            // before the window is closed. By then requestEnd has removed the event filter, so the
            // second close is not held back.
            const QPointer<QWidget> window = _window;
            if (requestEnd() && window)
                window->close();
        });
        // Stops the event here; passed on, the window's own close handling could accept it after
        // all.
        return true;
    }
    return Route::eventFilter(watched, event);
}

// Only "End" gives true. An answer without a value converts to false, so it counts as going on
// presenting.
bool PresenterSessionScreen::_confirmEnd()
{
    auto *message = text(QStringLiteral("Returns to the normal Corvane screens."), 15);
    const QVariant answer = showLumenaryDialog(
        this, QStringLiteral("End presentation?"), std::nullopt, message,
        [](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *keep = new LumenaryButton(ButtonKind::Text, QStringLiteral("Keep presenting"));
            auto *end = new LumenaryButton(ButtonKind::Filled, QStringLiteral("End"));
            QObject::connect(keep, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(end, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(true); });
            return { keep, end };
        },
        LumenaryDialog::defaultMaxWidth, false);
    return answer.toBool();
}

bool PresenterSessionScreen::requestEnd()
{
    // While the question is open, another Esc or window close would stack a second dialog. It gets
    // false instead, which also leaves the window open.
    if (_asking || isFinished())
        return false;
    _asking = true;
    // The screen can be destroyed while the dialog waits for its answer, so no member is touched
    // afterwards until this pointer has been checked.
    const QPointer<PresenterSessionScreen> self(this);
    const bool end = _confirmEnd();
    if (!self)
        return false;
    // Cleared on either answer; left set, "Keep presenting" would make every later request fail
    // silently.
    _asking = false;
    if (!end)
        return false;
    // A device handed to a clinician goes back to the household's records
    // only with the PIN.
    if (_lock && _lock->enabled())
        _lock->lockNow();
    // Comes after the lock: taken down first, the presentation could uncover the household's pages
    // while they are still unlocked.
    _leaveFullScreen();
    finish();
    return true;
}

void PresenterSessionScreen::openAttachment(const AttachmentRecord &attachment)
{
    // Refused files never reach the opener. The log gets the attachment's id, not its file name.
    if (!presenterCanOpen(attachment)) {
        qDebug().noquote() << "Corvane: presenter refused to open attachment" << attachment.id;
        SnackBar::show(this, kCouldNotOpen);
        return;
    }
    const QPointer<PresenterSessionScreen> self(this);
    // The qualified name picks the free function; a plain openAttachment would find this method
    // and call itself. The screen is checked after the call, since it may be gone by the time
    // opening fails. The file services passed in must carry an opener.
    if (!corvane::openAttachment(_store, *_files.opener, attachment) && self)
        SnackBar::show(this, kCouldNotOpen);
}

// Fills the body with one of three things: a busy sign, a message, or the list of sections. A kind
// without records gets no section, so no heading stands alone.
void PresenterSessionScreen::_render()
{
    // The cast holds because only this method gives the body a layout, and it is a QVBoxLayout.
    auto *slot = _body->layout() ? static_cast<QVBoxLayout *>(_body->layout()) : new QVBoxLayout(_body);
    slot->setContentsMargins(0, 0, 0, 0);
    if (_loading) {
        slot->addWidget(busyIndicator(accessibleName()), 1, Qt::AlignCenter);
        return;
    }
    if (_snapshot.isEmpty()) {
        auto *empty = text(_loadFailed ? QStringLiteral("Could not load these records.")
                                       : QStringLiteral("No records match these filters.\nGo back and widen "
                                                        "systems, kinds, or dates."),
                           17);
        empty->setAlignment(Qt::AlignCenter);
        slot->addWidget(empty, 1);
        return;
    }
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 20, 0, 40);
    column->setSpacing(18);
    if (!_snapshot.labs.isEmpty())
        column->addWidget(_labSection());
    if (!_snapshot.visits.isEmpty())
        column->addWidget(_visitSection());
    if (!_snapshot.procedures.isEmpty())
        column->addWidget(_treatmentSection());
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    slot->addWidget(pageScrollArea(list), 1);
}

namespace {

TextLabel *sectionHeading(const QString &title)
{
    auto *label = new TextLabel(title, TextRole::HeadlineSmall);
    label->setWeight(QFont::ExtraBold);
    label->setTone(Token::TealDark);
    return label;
}

// Starts a section with its heading and returns the column for the rows. The title is also the
// section's accessible name.
QVBoxLayout *sectionColumn(QWidget *section, const QString &title)
{
    section->setAccessibleName(title);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(sectionHeading(title));
    return column;
}

} // namespace

// Each report gives a title line, one line per value and then its files. The observations have
// already been narrowed to the chosen systems, so nothing is filtered here.
QWidget *PresenterSessionScreen::_labSection()
{
    auto *section = new QWidget;
    QVBoxLayout *column = sectionColumn(section, QStringLiteral("Labs"));
    for (const PresenterLabRow &row : _snapshot.labs) {
        column->addWidget(text(displayReportTitle(row.report.title) + kDot + dayText(row.report.collectedAt), 20,
                               QFont::Bold));
        for (const ObservationRecord &observation : row.observations) {
            auto *line = new QHBoxLayout;
            auto *names = new QVBoxLayout;
            names->setSpacing(0);
            names->addWidget(text(observation.parameterName, 17));
            const QString flag = presenterFlagText(observation.flag);
            if (!flag.isEmpty())
                names->addWidget(text(flag, 13, QFont::Normal, Token::InkSubtle));
            line->addLayout(names, 1);
            // Trimming drops the space left by a missing unit: "5.1" with no unit reads "5.1", not
            // "5.1 ".
            line->addWidget(text(trim(observation.valueReported + QLatin1Char(' ') + observation.unitReported), 18,
                                 QFont::ExtraBold),
                            0, Qt::AlignTop);
            const QString range = presenterRangeText(observation.refLow, observation.refHigh);
            if (!range.isEmpty()) {
                TextLabel *rangeLabel = text(range, 14, QFont::Normal, Token::InkSubtle);
                // One width for the ranges keeps the values beside them in line. A value without a
                // range has no such label and moves to the right edge.
                rangeLabel->setFixedWidth(120);
                rangeLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
                line->addWidget(rangeLabel, 0, Qt::AlignTop);
            }
            column->addLayout(line);
        }
        for (const AttachmentRecord &attachment : row.attachments)
            column->addWidget(_attTile(attachment));
    }
    return section;
}

QWidget *PresenterSessionScreen::_visitSection()
{
    auto *section = new QWidget;
    QVBoxLayout *column = sectionColumn(section, QStringLiteral("Visits"));
    for (const PresenterVisitRow &row : _snapshot.visits) {
        column->addWidget(text(dayText(row.visit.visitedAt), 18, QFont::ExtraBold));
        // A missing reason and an empty one are treated alike, as is the diagnosis below; neither
        // leaves a blank line.
        if (row.visit.reason && !row.visit.reason->isEmpty())
            column->addWidget(text(*row.visit.reason, 16));
        if (row.visit.diagnosis && !row.visit.diagnosis->isEmpty())
            column->addWidget(text(*row.visit.diagnosis, 16));
        for (const AttachmentRecord &attachment : row.attachments)
            column->addWidget(_attTile(attachment));
    }
    return section;
}

QWidget *PresenterSessionScreen::_treatmentSection()
{
    auto *section = new QWidget;
    QVBoxLayout *column = sectionColumn(section, QStringLiteral("Treatments"));
    for (const PresenterProcedureRow &row : _snapshot.procedures) {
        const QString when = presenterPerformedOnText(row.procedure.subtitle.value_or(QString()));
        // The dash comes only with a day: "Biopsy — 20 Apr 2009", but plain "Biopsy" when none was
        // written.
        column->addWidget(text(row.procedure.title + (when.isEmpty() ? QString() : QStringLiteral(" \u2014 ") + when), 17));
        for (const AttachmentRecord &attachment : row.attachments)
            column->addWidget(_attTile(attachment));
    }
    return section;
}

QWidget *PresenterSessionScreen::_attTile(const AttachmentRecord &attachment)
{
    // "Attachment" is for display only. openAttachment judges the record itself, so a file without
    // a name still gets a tile, but pressing it shows the "could not open" message.
    const QString name = attachment.fileName && !attachment.fileName->isEmpty() ? *attachment.fileName
                                                                                 : QStringLiteral("Attachment");
    auto *tile = new PressableBox(10, tokenColor(Token::Surface), tokenColor(Token::Border));
    tile->setAccessibleName(name);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(new GlyphView(Glyph::AttachFile, 20, Token::InkMuted));
    auto *label = text(name, 15);
    label->setWordWrap(false);
    // Ignores the name's own width, so a long file name cannot widen the page; the label takes
    // what the icon and "Open" leave.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
    row->addWidget(text(QStringLiteral("Open"), 13, QFont::DemiBold, Token::TealDark));
    // The record is captured by value, so the tile does not depend on the reference it was built
    // from.
    connect(tile, &QAbstractButton::clicked, this, [this, attachment] { openAttachment(attachment); });
    return tile;
}

} // namespace corvane
