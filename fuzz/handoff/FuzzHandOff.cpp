// Feeds arbitrary bytes to the hand-off channel's frame reader in pieces of varying size, and
// every message it accepts to the hand-off text rule: nothing may crash, the reader never asks
// for more than one capped message, and every queued path is a piece of the text without quotes.
#include "app/handoff/HandOffRules.h"
#include "app/handoff/HandOffTarget.h"
#include "platform/HandOffFraming.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class CheckingTarget final : public vimbra::HandOffTarget {
public:
    QString text;
    void AddFileToList(const QString& path) override {
        if (path.isEmpty() || path.contains(u'"') || !text.contains(path))
            std::abort();
    }
    void ArmContinueUploadsTimer() override {}
    void SelectUploadHost(int host) override {
        if (host != 0 && host != 1)
            std::abort();
    }
    void ShowRequest() override {}
    void RunCaptureCommand(vimbra::CaptureCommand) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vimbra;
    if (size == 0)
        return 0;
    const qsizetype step = 1 + data[0] % 64;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1,
                               static_cast<qsizetype>(size - 1));
    HandOffFrameReader reader(4096);
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype wanted = reader.wanted();
        if (wanted <= 0 || wanted > 4096)
            std::abort();
        const qsizetype n = std::min({step, wanted, bytes.size() - at});
        const auto state = reader.append(bytes.sliced(at, n));
        at += n;
        if (state == HandOffFrameReader::State::Bad)
            break;
        if (state == HandOffFrameReader::State::Complete) {
            const HandOffRequest r = reader.take();
            CheckingTarget target;
            target.text = r.text;
            HandOffMessage(
                r.id, r.text, [](const QString&) { return true; }, target);
        }
    }
    return 0;
}
