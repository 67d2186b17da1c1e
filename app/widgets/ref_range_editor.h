#pragma once

#include "widgets/ref_range_edit_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class LocalStore;
class TextLabel;

// Edits the reference range or bands of one reading: a "Range" selector
// (Single, Stage, Condition), the limits or band rows of the chosen mode and
// chips with the ranges earlier reports of the test carried. Everything
// edited lives in state(); the owner reads snapshot() when it saves.
// setEnabled(false) makes every control inert.
class RefRangeEditor : public QWidget
{
    Q_OBJECT

public:
    explicit RefRangeEditor(RefRangeEditState state, QWidget *parent = nullptr);
    // A reading from a report: its printed limits or bands, with the family's
    // earlier ranges of the test (refRangeStateForLine).
    RefRangeEditor(const LocalStore &store, const QString &code, std::optional<double> low,
                   std::optional<double> high, const std::optional<QList<RefBand>> &bands,
                   QWidget *parent = nullptr);
    ~RefRangeEditor() override;

    const RefRangeEditState &state() const { return _state; }
    // Shows another state, for instance one whose applying condition the
    // owner chose; emits nothing.
    void setState(RefRangeEditState state);

    // In a row of plain fields: in the Single mode a low selector and Low and
    // High as plain fields stand in one line, as high as a plain field. Off
    // by default.
    void setCompact(bool compact);
    bool isCompact() const { return _compact; }

    // The test the range belongs to. Where several tests' ranges share a
    // screen, a screen reader hears each repeated control with it ("Range
    // Calcium", "Band Calcium Stage 1").
    void setRowName(const QString &name);

    // What the reading stores: low, high and bands.
    RefRangeSnapshot snapshot() const { return _state.snapshot(); }
    bool hasSelectedCondition() const { return _state.hasSelectedCondition(); }

Q_SIGNALS:
    // After every change the user makes to the state. The editor is still
    // running when it emits: an owner that replaces it uses deleteLater().
    void changed();

private:
    void _rebuild();
    QWidget *_buildContent();
    QWidget *_buildSingle(QWidget *modeField);
    QWidget *_buildBands();
    QWidget *_buildBandRow(qsizetype index);
    QWidget *_chipRow(const QString &caption, const QStringList &labels, const QString &name,
                      const std::function<void(qsizetype)> &apply);

    void _chooseMode(RefRangeMode mode);
    void _refreshConditionHint();
    // Applies a change the user made and tells the owner; a structural one
    // rebuilds the rows first.
    void _commit(bool rebuild);

    RefRangeEditState _state;
    QVBoxLayout *_layout;
    QWidget *_content = nullptr;
    QPointer<TextLabel> _conditionHint;
    bool _compact = false;
    QString _rowName;
};

} // namespace corvane
