/*
 * Declares the page's state and the calls that change it: which body systems are selected, which
 * record kinds are included and the range of days. The choices stay in the page's own members
 * until buildFilter() gathers them into a PresenterFilter, which is none without an active
 * profile. The setters are public, so the page can be driven from code without its widgets.
 */
#pragma once

#include "data/catalog_queries.h"
#include "features/presenter/presenter_filter.h"
#include "platform/file_services.h"
#include "security/app_lock_controller.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace corvane {

class AppLockController;

// "Present to doctor": choose the body systems, the kinds of records and
// the days to show, then start the presentation over this page.
class PresenterSetupScreen : public QWidget
{
    Q_OBJECT

public:
    PresenterSetupScreen(LocalStore &store, AppLockController *lock, FileServices files = FileServices::system(),
                         QWidget *parent = nullptr);

    // None without an active profile.
    std::optional<PresenterFilter> buildFilter() const;
    bool canStart() const;
    void start();

    const QList<BodySystem> &systems() const { return _systems; }
    void setSelected(const QString &code, bool on);
    void selectAll();
    void selectNone();
    void setIncluded(bool labs, bool visits, bool treatments, bool attachments);
    void setRange(const std::optional<QDate> &from, const std::optional<QDate> &to);

private:
    void _load();
    void _render();
    QString _profileName() const;
    void _pickFrom();
    void _pickTo();

    // Held by reference, so the store must outlive the page.
    LocalStore &_store;
    // Turns null by itself if the controller is destroyed before this page.
    QPointer<AppLockController> _lock;
    FileServices _files;
    QList<BodySystem> _systems;
    QSet<QString> _selection;
    bool _labs = true;
    bool _visits = true;
    bool _treatments = true;
    bool _attachments = true;
    // Each end is optional on its own, so a range may be open on one side or on both.
    std::optional<QDate> _from;
    std::optional<QDate> _to;
    bool _loading = true;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
};

} // namespace corvane
