#include "HostEmulator.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace vimbra::hostemu {

const std::vector<std::string>& markerNames() {
    static const std::vector<std::string> names{"form",   "uid", "upk",  "view", "link",
                                                "direct", "ok",  "href", "list", "scheme"};
    return names;
}

const std::vector<std::string>& endpointNames() {
    static const std::vector<std::string> names{"vimbra-home",    "vimbra-upload", "vimbra-view",
                                                "vimbra-picture", "korvel-home",   "korvel-upload",
                                                "korvel-picture", "version"};
    return names;
}

namespace {

// The markers each endpoint's client cannot do without (see Options::faultRate).
std::vector<std::string> VitalMarkers(const std::string& endpoint) {
    if (endpoint == "vimbra-home")
        return {"form", "uid", "upk"};
    if (endpoint == "vimbra-upload")
        return {"view", "link"};
    if (endpoint == "vimbra-view")
        return {"direct"};
    if (endpoint == "korvel-upload")
        return {"ok"};
    return {};
}

bool IsUpload(const std::string& endpoint) {
    return endpoint == "vimbra-upload" || endpoint == "korvel-upload";
}

bool IsHome(const std::string& endpoint) {
    return endpoint == "vimbra-home" || endpoint == "korvel-home";
}

void AppendLine(const std::string& file, const std::string& line) {
    if (file.empty())
        return;
    std::ofstream out(file, std::ios::app);
    out << line << '\n';
}

} // namespace

struct HostEmulator::Impl {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    Options options;
    std::vector<SeenRequest> seen;
    std::vector<StoredUpload> stored;
    std::vector<StoredUpload> acceptedUploads;
    std::mt19937 faultRandom{1};
    int faults = 0;
    std::string vimbraUid, vimbraUpk, vimbraCookie, korvelCookie;
    unsigned counter = 0;
    std::string vimbraBase, korvelBase; // what each host's pages point at

    Options opts() const {
        std::lock_guard lock(mutex);
        return options;
    }

    // The options for one request to the endpoint, with a random fault added to them.
    Options opts(const std::string& endpoint) {
        std::lock_guard lock(mutex);
        Options o = options;
        if (o.faultRate <= 0 || endpoint == "version" || endpoint.ends_with("-picture"))
            return o;
        std::uniform_real_distribution<double> chance(0, 1);
        if (chance(faultRandom) >= o.faultRate)
            return o;
        const std::string host = endpoint.substr(0, endpoint.find('-'));
        std::vector<std::string> kinds{"status", "drop", "slow"};
        if (IsUpload(endpoint))
            kinds.push_back("refuse");
        if (IsHome(endpoint))
            kinds.push_back("stall");
        const std::vector<std::string> markers = VitalMarkers(endpoint);
        if (!markers.empty())
            kinds.push_back("omit");
        const std::string kind =
            kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(faultRandom)];
        std::string detail;
        if (kind == "status") {
            o.status[endpoint] = 500;
            detail = "500";
        } else if (kind == "drop") {
            o.drop.insert(endpoint);
        } else if (kind == "slow") {
            const int ms =
                std::uniform_int_distribution<int>(1, std::max(1, o.faultSlowMs))(faultRandom);
            o.slowMs[endpoint] = ms;
            detail = std::to_string(ms);
        } else if (kind == "stall") {
            o.slowMs[endpoint] = o.stallMs;
            detail = std::to_string(o.stallMs);
        } else if (kind == "refuse") {
            o.refuse.insert(host);
        } else {
            detail = markers[std::uniform_int_distribution<std::size_t>(0, markers.size() -
                                                                               1)(faultRandom)];
            o.omit.insert(detail);
        }
        ++faults;
        AppendLine(o.eventsFile,
                   "fault " + endpoint + " " + kind + (detail.empty() ? "" : " " + detail));
        return o;
    }

    // Keeps an upload whose answer carries its addresses whole.
    void accept(const StoredUpload& up, const Options& o, const std::string& endpoint) {
        if (o.drop.count(endpoint))
            return;
        for (const auto& marker : VitalMarkers(endpoint))
            if (omitted(o, marker.c_str()))
                return;
        std::lock_guard lock(mutex);
        acceptedUploads.push_back(up);
        AppendLine(o.recordFile,
                   up.host + " " + up.id + " " + up.fileName + " " + std::to_string(up.size));
    }
    std::string nextToken() {
        std::lock_guard lock(mutex);
        ++counter;
        return std::to_string(counter) + "x" + std::to_string(std::random_device{}() % 100000);
    }
    bool omitted(const Options& o, const char* marker) const { return o.omit.count(marker) > 0; }

    void record(const std::string& endpoint, const httplib::Request& req) {
        SeenRequest s{endpoint, req.method, req.target, {}};
        for (const auto& [k, v] : req.headers)
            s.headers.emplace(k, v);
        std::lock_guard lock(mutex);
        seen.push_back(std::move(s));
    }

    // Common handling of an endpoint: record, delay, redirect hops, forced status, extra
    // cookies. False when the answer is already decided.
    bool prologue(const std::string& endpoint, const httplib::Request& req, httplib::Response& res,
                  const Options& o) {
        record(endpoint, req);
        AppendLine(o.eventsFile, "request " + endpoint);
        if (auto it = o.slowMs.find(endpoint); it != o.slowMs.end()) {
            AppendLine(o.eventsFile, "wait " + endpoint + " " + std::to_string(it->second));
            std::this_thread::sleep_for(std::chrono::milliseconds(it->second));
        }
        for (int i = 0; i < (o.extraCookies.count(endpoint) ? o.extraCookies.at(endpoint) : 0); ++i)
            res.headers.emplace("Set-Cookie",
                                "extra" + std::to_string(i) + "=" + endpoint + "; path=/");
        if (auto it = o.redirects.find(endpoint); it != o.redirects.end() && req.method == "GET") {
            const int hop = req.has_param("hop") ? std::stoi(req.get_param_value("hop")) : 0;
            if (hop < it->second) {
                httplib::Params params = req.params;
                params.erase("hop");
                params.emplace("hop", std::to_string(hop + 1));
                res.headers.emplace("Set-Cookie", "hop" + std::to_string(hop + 1) + "=1");
                res.set_redirect(req.path + "?" + httplib::detail::params_to_query_str(params));
                return false;
            }
        }
        if (auto it = o.status.find(endpoint); it != o.status.end()) {
            res.status = it->second;
            res.set_content("forced status " + std::to_string(it->second) + "\n", "text/plain");
            return false;
        }
        return true;
    }

    void answer(const std::string& endpoint, httplib::Response& res, const Options& o,
                std::string body, const std::string& type) {
        if (!o.drop.count(endpoint)) {
            res.set_content(body, type);
            return;
        }
        // Announce the whole body, send half of it, then drop the connection.
        const std::size_t full = body.size() + 64;
        auto shared = std::make_shared<std::string>(std::move(body));
        res.set_content_provider(
            full, type, [shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset > 0)
                    return false;
                sink.write(shared->data(), shared->size() / 2);
                return true;
            });
    }

    void servePicture(const std::string& endpoint, const std::string& host,
                      const httplib::Request& req, httplib::Response& res) {
        const Options o = opts();
        if (!prologue(endpoint, req, res, o))
            return;
        const std::string id = req.matches[1];
        std::string path;
        {
            std::lock_guard lock(mutex);
            for (const auto& s : stored)
                if (s.host == host && s.id == id)
                    path = s.path;
        }
        if (path.empty()) {
            res.status = 404;
            res.set_content("no such picture\n", "text/plain");
            return;
        }
        const auto size = std::filesystem::file_size(path);
        auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
        res.set_content_provider(
            size, "image/jpeg",
            [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::vector<char> buf(std::min<std::size_t>(length, 1 << 16));
                file->seekg(static_cast<std::streamoff>(offset));
                file->read(buf.data(), static_cast<std::streamsize>(buf.size()));
                sink.write(buf.data(), static_cast<std::size_t>(file->gcount()));
                return file->gcount() > 0;
            });
    }

    // Reads a multipart form as it arrives: text fields into `fields`, the file into storeDir.
    bool readForm(const httplib::ContentReader& reader, StoredUpload& up, std::string& problem) {
        std::string current;
        std::ofstream out;
        bool isFile = false;
        const bool ok = reader(
            [&](const httplib::MultipartFormData& part) {
                current = part.name;
                isFile = !part.filename.empty();
                if (isFile) {
                    if (!up.path.empty()) {
                        problem = "more than one file";
                        return false;
                    }
                    if (part.content_type != "image/jpeg")
                        problem = "file part declared as " + part.content_type;
                    up.fileName = part.filename;
                    up.path = opts().storeDir + "/" + up.host + "-" + up.id;
                    out.open(up.path, std::ios::binary | std::ios::trunc);
                    if (!out) {
                        problem = "cannot store the picture";
                        return false;
                    }
                } else {
                    up.fields[current];
                }
                return true;
            },
            [&](const char* data, std::size_t n) {
                if (isFile) {
                    out.write(data, static_cast<std::streamsize>(n));
                    up.size += n;
                } else {
                    up.fields[current].append(data, n);
                }
                return true;
            });
        if (!ok && problem.empty())
            problem = "the form could not be read";
        return ok && problem.empty();
    }

    static std::string check(const StoredUpload& up,
                             const std::vector<std::pair<std::string, std::string>>& expected) {
        for (const auto& [name, value] : expected) {
            auto it = up.fields.find(name);
            if (it == up.fields.end())
                return "field " + name + " missing";
            if (it->second != value)
                return "field " + name + " is \"" + it->second + "\"";
        }
        if (up.path.empty())
            return "no picture";
        return {};
    }

    void routes() {
        server.Get("/vimbra", [this](const httplib::Request& req, httplib::Response& res) {
            const Options o = opts("vimbra-home");
            // The session begins as the request comes: a slow answer whose client gave up must
            // not replace the session of a later request.
            const std::string uid = nextToken(), upk = nextToken(), cookie = nextToken();
            {
                std::lock_guard lock(mutex);
                vimbraUid = uid;
                vimbraUpk = upk;
                vimbraCookie = "vsess=" + cookie;
            }
            if (!prologue("vimbra-home", req, res, o))
                return;
            res.headers.emplace("Set-Cookie", "vsess=" + cookie + "; path=/");
            std::string page = "<html><head><title>Vimbra</title></head><body>\n";
            if (!omitted(o, "form"))
                page += "<form action=\"" + vimbraBase +
                        "/vimbra/upload\" method=\"post\" "
                        "enctype=\"multipart/form-data\">\n";
            if (!omitted(o, "uid"))
                page += "<input type=\"hidden\" name=\"UPLOAD_IDENTIFIER\" id=\"uid\" value=\"" +
                        uid + "\">\n";
            if (!omitted(o, "upk"))
                page += "<input type=\"hidden\" name=\"upk\" value=\"" + upk + "\">\n";
            page += "<input type=\"file\" name=\"the_file\"></form></body></html>\n";
            answer("vimbra-home", res, o, page, "text/html");
        });

        server.Post("/vimbra/upload", [this](const httplib::Request& req, httplib::Response& res,
                                             const httplib::ContentReader& reader) {
            const Options o = opts("vimbra-upload");
            if (!prologue("vimbra-upload", req, res, o)) {
                reader([](const httplib::MultipartFormData&) { return true; },
                       [](const char*, std::size_t) { return true; });
                return;
            }
            StoredUpload up;
            up.host = "vimbra";
            up.id = nextToken();
            std::string problem;
            readForm(reader, up, problem);
            std::string uid, upk, cookie;
            {
                std::lock_guard lock(mutex);
                uid = vimbraUid;
                upk = vimbraUpk;
                cookie = vimbraCookie;
            }
            if (problem.empty())
                problem = check(up, {{"UPLOAD_IDENTIFIER", uid},
                                     {"upk", upk},
                                     {"domain_lang", "en"},
                                     {"action", "upload"},
                                     {"MAX_FILE_SIZE", "500000000"},
                                     {"shareopt", "true"},
                                     {"description", ""},
                                     {"file_type", "image"},
                                     {"dimension", "1600"}});
            if (problem.empty() && (cookie.empty() || req.get_header_value("Cookie").find(cookie) ==
                                                          std::string::npos))
                problem = "session cookie missing";
            std::string page = "<html><body>\n";
            if (!problem.empty() || o.refuse.count("vimbra")) {
                page += "<strong>Upload Failed. " + problem + "</strong>\n";
                if (!problem.empty())
                    std::filesystem::remove(up.path);
            } else {
                {
                    std::lock_guard lock(mutex);
                    stored.push_back(up);
                }
                accept(up, o, "vimbra-upload");
            }
            if (!omitted(o, "view"))
                page += "<p>Use the link below to view your image.</p>\n";
            if (!omitted(o, "link") && problem.empty())
                page += "<strong><a href=\"" + vimbraBase + "/vimbra/view.php?pic=" + up.id +
                        "&s=1\">" + up.fileName + "</a></strong>\n";
            page += "</body></html>\n";
            answer("vimbra-upload", res, o, page, "text/html");
        });

        server.Get("/vimbra/view.php", [this](const httplib::Request& req, httplib::Response& res) {
            const Options o = opts("vimbra-view");
            if (!prologue("vimbra-view", req, res, o))
                return;
            const std::string id = req.get_param_value("pic");
            std::string page = "<html><body>\n";
            if (!omitted(o, "direct"))
                page += "<input type=\"text\" id=\"direct-url\" value=\"" + vimbraBase +
                        "/vimbra/i/" + id + "\">\n";
            page += "</body></html>\n";
            answer("vimbra-view", res, o, page, "text/html");
        });

        server.Get(R"(/vimbra/i/([0-9a-z]+))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       servePicture("vimbra-picture", "vimbra", req, res);
                   });

        server.Get("/korvel", [this](const httplib::Request& req, httplib::Response& res) {
            const Options o = opts("korvel-home");
            // The session cookie comes with every answer of the home page, forced statuses
            // included: only the cookies of this page matter to the client.
            const std::string cookie = nextToken();
            {
                std::lock_guard lock(mutex);
                korvelCookie = "ksess=" + cookie;
            }
            res.headers.emplace("Set-Cookie", "ksess=" + cookie + "; path=/");
            if (!prologue("korvel-home", req, res, o))
                return;
            answer("korvel-home", res, o, "<html><body>Korvel</body></html>\n", "text/html");
        });

        server.Post("/korvel/upload/", [this](const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
            const Options o = opts("korvel-upload");
            if (!prologue("korvel-upload", req, res, o)) {
                reader([](const httplib::MultipartFormData&) { return true; },
                       [](const char*, std::size_t) { return true; });
                return;
            }
            StoredUpload up;
            up.host = "korvel";
            up.id = nextToken();
            std::string problem;
            readForm(reader, up, problem);
            std::string cookie;
            {
                std::lock_guard lock(mutex);
                cookie = korvelCookie;
            }
            if (problem.empty())
                problem = check(up, {{"uploadtype", "on"},
                                     {"url", ""},
                                     {"email", ""},
                                     {"MAX_FILE_SIZE", "13145728"},
                                     {"refer", korvelBase + "/korvel/"},
                                     {"brand", ""},
                                     {"optimage", "resample"},
                                     {"optsize", "resample"},
                                     {"rembar", "0"}});
            if (problem.empty() && up.fileName.size() < 15)
                problem = "file name without the suffix";
            if (problem.empty() && (cookie.empty() || req.get_header_value("Cookie").find(cookie) ==
                                                          std::string::npos))
                problem = "session cookie missing";
            std::string page = "<html><body><a href=\"" + korvelBase + "/korvel/\">Korvel</a>\n";
            if (!problem.empty() || o.refuse.count("korvel")) {
                page += "<p>Upload refused. " + problem + "</p>\n";
                std::filesystem::remove(up.path);
            } else {
                {
                    std::lock_guard lock(mutex);
                    stored.push_back(up);
                }
                accept(up, o, "korvel-upload");
                if (!omitted(o, "ok"))
                    page += "<h1>Upload Successful</h1>\n";
                if (!omitted(o, "href"))
                    page += "<a href=\"" + korvelBase + "/korvel/p/" + up.id + "\">your page</a>\n";
                if (!omitted(o, "list")) {
                    page += "<div class=\"listbox\">";
                    if (!omitted(o, "scheme"))
                        page += "<input value=\"" + korvelBase + "/korvel/i/" + up.id + "\">";
                    page += "</div>\n";
                }
            }
            page += "</body></html>\n";
            answer("korvel-upload", res, o, page, "text/html");
        });

        server.Get(R"(/korvel/i/([0-9a-z]+))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       servePicture("korvel-picture", "korvel", req, res);
                   });

        server.Get("/apps/versioncheck.php",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       // A forced status still carries the version answer, so that a client
                       // that accepts the status can be told apart from one that does not.
                       Options o = opts();
                       const auto forced = o.status.find("version");
                       const int status = forced == o.status.end() ? 200 : forced->second;
                       o.status.erase("version");
                       if (!prologue("version", req, res, o))
                           return;
                       answer("version", res, o, o.versionAnswer, "text/plain");
                       res.status = status;
                   });
    }
};

HostEmulator::HostEmulator(Options options) : impl_(std::make_unique<Impl>()) {
    if (options.storeDir.empty())
        options.storeDir = (std::filesystem::temp_directory_path() / "vimbra-hostemu").string();
    std::filesystem::create_directories(options.storeDir);
    impl_->faultRandom.seed(options.faultSeed);
    impl_->options = std::move(options);
    // An idle kept-alive connection must not hold up stop() for long.
    impl_->server.set_keep_alive_timeout(1);
    impl_->routes();
}

HostEmulator::~HostEmulator() {
    stop();
}

int HostEmulator::start(int port) {
    if (port == 0)
        port_ = impl_->server.bind_to_any_port("127.0.0.1");
    else
        port_ = impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
    if (port_ < 0)
        return -1;
    impl_->vimbraBase = hostBase("vimbra");
    impl_->korvelBase = hostBase("korvel");
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs.
    while (!impl_->server.is_running())
        std::this_thread::yield();
    return port_;
}

void HostEmulator::stop() {
    impl_->server.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

std::string HostEmulator::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::string HostEmulator::hostBase(const std::string& name) const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->options.namedHosts)
        return base();
    return "http://" + name + ".localhost:" + std::to_string(port_);
}

std::vector<std::pair<std::string, std::string>> HostEmulator::configValues() const {
    const std::string v = hostBase("vimbra"), k = hostBase("korvel"), m = hostBase("makerworks");
    return {{"Hosts/VimbraHome", v + "/vimbra"},
            {"Hosts/VimbraView", v + "/vimbra/view.php?pic="},
            {"Hosts/KorvelHome", k + "/korvel"},
            {"Hosts/KorvelUpload", k + "/korvel/upload/"},
            {"Hosts/VersionCheck", m + "/apps/versioncheck.php?app=VimbraUploader"},
            {"Hosts/DownloadPage", m + "/vimbra-uploader/"}};
}

std::vector<SeenRequest> HostEmulator::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->seen;
}

std::vector<StoredUpload> HostEmulator::uploads() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->stored;
}

std::vector<StoredUpload> HostEmulator::accepted() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->acceptedUploads;
}

int HostEmulator::faultsInjected() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->faults;
}

void HostEmulator::setOptions(const Options& options) {
    std::lock_guard lock(impl_->mutex);
    const std::string dir = impl_->options.storeDir;
    impl_->options = options;
    if (impl_->options.storeDir.empty())
        impl_->options.storeDir = dir;
}

} // namespace vimbra::hostemu
