#pragma once

#include <QWidget>

namespace corvane {

// The stand-in for a page whose own screen is still being built. It shows
// the page's name, and reports every operation the frame asks of it.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderPage(const QString &name, QWidget *parent = nullptr);

    QString name() const { return _name; }

Q_SIGNALS:
    // "load", "promptAdd", "openTool:countdown", …
    void operationCalled(const QString &operation);

protected:
    void _called(const QString &operation) { Q_EMIT operationCalled(operation); }

private:
    QString _name;
};

} // namespace corvane
