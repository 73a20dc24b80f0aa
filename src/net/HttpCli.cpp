#include "net/HttpCli.h"

#include "net/CurlHandles.h"
#include "net/RequestBody.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace vimbra {

std::chrono::milliseconds HttpTimeouts::overallFor(std::uint64_t bodyBytes) const {
    // Whole seconds, rounded up, and never more than a month: the sum stays far from overflow.
    constexpr std::uint64_t kMonth = 31ull * 24 * 3600;
    const std::uint64_t rate = std::max<std::uint64_t>(overallBytesPerSecond, 1);
    const std::uint64_t seconds = bodyBytes / rate + (bodyBytes % rate != 0 ? 1 : 0);
    return overallBase + std::chrono::seconds(static_cast<std::int64_t>(std::min(seconds, kMonth)));
}

HttpCliSettings HttpCliSettings::Uploads() {
    return {"Mozilla/5.0 (Windows; U; Windows NT 6.0; en-US; rv:1.9.0.3) Gecko/2008092417 "
            "Firefox/3.0.3",
            "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", "en-us,en;q=0.5",
            "keep-alive"};
}

HttpCliSettings HttpCliSettings::VersionCheck() {
    return {"Mozilla/4.0 (compatible; ICS)",
            "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*",
            {},
            {}};
}

// One request: the curl handles and what the transfer thread shares with the caller's thread.
// The transfer thread hands events to the caller's thread through `relay`; whatever is still
// queued for it when the request returns is dropped with it.
struct HttpCli::Job {
    // Declared first, so it is let go after the handles below are cleaned up.
    curl::Hold library;
    HttpCli* owner = nullptr;
    RequestBody* body = nullptr;
    std::uint64_t maxResponse = 0;
    curl::Easy easy;
    curl::Multi multi;
    curl::Slist headers;
    QByteArray url;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Written by the transfer thread, read by the caller after join().
    QByteArray received;
    HttpCli::HeaderList answerHeaders; // of the latest answer
    CURLcode result = CURLE_OK;
    bool tooLarge = false;
    bool readFailed = false;
    // Set by the transfer thread when Abort() cut the transfer short (an Abort() that comes
    // after the transfer ended leaves it unset).
    bool stoppedByAbort = false;
    std::atomic<bool> aborted{false};
    // Caller's thread only.
    bool finished = false;
    bool clientGone = false; // the client was destroyed while the caller waited
    QEventLoop loop;
    QObject relay;
    std::thread thread;

    ~Job() {
        if (multi && easy)
            curl::Lib().multi_remove_handle(multi.get(), easy.get());
    }

    // Runs call on the caller's thread, unless the client is gone by then.
    void post(std::function<void()> call) {
        QMetaObject::invokeMethod(
            &relay,
            [this, call = std::move(call)] {
                if (!clientGone)
                    call();
            },
            Qt::QueuedConnection);
    }
    // Asks the transfer thread to stop and waits for it.
    void stop() {
        aborted.store(true);
        curl::Lib().multi_wakeup(multi.get());
        if (thread.joinable())
            thread.join();
    }
    void run();
};

std::shared_ptr<const void> HttpCli::KeepOpen() {
    return curl::Acquire();
}

namespace {

// libcurl callbacks; userdata is the Job.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* userdata) {
    auto* job = static_cast<HttpCli::Job*>(userdata);
    const std::size_t n = size * count;
    if (job->aborted.load()) {
        job->stoppedByAbort = true;
        return 0;
    }
    if (static_cast<std::uint64_t>(job->received.size()) + n > job->maxResponse) {
        job->tooLarge = true;
        return 0;
    }
    job->received.append(data, static_cast<qsizetype>(n));
    return n;
}

std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* userdata) {
    auto* job = static_cast<HttpCli::Job*>(userdata);
    const std::size_t n = size * count;
    static constexpr char kSetCookie[] = "set-cookie:";
    constexpr qsizetype kLen = sizeof(kSetCookie) - 1;
    const QByteArray line(data, static_cast<qsizetype>(n));
    // A status line starts the headers of the next answer (after a redirect or a 100 Continue).
    constexpr qsizetype kMaxKept = 200;
    if (line.startsWith("HTTP/")) {
        job->answerHeaders.clear();
    } else if (const qsizetype colon = line.indexOf(':');
               colon > 0 && job->answerHeaders.size() < kMaxKept) {
        job->answerHeaders.append({line.first(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (line.size() > kLen && line.first(kLen).toLower() == kSetCookie) {
        const QByteArray value = line.mid(kLen).trimmed();
        HttpCli* owner = job->owner;
        job->post([owner, value] {
            // A copy: the handler may destroy the client.
            if (const auto handler = owner->OnCookie)
                handler(value);
        });
    }
    return n;
}

std::size_t ReadRequestBody(char* buffer, std::size_t size, std::size_t count, void* userdata) {
    auto* job = static_cast<HttpCli::Job*>(userdata);
    if (job->aborted.load()) {
        job->stoppedByAbort = true;
        return CURL_READFUNC_ABORT;
    }
    const std::int64_t got = job->body->read(buffer, size * count);
    if (got < 0) {
        job->readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    if (got > 0) {
        HttpCli* owner = job->owner;
        job->post([owner, got] {
            if (const auto handler = owner->OnSendData)
                handler(got);
        });
    }
    return static_cast<std::size_t>(got);
}

int SeekRequestBody(void* userdata, curl_off_t offset, int origin) {
    auto* job = static_cast<HttpCli::Job*>(userdata);
    if (origin == SEEK_SET && offset == 0 && job->body->rewind())
        return CURL_SEEKFUNC_OK;
    return CURL_SEEKFUNC_CANTSEEK;
}

int TransferInfo(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* job = static_cast<HttpCli::Job*>(userdata);
    if (!job->aborted.load())
        return 0;
    job->stoppedByAbort = true;
    return 1;
}

// A header value never carries a line break (a value from a page cannot add headers).
QByteArray OneLine(QByteArray text) {
    return text.replace('\r', QByteArray()).replace('\n', QByteArray()).replace('\0', QByteArray());
}

QByteArray HeaderLine(const QByteArray& name, const QByteArray& value) {
    return name + ": " + OneLine(value);
}

// Sets every option of a request; the name of the first option curl refused, or nullptr.
class Options {
public:
    explicit Options(CURL* easy) : easy_(easy) {}
    template <typename T> Options& set(CURLoption option, const char* name, T value) {
        if (!failed_ && curl::Lib().easy_setopt(easy_, option, value) != CURLE_OK)
            failed_ = name;
        return *this;
    }
    const char* failed() const { return failed_; }

private:
    CURL* easy_;
    const char* failed_ = nullptr;
};

#define VIMBRA_OPT(o) o, #o

HttpCli::Failure FailureOf(CURLcode code) {
    using F = HttpCli::Failure;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return F::Connect;
    case CURLE_OPERATION_TIMEDOUT:
        return F::Timeout;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return F::Dropped;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return F::Tls;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
        return F::Redirect;
    default:
        return F::Other;
    }
}

// Whether one of the extra headers is named `name` (header names ignore letter case).
bool Overridden(const HttpCli::HeaderList& extra, const char* name) {
    return std::any_of(extra.begin(), extra.end(), [name](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

void HttpCli::Job::run() {
    int running = 1;
    while (!aborted.load()) {
        if (curl::Lib().multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0)
            break;
        if (curl::Lib().multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    if (running == 0) {
        // The transfer ended by itself; an Abort() from now on changes nothing.
        int left = 0;
        while (CURLMsg* msg = curl::Lib().multi_info_read(multi.get(), &left)) {
            if (msg->msg == CURLMSG_DONE)
                result = msg->data.result;
        }
    } else if (result == CURLE_OK) {
        stoppedByAbort = true;
        result = CURLE_ABORTED_BY_CALLBACK;
    }
    post([this] {
        finished = true;
        loop.quit();
    });
}

HttpCli::HttpCli(HttpCliSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {}

HttpCli::~HttpCli() {
    // A caller still waiting in perform() returns as soon as control gets back to it, without
    // touching this object again.
    if (job_) {
        job_->clientGone = true;
        job_->loop.quit();
        job_->stop();
    }
}

bool HttpCli::Get(QByteArray& received) {
    return perform(nullptr, received);
}

bool HttpCli::Post(RequestBody& body, QByteArray& received) {
    return perform(&body, received);
}

bool HttpCli::Perform(const Transfer& transfer, RequestBody* upload, QByteArray& received) {
    return perform(upload, received, &transfer);
}

void HttpCli::Abort() {
    if (!job_ || job_->finished)
        return;
    job_->aborted.store(true);
    curl::Lib().multi_wakeup(job_->multi.get());
}

bool HttpCli::perform(RequestBody* body, QByteArray& received, const Transfer* transfer) {
    const bool http = !transfer || transfer->protocols == "http,https";
    received.clear();
    status_ = 0;
    transferCode_ = 0;
    error_.clear();
    bodyReadFailed_ = false;
    failure_ = Failure::Other;
    answerHeaders_.clear();
    answerUrl_.clear();
    if (job_) {
        error_ = QStringLiteral("another request is running");
        return false;
    }
    if (url_.isEmpty()) {
        error_ = QStringLiteral("no address");
        return false;
    }
    auto job = std::make_shared<Job>();
    std::string unavailable;
    job->library = curl::Acquire(&unavailable);
    if (!job->library) {
        error_ = QString::fromStdString(unavailable);
        return false;
    }
    job->owner = this;
    job->body = body;
    job->maxResponse = maxResponse_;
    job->url = url_;
    job->easy.reset(curl::Lib().easy_init());
    job->multi.reset(curl::Lib().multi_init());
    if (!job->easy || !job->multi) {
        error_ = QStringLiteral("cannot start a transfer");
        return false;
    }

    bool listOk = true;
    const auto add = [&](const char* name, const QByteArray& value) {
        if (!Overridden(extraHeaders_, name))
            listOk = listOk && curl::Append(job->headers, HeaderLine(name, value).constData());
    };
    if (!transfer || !transfer->onlyExtraHeaders) {
        add("User-Agent", settings_.agent);
        add("Accept", settings_.accept);
        if (!settings_.acceptLanguage.isEmpty())
            add("Accept-Language", settings_.acceptLanguage);
        if (!settings_.connection.isEmpty())
            add("Connection", settings_.connection);
        if (!reference_.isEmpty())
            add("Referer", reference_);
        if (!cookie_.isEmpty())
            add("Cookie", cookie_);
    }
    if (body) {
        add("Content-Type", contentTypePost_);
        // (A signed request keeps curl's own Expect: an empty one would be signed, not sent.)
        if (!transfer || !transfer->onlyExtraHeaders)
            listOk = listOk && curl::Append(job->headers, "Expect:");
    }
    for (const auto& [name, value] : extraHeaders_) {
        const QByteArray cleanName = OneLine(name).trimmed();
        if (!cleanName.isEmpty() && !cleanName.contains(':'))
            listOk = listOk && curl::Append(job->headers, HeaderLine(cleanName, value).constData());
    }
    if (!listOk) {
        error_ = QStringLiteral("out of memory");
        return false;
    }

    CURL* e = job->easy.get();
    Job* self = job.get();
    Options opt(e);
    opt.set(VIMBRA_OPT(CURLOPT_URL), job->url.constData())
        .set(VIMBRA_OPT(CURLOPT_PROTOCOLS_STR),
             http ? "http,https" : transfer->protocols.constData());
    if (http)
        opt.set(VIMBRA_OPT(CURLOPT_REDIR_PROTOCOLS_STR), "http,https")
            .set(
                VIMBRA_OPT(CURLOPT_HTTP_VERSION),
                static_cast<long>(settings_.http11 ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0))
            .set(VIMBRA_OPT(CURLOPT_FOLLOWLOCATION), 1L)
            .set(VIMBRA_OPT(CURLOPT_MAXREDIRS), 5L)
            .set(VIMBRA_OPT(CURLOPT_HTTPHEADER), job->headers.get())
            .set(VIMBRA_OPT(CURLOPT_HEADERFUNCTION), &ReadHeader)
            .set(VIMBRA_OPT(CURLOPT_HEADERDATA), static_cast<void*>(self));
    opt.set(VIMBRA_OPT(CURLOPT_NOSIGNAL), 1L)
        .set(VIMBRA_OPT(CURLOPT_PROXY), "")
        .set(VIMBRA_OPT(CURLOPT_CONNECTTIMEOUT_MS), static_cast<long>(timeouts_.connect.count()))
        .set(VIMBRA_OPT(CURLOPT_LOW_SPEED_LIMIT), timeouts_.stallBytesPerSecond)
        .set(VIMBRA_OPT(CURLOPT_LOW_SPEED_TIME), static_cast<long>(timeouts_.stall.count()))
        .set(VIMBRA_OPT(CURLOPT_TIMEOUT_MS),
             static_cast<long>(timeouts_.overallFor(body ? body->size() : 0).count()))
        .set(VIMBRA_OPT(CURLOPT_MAXFILESIZE_LARGE), static_cast<curl_off_t>(maxResponse_))
        .set(VIMBRA_OPT(CURLOPT_ERRORBUFFER), job->errorBuffer)
        .set(VIMBRA_OPT(CURLOPT_WRITEFUNCTION), &WriteBody)
        .set(VIMBRA_OPT(CURLOPT_WRITEDATA), static_cast<void*>(self))
        .set(VIMBRA_OPT(CURLOPT_XFERINFOFUNCTION), &TransferInfo)
        .set(VIMBRA_OPT(CURLOPT_XFERINFODATA), static_cast<void*>(self))
        .set(VIMBRA_OPT(CURLOPT_NOPROGRESS), 0L);
    if (body && !http) {
        opt.set(VIMBRA_OPT(CURLOPT_UPLOAD), 1L)
            .set(VIMBRA_OPT(CURLOPT_INFILESIZE_LARGE), static_cast<curl_off_t>(body->size()))
            .set(VIMBRA_OPT(CURLOPT_READFUNCTION), &ReadRequestBody)
            .set(VIMBRA_OPT(CURLOPT_READDATA), static_cast<void*>(self))
            .set(VIMBRA_OPT(CURLOPT_UPLOAD_BUFFERSIZE), 512L * 1024L);
        body->rewind();
    } else if (body) {
        opt.set(VIMBRA_OPT(CURLOPT_POST), 1L)
            .set(VIMBRA_OPT(CURLOPT_POSTFIELDSIZE_LARGE), static_cast<curl_off_t>(body->size()))
            .set(VIMBRA_OPT(CURLOPT_READFUNCTION), &ReadRequestBody)
            .set(VIMBRA_OPT(CURLOPT_READDATA), static_cast<void*>(self))
            .set(VIMBRA_OPT(CURLOPT_SEEKFUNCTION), &SeekRequestBody)
            .set(VIMBRA_OPT(CURLOPT_SEEKDATA), static_cast<void*>(self))
            .set(VIMBRA_OPT(CURLOPT_UPLOAD_BUFFERSIZE), 512L * 1024L);
        if (method_ != "POST")
            opt.set(VIMBRA_OPT(CURLOPT_CUSTOMREQUEST), method_.constData());
        body->rewind();
    } else if (http) {
        opt.set(VIMBRA_OPT(CURLOPT_HTTPGET), 1L);
    }
    if (opt.failed()) {
        error_ = QStringLiteral("curl refused %1").arg(QLatin1String(opt.failed()));
        return false;
    }
    if (transfer && transfer->setup && !transfer->setup(e)) {
        error_ = QStringLiteral("curl refused an option of the transfer");
        return false;
    }
    if (curl::Lib().multi_add_handle(job->multi.get(), e) != CURLM_OK) {
        error_ = QStringLiteral("cannot start a transfer");
        return false;
    }

    job_ = job;
    job->thread = std::thread([self] { self->run(); });
    // The loop ends when the transfer thread is done or the client is destroyed. It also returns
    // once the application quits, and from then on every nested loop returns at once without
    // handling events: the transfer is then stopped and its thread joined here.
    job->loop.exec();
    if (job->clientGone)
        return false;
    job->stop();
    // Events the transfer queued that the loop did not get to, in order.
    QCoreApplication::sendPostedEvents(&job->relay, QEvent::MetaCall);
    if (job->clientGone)
        return false;
    job_.reset();

    long status = 0;
    curl::Lib().easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    status_ = status;
    answerHeaders_ = std::move(job->answerHeaders);
    if (const char* effective = nullptr;
        curl::Lib().easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        answerUrl_ = effective;
    if (job->stoppedByAbort) {
        failure_ = Failure::Aborted;
        error_ = QStringLiteral("aborted");
        return false;
    }
    if (job->readFailed) {
        failure_ = Failure::BodyRead;
        bodyReadFailed_ = true;
        error_ = QStringLiteral("the request body could not be read");
        return false;
    }
    if (job->tooLarge || job->result == CURLE_FILESIZE_EXCEEDED) {
        failure_ = Failure::TooLarge;
        error_ = QStringLiteral("the answer is larger than %1 bytes").arg(maxResponse_);
        return false;
    }
    transferCode_ = static_cast<int>(job->result);
    if (job->result != CURLE_OK) {
        failure_ = FailureOf(job->result);
        error_ = QString::fromUtf8(job->errorBuffer[0] ? job->errorBuffer
                                                       : curl::Lib().easy_strerror(job->result));
        return false;
    }
    if (http && status >= 400 && status != 401 && status != 407) {
        failure_ = Failure::Status;
        error_ = QStringLiteral("HTTP status %1").arg(status);
        if (keepFailedAnswer_)
            received = std::move(job->received);
        return false;
    }
    failure_ = Failure::None;
    received = std::move(job->received);
    return true;
}

} // namespace vimbra
