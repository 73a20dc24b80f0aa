#pragma once
// Steps both host routines share: fetching a page, sending the form, the failure paths.
#include "hosts/Multipart.h"
#include "hosts/UploadHosts.h"

namespace vimbra::detail {

inline const QString kDQ = QStringLiteral("\"");

// Shows "Load Error" and gives false.
bool LoadError(HostUploadContext& ctx);
// The taskbar error state and "Send Error"; gives false.
bool SendError(HostUploadContext& ctx);
// The host's answer holds a link, but not one the user can be given (IsWebAddress): the taskbar
// error state and "No address received"; gives false.
bool NoAddress(HostUploadContext& ctx);
// GET of url with a fresh receive buffer; the answer as text. On failure "Load Error", false.
bool GetPage(HostUploadContext& ctx, const QString& url, QString& text);
// The opening of a conversation: CookieText emptied, "Contacting <domain>..." shown, then the
// host's home page fetched (GetPage). The Referer and Cookie the last POST was given go with
// that request only when that POST was this host's (its Referer was this home page); otherwise
// they are cleared, so one host's session never reaches the other.
bool OpenConversation(HostUploadContext& ctx, const QString& domain, const QString& homeUrl,
                      QString& page);
// The sending part of a conversation: the status text, Cookie = CookieText, the body with the
// picture, the progress bar and taskbar reset, then the POST to url with the given Referer. On
// failure "Send Error" (taskbar error), false; a picture that cannot be read throws FileError.
bool PostForm(HostUploadContext& ctx, MultipartForm& form, const QString& path,
              const QString& referer, const QString& url, QString& answer);
// The picture file's name without its folder, as sent.
QByteArray FileNameOf(const QString& path);

} // namespace vimbra::detail
