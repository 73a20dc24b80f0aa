#pragma once
// The two host routines. Each sends one picture file and leaves the picture's address in
// LastUploadUrl; true when the host accepted the picture and an address was found, an address
// being only what IsWebAddress accepts (an answer's link that is not one fails). They show
// their own messages; a picture file that cannot be opened or read throws FileError instead
// (the caller reports it and counts the upload as failed).
#include "hosts/FileError.h"
#include "storage/HostAddresses.h"

#include <QChar>
#include <QString>

namespace vimbra {

class HttpCli;
class HostWindow;
class Dialogs;
class TaskbarProgressOps;

// Everything a host routine works with. HttpCli1's events must be bound to the same window and
// taskbar (BindHttpCli1Events).
struct HostUploadContext {
    HttpCli& HttpCli1;
    HostWindow& window;
    Dialogs& dialogs;
    TaskbarProgressOps& taskbar;
    HostAddresses hosts;
    // The decimal separator of SizeText, taken once from the user's locale.
    QChar decimalSeparator = QLatin1Char('.');
};

// The Vimbra host: home page, form POST, and the view page when `directlink` is ticked.
bool UploadToVimbra(HostUploadContext& ctx, const QString& path);
// The Korvel host: home page for its cookies, then the form POST.
bool UploadToKorvel(HostUploadContext& ctx, const QString& path);

} // namespace vimbra
