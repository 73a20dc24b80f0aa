#pragma once

namespace vimbra {

// The file manager's "Upload to ..." entries for pictures, one per image host, and "Edit and
// upload" while either is there.
class ContextMenus {
public:
    virtual ~ContextMenus() = default;
    // Makes the entries match the ticked hosts: ours are written for a ticked host and removed
    // for an unticked one. Files of the same names that we did not write are left alone.
    virtual void Apply(bool vimbra, bool korvel) = 0;
};

} // namespace vimbra
