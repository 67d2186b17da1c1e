#pragma once

#include "data/habits_notes_store.h"

#include <QDate>
#include <QString>

class QWidget;

#include <optional>

namespace corvane {

// What the "New note" dialog collects about when a note applies.
class NoteDraft
{
public:
    NoteDraft(const QDate &day, const QDate &today);

    QString kind() const { return _kind; } // "day" or "period"
    QDate start() const { return _start; }
    QDate end() const { return _end; }
    QDate earliest() const { return QDate(2000, 1, 1); }
    QDate latest() const { return _today.addDays(365); }

    void setKind(const QString &kind);
    void pickStart(const QDate &day);
    void pickEnd(const QDate &day);

    // The note to store, or none when both texts are blank.
    std::optional<NoteInput> toNote(const QString &title, const QString &text,
                                    const QString &parameterCode) const;

private:
    QString _kind = QStringLiteral("day");
    QDate _start;
    QDate _end;
    QDate _today;
};

class LocalStore;

// The "New note" dialog for a chart day: the note is stored while the
// dialog is open, so a failed save says why and keeps what was typed.
// Whether a note was stored; nothing when the parent went meanwhile.
bool askForChartNote(QWidget *parent, LocalStore &store, const QString &profileId,
                     const QString &parameterCode, const QDate &day, const QDate &today);

} // namespace corvane
