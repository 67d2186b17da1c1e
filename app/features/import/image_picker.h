#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace corvane {

// A file the user chose, with its contents when they could be read.
struct PickedFile
{
    QString name;
    QString path;
    QByteArray bytes;
};

// Lets the user choose one existing file.
class ImagePicker
{
public:
    virtual ~ImagePicker() = default;
    // `extensions` without dots ("png"); none when the user cancels.
    virtual std::optional<PickedFile> pickOne(const QStringList &extensions) = 0;
};

// The platform's open-file dialog.
class DialogImagePicker final : public ImagePicker
{
public:
    explicit DialogImagePicker(QWidget *parent = nullptr);
    std::optional<PickedFile> pickOne(const QStringList &extensions) override;

private:
    QWidget *_parent;
};

} // namespace corvane
