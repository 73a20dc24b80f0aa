/*
 * Decodes PNG files into rows and encodes rows as PNG, with libpng handling the format. The calls
 * that parse or write picture data sit in guard functions: a libpng error jumps back into the
 * guard, which returns false, and its caller throws an exception built from the saved message.
 * Reading checks the chunk lengths, the header and the plausible size before it sets up
 * conversions and hands out rows. Writing puts the header out in the constructor, then filters
 * each row and feeds a parallel deflater, whose output gathers in a pending buffer and leaves as
 * IDAT chunks; finish() must close the stream.
 */
#include "imaging/PngCodec.h"

#include "imaging/Flatten.h"
#include "imaging/ImageError.h"
#include "imaging/ParallelDeflate.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace vimbra {
namespace {

// The most bytes one byte of a deflate stream can inflate to: a match of 258 bytes coded in two
// bits.
constexpr std::uint64_t kMostInflatedPerByte = 1032;

// What the libpng callbacks hand back to the C++ side. Plain data only: libpng may longjmp
// across the functions that use it.
struct PngIo {
    char message[256] = {};
    // Set when our own reader or writer threw, as opposed to libpng rejecting the data; it decides
    // which exception type the caller sees.
    bool ioFailed = false;
    char ioMessage[512] = {};
};

// snprintf cuts a long text to the buffer and still terminates it.
void KeepMessage(PngIo& io, const char* text) {
    std::snprintf(io.message, sizeof io.message, "%s", text != nullptr ? text : "libpng error");
}

// The jump lands in the guard that last called setjmp on this png, so a libpng call that can raise
// an error needs a guard still running above it.
[[noreturn]] void OnPngError(png_structp png, png_const_charp text) {
    KeepMessage(*static_cast<PngIo*>(png_get_error_ptr(png)), text);
    // Back to the guard's setjmp (returning would make libpng print the message first).
    png_longjmp(png, 1);
}

// Warnings are dropped. Without a handler libpng would print them to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// ---- reading -----------------------------------------------------------------------------------

struct ReadState {
    // libpng keeps the address of io for errors and of the whole struct for reading, which is why
    // the struct cannot be copied.
    PngIo io;
    SequentialReader* in = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadState() = default;
    ReadState(const ReadState&) = delete;
    ReadState& operator=(const ReadState&) = delete;
    // Also copes with a half-built state, where png exists but info does not.
    ~ReadState() {
        if (png != nullptr)
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

// Runs inside libpng's C frames, so no C++ exception may leave it: the text is saved in the state
// and the failure is passed on as a libpng error.
void ReadData(png_structp png, png_bytep data, size_t n) {
    auto* st = static_cast<ReadState*>(png_get_io_ptr(png));
    std::size_t got = 0;
    bool failed = false;
    try {
        got = st->in->read(data, n);
    } catch (const std::exception& e) {
        std::snprintf(st->io.ioMessage, sizeof st->io.ioMessage, "%s", e.what());
        st->io.ioFailed = true;
        failed = true;
    }
    // Raised only here, after the handler has ended: a longjmp out of the catch block would skip
    // the clean-up of the exception object.
    if (failed)
        png_error(png, "read error");
    // A short read leaves ioFailed unset, so fail() reports a bad picture and not a read failure.
    if (got < n)
        png_error(png, "the file is cut short");
}

struct ReadInfo {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    bool transparentColour = false; // a tRNS chunk
    png_bytep profile = nullptr;    // the iCCP chunk's profile, owned by libpng
    png_uint_32 profileSize = 0;
};

// Reads all chunks before the image data, so the transparency and the profile are known before any
// row is decoded. Results go out through pointers, as locals changed after setjmp are not
// dependable after a jump.
bool GuardedReadHeader(ReadState* st, ReadInfo* out) {
    if (setjmp(png_jmpbuf(st->png)))
        return false;
    png_read_info(st->png, st->info);
    png_get_IHDR(st->png, st->info, &out->width, &out->height, &out->bitDepth, &out->colorType,
                 &out->interlace, nullptr, nullptr);
    out->transparentColour = png_get_valid(st->png, st->info, PNG_INFO_tRNS) != 0;
    png_charp name = nullptr;
    int compression = 0;
    // Without a profile the call need not set its outputs, so they are cleared by hand.
    if (png_get_iCCP(st->png, st->info, &name, &compression, &out->profile, &out->profileSize) !=
        PNG_INFO_iCCP) {
        out->profile = nullptr;
        out->profileSize = 0;
    }
    return true;
}

// Truecolour rows come as red, green, blue, plus alpha when the picture has transparency.
bool GuardedSetUp(ReadState* st, const ReadInfo* info, int* passes) {
    if (setjmp(png_jmpbuf(st->png)))
        return false;
    png_structp png = st->png;
    if (info->colorType == PNG_COLOR_TYPE_PALETTE) {
        // Indices of 1, 2 or 4 bits come out one to a byte. The palette is not expanded, so the
        // picture stays indexed.
        png_set_packing(png);
    } else {
        // Scales 16-bit samples to 8 bits with rounding instead of dropping the low byte.
        if (info->bitDepth == 16)
            png_set_scale_16(png);
        // Spreads low depths over the full range: a 2-bit grey of 2 becomes 170, as 3 must become
        // 255.
        if (info->colorType == PNG_COLOR_TYPE_GRAY && info->bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        // Pixels of the one transparent colour get alpha 0 and the others 255, so rows gain a
        // fourth channel.
        if (info->transparentColour)
            png_set_tRNS_to_alpha(png);
        if (!(info->colorType & PNG_COLOR_MASK_COLOR))
            png_set_gray_to_rgb(png);
    }
    *passes = png_set_interlace_handling(png);
    // Has to follow all the conversions above: it fixes the row size that open() then compares
    // with its own.
    png_read_update_info(png, st->info);
    return true;
}

// The pointers handed back lead into libpng's own storage, so the caller has to copy what it wants
// to keep.
bool GuardedGetPalette(ReadState* st, png_colorp* palette, int* count, png_bytep* alpha,
                       int* alphaCount) {
    if (setjmp(png_jmpbuf(st->png)))
        return false;
    *count = 0;
    // Jumps to the setjmp above, so a missing palette ends as a false return with this message.
    if (png_get_PLTE(st->png, st->info, palette, count) != PNG_INFO_PLTE)
        png_error(st->png, "the palette is missing");
    *alphaCount = 0;
    // alphaCount may be smaller than the palette; the entries beyond it are opaque.
    if (png_get_tRNS(st->png, st->info, alpha, alphaCount, nullptr) != PNG_INFO_tRNS)
        *alphaCount = 0;
    return true;
}

bool GuardedReadRow(ReadState* st, png_bytep row) {
    if (setjmp(png_jmpbuf(st->png)))
        return false;
    png_read_row(st->png, row, nullptr);
    return true;
}

class PngSource final : public RowSource {
public:
    PngSource(const ByteReader& reader, const PictureSizeCheck& sizeCheck)
        : reader_(reader), in_(reader) {
        // st_ is a complete member by now, so its destructor frees the libpng structs even when
        // the rest of this constructor throws.
        st_.in = &in_;
        st_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st_.io, OnPngError, OnPngWarning);
        if (st_.png == nullptr)
            throw ImageError(reader_.name() + ": out of memory");
        st_.info = png_create_info_struct(st_.png);
        if (st_.info == nullptr)
            throw ImageError(reader_.name() + ": out of memory");
        // Comes before libpng reads anything, so no chunk length is acted on before it has been
        // compared with the file size.
        checkChunkLengths();
        png_set_read_fn(st_.png, &st_, ReadData);
        // Of the ancillary chunks only tRNS and iCCP are used: libpng skips the others without
        // reading them into memory (a text chunk claims up to 2 GB, a compressed one may inflate
        // without end). The iCCP profile is inflated within the chunk limit set below.
        static const png_byte kIgnored[] = {
            'b', 'K', 'G', 'D', 0,   'c', 'H', 'R', 'M', 0,   'e', 'X', 'I', 'f', 0,   'g',
            'A', 'M', 'A', 0,   'h', 'I', 'S', 'T', 0,   'i', 'T', 'X', 't', 0,   'o', 'F',
            'F', 's', 0,   'p', 'C', 'A', 'L', 0,   'p', 'H', 'Y', 's', 0,   's', 'B', 'I',
            'T', 0,   's', 'C', 'A', 'L', 0,   's', 'P', 'L', 'T', 0,   's', 'R', 'G', 'B',
            0,   't', 'E', 'X', 't', 0,   't', 'I', 'M', 'E', 0,   'z', 'T', 'X', 't', 0};
        // Each entry takes five bytes, four letters and a zero, hence the division: 80 bytes name
        // 16 chunks.
        png_set_keep_unknown_chunks(st_.png, PNG_HANDLE_CHUNK_NEVER, kIgnored,
                                    static_cast<int>(sizeof kIgnored / 5));
        png_set_user_limits(st_.png, kMaxPictureSide, kMaxPictureSide);
        png_set_chunk_malloc_max(st_.png, 8u << 20);
        // Last, because it already reads through the callback and depends on the limits set above.
        open(sizeCheck);
    }
    PngSource(const PngSource&) = delete;
    PngSource& operator=(const PngSource&) = delete;

    const PixelLayout& layout() const override { return layout_; }
    const PictureMetadata& metadata() const override { return metadata_; }

    void readRow(std::uint8_t* out) override {
        if (next_ >= layout_.height)
            throw DecodeError(reader_.name() + ": read past the last row");
        // Without alpha the row is decoded straight into the caller's buffer; with alpha it needs
        // four bytes a pixel and goes through rgba_ first.
        std::uint8_t* row = alpha_ ? rgba_.data() : out;
        // Filled only for interlaced pictures, whose rows open() has already decoded and checked.
        if (!whole_.empty()) {
            std::memcpy(row, whole_.data() + rawRowBytes_ * static_cast<std::size_t>(next_),
                        rawRowBytes_);
        } else {
            if (!GuardedReadRow(&st_, row))
                fail();
            checkIndices(row);
        }
        if (alpha_)
            FlattenRow(row, out, layout_.width);
        // Moves on only after success, so a row that throws is not counted as read.
        ++next_;
    }

private:
    // To be called right after a guard returned false, since it reports the message that guard
    // left behind.
    [[noreturn]] void fail() const {
        if (st_.io.ioFailed)
            throw ImageError(st_.io.ioMessage);
        throw DecodeError(reader_.name() + ": not a valid PNG picture (" + st_.io.message + ")");
    }

    // Every chunk up to IEND must lie inside the file; libpng would otherwise believe a length of
    // up to 2 GB and allocate for it. Adds up the image data on the way.
    void checkChunkLengths() {
        const std::uint64_t size = reader_.size();
        // Skips the eight signature bytes, which libpng checks itself when it reads the header.
        std::uint64_t at = 8;
        while (at + 8 <= size) {
            std::uint8_t head[8];
            reader_.readAt(at, head, 8);
            // Lengths are stored highest byte first: 00 00 01 00 is 256. Widening before the shift
            // keeps a first byte of 128 or more from overflowing an int.
            const std::uint64_t length = std::uint64_t{head[0]} << 24 |
                                         std::uint64_t{head[1]} << 16 |
                                         std::uint64_t{head[2]} << 8 | head[3];
            // The 12 bytes are length, type and checksum, four each. A chunk at 33 with 100 bytes
            // of data needs a file of at least 145 bytes. The 64-bit sum cannot wrap for a 32-bit
            // length.
            if (at + 12 + length > size)
                throw DecodeError(reader_.name() + ": not a valid PNG picture (a chunk of " +
                                  std::to_string(length) + " bytes lies outside the file)");
            // Whatever follows the end chunk is not looked at.
            if (std::memcmp(head + 4, "IEND", 4) == 0)
                return;
            if (std::memcmp(head + 4, "IDAT", 4) == 0)
                imageDataBytes_ += length;
            // For example, the header chunk at 8 holds 13 bytes, so the next chunk starts at 33.
            at += 12 + length;
        }
        // The file ran out before an end chunk was found.
        throw DecodeError(reader_.name() + ": not a valid PNG picture (the file is cut short)");
    }

    // A palette may hold fewer colours than the depth allows: with 10 colours at 4 bits, indices
    // 10 to 15 are refused here, so rows handed out only name colours that exist.
    void checkIndices(const std::uint8_t* row) const {
        if (!layout_.indexed())
            return;
        const std::size_t colours = layout_.palette.size();
        for (int x = 0; x < layout_.width; ++x)
            if (row[x] >= colours)
                throw DecodeError(reader_.name() + ": not a valid PNG picture (palette index " +
                                  std::to_string(row[x]) + " out of range)");
    }

    // The pixels at the file's depth must fit in what the image data can inflate to. (Filter
    // bytes and the padding of rows only add to what the data must hold.)
    void checkImageData(const ReadInfo& info) const {
        const int channels = info.colorType == PNG_COLOR_TYPE_GRAY         ? 1
                             : info.colorType == PNG_COLOR_TYPE_PALETTE    ? 1
                             : info.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                             : info.colorType == PNG_COLOR_TYPE_RGB        ? 3
                                                                           : 4;
        // Widened to 64 bits before multiplying, as the product of the sides and the depth can
        // exceed 32 bits.
        const std::uint64_t pixelBits = std::uint64_t{info.width} * info.height *
                                        static_cast<std::uint64_t>(channels * info.bitDepth);
        // For example, 10000 x 10000 truecolour pixels of 8 bits need 300,000,000 bytes, while
        // 1000 bytes of image data give at most 1001 * 1032 = 1,033,032, so the picture is
        // refused. The added byte is slack in the picture's favour.
        const std::uint64_t mostBytes = (imageDataBytes_ + 1) * kMostInflatedPerByte;
        if (pixelBits / 8 > mostBytes)
            throw DecodeError(reader_.name() + ": not a valid PNG picture (" +
                              std::to_string(info.width) + " x " + std::to_string(info.height) +
                              " pixels need more image data than the file's " +
                              std::to_string(imageDataBytes_) + " bytes)");
    }

    // The order matters: the size checks run before the row buffers are allocated, and the
    // conversions are set up before the row size is compared and any row is read.
    void open(const PictureSizeCheck& sizeCheck) {
        ReadInfo info;
        if (!GuardedReadHeader(&st_, &info))
            fail();
        // Comes before the sides are cast to int below.
        CheckPictureSize(info.width, info.height, reader_.name());
        checkImageData(info);
        if (sizeCheck)
            sizeCheck(static_cast<int>(info.width), static_cast<int>(info.height));
        layout_.width = static_cast<int>(info.width);
        layout_.height = static_cast<int>(info.height);
        // Copied, because libpng frees its profile together with the info struct.
        if (info.profile != nullptr && info.profileSize > 0)
            metadata_.iccProfile.assign(info.profile, info.profile + info.profileSize);
        int passes = 1;
        if (!GuardedSetUp(&st_, &info, &passes))
            fail();
        if (info.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int count = 0;
            png_bytep alpha = nullptr;
            int alphaCount = 0;
            if (!GuardedGetPalette(&st_, &palette, &count, &alpha, &alphaCount))
                fail();
            // Keeps the file's depth although rows carry one index per byte, so a writer can pack
            // them again.
            layout_.bitsPerPixel = info.bitDepth;
            for (int i = 0; i < count; ++i) {
                const Rgb c{palette[i].red, palette[i].green, palette[i].blue};
                // Transparency is settled here once per colour, so indexed rows need no flattening
                // and alpha_ stays false for them.
                layout_.palette.push_back(i < alphaCount ? OverWhite(c, alpha[i]) : c);
            }
        } else {
            layout_.bitsPerPixel = 24;
            // Must match the conversions chosen in GuardedSetUp: a fourth channel comes from an
            // alpha colour type or from a transparent colour.
            alpha_ = (info.colorType & PNG_COLOR_MASK_ALPHA) != 0 || info.transparentColour;
        }
        rawRowBytes_ = alpha_ ? static_cast<std::size_t>(layout_.width) * 4 : layout_.rowBytes();
        // The row buffers are sized from rawRowBytes_, so a libpng row of another size would not
        // fit them; this is settled before the first row is read.
        if (png_get_rowbytes(st_.png, st_.info) != rawRowBytes_)
            throw DecodeError(reader_.name() + ": not a valid PNG picture (unexpected row size)");
        if (alpha_)
            rgba_.resize(rawRowBytes_);
        // Costs memory for the whole picture, and the decoding happens while opening rather than
        // in readRow().
        if (passes > 1) {
            // Interlaced pictures arrive in passes over the whole picture.
            whole_.resize(rawRowBytes_ * static_cast<std::size_t>(layout_.height));
            // Every pass visits every row, and libpng sets only the pixels belonging to that pass,
            // so each row must keep its buffer from one pass to the next.
            for (int pass = 0; pass < passes; ++pass)
                for (int y = 0; y < layout_.height; ++y)
                    if (!GuardedReadRow(&st_,
                                        whole_.data() + rawRowBytes_ * static_cast<std::size_t>(y)))
                        fail();
            // Checked once after the last pass, since rows are only partly filled before it.
            for (int y = 0; y < layout_.height; ++y)
                checkIndices(whole_.data() + rawRowBytes_ * static_cast<std::size_t>(y));
        }
    }

    // Held by reference: the reader must outlive this source.
    const ByteReader& reader_;
    SequentialReader in_;
    // Declared after in_, which it points to, so it is destroyed first.
    ReadState st_;
    PixelLayout layout_;
    PictureMetadata metadata_;
    bool alpha_ = false;          // rows come with alpha and are flattened
    std::size_t rawRowBytes_ = 0; // a row as libpng hands it over
    std::vector<std::uint8_t> rgba_;
    std::vector<std::uint8_t> whole_;
    std::uint64_t imageDataBytes_ = 0;
    int next_ = 0;
};

} // namespace

// The header and the palette, and for interlaced pictures all rows, are decoded here, so a bad
// file may fail before the first row is asked for.
std::unique_ptr<RowSource> OpenPng(const ByteReader& reader, const PictureSizeCheck& sizeCheck) {
    return std::make_unique<PngSource>(reader, sizeCheck);
}

// ---- writing -----------------------------------------------------------------------------------
// libpng writes the signature, the header and the palette. The rows are filtered (Sub) and
// deflated here, on several threads (see ParallelDeflate), and handed to libpng as IDAT chunks.

struct PngWriter::State {
    // libpng and the deflater's sink both keep the address of this state. It lives on the heap
    // behind state_, so that address does not change.
    PngIo io;
    FileOutput* out = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::unique_ptr<ParallelDeflate> deflate;
    std::vector<std::uint8_t> packed;   // one row at the file's depth
    std::vector<std::uint8_t> filtered; // filter byte and the Sub-filtered row
    std::vector<std::uint8_t> pending;  // compressed bytes not yet in a chunk
    int width = 0;
    int depth = 8;
    bool indexed = false;
    // Distance to the left neighbour in the Sub filter. It is 1 for all indexed depths, since
    // below 8 bits the filter works on whole bytes.
    std::size_t bytesPerPixel = 3;
    ~State() {
        // Waits for blocks still being compressed but emits nothing, so a writer dropped before
        // finish() leaves a PNG without its end chunk.
        deflate.reset();
        if (png != nullptr)
            png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    }
};

namespace {

constexpr std::size_t kMaxIdat = 65535;
const png_byte kIdat[5] = {'I', 'D', 'A', 'T', 0};
const png_byte kIend[5] = {'I', 'E', 'N', 'D', 0};

// Follows the same pattern as ReadData: save the text, leave the handler, then raise the libpng
// error.
void WriteData(png_structp png, png_bytep data, size_t n) {
    auto* st = static_cast<PngWriter::State*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        st->out->write(data, n);
    } catch (const std::exception& e) {
        std::snprintf(st->io.ioMessage, sizeof st->io.ioMessage, "%s", e.what());
        st->io.ioFailed = true;
        failed = true;
    }
    if (failed)
        png_error(png, "write error");
}

// Has to be passed although it does nothing: given a null flush function, libpng falls back to its
// own, which takes the io pointer for a FILE.
void FlushData(png_structp) {}

bool GuardedWriteHeader(PngWriter::State* st, const PixelLayout* layout, const png_color* palette,
                        int colours, const std::span<const std::uint8_t>* profile) {
    if (setjmp(png_jmpbuf(st->png)))
        return false;
    png_structp png = st->png;
    const bool indexed = layout->indexed();
    // The depth and colour type declared here must agree with how writeRow() packs its rows,
    // because libpng never sees those rows as such.
    png_set_IHDR(png, st->info, static_cast<png_uint_32>(layout->width),
                 static_cast<png_uint_32>(layout->height), indexed ? layout->bitsPerPixel : 8,
                 indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (indexed)
        png_set_PLTE(png, st->info, palette, colours);
    // libpng checks the profile against the picture and leaves it out, with a warning, when it
    // does not fit.
    if (!profile->empty() && profile->size() <= PNG_UINT_31_MAX)
        png_set_iCCP(png, st->info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, profile->data(),
                     static_cast<png_uint_32>(profile->size()));
    // Writes the signature and everything that goes before the image data, so the palette and the
    // profile have to be set by now.
    png_write_info(png, st->info);
    return true;
}

bool GuardedWriteChunk(PngWriter::State* st, const png_byte* name, const std::uint8_t* data,
                       std::size_t size) {
    if (setjmp(png_jmpbuf(st->png)))
        return false;
    // libpng adds the length and the checksum around the data.
    png_write_chunk(st->png, name, data, size);
    return true;
}

[[noreturn]] void WriteFailed(const PngWriter::State& st) {
    if (st.io.ioFailed)
        throw ImageError(st.io.ioMessage);
    throw EncodeError(st.out->path() + ": the PNG encoder failed (" + st.io.message + ")");
}

void WriteChunk(PngWriter::State& st, const png_byte* name, const std::uint8_t* data,
                std::size_t size) {
    if (!GuardedWriteChunk(&st, name, data, size))
        WriteFailed(st);
}

// Compressed bytes arrive in order; full chunks go out at once, the rest waits.
void TakeCompressed(PngWriter::State& st, const std::uint8_t* data, std::size_t size) {
    // For example, 60000 waiting bytes and 80000 new ones make 140000: two chunks of 65535 go out
    // and 8930 bytes stay. Chunk borders need not match deflate blocks, as a decoder joins the
    // IDAT data.
    st.pending.insert(st.pending.end(), data, data + size);
    std::size_t at = 0;
    while (st.pending.size() - at >= kMaxIdat) {
        WriteChunk(st, kIdat, st.pending.data() + at, kMaxIdat);
        at += kMaxIdat;
    }
    // Cut once after the loop, so the remaining bytes are moved only one time.
    st.pending.erase(st.pending.begin(), st.pending.begin() + static_cast<long>(at));
}

// The deflater calls its sink from within write() and finish(), so an ImageError from writing a
// chunk passes through here and is kept as it is. Other exceptions, such as those for zlib
// failures, become an EncodeError naming the file.
template <class F> void Compressing(const PngWriter::State& st, F&& f) {
    try {
        f();
    } catch (const ImageError&) {
        throw;
    } catch (const std::exception& e) {
        throw EncodeError(st.out->path() + ": the PNG encoder failed (" + e.what() + ")");
    }
}

} // namespace

PngWriter::PngWriter(const PixelLayout& layout, FileOutput& out,
                     std::span<const std::uint8_t> iccProfile)
    : state_(std::make_unique<State>()) {
    State& st = *state_;
    st.out = &out;
    if (layout.width <= 0 || layout.height <= 0)
        throw EncodeError(out.path() + ": the picture has no pixels");
    // A depth of 4 bits, for instance, allows 1 to 16 colours.
    if (layout.indexed() &&
        (layout.palette.empty() || layout.palette.size() > (1u << layout.bitsPerPixel)))
        throw EncodeError(out.path() + ": the palette does not fit the depth");
    st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st.io, OnPngError, OnPngWarning);
    if (st.png == nullptr)
        throw ImageError(out.path() + ": out of memory");
    st.info = png_create_info_struct(st.png);
    if (st.info == nullptr)
        throw ImageError(out.path() + ": out of memory");
    png_set_write_fn(st.png, &st, WriteData, FlushData);
    // Turns errors libpng regards as benign into warnings, which OnPngWarning drops. Needed before
    // the header is written, where the profile is examined.
    png_set_benign_errors(st.png, 1);
    // Only needed until the header is written, as png_set_PLTE copies the colours.
    std::vector<png_color> palette;
    for (const Rgb& c : layout.palette)
        palette.push_back(png_color{c.r, c.g, c.b});
    if (!GuardedWriteHeader(&st, &layout, palette.data(), static_cast<int>(palette.size()),
                            &iccProfile))
        WriteFailed(st);

    st.width = layout.width;
    st.indexed = layout.indexed();
    st.depth = st.indexed ? layout.bitsPerPixel : 8;
    st.bytesPerPixel = st.indexed ? 1 : 3;
    // Rows start on a byte border, so the bits are rounded up: 10 pixels at 4 bits take 5 bytes,
    // at 1 bit they take 2.
    const std::size_t rowBytes =
        st.indexed
            ? (static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(st.depth) + 7) / 8
            : static_cast<std::size_t>(layout.width) * 3;
    st.packed.resize(rowBytes);
    st.filtered.resize(rowBytes + 1);
    // Level 7 agrees with the fixed stream header that ParallelDeflate writes. Capturing st by
    // reference works because the state owns the deflater and so outlives it.
    st.deflate = std::make_unique<ParallelDeflate>(
        7, Z_FILTERED, CompressionThreads(),
        [&st](const std::uint8_t* data, std::size_t size) { TakeCompressed(st, data, size); });
}

// Defined here because destroying the unique_ptr needs the complete State.
PngWriter::~PngWriter() = default;

// Takes one byte per index for indexed pictures, whatever the depth, and three bytes per pixel
// otherwise.
void PngWriter::writeRow(const std::uint8_t* row) {
    State& st = *state_;
    const std::uint8_t* p = row;
    if (st.indexed && st.depth < 8) {
        // Pixels are ORed in below, so the previous row has to be cleared; the padding bits at the
        // end stay zero too.
        std::fill(st.packed.begin(), st.packed.end(), 0);
        const int perByte = 8 / st.depth;
        // The leftmost pixel takes the highest bits. At depth 2, x = 5 falls into byte 1 with a
        // shift of 8 - 2 * 2 = 4. An index must be below 1 << depth, or it would run into its
        // neighbour's bits.
        for (int x = 0; x < st.width; ++x)
            st.packed[static_cast<std::size_t>(x / perByte)] |=
                static_cast<std::uint8_t>(row[x] << (8 - st.depth * (x % perByte + 1)));
        p = st.packed.data();
    }
    // packed has the size of a row even when its contents are not used, so this holds for 8-bit
    // rows as well.
    const std::size_t n = st.packed.size();
    const std::size_t bpp = st.bytesPerPixel;
    std::uint8_t* f = st.filtered.data();
    f[0] = 1; // Sub
    // The first pixel has no left neighbour and is stored unchanged.
    for (std::size_t i = 0; i < bpp && i < n; ++i)
        f[i + 1] = p[i];
    // Differences wrap modulo 256: 3 after 200 is stored as 59, and a decoder gets 59 + 200 = 259,
    // that is 3. The neighbour is taken from the unfiltered row, hence the separate buffer.
    for (std::size_t i = bpp; i < n; ++i)
        f[i + 1] = static_cast<std::uint8_t>(p[i] - p[i - bpp]);
    // The deflater copies the bytes into its block, so the buffer is free for the next row.
    Compressing(st, [&] { st.deflate->write(f, n + 1); });
}

// To be called once, after the last row. The deflater's remaining output passes through
// TakeCompressed first, which leaves less than one full chunk for the final IDAT.
void PngWriter::finish() {
    State& st = *state_;
    Compressing(st, [&] { st.deflate->finish(); });
    if (!st.pending.empty())
        WriteChunk(st, kIdat, st.pending.data(), st.pending.size());
    st.pending.clear();
    // Written by hand: the rows did not go through libpng's row functions, so its png_write_end
    // would find no image data and fail.
    WriteChunk(st, kIend, nullptr, 0);
}

} // namespace vimbra
