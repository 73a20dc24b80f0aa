/*
 * Reads and writes JPEG pictures row by row through libjpeg, whose error handler must not return.
 * Calls that can fail sit in Guarded functions that set a jump point; OnError jumps there, the
 * function returns false, and its caller throws an exception with the saved message. Input comes
 * from a SequentialReader through FillInput, output goes to a FileOutput through Emit, and a
 * failure in either is kept in ioMessage so that it surfaces as a file error. Reading goes create,
 * header, markers, scale, start, rows; writing goes create, start, markers, rows, finish.
 */
#include "imaging/JpegCodec.h"

#include "imaging/ExifOrientation.h"
#include "imaging/ImageError.h"
#include "imaging/Orientation.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace vimbra {
namespace {

constexpr std::size_t kIoBufferSize = 1 << 16;

// The error manager: keeps the message and jumps back to the active guard. Plain data only.
struct ErrorManager {
    // Must stay first, so that the pointer libjpeg holds can be cast back to the whole struct;
    // SourceManager and DestManager rely on the same layout.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool ioFailed;
    char ioMessage[512];
};

void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // Jumps out through libjpeg's C frames to the setjmp of the running Guarded function. The jump
    // skips destructors, so those functions and the callbacks must hold no locals that need one at
    // that moment.
    std::longjmp(err->jump, 1);
}

// Messages of level 0 and up are only traces and are dropped. A file that ends early reaches this
// as a warning and is thereby refused.
void OnMessage(j_common_ptr cinfo, int level) {
    // Level -1 is a warning about corrupt data; treat it as the error it is for us.
    if (level < 0)
        OnError(cinfo);
}

// libjpeg's ERREXIT and WARNMS, without their casts.
template <class Info> [[noreturn]] void RaiseError(Info* cinfo, int code) {
    cinfo->err->msg_code = code;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    std::abort(); // error_exit does not return
}
template <class Info> void RaiseWarning(Info* cinfo, int code) {
    cinfo->err->msg_code = code;
    (*cinfo->err->emit_message)(reinterpret_cast<j_common_ptr>(cinfo), -1);
}

void InitErrors(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.message[0] = '\0';
    err.ioFailed = false;
    err.ioMessage[0] = '\0';
}

// ---- reading -----------------------------------------------------------------------------------

struct SourceManager {
    jpeg_source_mgr pub;
    SequentialReader* in;
    JOCTET* buffer;
    ErrorManager* err;
};

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

// Hands libjpeg the next block of up to 65536 bytes. A read error is caught here because a C++
// exception must not pass through libjpeg's C code.
boolean FillInput(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    std::size_t got = 0;
    bool failed = false;
    try {
        got = src->in->read(src->buffer, kIoBufferSize);
    } catch (const std::exception& e) {
        std::snprintf(src->err->ioMessage, sizeof src->err->ioMessage, "%s", e.what());
        src->err->ioFailed = true;
        failed = true;
    }
    // Raised after the catch block has ended: a longjmp out of the handler would leave the caught
    // exception undestroyed.
    if (failed)
        RaiseError(cinfo, JERR_FILE_READ);
    if (got == 0) {
        // The file ends early: libjpeg's usual answer is a warning and a fake end marker.
        RaiseWarning(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = kFakeEoi;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    return TRUE;
}

// With 100 bytes buffered and 1000 to skip, the buffer is emptied and the reader's offset moves on
// by 900, where the next FillInput reads. A skip past the end shows up there as a read of 0 bytes.
void SkipInput(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    if (count <= 0)
        return;
    auto n = static_cast<std::size_t>(count);
    if (n <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        return;
    }
    n -= src->pub.bytes_in_buffer;
    src->pub.bytes_in_buffer = 0;
    src->in->skip(n);
}

void TermSource(j_decompress_ptr) {}

struct DecodeState {
    ErrorManager err{};
    jpeg_decompress_struct cinfo{};
    SourceManager src{};
    // Set once the create call has succeeded, so that the destructor does not destroy a struct
    // that was not set up.
    bool created = false;
    DecodeState() = default;
    DecodeState(const DecodeState&) = delete;
    DecodeState& operator=(const DecodeState&) = delete;
    ~DecodeState() {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

struct HeaderInfo {
    unsigned width = 0, height = 0;
    J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
};

bool GuardedCreate(DecodeState* st) {
    // setjmp gives 0 on the direct call and 1 when OnError jumps back. The jump point dies with
    // this function, hence a fresh setjmp in each Guarded function.
    if (setjmp(st->err.jump))
        return false;
    jpeg_create_decompress(&st->cinfo);
    return true;
}

bool GuardedReadHeader(DecodeState* st, HeaderInfo* out) {
    if (setjmp(st->err.jump))
        return false;
    // EXIF (APP1) and ICC profile (APP2) markers are kept for metadata(); each is at most 64 KB
    // and all of them together no larger than the file.
    jpeg_save_markers(&st->cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&st->cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&st->cinfo, TRUE);
    out->width = st->cinfo.image_width;
    out->height = st->cinfo.image_height;
    out->colorSpace = st->cinfo.jpeg_color_space;
    return true;
}

bool GuardedStart(DecodeState* st, unsigned scaleDenom, bool cmyk, unsigned* width,
                  unsigned* height) {
    if (setjmp(st->err.jump))
        return false;
    // Colour space, scale and DCT method come after the header, since jpeg_read_header resets them
    // to defaults, and before the start, which fixes the output size. CMYK and YCCK files are
    // asked for as CMYK because libjpeg does not convert them to RGB; readRow does that.
    st->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    st->cinfo.scale_num = 1;
    st->cinfo.scale_denom = scaleDenom;
    st->cinfo.dct_method = JDCT_ISLOW;
    st->cinfo.mem->max_memory_to_use = 512L << 20;
    jpeg_start_decompress(&st->cinfo);
    *width = st->cinfo.output_width;
    *height = st->cinfo.output_height;
    return true;
}

bool GuardedReadRow(DecodeState* st, JSAMPROW row) {
    if (setjmp(st->err.jump))
        return false;
    JSAMPROW rows[1] = {row};
    while (jpeg_read_scanlines(&st->cinfo, rows, 1) != 1) {
    }
    return true;
}

class JpegSource final : public RowSource {
public:
    JpegSource(const ByteReader& reader, const JpegScaleHint& shrinkTo)
        : reader_(reader), in_(reader) {
        InitErrors(st_.err);
        // err must be in place before the create call, which reports its own failures through it.
        // That call clears the other pointers in cinfo, so src is set only afterwards.
        st_.cinfo.err = &st_.err.pub;
        if (!GuardedCreate(&st_))
            throw ImageError(reader_.name() + ": " + st_.err.message);
        st_.created = true;
        buffer_.resize(kIoBufferSize);
        st_.src.pub.init_source = InitSource;
        st_.src.pub.fill_input_buffer = FillInput;
        st_.src.pub.skip_input_data = SkipInput;
        st_.src.pub.resync_to_restart = jpeg_resync_to_restart;
        st_.src.pub.term_source = TermSource;
        st_.src.in = &in_;
        st_.src.buffer = buffer_.data();
        st_.src.err = &st_.err;
        st_.cinfo.src = &st_.src.pub;

        HeaderInfo head;
        if (!GuardedReadHeader(&st_, &head))
            fail();
        // Checked before GuardedStart, where libjpeg allocates its working storage for the
        // picture.
        CheckPictureSize(head.width, head.height, reader_.name());
        cmyk_ = head.colorSpace == JCS_CMYK || head.colorSpace == JCS_YCCK;
        // Comes before the scale, which needs the orientation found here.
        readMarkers();
        const unsigned denom = scaleDenominator(head, shrinkTo);
        unsigned w = 0, h = 0;
        if (!GuardedStart(&st_, denom, cmyk_, &w, &h))
            fail();
        layout_.width = static_cast<int>(w);
        layout_.height = static_cast<int>(h);
        layout_.bitsPerPixel = 24;
        if (cmyk_)
            cmykRow_.resize(static_cast<std::size_t>(w) * 4);
    }
    JpegSource(const JpegSource&) = delete;
    JpegSource& operator=(const JpegSource&) = delete;

    const PixelLayout& layout() const override { return layout_; }
    const PictureMetadata& metadata() const override { return metadata_; }

    void readRow(std::uint8_t* out) override {
        if (next_ >= layout_.height)
            throw DecodeError(reader_.name() + ": read past the last row");
        ++next_;
        if (!cmyk_) {
            if (!GuardedReadRow(&st_, out))
                fail();
            return;
        }
        if (!GuardedReadRow(&st_, cmykRow_.data()))
            fail();
        // Adobe writes CMYK inverted; libjpeg hands it over as stored.
        for (int x = 0; x < layout_.width; ++x) {
            // Stored inverted, the values are amounts of light, so colour times black gives the
            // RGB value, with 127 added for rounding: 200 and 128 give (25600 + 127) / 255 = 100.
            const unsigned k = cmykRow_[4 * x + 3];
            for (int c = 0; c < 3; ++c)
                out[3 * x + c] = static_cast<std::uint8_t>((cmykRow_[4 * x + c] * k + 127) / 255);
        }
    }

private:
    [[noreturn]] void fail() const {
        if (st_.err.ioFailed)
            throw ImageError(st_.err.ioMessage);
        throw DecodeError(reader_.name() + ": not a valid JPEG picture (" + st_.err.message + ")");
    }

    // The markers libjpeg kept while reading the header (they live until it is destroyed).
    void readMarkers() {
        bool exifSeen = false;
        std::vector<std::span<const std::uint8_t>> app2;
        for (jpeg_saved_marker_ptr m = st_.cinfo.marker_list; m != nullptr; m = m->next) {
            const std::span<const std::uint8_t> data(m->data, m->data_length);
            if (m->marker == JPEG_APP0 + 2) {
                app2.push_back(data);
            } else if (m->marker == JPEG_APP0 + 1 && !exifSeen && data.size() >= 6 &&
                       std::memcmp(data.data(), "Exif\0\0", 6) == 0) {
                // The first EXIF marker counts. APP1 also carries other data such as XMP, hence
                // the test of its opening bytes.
                exifSeen = true;
                metadata_.orientation = ExifOrientation(data.data(), data.size());
            }
        }
        metadata_.iccProfile = JoinJpegIccMarkers(app2);
    }

    // The reduced DCT scale for the size the caller shrinks to: both stored sides must keep at
    // least the matching target side.
    unsigned scaleDenominator(const HeaderInfo& head, const JpegScaleHint& shrinkTo) const {
        if (!shrinkTo)
            return 1;
        // shrinkTo is asked with the sides as the picture is shown, while libjpeg scales the
        // stored ones, so for swapped sides they are exchanged on the way in and back on the way
        // out.
        const bool swap = SwapsSides(metadata_.orientation);
        const int fullWidth = static_cast<int>(head.width);
        const int fullHeight = static_cast<int>(head.height);
        const FitSize shown =
            swap ? shrinkTo(fullHeight, fullWidth) : shrinkTo(fullWidth, fullHeight);
        if (shown.width <= 0)
            return 1;
        const auto wantWidth =
            static_cast<unsigned>(std::max(swap ? shown.height : shown.width, 1));
        const auto wantHeight =
            static_cast<unsigned>(std::max(swap ? shown.width : shown.height, 1));
        // Doubles while both reduced sides still cover the target. A 4000 x 3000 picture wanted at
        // 900 x 675 goes to 2 (2000 x 1500), then 4 (1000 x 750), and stops there, as 500 is below
        // 900. The rest of the shrinking is left to the caller.
        unsigned denom = 1;
        while (denom < 8 && head.width / (denom * 2) >= wantWidth &&
               head.height / (denom * 2) >= wantHeight)
            denom *= 2;
        return denom;
    }

    const ByteReader& reader_;
    SequentialReader in_;
    DecodeState st_;
    bool cmyk_ = false;
    std::vector<JOCTET> buffer_;
    std::vector<std::uint8_t> cmykRow_;
    PixelLayout layout_;
    PictureMetadata metadata_;
    int next_ = 0;
};

} // namespace

std::unique_ptr<RowSource> OpenJpeg(const ByteReader& reader, const JpegScaleHint& shrinkTo) {
    return std::make_unique<JpegSource>(reader, shrinkTo);
}

// ---- writing -----------------------------------------------------------------------------------

namespace {
struct DestManager {
    jpeg_destination_mgr pub;
    FileOutput* out;
    JOCTET* buffer;
    ErrorManager* err;
};

void InitDest(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<DestManager*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kIoBufferSize;
}

// Empties the buffer into the file. Like FillInput it keeps exceptions out of libjpeg, and its
// callers raise the libjpeg error once the catch block is done.
bool Emit(j_compress_ptr cinfo, std::size_t n) {
    auto* dest = reinterpret_cast<DestManager*>(cinfo->dest);
    try {
        dest->out->write(dest->buffer, n);
    } catch (const std::exception& e) {
        std::snprintf(dest->err->ioMessage, sizeof dest->err->ioMessage, "%s", e.what());
        dest->err->ioFailed = true;
        return false;
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kIoBufferSize;
    return true;
}

boolean EmptyOutput(j_compress_ptr cinfo) {
    // By libjpeg's contract the whole buffer is full here, whatever free_in_buffer says.
    if (!Emit(cinfo, kIoBufferSize))
        RaiseError(cinfo, JERR_FILE_WRITE);
    return TRUE;
}

void TermDest(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<DestManager*>(cinfo->dest);
    if (!Emit(cinfo, kIoBufferSize - dest->pub.free_in_buffer))
        RaiseError(cinfo, JERR_FILE_WRITE);
}
} // namespace

struct JpegWriter::State {
    ErrorManager err{};
    jpeg_compress_struct cinfo{};
    DestManager dest{};
    bool created = false;
    std::vector<JOCTET> buffer;
    ~State() {
        if (created)
            jpeg_destroy_compress(&cinfo);
    }
};

namespace {
bool GuardedCreateCompress(JpegWriter::State* st) {
    if (setjmp(st->err.jump))
        return false;
    jpeg_create_compress(&st->cinfo);
    return true;
}

bool GuardedStartCompress(JpegWriter::State* st, int width, int height, int quality) {
    if (setjmp(st->err.jump))
        return false;
    st->cinfo.image_width = static_cast<JDIMENSION>(width);
    st->cinfo.image_height = static_cast<JDIMENSION>(height);
    st->cinfo.input_components = 3;
    st->cinfo.in_color_space = JCS_RGB;
    // Reads the input colour space, so it follows the fields above; quality and coding are set
    // after it because it resets them.
    jpeg_set_defaults(&st->cinfo);
    jpeg_set_quality(&st->cinfo, quality, TRUE);
    // Keeps to the standard Huffman tables, so no second pass is needed and rows can go out as
    // they come.
    st->cinfo.optimize_coding = FALSE;
    jpeg_start_compress(&st->cinfo, TRUE);
    return true;
}

// Has to run after the start, which writes the file's opening markers, and before the first row.
// The list belongs to the caller and is passed by pointer, so a jump out of here does not skip its
// destructor.
bool GuardedWriteMarkers(JpegWriter::State* st,
                         const std::vector<std::vector<std::uint8_t>>* markers) {
    if (setjmp(st->err.jump))
        return false;
    for (const auto& m : *markers)
        jpeg_write_marker(&st->cinfo, JPEG_APP0 + 2, m.data(), static_cast<unsigned>(m.size()));
    return true;
}

bool GuardedWriteRow(JpegWriter::State* st, JSAMPROW row) {
    if (setjmp(st->err.jump))
        return false;
    JSAMPROW rows[1] = {row};
    // The returned count is not needed: EmptyOutput never suspends, and a row beyond the image
    // height raises a warning, which OnMessage turns into an error.
    jpeg_write_scanlines(&st->cinfo, rows, 1);
    return true;
}

// Writes out the remaining data through TermDest; libjpeg raises an error when fewer rows than the
// height were written.
bool GuardedFinish(JpegWriter::State* st) {
    if (setjmp(st->err.jump))
        return false;
    jpeg_finish_compress(&st->cinfo);
    return true;
}

[[noreturn]] void CompressFailed(const JpegWriter::State& st) {
    if (st.err.ioFailed)
        throw ImageError(st.err.ioMessage);
    throw EncodeError(st.dest.out->path() + ": the JPEG encoder failed (" + st.err.message + ")");
}
} // namespace

JpegWriter::JpegWriter(const PixelLayout& layout, int quality, FileOutput& out,
                       std::span<const std::uint8_t> iccProfile)
    : state_(std::make_unique<State>()) {
    State& st = *state_;
    InitErrors(st.err);
    st.cinfo.err = &st.err.pub;
    // Set before a libjpeg call can fail, since CompressFailed takes the file name from dest.out.
    st.dest.out = &out;
    st.dest.err = &st.err;
    if (layout.width <= 0 || layout.height <= 0 || layout.width > 65500 || layout.height > 65500)
        throw EncodeError(out.path() + ": the picture size does not fit a JPEG file");
    if (layout.indexed())
        throw EncodeError(out.path() + ": the JPEG encoder needs a truecolour picture");
    if (!GuardedCreateCompress(&st))
        CompressFailed(st);
    st.created = true;
    st.buffer.resize(kIoBufferSize);
    st.dest.buffer = st.buffer.data();
    st.dest.pub.init_destination = InitDest;
    st.dest.pub.empty_output_buffer = EmptyOutput;
    st.dest.pub.term_destination = TermDest;
    st.cinfo.dest = &st.dest.pub;
    if (!GuardedStartCompress(&st, layout.width, layout.height, quality))
        CompressFailed(st);
    const auto markers = SplitJpegIccMarkers(iccProfile);
    if (!GuardedWriteMarkers(&st, &markers))
        CompressFailed(st);
}

JpegWriter::~JpegWriter() = default;

void JpegWriter::writeRow(const std::uint8_t* row) {
    // libjpeg takes non-const rows but does not change them.
    if (!GuardedWriteRow(state_.get(), const_cast<JSAMPROW>(row)))
        CompressFailed(*state_);
}

// Ends the JPEG data only; committing the FileOutput is left to its owner.
void JpegWriter::finish() {
    if (!GuardedFinish(state_.get()))
        CompressFailed(*state_);
}

} // namespace vimbra
