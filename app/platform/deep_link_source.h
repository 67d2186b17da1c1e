#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace corvane {

// Links in the application's own URI scheme ("corvane:"): the one that
// started the application, then each one that arrives while it runs.
class DeepLinkSource : public QObject
{
    Q_OBJECT

public:
    // May throw; callers treat a failure as no link.
    virtual std::optional<QString> initialLink() = 0;

Q_SIGNALS:
    void linkReceived(const QString &link);

protected:
    explicit DeepLinkSource(QObject *parent = nullptr)
        : QObject(parent)
    { }
};

} // namespace corvane
