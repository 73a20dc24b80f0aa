#pragma once
// One frame of a shared window from the desktop's PipeWire: a connection of its own on the
// portal's socket, one video stream in shared memory, the first picture with content copied out.
// The PipeWire loop runs on the calling thread inside a nested Qt event loop, so the program's
// windows keep drawing while the frame is awaited and no lock is needed around the callbacks.
#include "platform/linux/portal/StreamFrameReader.h"

#include <chrono>

namespace vimbra {

class PipeWireFrameReader final : public StreamFrameReader {
public:
    // The stream must give a picture within `deadline` of being connected: the user has chosen
    // by then, and a stream that starts delivers at once.
    explicit PipeWireFrameReader(std::chrono::milliseconds deadline = std::chrono::seconds(10))
        : deadline_(deadline) {}
    QImage readFrame(UniqueFd remote, quint32 node, QString& error) override;

private:
    std::chrono::milliseconds deadline_;
};

} // namespace vimbra
