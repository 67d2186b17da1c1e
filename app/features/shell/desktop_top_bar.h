#pragma once

#include <QWidget>

class QHBoxLayout;
class QLineEdit;

namespace corvane {

class TextLabel;

// Which set of actions the top bar offers.
enum class TopMode {
    addReport,
    records,
    health,
    family,
    careMedicine,
    careReminder,
    careVisit,
    careDoctor,
    today,
    habits,
    notes,
};

// The bar above the current page: its title and subtitle, the dose-wait chip
// and the page's own actions. The buttons only ask; the shell decides.
class DesktopTopBar : public QWidget
{
    Q_OBJECT

public:
    // The search field is the shell's; the bar shows it in notes mode.
    DesktopTopBar(QLineEdit *notesSearch, QWidget *parent = nullptr);

    void setState(const QString &title, const QString &subtitle, TopMode mode);
    QString title() const;
    QString subtitle() const;
    TopMode mode() const { return _mode; }
    // The action buttons of the current mode, left to right.
    QList<QWidget *> actions() const;

Q_SIGNALS:
    void addReport();
    void addRecordVisit();
    void addMedicine();
    void addReminder();
    void newHabit();
    void newNote();
    void addVisit();
    void addDoctor();
    void addFamilyMember();
    void openDoseWait();
    void openSettings();

private:
    void _buildActions();

    TextLabel *_title;
    TextLabel *_subtitle;
    QHBoxLayout *_actionRow;
    QLineEdit *_notesSearch;
    TopMode _mode = TopMode::addReport;
    bool _built = false;
};

} // namespace corvane
