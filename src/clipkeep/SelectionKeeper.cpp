#include "clipkeep/SelectionKeeper.h"

#include "clipkeep/IncrementalTransfers.h"
#include "clipkeep/KeptText.h"
#include "clipkeep/VanishedWindows.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace vimbra::clipkeep {

namespace {

// Transfers in chunks going on at once; each holds a copy of the text in the requested form.
constexpr std::size_t kMaxTransfers = 8;
// A requestor that has not taken the next chunk for this long is given up.
constexpr std::chrono::seconds kStallTimeout{10};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// A window destroyed with this object; its display outlives it.
class OwnedWindow {
public:
    OwnedWindow(Display* display, Window window) : display_(display), window_(window) {}
    ~OwnedWindow() { XDestroyWindow(display_, window_); }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    Window id() const { return window_; }

private:
    Display* display_;
    Window window_;
};

} // namespace

struct SelectionKeeper::State {
    DisplayHandle display; // declared first, so that everything below goes before the connection
    std::unique_ptr<VanishedWindows> vanished;
    std::unique_ptr<OwnedWindow> window;
    std::string text;
    Atom clipboard = None;
    Atom targets = None;
    Atom timestamp = None;
    Atom atomType = None;
    Atom integerType = None;
    Atom incr = None;
    Atom stampProperty = None;
    std::vector<std::pair<Atom, std::string>> textTargets;
    Time ownedSince = CurrentTime;
    std::unique_ptr<IncrementalTransfers> transfers;
};

SelectionKeeper::SelectionKeeper(std::unique_ptr<State> state) : state_(std::move(state)) {}
SelectionKeeper::~SelectionKeeper() = default;

std::unique_ptr<SelectionKeeper> SelectionKeeper::Open(std::string utf8,
                                                       const std::string& displayName) {
    auto s = std::make_unique<State>();
    s->display.reset(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!s->display)
        return nullptr;
    Display* d = s->display.get();
    s->vanished = std::make_unique<VanishedWindows>(d);
    s->window = std::make_unique<OwnedWindow>(
        d, XCreateSimpleWindow(d, XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0));
    XSelectInput(d, s->window->id(), PropertyChangeMask);

    std::vector<std::string> names = {"CLIPBOARD", "TARGETS", "TIMESTAMP",           "ATOM",
                                      "INTEGER",   "INCR",    "VIMBRA_CLIPKEEP_TIME"};
    const std::size_t firstText = names.size();
    const std::vector<std::string> textNames = TextTargets(utf8);
    names.insert(names.end(), textNames.begin(), textNames.end());
    std::vector<char*> namePtrs;
    for (std::string& n : names)
        namePtrs.push_back(n.data());
    std::vector<Atom> atoms(names.size(), None);
    if (XInternAtoms(d, namePtrs.data(), static_cast<int>(namePtrs.size()), False, atoms.data()) ==
        0)
        return nullptr;
    s->clipboard = atoms[0];
    s->targets = atoms[1];
    s->timestamp = atoms[2];
    s->atomType = atoms[3];
    s->integerType = atoms[4];
    s->incr = atoms[5];
    s->stampProperty = atoms[6];
    for (std::size_t i = 0; i < textNames.size(); ++i)
        s->textTargets.emplace_back(atoms[firstText + i], textNames[i]);
    s->text = std::move(utf8);
    const long maxRequest = std::max(XExtendedMaxRequestSize(d), XMaxRequestSize(d));
    s->transfers = std::make_unique<IncrementalTransfers>(ChunkBytes(maxRequest), kMaxTransfers,
                                                          kStallTimeout);
    return std::unique_ptr<SelectionKeeper>(new SelectionKeeper(std::move(s)));
}

bool SelectionKeeper::Take() {
    State& s = *state_;
    Display* d = s.display.get();
    const Window w = s.window->id();
    // Selections are taken at a server time; an empty append to our own window yields one.
    XChangeProperty(d, w, s.stampProperty, s.atomType, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(d, w, PropertyChangeMask, &event);
    s.ownedSince = event.xproperty.time;
    XSetSelectionOwner(d, s.clipboard, w, s.ownedSince);
    return XGetSelectionOwner(d, s.clipboard) == w;
}

namespace {

// Writes text into the requestor's property: at once when one property change carries it, else
// announced as INCR, with the chunks following as the requestor deletes the property.
bool WriteText(SelectionKeeper::State& s, Window requestor, Atom property, Atom type,
               std::string bytes) {
    Display* d = s.display.get();
    if (!s.transfers->needsChunks(bytes.size())) {
        XChangeProperty(d, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<int>(bytes.size()));
        return true;
    }
    const long size = static_cast<long>(bytes.size()); // a lower bound of the size, says INCR
    if (!s.transfers->start({requestor, property}, type, std::move(bytes), TransferClock::now()))
        return false;
    // Watched before the answer goes out, so that no deletion is missed; its destruction ends
    // the transfer.
    XSelectInput(d, requestor, PropertyChangeMask | StructureNotifyMask);
    XChangeProperty(d, requestor, property, s.incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    return true;
}

// Writes the answer to one request into the requestor's property; false when refused.
bool WriteAnswer(SelectionKeeper::State& s, const XSelectionRequestEvent& req, Atom property) {
    Display* d = s.display.get();
    if (req.target == s.targets) {
        std::vector<long> list = {static_cast<long>(s.targets), static_cast<long>(s.timestamp)};
        for (const auto& [atom, name] : s.textTargets)
            list.push_back(static_cast<long>(atom));
        XChangeProperty(d, req.requestor, property, s.atomType, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()),
                        static_cast<int>(list.size()));
        return true;
    }
    if (req.target == s.timestamp) {
        const long stamp = static_cast<long>(s.ownedSince);
        XChangeProperty(d, req.requestor, property, s.integerType, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&stamp), 1);
        return true;
    }
    for (const auto& [atom, name] : s.textTargets) {
        if (atom != req.target)
            continue;
        std::optional<TextForm> form = ConvertText(name, s.text);
        if (!form)
            return false;
        // Every announced type is itself one of the offered targets.
        Atom type = None;
        for (const auto& [typeAtom, typeName] : s.textTargets)
            if (typeName == form->type)
                type = typeAtom;
        if (type == None)
            return false;
        return WriteText(s, req.requestor, property, type, std::move(form->bytes));
    }
    return false;
}

void Answer(SelectionKeeper::State& s, const XSelectionRequestEvent& req, bool stillOwner) {
    Display* d = s.display.get();
    XEvent reply{};
    XSelectionEvent& notify = reply.xselection;
    notify.type = SelectionNotify;
    notify.display = d;
    notify.requestor = req.requestor;
    notify.selection = req.selection;
    notify.target = req.target;
    notify.time = req.time;
    notify.property = None;
    // Requests from before the keeper took the clipboard, or after it lost it, are not its to
    // answer; obsolete requestors name no property and get the target's name.
    const bool current = stillOwner && req.selection == s.clipboard &&
                         (req.time == CurrentTime || req.time >= s.ownedSince);
    const Atom property = req.property != None ? req.property : req.target;
    if (current && WriteAnswer(s, req, property))
        notify.property = property;
    XSendEvent(d, req.requestor, False, NoEventMask, &reply);
}

// The requestor has read the property at (window, property): the next chunk goes there.
void SendNextChunk(SelectionKeeper::State& s, Window window, Atom property) {
    const std::optional<IncrementalTransfers::Chunk> chunk =
        s.transfers->next({window, property}, TransferClock::now());
    if (!chunk)
        return;
    Display* d = s.display.get();
    XChangeProperty(d, window, property, chunk->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(chunk->bytes.data()),
                    static_cast<int>(chunk->bytes.size()));
    if (chunk->bytes.empty() && !s.transfers->goesTo(window))
        XSelectInput(d, window, NoEventMask);
}

// Gives up the transfers to windows that are gone or have stalled.
void GiveUpTransfers(SelectionKeeper::State& s) {
    for (const Window gone : s.vanished->take())
        s.transfers->drop(gone);
    for (const Window stalled : s.transfers->expire(TransferClock::now()))
        if (!s.transfers->goesTo(stalled))
            XSelectInput(s.display.get(), stalled, NoEventMask);
}

// Waits for the server to send something, at most until the stalest transfer times out.
void WaitForServer(SelectionKeeper::State& s) {
    int timeoutMs = -1;
    if (const std::optional<TransferClock::time_point> deadline = s.transfers->nextDeadline()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - TransferClock::now());
        timeoutMs = static_cast<int>(std::max<long long>(0, left.count()) + 1);
    }
    pollfd p{ConnectionNumber(s.display.get()), POLLIN, 0};
    // An interruption or a lost connection shows in the next read of the connection.
    poll(&p, 1, timeoutMs);
}

} // namespace

void SelectionKeeper::ServeUntilCleared() {
    State& s = *state_;
    Display* d = s.display.get();
    const Window own = s.window->id();
    bool owner = true;
    for (;;) {
        // The last XPending has flushed what the answers wrote and read what the server sent,
        // errors included.
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            switch (event.type) {
            case SelectionClear:
                if (event.xselectionclear.selection == s.clipboard)
                    owner = false;
                break;
            case SelectionRequest:
                Answer(s, event.xselectionrequest, owner);
                break;
            case PropertyNotify:
                if (event.xproperty.window != own && event.xproperty.state == PropertyDelete)
                    SendNextChunk(s, event.xproperty.window, event.xproperty.atom);
                break;
            case DestroyNotify:
                s.transfers->drop(event.xdestroywindow.window);
                break;
            default:
                break;
            }
        }
        GiveUpTransfers(s);
        // Once another program has taken the clipboard, the transfers going on are finished.
        if (!owner && s.transfers->empty())
            return;
        XFlush(d);
        if (XQLength(d) == 0)
            WaitForServer(s);
    }
}

} // namespace vimbra::clipkeep
