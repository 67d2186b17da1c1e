#pragma once

#include "data/medical_models.h"
#include "data/models.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class LocalStore;
class Route;
class TextLabel;
class TrendPanel;

// The rules of the organ page, apart from its widgets.
namespace organ {

// 3 for critical and out-of-band values, 2 for high and low, 1 for normal, 0 for none.
int weight(const std::optional<ObservationFlag> &flag);

// The latest reading of each of the profile's tests that belong to the
// system, most severe first, then by name. `systems` maps a test's code to
// its body system; tests without one are not linked.
QList<ObservationRecord> linkedReadings(const QList<ObservationRecord> &observations,
                                        const std::optional<QString> &profileId,
                                        const QHash<QString, QString> &systems, const QString &systemCode);

struct StatusChip
{
    QString text; // "2 high", "1 low", "3 in range", "Not tested yet"
    std::optional<ObservationFlag> flag; // the colours; none is neutral

    friend bool operator==(const StatusChip &, const StatusChip &) = default;
};
QList<StatusChip> statusChips(const QList<ObservationRecord> &latest);

// The words of the texts that make an item relevant: pieces of four or more
// letters or digits that are no stop word, and the first five letters of
// longer ones.
QSet<QString> relevanceTokens(const QStringList &texts);
// Whether the item's title, subtitle or kind contains any token.
bool itemMatches(const MedicalItem &item, const QSet<QString> &tokens);
QList<MedicalItem> filterRelevant(const QList<MedicalItem> &items, const QSet<QString> &tokens);

} // namespace organ

// One body system for the active profile: how many of its tests are high,
// low or in range, what the system does, the latest reading of each of its
// tests with the trend of the selected one, and the medicines, conditions
// and family history whose wording relates to it. It loads when it is set up
// and after its own edits; it does not follow the store.
class OrganDetailScreen : public QWidget
{
    Q_OBJECT

public:
    OrganDetailScreen(LocalStore &store, const QString &systemCode, bool desktop = true,
                      QWidget *parent = nullptr);
    ~OrganDetailScreen() override;

    // Pushes the page over the context.
    static Route *open(QWidget *context, LocalStore &store, const QString &systemCode);

    void load();

    const QString &systemCode() const { return _systemCode; }
    const QString &systemName() const { return _systemName; }
    const QList<ObservationRecord> &latest() const { return _latest; }
    const QList<MedicalItem> &medications() const { return _medications; }
    const QList<MedicalItem> &conditions() const { return _conditions; }
    const QList<MedicalItem> &familyHistory() const { return _familyHistory; }
    const std::optional<QString> &whatItDoes() const { return _whatItDoes; }
    const std::optional<QString> &keyTests() const { return _keyTests; }
    bool isLoading() const { return _loading; }
    bool loadFailed() const { return _failed; }
    const std::optional<QString> &selectedCode() const { return _selectedCode; }
    TextLabel *title() const { return _title; }
    TrendPanel *trend() const;

    void select(const QString &parameterCode);
    // The trend panel's actions: manual entry of a reading of the test, or
    // of the values of the reading's report; both reload afterwards.
    void addReading(const QString &parameterCode);
    void editReading(const ObservationRecord &reading);

private:
    void _render();
    QWidget *_content();
    QWidget *_leftColumn();
    QWidget *_testRow(const ObservationRecord &reading);
    QWidget *_relatedPanel();
    QWidget *_trendSide();
    void _openEntry(QWidget *entry);
    // Loads the page again, unless it is gone by then.
    std::function<void()> _reloadIfAlive();

    LocalStore &_store;
    QString _systemCode;
    QString _systemName;
    QList<ObservationRecord> _latest;
    QList<MedicalItem> _medications;
    QList<MedicalItem> _familyHistory;
    QList<MedicalItem> _conditions;
    std::optional<QString> _whatItDoes;
    std::optional<QString> _keyTests;
    bool _loading = true;
    bool _failed = false;
    std::optional<QString> _selectedCode;
    int _loadGeneration = 0;

    TextLabel *_title;
    QStackedWidget *_stack;
    QVBoxLayout *_page;
    QPointer<QWidget> _body;
    QPointer<TrendPanel> _trend;
};

} // namespace corvane
