#pragma once
#include "platform/ContextMenus.h"

#include <QFileDevice>
#include <QString>
#include <vector>

namespace vimbra {

// The "Upload to ..." entries for pictures in the user's data folder, one set per ticked host:
// a Dolphin service menu (kio/servicemenus), a Nautilus script (nautilus/scripts) and an
// "Open With" desktop entry (applications) that other file managers list. Each runs
// `vimbra-send -- FILE... vimbra` (or `korvel`); while either is there, the same three for
// "Edit and upload" run `vimbra-send --edit -- FILE...`. Every file we write carries a mark; a
// file without it, or one that is not a plain file, is never replaced or removed.
class FileManagerEntries final : public ContextMenus {
public:
    // One file of a host's entries.
    struct Entry {
        QString path; // absolute
        QByteArray content;
        QFileDevice::Permissions permissions;
    };

    // dataFolder: the user's data folder (XDG data home); sender: vimbra-send's absolute path.
    FileManagerEntries(QString dataFolder, QString sender);

    void Apply(bool vimbra, bool korvel) override;

    // The files of one host's entries; `host` is "vimbra", "korvel" or "edit".
    std::vector<Entry> Entries(const QString& host) const;

    // Whether the file at `path` is one we wrote for `host`.
    static bool IsOurs(const QString& path, const QString& host);

private:
    void Write(const Entry& entry, const QString& host) const;
    static void Remove(const QString& path, const QString& host);

    QString dataFolder_;
    QString sender_;
};

} // namespace vimbra
