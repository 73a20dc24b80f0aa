#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace vimbra {

class RequestBody;

// The fixed settings of one client: what it sends as User-Agent, Accept, Accept-Language and
// Connection (an empty value leaves the header out).
struct HttpCliSettings {
    QByteArray agent;
    QByteArray accept;
    QByteArray acceptLanguage;
    QByteArray connection;
    // HTTP/1.1 instead of HTTP/1.0 (the user's own destinations; the two hosts speak 1.0).
    bool http11 = false;

    // HttpCli1, the upload client.
    static HttpCliSettings Uploads();
    // HttpCli2, the version-check client.
    static HttpCliSettings VersionCheck();
};

// How long a dead or stalled peer may hold a request before it fails.
struct HttpTimeouts {
    std::chrono::milliseconds connect{30000};
    // A transfer slower than stallBytesPerSecond for this long fails.
    std::chrono::seconds stall{60};
    long stallBytesPerSecond = 1;
    // The whole request, connect to last byte, may take overallBase plus one second for every
    // overallBytesPerSecond bytes of the request body (begun seconds count whole).
    std::chrono::milliseconds overallBase{120000};
    std::uint64_t overallBytesPerSecond = 8192;
    std::chrono::milliseconds overallFor(std::uint64_t bodyBytes) const;
};

// A blocking HTTP/1.0 client over libcurl. Get() and Post() return when the exchange is over;
// meanwhile the caller's event loop keeps running (a nested QEventLoop), so timers, clicks and
// Abort() are handled. The transfer itself runs on a worker thread; OnSendData and OnCookie are
// delivered on the caller's thread, in order, before the request returns.
//
// A request fails on a connection error, on a timeout, on Abort(), on a final status of 400 or more
// other than 401 and 407, on more than five redirects, on a redirect to anything but http or https,
// on a response body over the size cap, and on a body that cannot be read.
class HttpCli : public QObject {
    Q_OBJECT
public:
    explicit HttpCli(HttpCliSettings settings, QObject* parent = nullptr);
    ~HttpCli() override;

    // Per-request settings: they keep their values until set again.
    void setURL(const QByteArray& url) { url_ = url; }
    const QByteArray& URL() const { return url_; }
    // Sent as Referer when not empty.
    void setReference(const QByteArray& reference) { reference_ = reference; }
    const QByteArray& Reference() const { return reference_; }
    // Sent as Cookie when not empty.
    void setCookie(const QByteArray& cookie) { cookie_ = cookie; }
    const QByteArray& Cookie() const { return cookie_; }
    // The Content-Type of a POST.
    void setContentTypePost(const QByteArray& type) { contentTypePost_ = type; }
    const QByteArray& ContentTypePost() const { return contentTypePost_; }

    // The method of a request with a body: POST (the default), PUT or PATCH.
    void setMethod(const QByteArray& method) { method_ = method; }
    // Headers sent besides the fixed ones; one named like a fixed header (User-Agent, Accept,
    // Content-Type, ...) takes its place. Values never carry a line break.
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;
    void setExtraHeaders(const HeaderList& headers) { extraHeaders_ = headers; }
    // With this set, the body of a final answer with a failing status (400 or more) is still
    // handed back in `received` (the request fails all the same), so its message can be read.
    void setKeepFailedAnswer(bool keep) { keepFailedAnswer_ = keep; }

    void setTimeouts(const HttpTimeouts& timeouts) { timeouts_ = timeouts; }
    // The largest response body accepted; a larger one fails the request.
    void setMaxResponseBytes(std::uint64_t bytes) { maxResponse_ = bytes; }
    static constexpr std::uint64_t kDefaultMaxResponseBytes = 16u * 1024u * 1024u;

    // The network library is loaded for a request and unloaded when no request runs, so an idle
    // program does not keep it in memory. Whoever makes a run of requests (a queue of uploads)
    // keeps it loaded in between by holding this; null when it cannot be loaded (each request
    // then fails and says why).
    static std::shared_ptr<const void> KeepOpen();

    // GET URL(). received gets the body of the final response. True on success.
    bool Get(QByteArray& received);
    // POST body to URL() with ContentTypePost(). True on success.
    bool Post(RequestBody& body, QByteArray& received);

    // A transfer of another kind on the same machinery (thread, events, Abort(), timeouts):
    // an SFTP or FTP upload or command, or an HTTP request with options of its own.
    struct Transfer {
        // The protocols URL() may use, as CURLOPT_PROTOCOLS_STR takes them ("sftp", "ftp").
        // With "http,https" the request is built as Get() and Post() build theirs.
        QByteArray protocols = "http,https";
        // Sets the transfer's own options on the curl handle (a CURL*); false when curl refused
        // one. Callbacks it sets run on the transfer thread.
        std::function<bool(void* easy)> setup;
        // HTTP: send only the extra headers (and the body's Content-Type), none of the client's
        // fixed ones (User-Agent, Accept, ...): for requests whose headers are signed.
        bool onlyExtraHeaders = false;
    };
    // Runs the transfer: with upload, HTTP sends it as Post() does and other protocols store it
    // at URL(); without, HTTP makes a GET (setup may change the method) and other protocols do
    // what setup asks. OnSendData reports the upload as for Post(). True on success.
    bool Perform(const Transfer& transfer, RequestBody* upload, QByteArray& received);
    // The network library's own code for the last request's end (0 when it went well), for
    // callers of Perform() that tell the reasons of their protocol apart.
    int transferCode() const { return transferCode_; }
    // Ends the running request at once (it fails); does nothing when none runs or its transfer
    // is already over. A request also ends as aborted when the application quits meanwhile.
    // Destroying the client during a request ends it too: the waiting caller gets false back.
    void Abort();
    bool busy() const { return job_ != nullptr; }

    // About the last request: the final status code (0 when none was received), why it failed,
    // and whether it failed because its body could not be read.
    long statusCode() const { return status_; }
    const QString& errorText() const { return error_; }
    bool bodyReadFailed() const { return bodyReadFailed_; }
    // Why the last request failed, in kinds a caller can put in its own words.
    enum class Failure {
        None,
        Connect,  // no connection could be made (name not found, refused)
        Timeout,  // a connect, a stalled transfer or the whole request took too long
        Dropped,  // the connection ended before a whole answer came
        TooLarge, // the answer is larger than the size cap
        Status,   // a final status of 400 or more
        Tls,      // the secure connection could not be made or its certificate not verified
        Redirect, // a redirect to something else than http or https, or too many of them
        Aborted,
        BodyRead, // the request body could not be read
        Other
    };
    Failure failure() const { return failure_; }
    // The header lines of the final answer (redirects left out), names as received.
    const HeaderList& answerHeaders() const { return answerHeaders_; }
    // The address the final answer came from, after redirects.
    const QByteArray& answerURL() const { return answerUrl_; }

    // Once for each piece of a POST body handed to the connection, with its length.
    std::function<void(std::int64_t length)> OnSendData;
    // Once for each Set-Cookie header of every response (redirects included), with its value.
    std::function<void(const QByteArray& value)> OnCookie;

    // One running request (defined in the .cpp file).
    struct Job;

private:
    bool perform(RequestBody* body, QByteArray& received, const Transfer* transfer = nullptr);

    HttpCliSettings settings_;
    QByteArray url_;
    QByteArray reference_;
    QByteArray cookie_;
    QByteArray contentTypePost_ = "application/x-www-form-urlencoded";
    QByteArray method_ = "POST";
    HeaderList extraHeaders_;
    bool keepFailedAnswer_ = false;
    HttpTimeouts timeouts_;
    std::uint64_t maxResponse_ = kDefaultMaxResponseBytes;

    std::shared_ptr<Job> job_;
    long status_ = 0;
    QString error_;
    bool bodyReadFailed_ = false;
    Failure failure_ = Failure::None;
    int transferCode_ = 0;
    HeaderList answerHeaders_;
    QByteArray answerUrl_;
};

} // namespace vimbra
