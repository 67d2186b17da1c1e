#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QTextEdit;
class QVBoxLayout;

namespace corvane {

class Chip;
class LumenaryButton;
class TextLabel;
struct EditableMatch;
struct RefRangeSnapshot;

// What the preview shows of the review screen's state.
struct ReportPreview
{
    QString title {};
    std::optional<QString> patientName {};
    QString text {};
    QList<const EditableMatch *> rows {};
    bool showAllPages = true;
    std::optional<QDateTime> collectedAt {};
    bool busy = false;
};

// The extracted report as a sheet of paper beside the matched rows: the
// full text with its page markers, or one compact card per matched row.
// It keeps no state of its own; the screen hands it the state after every
// change and hears of the two things a user does here.
class ReportPreviewPane : public QWidget
{
    Q_OBJECT

public:
    static constexpr int paneWidth = 520;

    explicit ReportPreviewPane(QWidget *parent = nullptr);

    void setPreview(const ReportPreview &preview);

    // The pages of extracted text: the highest "--- page N" marker, else 1
    // for any text and 0 for none.
    static int pageCount(const QString &text);
    // A row card's range: "3 stages", "—", "4.0–11.0", "—–5.5".
    static QString rangeText(const RefRangeSnapshot &range);
    static QString footerText(int pages, int rows, bool showAllPages);

    // Views the tests look at.
    Chip *matchedChip() const { return _matchedChip; }
    Chip *allPagesChip() const { return _allPagesChip; }
    TextLabel *heading() const { return _heading; }
    TextLabel *meta() const { return _meta; }
    QWidget *columnHeads() const { return _heads; }
    QWidget *sheet() const { return _sheet; }
    TextLabel *footer() const { return _footer; }
    QTextEdit *fullText() const { return _fullText; }
    // The row cards while they show; each names its five cells.
    QList<QWidget *> rowCards() const;
    bool showsRowCards() const;

Q_SIGNALS:
    void choosePdfRequested();
    void showAllPagesRequested(bool showAllPages);

protected:
    void changeEvent(QEvent *event) override;

private:
    void _showMeta(const ReportPreview &preview);
    void _showText(const QString &text);
    void _showRowCards(const QList<const EditableMatch *> &rows);

    QStackedWidget *_states;
    LumenaryButton *_emptyChoose;
    LumenaryButton *_sheetChoose;
    TextLabel *_heading;
    TextLabel *_meta;
    QWidget *_sheet;
    QWidget *_chips;
    QWidget *_heads;
    Chip *_matchedChip;
    Chip *_allPagesChip;
    QStackedWidget *_body;
    QTextEdit *_fullText;
    QWidget *_cardList;
    QVBoxLayout *_cardLayout;
    TextLabel *_footer;
    QString _shownText;
    bool _textStale = true;
};

} // namespace corvane
