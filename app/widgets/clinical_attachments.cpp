/*
 * Lists the files attached to one record and lets the user add, open, share and remove them. Free
 * functions do the picking, saving, opening and naming, and the section builds its rows and
 * buttons on top of them. After an addition or removal the owner's callback runs, then the list is
 * read from the store again and the whole body rebuilt. Dialogs and callbacks may delete the
 * section, so its handlers hold a guarded pointer and test it before going on. Store failures are
 * caught and logged or shown.
 */
#include "widgets/clinical_attachments.h"

#include "data/local_store.h"
#include "error_report.h"
#include "widgets/action_row.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/date_text.h"
#include "widgets/elided_label.h"
#include "widgets/glyph_view.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

// Serves both the row's text and the search for equal names, so two unnamed files count as
// namesakes and are told apart like others.
QString shownName(const AttachmentRecord &attachment)
{
    return attachment.fileName.value_or(QStringLiteral("Attachment"));
}

} // namespace

// Gives each file the shortest name that sets it apart, adding size, day and position as far as
// needed. Two files "scan.pdf" of 2048 and 2100 bytes, added on the same day, both round to 2 KB,
// so they end in "1 of 2" and "2 of 2" after size and day. The results keep the order of the
// input.
QList<ListedFileFacts> listedFileFacts(const QList<ListedFile> &files)
{
    // Returns the positions of all files like the one at i, in rising order and with i itself
    // among them. That is why the tests below ask for more than one.
    const auto sameAs = [&files](qsizetype i, auto &&alike) {
        QList<qsizetype> same;
        for (qsizetype j = 0; j < files.size(); ++j) {
            if (alike(files.at(i), files.at(j)))
                same.append(j);
        }
        return same;
    };
    const auto sameName = [](const ListedFile &a, const ListedFile &b) { return a.name == b.name; };
    // Compares the rounded size, since that is what the user sees; different byte counts with the
    // same text would not tell two rows apart. Each of these tests includes the one before it.
    const auto sameSize = [&sameName](const ListedFile &a, const ListedFile &b) {
        return sameName(a, b) && roundedKilobytes(a.byteSize) == roundedKilobytes(b.byteSize);
    };
    const auto sameDay = [&sameSize](const ListedFile &a, const ListedFile &b) {
        return sameSize(a, b) && a.addedOn == b.addedOn;
    };
    QList<ListedFileFacts> facts;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const ListedFile &file = files.at(i);
        ListedFileFacts row { file.name };
        row.showsSize = sameAs(i, sameName).size() > 1;
        if (row.showsSize) {
            row.rowName += QStringLiteral(", %1 KB").arg(roundedKilobytes(file.byteSize));
            row.showsDay = sameAs(i, sameSize).size() > 1;
        }
        if (row.showsDay) {
            // A file waiting to be saved has no day yet: its place tells it apart.
            if (file.addedOn)
                row.rowName += QStringLiteral(", added ") + dayMonthYearText(*file.addedOn);
            // Two files without a day count as alike here, so they get numbers too.
            const QList<qsizetype> alike = sameAs(i, sameDay);
            if (alike.size() > 1)
                row.rowName += QStringLiteral(", %1 of %2").arg(alike.indexOf(i) + 1).arg(alike.size());
        }
        facts.append(row);
    }
    return facts;
}

// Each extension here has its line in the table of mimeForExtension(); one added here alone would
// be stored with the general type.
const QStringList &clinicalFileExtensions()
{
    static const QStringList extensions { QStringLiteral("pdf"),  QStringLiteral("png"),
                                          QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                          QStringLiteral("webp"), QStringLiteral("heic") };
    return extensions;
}

QString mimeForExtension(const QString &extension)
{
    static const QList<std::pair<QString, QString>> table {
        { QStringLiteral("pdf"), QStringLiteral("application/pdf") },
        { QStringLiteral("png"), QStringLiteral("image/png") },
        { QStringLiteral("jpg"), QStringLiteral("image/jpeg") },
        { QStringLiteral("jpeg"), QStringLiteral("image/jpeg") },
        { QStringLiteral("webp"), QStringLiteral("image/webp") },
        { QStringLiteral("heic"), QStringLiteral("image/heic") },
    };
    // Letter case is ignored, so "PDF" is found as "pdf"; an extension outside the table gets the
    // general binary type.
    const QString key = extension.toLower();
    for (const auto &[known, mime] : table) {
        if (key == known)
            return mime;
    }
    return QStringLiteral("application/octet-stream");
}

QString mimeForFileName(const QString &name)
{
    // Takes what follows the last dot, so "scan.old.PDF" gives "PDF". Without a dot the search
    // returns -1 and the whole name is looked up: "scan" ends as the general type.
    return mimeForExtension(name.mid(name.lastIndexOf(QLatin1Char('.')) + 1));
}

// Rounds to the nearest whole number, halves upward: 1536 bytes give 2, and 500 bytes give 0.
qint64 roundedKilobytes(qint64 bytes)
{
    return std::llround(static_cast<double>(bytes) / 1024.0);
}

QList<PendingClinicalFile> pickClinicalFiles(QWidget *context, FilePicker &picker)
{
    QList<PendingClinicalFile> files;
    for (const QString &path : picker.pickFiles(context, clinicalFileExtensions())) {
        const QString name = QFileInfo(path).fileName();
        files.append({ .path = path, .mime = mimeForFileName(name), .name = name });
    }
    return files;
}

// Saves one by one and lets an exception through, which skips the files after the failing one;
// those before it have already been handed to the store.
void attachPendingFiles(const QList<PendingClinicalFile> &files, const QString &ownerId,
                        const QString &ownerType, LocalStore &store)
{
    for (const PendingClinicalFile &file : files)
        store.addAttachment(ownerType, ownerId, file.path, file.mime, file.name);
}

// False covers both an empty pick and a failed save. The failure has been shown by then, so the
// caller needs no message of its own.
bool attachPickedFiles(QWidget *context, FilePicker &picker, LocalStore &store, const QString &ownerType,
                       const QString &ownerId)
{
    const QList<PendingClinicalFile> files = pickClinicalFiles(context, picker);
    if (files.isEmpty())
        return false;
    try {
        attachPendingFiles(files, ownerId, ownerType, store);
    } catch (const std::exception &error) {
        SnackBar::showFailure(context, QStringLiteral("attach the file"), error);
        return false;
    }
    return true;
}

// Reports to the log only and returns false both when no program takes the file and when the store
// or opener throws; telling the user is left to the caller.
bool openAttachment(LocalStore &store, FileOpener &opener, const AttachmentRecord &attachment)
{
    try {
        if (opener.open(store.materializeAttachment(attachment)))
            return true;
        qDebug().noquote() << "Corvane: no program opened attachment" << attachment.id;
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("open the file"), error);
    }
    return false;
}

// The picker, opener and sharer in files must be set, since the handlers use them without a check.
// Heading and subtitle are built once; _load() puts the changing part below them.
ClinicalAttachmentsSection::ClinicalAttachmentsSection(LocalStore &store, const QString &ownerType,
                                                       const QString &ownerId,
                                                       std::function<void()> onChanged, const QString &title,
                                                       const QString &subtitle, FileServices files,
                                                       QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _ownerType(ownerType)
    , _ownerId(ownerId)
    , _onChanged(std::move(onChanged))
    , _files(std::move(files))
    , _column(new QVBoxLayout(this))
{
    setAccessibleName(title);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    auto *heading = new TextLabel(title, TextRole::TitleLarge);
    heading->setWordWrap(true);
    _column->addWidget(heading);
    _column->addSpacing(4);
    auto *sub = new TextLabel(subtitle, TextRole::BodySmall);
    sub->setWordWrap(true);
    _column->addWidget(sub);
    _column->addSpacing(8);
    _load();
}

void ClinicalAttachmentsSection::setOwner(const QString &ownerType, const QString &ownerId)
{
    // The same owner again causes no reading and no rebuild, so focus stays where it was.
    if (ownerType == _ownerType && ownerId == _ownerId)
        return;
    _ownerType = ownerType;
    _ownerId = ownerId;
    _load();
}

void ClinicalAttachmentsSection::_load()
{
    _loading = true;
    try {
        // If the listing throws, the flag below stays set and _render() shows the indicator
        // instead of the entries of an earlier listing.
        _attachments = _store.listAttachments(_ownerType, _ownerId);
        _loading = false;
    } catch (const std::exception &error) {
        // The progress indicator stays until a later listing succeeds.
        logFailure(QStringLiteral("list the files"), error);
    }
    _render();
}

void ClinicalAttachmentsSection::_render()
{
    // Has to be read before the old body is retired, as the focus may sit on one of its buttons.
    const bool hadFocus = _body && _body->isAncestorOf(QApplication::focusWidget());
    // Later: the button that started this may still be running.
    retireWidget(_body);
    _body = new QWidget;
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *first = nullptr;
    if (_loading) {
        column->addWidget(busyIndicator(QStringLiteral("Loading files")), 0, Qt::AlignHCenter);
    } else if (_attachments.isEmpty()) {
        auto *attach = new LumenaryButton(ButtonKind::OutlinedAccent, QStringLiteral("Attach PDF or image"),
                                          Glyph::AttachFile);
        connect(attach, &QPushButton::clicked, this, &ClinicalAttachmentsSection::_attach);
        column->addWidget(attach);
        first = attach;
    } else {
        QList<ListedFile> listed;
        for (const AttachmentRecord &attachment : std::as_const(_attachments))
            listed.append({ shownName(attachment), attachment.byteSize, attachment.createdAt.date() });
        // Facts match the attachments by position, so both lists must keep the same order.
        const QList<ListedFileFacts> facts = listedFileFacts(listed);
        for (qsizetype i = 0; i < _attachments.size(); ++i) {
            const AttachmentRecord &attachment = _attachments.at(i);
            QWidget *row = _row(attachment, facts.at(i).rowName, facts.at(i).showsDay);
            column->addWidget(row);
            column->addSpacing(8);
            // Remembers a button of the first row as the place for the focus after a rebuild.
            if (!first)
                first = row->findChild<QAbstractButton *>();
        }
        auto *another = new LumenaryButton(ButtonKind::Text, QStringLiteral("Add another file"), Glyph::Add);
        connect(another, &QPushButton::clicked, this, &ClinicalAttachmentsSection::_attach);
        column->addWidget(another, 0, Qt::AlignLeft);
    }
    _column->addWidget(_body);
    _body->show();
    // Keyboard users stay in the section when the button they pressed is replaced. While loading
    // there is no button to go to, and the focus is left alone.
    if (hadFocus && first)
        first->setFocus(Qt::OtherFocusReason);
}

// The visible text and rowName differ: the row prints the size in any case, while rowName, given
// to the buttons, has it only where names repeat.
QWidget *ClinicalAttachmentsSection::_row(const AttachmentRecord &attachment, const QString &rowName,
                                          bool showsDay)
{
    auto *row = new Card(Card::Shape::Inner);
    auto *line = new ActionRow(row);
    line->setContentsMargins(14, 10, 8, 10);
    line->setSpacing(12);
    line->setLead(new GlyphView(Glyph::Description, 22, LumenaryColors::Token::TealDark));
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    // The row is as narrow as the pane it sits in: a long name ends in "…"
    // (whole in its tooltip), and the size line wraps.
    text->addWidget(new ElidedLabel(shownName(attachment), TextRole::TitleSmall));
    QString sizeLine = QString::number(roundedKilobytes(attachment.byteSize)) + QStringLiteral(" KB");
    if (showsDay)
        sizeLine += QStringLiteral(" · added ") + dayMonthYearText(attachment.createdAt.date());
    auto *size = new TextLabel(sizeLine + QStringLiteral(" · encrypted on this device"), TextRole::BodySmall);
    size->setWordWrap(true);
    text->addWidget(size);
    line->setText(text);
    const auto action = [&](Glyph glyph, const QString &label,
                            void (ClinicalAttachmentsSection::*run)(const AttachmentRecord &)) {
        auto *button = new IconButton(glyph, label, 20, LumenaryColors::Token::InkMuted);
        nameForRow(button, rowName);
        // The button keeps its own copy of the record, because _load() replaces _attachments while
        // a handler may still be running. The handler's reference points into that copy, which
        // lives as long as the connection.
        connect(button, &QToolButton::clicked, this, [this, run, attachment] { (this->*run)(attachment); });
        line->addAction(button);
    };
    action(Glyph::OpenInNew, QStringLiteral("Open"), &ClinicalAttachmentsSection::_open);
    action(Glyph::Share, QStringLiteral("Share"), &ClinicalAttachmentsSection::_share);
    action(Glyph::Close, QStringLiteral("Remove"), &ClinicalAttachmentsSection::_remove);
    return row;
}

void ClinicalAttachmentsSection::_attach()
{
    const QPointer<ClinicalAttachmentsSection> self(this);
    // An empty pick or a failed save ends here with the list as it was, and so does a section
    // deleted during the pick.
    if (!attachPickedFiles(this, *_files.picker, _store, _ownerType, _ownerId) || !self)
        return;
    if (_onChanged)
        _onChanged();
    // The callback may have deleted the section, for instance by rebuilding the page around it.
    if (!self)
        return;
    _load();
    SnackBar::show(this, QStringLiteral("File saved encrypted on this device."));
}

void ClinicalAttachmentsSection::_open(const AttachmentRecord &attachment)
{
    const QPointer<ClinicalAttachmentsSection> self(this);
    // The result is tested first and self second, as the section may disappear while the file is
    // being opened.
    if (!openAttachment(_store, *_files.opener, attachment) && self)
        SnackBar::show(this, QStringLiteral("Could not open that file."));
}

void ClinicalAttachmentsSection::_share(const AttachmentRecord &attachment)
{
    const QPointer<ClinicalAttachmentsSection> self(this);
    // Stays false when writing out the file or sharing it throws, so a failure and a refusal lead
    // to the same message.
    bool shared = false;
    try {
        const QString path = _store.materializeAttachment(attachment);
        shared = _files.sharer->share(this, path, attachment.mime,
                                      attachment.fileName.value_or(QStringLiteral("Corvane file")));
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("share the file"), error);
    }
    if (!shared && self)
        SnackBar::show(this, QStringLiteral("Could not share that file."));
}

void ClinicalAttachmentsSection::_remove(const AttachmentRecord &attachment)
{
    const QPointer<ClinicalAttachmentsSection> self(this);
    const bool confirmed = confirmLumenaryDialog(
        this, QStringLiteral("Remove file?"),
        QStringLiteral("Remove ") + attachment.fileName.value_or(QStringLiteral("this file"))
            + QStringLiteral(" from this record? It stays encrypted until wiped with the vault."),
        QStringLiteral("Remove"), ButtonKind::Danger);
    // Checked right after the dialog: if the section is gone, so is the button that held the
    // record, and attachment must not be read.
    if (!self || !confirmed)
        return;
    try {
        _store.softDeleteAttachment(attachment.id);
    } catch (const std::exception &error) {
        SnackBar::showFailure(this, QStringLiteral("remove the file"), error);
        // A failed removal changes nothing in the view and doesn't call the owner.
        return;
    }
    if (_onChanged)
        _onChanged();
    // Reads the list again instead of taking out one row, which also renews names such as "1 of 2"
    // for the files that remain.
    if (self)
        _load();
}

} // namespace corvane
