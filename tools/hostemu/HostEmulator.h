#pragma once
// A loopback stand-in for the two image hosts and the version endpoint, for tests, benchmarks
// and trying the program without the network. Endpoints (names used by the fault switches):
//   vimbra-home     GET  /vimbra                 the upload page: form, hidden inputs, a cookie
//   vimbra-upload   POST /vimbra/upload          the form target; answers with the view link
//   vimbra-view     GET  /vimbra/view.php?pic=   the view page with the direct address
//   vimbra-picture  GET  /vimbra/i/<id>          the stored picture
//   korvel-home     GET  /korvel                 sets a cookie
//   korvel-upload   POST /korvel/upload/         answers with the page and direct addresses
//   korvel-picture  GET  /korvel/i/<id>          the stored picture
//   version         GET  /apps/versioncheck.php  the two-line version answer
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vimbra::hostemu {

struct Options {
    std::string storeDir;                    // where pictures are kept (created if missing)
    std::map<std::string, int> status;       // endpoint -> status code to answer with
    std::set<std::string> refuse;            // "vimbra" / "korvel": the upload is refused
    std::set<std::string> omit;              // markers left out of the pages (see markerNames)
    std::set<std::string> drop;              // endpoints whose answer breaks off mid-body
    std::map<std::string, int> slowMs;       // endpoint -> delay before answering
    std::map<std::string, int> redirects;    // GET endpoint -> redirect hops before the answer
    std::map<std::string, int> extraCookies; // endpoint -> extra Set-Cookie headers
    std::string versionAnswer = "VimbraUploader\r\n215\r\n";
    // Each host under a name of its own that resolves to loopback (vimbra.localhost,
    // korvel.localhost, makerworks.localhost) instead of 127.0.0.1; fixed at start().
    bool namedHosts = false;

    // Random faults: each request to a host endpoint (not the pictures, not the version) gets a
    // fault with this probability (0, the default, never). The fault is drawn from those that
    // make sense for the endpoint: status 500; a refused upload; the answer broken off mid-body;
    // a slow answer (faultSlowMs, random up to that); a stall (stallMs, home pages only, long
    // enough to cancel in); a missing marker the client cannot do without. The same seed and
    // the same requests give the same faults.
    double faultRate = 0;
    unsigned faultSeed = 1;
    int faultSlowMs = 1500;
    int stallMs = 4000;
    // When set, one line per request ("request ENDPOINT"), per injected fault ("fault ENDPOINT
    // KIND [DETAIL]") and, for slow answers and stalls, "wait ENDPOINT MS" as the wait begins.
    std::string eventsFile = {};
    // When set, one line per accepted upload ("HOST ID FILENAME SIZE"): the picture was stored
    // and its answer carries the addresses whole.
    std::string recordFile = {};
};

// Marker names for Options::omit: form uid upk view link direct ok href list scheme.
const std::vector<std::string>& markerNames();
const std::vector<std::string>& endpointNames();

// One request as the emulator saw it.
struct SeenRequest {
    std::string endpoint;
    std::string method;
    std::string target;
    std::multimap<std::string, std::string> headers; // names as sent
};

// One accepted upload.
struct StoredUpload {
    std::string host; // "vimbra" or "korvel"
    std::string id;
    std::map<std::string, std::string> fields; // text fields
    std::string fileName;
    std::string path;
    unsigned long long size = 0;
};

class HostEmulator {
public:
    explicit HostEmulator(Options options);
    ~HostEmulator();
    HostEmulator(const HostEmulator&) = delete;
    HostEmulator& operator=(const HostEmulator&) = delete;

    // Listens on 127.0.0.1 (port 0 picks a free one); the port, or -1 when it cannot bind.
    int start(int port);
    void stop();
    int port() const { return port_; }
    std::string base() const;
    // Where a host's pages point: base(), or http://<name>.localhost:<port> with namedHosts.
    std::string hostBase(const std::string& name) const;

    // The preference-store values ("Hosts/<Name>", value) that point the program here.
    std::vector<std::pair<std::string, std::string>> configValues() const;

    std::vector<SeenRequest> requests() const;
    std::vector<StoredUpload> uploads() const;
    // The uploads whose answer carried their addresses whole, in order (see Options::recordFile).
    std::vector<StoredUpload> accepted() const;
    // How many faults were injected at random.
    int faultsInjected() const;
    // The options can be changed between requests (tests).
    void setOptions(const Options& options);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    int port_ = -1;
};

} // namespace vimbra::hostemu
