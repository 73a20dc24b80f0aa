#pragma once
#include <QString>

namespace vimbra {

// Hands an address, a file or a folder to the desktop.
class ShellOpen {
public:
    virtual ~ShellOpen() = default;
    // Opens a web address in the default browser. Only http and https addresses are opened;
    // false for anything else or when the desktop refuses.
    virtual bool openUrl(const QString& address) = 0;
    // Opens a local file or folder with its default program.
    virtual bool openPath(const QString& path) = 0;

    // True when the text is an absolute http or https address.
    static bool isWebAddress(const QString& address);
    // Said when the desktop could start no browser for a web address.
    static QString noBrowserText() {
        return QStringLiteral("No web browser could be started (install xdg-utils)");
    }
};

} // namespace vimbra
