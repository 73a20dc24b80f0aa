#include "clipkeep/SelectionKeeper.h"

#include "clipkeep/KeptText.h"

#include <X11/Xlib.h>

#include <utility>
#include <vector>

namespace vimbra::clipkeep {

namespace {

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

// A requestor may vanish before its answer is written; that error must not end the keeper.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

struct SelectionKeeper::State {
    DisplayHandle display; // declared first, so the window goes before the connection
    std::unique_ptr<OwnedWindow> window;
    std::string text;
    Atom clipboard = None;
    Atom targets = None;
    Atom timestamp = None;
    Atom atomType = None;
    Atom integerType = None;
    Atom stampProperty = None;
    std::vector<std::pair<Atom, std::string>> textTargets;
    Time ownedSince = CurrentTime;
};

SelectionKeeper::SelectionKeeper(std::unique_ptr<State> state) : state_(std::move(state)) {}
SelectionKeeper::~SelectionKeeper() = default;

std::unique_ptr<SelectionKeeper> SelectionKeeper::Open(std::string utf8) {
    auto s = std::make_unique<State>();
    s->display.reset(XOpenDisplay(nullptr));
    if (!s->display)
        return nullptr;
    Display* d = s->display.get();
    XSetErrorHandler(IgnoreError);
    s->window = std::make_unique<OwnedWindow>(
        d, XCreateSimpleWindow(d, XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0));
    XSelectInput(d, s->window->id(), PropertyChangeMask);

    std::vector<std::string> names = {"CLIPBOARD", "TARGETS", "TIMESTAMP",
                                      "ATOM",      "INTEGER", "VIMBRA_CLIPKEEP_TIME"};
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
    s->stampProperty = atoms[5];
    for (std::size_t i = 0; i < textNames.size(); ++i)
        s->textTargets.emplace_back(atoms[6 + i], textNames[i]);
    s->text = std::move(utf8);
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
        const std::optional<TextForm> form = ConvertText(name, s.text);
        if (!form)
            return false;
        // Every announced type is itself one of the offered targets.
        Atom type = None;
        for (const auto& [typeAtom, typeName] : s.textTargets)
            if (typeName == form->type)
                type = typeAtom;
        if (type == None)
            return false;
        XChangeProperty(d, req.requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(form->bytes.data()),
                        static_cast<int>(form->bytes.size()));
        return true;
    }
    return false;
}

} // namespace

void SelectionKeeper::ServeUntilCleared() {
    State& s = *state_;
    Display* d = s.display.get();
    for (;;) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == SelectionClear && event.xselectionclear.selection == s.clipboard)
            return;
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent& req = event.xselectionrequest;
        XEvent reply{};
        XSelectionEvent& notify = reply.xselection;
        notify.type = SelectionNotify;
        notify.display = d;
        notify.requestor = req.requestor;
        notify.selection = req.selection;
        notify.target = req.target;
        notify.time = req.time;
        notify.property = None;
        // Requests from before the keeper took the clipboard are not its to answer; obsolete
        // requestors name no property and get the target's name.
        const bool current =
            req.selection == s.clipboard && (req.time == CurrentTime || req.time >= s.ownedSince);
        const Atom property = req.property != None ? req.property : req.target;
        if (current && WriteAnswer(s, req, property))
            notify.property = property;
        XSendEvent(d, req.requestor, False, NoEventMask, &reply);
        XFlush(d);
    }
}

} // namespace vimbra::clipkeep
