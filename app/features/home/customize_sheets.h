#pragma once

#include "data/attention_prefs.h"
#include "data/body_panel_prefs.h"
#include "data/models.h"
#include "data/organ_summary.h"
#include "widgets/navigator.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace corvane {

class TextLabel;
class ToggleSwitch;

// The sheets' shared frame: a handle, a bold title, a muted hint, then the
// sheet's list and buttons; only as tall as its content.
class CustomizeSheet : public Route
{
    Q_OBJECT

public:
    CustomizeSheet(const QString &title, const QString &hint);

protected:
    QRect panelGeometry() const override;
    void resizeEvent(QResizeEvent *event) override;
    // The list's height for the window's size, set on every resize.
    virtual int listHeight(const QSize &window) const = 0;
    QVBoxLayout *column() const { return _column; }
    // The list area, sized by listHeight(); null when the sheet has none.
    void setList(QWidget *list) { _list = list; }

private:
    QVBoxLayout *_column;
    QWidget *_list = nullptr;
};

// "Customize Needs attention": one switch per flagged test; "Done" returns
// the tests switched off. Works on a copy until then.
class CustomizeAttentionSheet : public CustomizeSheet
{
    Q_OBJECT

public:
    CustomizeAttentionSheet(const QList<ObservationRecord> &items, const AttentionPrefs &prefs);

    static int listHeightFor(const QSize &window);
    const QSet<QString> &hidden() const { return _hidden; }
    void setShown(const QString &code, bool shown);
    QList<ToggleSwitch *> switches() const { return _switches; }
    // "Latest 7.2 mmol/L · 3 Mar"
    static QString latestLine(const ObservationRecord &reading);

protected:
    int listHeight(const QSize &window) const override { return listHeightFor(window); }

private:
    QList<ObservationRecord> _items;
    QSet<QString> _hidden;
    QList<ToggleSwitch *> _switches;
    QList<TextLabel *> _states; // the "Shown on …" line of each row
};

// "Customize body panel": the systems in the user's order, each with a
// switch and a handle to drag it by; "Save" returns the order and the
// systems switched off, "Reset" goes back to the catalogue's order.
class CustomizeBodySheet : public CustomizeSheet
{
    Q_OBJECT

public:
    CustomizeBodySheet(const QList<OrganSummary> &summaries, const BodyPanelPrefs &prefs);

    static int listHeightFor(const QSize &window);
    const QStringList &order() const { return _order; }
    const QSet<QString> &hidden() const { return _hidden; }
    void setShown(const QString &code, bool shown);
    // Moves the row at `from` to the drop position, which counts the row itself.
    void move(int from, int dropPosition);
    void reset();
    QAbstractButton *saveButton() const { return _save; }
    QList<ToggleSwitch *> switches() const { return _switches; }
    QString nameOf(const QString &code) const;

protected:
    int listHeight(const QSize &window) const override { return listHeightFor(window); }

private:
    void _renderRows();
    // The drop position under a point of the rows' area.
    int _dropPositionAt(int y) const;

    QList<OrganSummary> _summaries;
    QStringList _order;
    QSet<QString> _hidden;
    QWidget *_rows;
    QVBoxLayout *_rowsLayout;
    QList<ToggleSwitch *> _switches;
    QHash<QString, QAbstractButton *> _grips; // by system code
    QAbstractButton *_save;
};

// Both open over the page; none when the sheet is dismissed.
std::optional<AttentionPrefs> showCustomizeAttentionSheet(QWidget *context, const QList<ObservationRecord> &items,
                                                          const AttentionPrefs &prefs);
std::optional<BodyPanelPrefs> showCustomizeBodySheet(QWidget *context, const QList<OrganSummary> &summaries,
                                                     const BodyPanelPrefs &prefs);

} // namespace corvane
