#include "platform/linux/portal/PipeWireFrame.h"

#include "platform/linux/portal/VideoFrameImage.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>

#include <cstring>
#include <memory>
#include <optional>

namespace vimbra {

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

std::optional<FramePixels> PixelsOf(std::uint32_t format) {
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
        return FramePixels::BGRx;
    case SPA_VIDEO_FORMAT_BGRA:
        return FramePixels::BGRA;
    case SPA_VIDEO_FORMAT_RGBx:
        return FramePixels::RGBx;
    case SPA_VIDEO_FORMAT_RGBA:
        return FramePixels::RGBA;
    case SPA_VIDEO_FORMAT_xRGB:
        return FramePixels::xRGB;
    case SPA_VIDEO_FORMAT_ARGB:
        return FramePixels::ARGB;
    case SPA_VIDEO_FORMAT_xBGR:
        return FramePixels::xBGR;
    case SPA_VIDEO_FORMAT_ABGR:
        return FramePixels::ABGR;
    case SPA_VIDEO_FORMAT_RGB:
        return FramePixels::RGB;
    case SPA_VIDEO_FORMAT_BGR:
        return FramePixels::BGR;
    default:
        return std::nullopt;
    }
}

// The library, set up for as long as a frame is read.
struct PipeWireLibrary {
    PipeWireLibrary() { pw_init(nullptr, nullptr); }
    ~PipeWireLibrary() { pw_deinit(); }
    PipeWireLibrary(const PipeWireLibrary&) = delete;
    PipeWireLibrary& operator=(const PipeWireLibrary&) = delete;
};

struct LoopDeleter {
    void operator()(pw_loop* loop) const { pw_loop_destroy(loop); }
};
struct ContextDeleter {
    void operator()(pw_context* context) const { pw_context_destroy(context); }
};
struct CoreDeleter {
    void operator()(pw_core* core) const { pw_core_disconnect(core); }
};
struct StreamDeleter {
    void operator()(pw_stream* stream) const { pw_stream_destroy(stream); }
};

// The loop belongs to this thread while it is entered.
class LoopEntered {
public:
    explicit LoopEntered(pw_loop* loop) : loop_(loop) { pw_loop_enter(loop_); }
    ~LoopEntered() { pw_loop_leave(loop_); }
    LoopEntered(const LoopEntered&) = delete;
    LoopEntered& operator=(const LoopEntered&) = delete;

private:
    pw_loop* loop_;
};

// A listener on a PipeWire object, removed when it goes (before the object does).
class Listener {
public:
    Listener() = default;
    ~Listener() { remove(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    spa_hook* hook() {
        added_ = true;
        return &hook_;
    }
    void remove() {
        if (added_)
            spa_hook_remove(&hook_);
        added_ = false;
    }

private:
    spa_hook hook_{};
    bool added_ = false;
};

// The formats asked for, those with alpha first: a window's stream shows the window on a
// transparent background, which is cut off.
const std::uint32_t kFormats[] = {
    SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_ABGR,
    SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_xRGB, SPA_VIDEO_FORMAT_xBGR,
    SPA_VIDEO_FORMAT_RGB,  SPA_VIDEO_FORMAT_BGR};

// Raw video in any of kFormats, of any size and rate; no modifier is offered, so the
// compositor sends shared memory rather than GPU buffers.
const spa_pod* FormatParam(spa_pod_builder& b) {
    spa_rectangle size{1280, 720};
    spa_rectangle minSize{1, 1};
    spa_rectangle maxSize{16384, 16384};
    spa_fraction rate{0, 1};
    spa_fraction minRate{0, 1};
    spa_fraction maxRate{1000, 1};
    spa_pod_frame object{};
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(&b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
                        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), 0);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_frame choice{};
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Enum, 0);
    spa_pod_builder_id(&b, kFormats[0]); // the default
    for (const std::uint32_t format : kFormats)
        spa_pod_builder_id(&b, format);
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_add(
        &b, SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate), 0);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
}

// How long a still window's first picture is waited for before the stream is connected anew.
constexpr int kConnectAgainMs = 1500;

// Reads one frame. Every PipeWire object is owned here and goes in the reverse order of its
// making, the stream first.
class FrameRead {
public:
    explicit FrameRead(int deadlineMs) : deadlineMs_(deadlineMs) {}
    ~FrameRead() {
        streamListener_.remove();
        coreListener_.remove();
        if (stream_)
            pw_stream_disconnect(stream_.get());
    }
    FrameRead(const FrameRead&) = delete;
    FrameRead& operator=(const FrameRead&) = delete;

    QImage run(UniqueFd remote, quint32 node, QString& error);

private:
    static void onCoreError(void* data, std::uint32_t id, int seq, int res, const char* message);
    static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state,
                               const char* error);
    static void onParamChanged(void* data, std::uint32_t id, const spa_pod* param);
    static void onProcess(void* data);

    // Connects the stream to the window's node; below 0 on failure.
    int connect(quint32 node);
    void take(const spa_buffer& buffer);
    void finish(QImage image, QString error);

    int deadlineMs_;
    bool done_ = false;
    QImage image_;
    QString error_;
    QEventLoop* wait_ = nullptr;
    std::optional<FramePixels> pixels_;
    QSize size_;
    bool streaming_ = false;
    bool restarting_ = false; // disconnected to be connected again

    PipeWireLibrary library_;
    std::unique_ptr<pw_loop, LoopDeleter> loop_{pw_loop_new(nullptr)};
    std::optional<LoopEntered> entered_;
    std::unique_ptr<pw_context, ContextDeleter> context_;
    std::unique_ptr<pw_core, CoreDeleter> core_;
    std::unique_ptr<pw_stream, StreamDeleter> stream_;
    Listener coreListener_;
    Listener streamListener_;
    pw_core_events coreEvents_{};
    pw_stream_events streamEvents_{};
};

QImage FrameRead::run(UniqueFd remote, quint32 node, QString& error) {
    if (!loop_) {
        error = S("PipeWire could not be started");
        return {};
    }
    entered_.emplace(loop_.get());
    context_.reset(pw_context_new(loop_.get(), nullptr, 0));
    if (!context_) {
        error = S("PipeWire could not be started: ") + S(spa_strerror(-errno));
        return {};
    }
    // The core owns the socket from here on, also when it cannot use it.
    core_.reset(pw_context_connect_fd(context_.get(), remote.release(), nullptr, 0));
    if (!core_) {
        error = S("the desktop's screen sharing could not be reached: ") + S(spa_strerror(-errno));
        return {};
    }
    coreEvents_.version = PW_VERSION_CORE_EVENTS;
    coreEvents_.error = &FrameRead::onCoreError;
    // The library's macro casts in C style.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
    pw_core_add_listener(core_.get(), coreListener_.hook(), &coreEvents_, this);
#pragma GCC diagnostic pop

    stream_.reset(
        pw_stream_new(core_.get(), "vimbra-window",
                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr)));
    if (!stream_) {
        error = S("the window's stream could not be made: ") + S(spa_strerror(-errno));
        return {};
    }
    streamEvents_.version = PW_VERSION_STREAM_EVENTS;
    streamEvents_.state_changed = &FrameRead::onStateChanged;
    streamEvents_.param_changed = &FrameRead::onParamChanged;
    streamEvents_.process = &FrameRead::onProcess;
    pw_stream_add_listener(stream_.get(), streamListener_.hook(), &streamEvents_, this);

    const int connected = connect(node);
    if (connected < 0) {
        error = S("the window's stream could not be connected: ") + S(spa_strerror(connected));
        return {};
    }

    QEventLoop wait;
    QSocketNotifier events(pw_loop_get_fd(loop_.get()), QSocketNotifier::Read);
    QObject::connect(&events, &QSocketNotifier::activated, &wait, [this] {
        // Each turn runs what is ready and does not block.
        pw_loop_iterate(loop_.get(), 0);
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &wait, [this] {
        finish({}, S("the desktop sent no picture of the window within %1 seconds")
                       .arg(deadlineMs_ / 1000.0));
    });
    deadline.start(deadlineMs_);
    // A desktop sends a still window's picture once, as the stream starts, and again only when
    // the window changes; where that first frame was lost (GNOME drops it when our buffers are
    // not ready yet) the stream is connected anew, which makes the desktop send it again.
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, &wait, [this, node] {
        if (done_)
            return;
        restarting_ = true;
        pw_stream_disconnect(stream_.get());
        restarting_ = false;
        streaming_ = false;
        const int reconnected = connect(node);
        if (reconnected < 0)
            finish({}, S("the window's stream could not be connected: ") +
                           S(spa_strerror(reconnected)));
    });
    again.start(kConnectAgainMs);
    wait_ = &wait;
    if (!done_)
        wait.exec();
    wait_ = nullptr;
    error = error_;
    return std::move(image_);
}

int FrameRead::connect(quint32 node) {
    std::uint8_t buffer[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    const spa_pod* params[] = {FormatParam(builder)};
    return pw_stream_connect(
        stream_.get(), PW_DIRECTION_INPUT, node,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
        params, 1);
}

void FrameRead::finish(QImage image, QString error) {
    if (done_)
        return;
    done_ = true;
    image_ = std::move(image);
    error_ = std::move(error);
    if (wait_ != nullptr)
        wait_->quit();
}

void FrameRead::onCoreError(void* data, std::uint32_t id, int /*seq*/, int res,
                            const char* message) {
    if (id != PW_ID_CORE)
        return; // a stream's own error reaches its state as well
    const QString why = message != nullptr && *message != '\0' ? S(message) : S(spa_strerror(res));
    static_cast<FrameRead*>(data)->finish({}, S("the desktop's screen sharing failed: ") + why);
}

void FrameRead::onStateChanged(void* data, pw_stream_state /*old*/, pw_stream_state state,
                               const char* error) {
    auto* self = static_cast<FrameRead*>(data);
    if (state == PW_STREAM_STATE_ERROR)
        self->finish({}, S("the window's stream failed: ") +
                             (error != nullptr ? S(error) : S("no reason given")));
    else if (state == PW_STREAM_STATE_STREAMING || state == PW_STREAM_STATE_PAUSED)
        self->streaming_ = true;
    else if (state == PW_STREAM_STATE_UNCONNECTED && self->streaming_ && !self->restarting_)
        self->finish({}, S("the desktop ended the window's stream before it sent a picture"));
}

void FrameRead::onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
    auto* self = static_cast<FrameRead*>(data);
    if (param == nullptr || id != SPA_PARAM_Format)
        return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) {
        self->finish({}, S("the window's stream gave a picture format that cannot be read"));
        return;
    }
    self->pixels_ = PixelsOf(info.format);
    self->size_ = QSize(static_cast<int>(info.size.width), static_cast<int>(info.size.height));
    // Shared memory only, and the part of the frame the compositor means, where it says so.
    std::uint8_t buffer[256];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, buffer, sizeof buffer);
    const spa_pod* params[2];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_VideoCrop), SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
    pw_stream_update_params(self->stream_.get(), params, 2);
}

void FrameRead::onProcess(void* data) {
    auto* self = static_cast<FrameRead*>(data);
    // Every buffer goes back to the stream; only the first with a picture is kept.
    while (pw_buffer* b = pw_stream_dequeue_buffer(self->stream_.get())) {
        if (!self->done_ && b->buffer != nullptr)
            self->take(*b->buffer);
        pw_stream_queue_buffer(self->stream_.get(), b);
    }
}

void FrameRead::take(const spa_buffer& buffer) {
    if (buffer.n_datas < 1 || buffer.datas == nullptr)
        return;
    const spa_data& d = buffer.datas[0];
    // A buffer that only moves the pointer, or one the compositor marks broken, has no picture.
    if (d.data == nullptr || d.chunk == nullptr || d.chunk->size == 0 ||
        (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0)
        return;
    if (!pixels_) {
        finish({}, S("the window's stream gave a picture format that cannot be read"));
        return;
    }
    const int bytes = *pixels_ == FramePixels::RGB || *pixels_ == FramePixels::BGR ? 3 : 4;
    const int stride = d.chunk->stride > 0 ? d.chunk->stride : size_.width() * bytes;
    const std::uint32_t offset = d.chunk->offset % d.maxsize;
    const std::uint64_t needed =
        static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(size_.height());
    if (size_.isEmpty() || offset + needed > d.maxsize)
        return;
    QImage frame =
        FrameImage(static_cast<const std::uint8_t*>(d.data) + offset, size_, stride, *pixels_);
    const auto* crop = static_cast<const spa_meta_region*>(
        spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    if (crop != nullptr && spa_meta_region_is_valid(crop)) {
        const QRect part(crop->region.position.x, crop->region.position.y,
                         static_cast<int>(crop->region.size.width),
                         static_cast<int>(crop->region.size.height));
        frame = frame.copy(part.intersected(frame.rect()));
    }
    // A frame drawn before the window was is transparent all over: the next one is awaited.
    frame = CropTransparentMargin(frame);
    if (!frame.isNull())
        finish(std::move(frame), {});
}

} // namespace

QImage PipeWireFrameReader::readFrame(UniqueFd remote, quint32 node, QString& error) {
    FrameRead read(static_cast<int>(deadline_.count()));
    return read.run(std::move(remote), node, error);
}

} // namespace vimbra
