#pragma once
// Destinations kept as one file each in a folder of the program's configuration,
// <config>/VimbraUploader/destinations/. The folder is private (0700) and each file is written
// whole (a new file renamed into place) with mode 0600, since a description may hold a token.
// A file's name is made from the destination's name but never is it: only letters, digits,
// "-" and "_" remain, followed by a hash of the whole name.
#include "hosts/destinations/DestinationStore.h"

namespace vimbra::destinations {

// The folder under the user's configuration folder (XDG_CONFIG_HOME honoured).
QString DefaultDestinationFolder();

// The file name a destination of that name is kept in ("My host" -> "My_host-1a2b3c4d.json").
QString SafeFileName(const QString& name);

class DestinationFolder final : public DestinationStore {
public:
    explicit DestinationFolder(QString folder);

    QStringList names() const override;
    std::optional<Destination> find(const QString& name, QString* error) const override;
    std::optional<QString> add(Destination destination, QString* error) override;
    std::optional<QString> replace(const QString& name, Destination destination,
                                   QString* error) override;
    bool remove(const QString& name, QString* error) override;

private:
    struct Kept {
        QString path;
        Destination destination;
    };
    // Every destination that can be read, with the files that cannot in errors.
    std::vector<Kept> readAll(QStringList* errors) const;
    // Writes the destination's file (a new file renamed into place, mode 0600).
    bool write(const Destination& destination, QString* error);
    QString folder_;
};

} // namespace vimbra::destinations
