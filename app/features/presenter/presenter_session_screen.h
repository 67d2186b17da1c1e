#pragma once

#include "features/presenter/presenter_filter.h"
#include "platform/file_services.h"
#include "security/app_lock_controller.h"
#include "widgets/navigator.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

class AppLockController;

// The full-screen, read-only view a clinician reads: the labs, visits and
// treatments that pass the filter, taken once at the start, with their
// files. Esc, Alt+Left, "End presentation" and closing the window all ask
// before ending; with the app lock on, ending locks the app, so the device
// goes back to the household's records only with the PIN.
class PresenterSessionScreen : public Route
{
    Q_OBJECT

public:
    // The lock may be null (no lock to honour).
    PresenterSessionScreen(LocalStore &store, const PresenterFilter &filter, AppLockController *lock,
                           FileServices files = FileServices::system(), QWidget *parent = nullptr);
    ~PresenterSessionScreen() override;

    const PresenterSnapshot &snapshot() const { return _snapshot; }
    bool isLoading() const { return _loading; }

    // Asks "End presentation?" and ends it on "End"; true when it ended.
    bool requestEnd();
    void openAttachment(const AttachmentRecord &attachment);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _load();
    void _render();
    bool _confirmEnd();
    void _enterFullScreen();
    void _leaveFullScreen();
    QWidget *_labSection();
    QWidget *_visitSection();
    QWidget *_treatmentSection();
    QWidget *_attTile(const AttachmentRecord &attachment);

    LocalStore &_store;
    PresenterFilter _filter;
    QPointer<AppLockController> _lock;
    FileServices _files;
    PresenterSnapshot _snapshot;
    bool _loading = true;
    bool _loadFailed = false;
    bool _asking = false;
    QPointer<QWidget> _window;
    Qt::WindowStates _windowStateBefore;
    bool _fullScreen = false;
    QWidget *_body = nullptr;
};

} // namespace corvane
