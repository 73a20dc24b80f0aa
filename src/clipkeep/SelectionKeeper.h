#pragma once
#include <memory>
#include <string>

namespace vimbra::clipkeep {

// Owns the X clipboard (the CLIPBOARD selection) from a window of its own and serves one UTF-8
// text: TARGETS, TIMESTAMP and the text forms of KeptText, text of any size (what one property
// change cannot carry goes to each requestor in chunks).
class SelectionKeeper {
public:
    // Connects to the display `displayName` (the one DISPLAY names when empty); nullptr when it
    // cannot be opened.
    static std::unique_ptr<SelectionKeeper> Open(std::string utf8, const std::string& displayName);
    ~SelectionKeeper();
    SelectionKeeper(const SelectionKeeper&) = delete;
    SelectionKeeper& operator=(const SelectionKeeper&) = delete;

    // Takes the clipboard; true once the server names this keeper as its owner.
    bool Take();
    // Answers requests until another program takes the clipboard (and the transfers going on
    // then are over) or the display goes away.
    void ServeUntilCleared();

    struct State; // the connection, the window and the atoms; known only to the implementation

private:
    explicit SelectionKeeper(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace vimbra::clipkeep
