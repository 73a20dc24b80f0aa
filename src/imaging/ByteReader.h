#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vimbra {

// Random-access reading of a picture's bytes, from a file or from memory. `name` is the file
// name that error messages carry.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    virtual std::uint64_t size() const = 0;
    // Reads up to n bytes at offset; returns how many were read (fewer only at the end).
    // Throws ImageError on a read error.
    virtual std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const = 0;
    virtual const std::string& name() const = 0;
};

// A file opened for reading; throws ImageError naming the file when it cannot be opened.
std::unique_ptr<ByteReader> OpenFileReader(const std::string& path);
// Bytes held by the caller, who keeps them alive while the reader is used.
std::unique_ptr<ByteReader> MemoryReader(const std::uint8_t* data, std::size_t size,
                                         std::string name);

// Reads the bytes in sequence (the codecs' input callbacks use it).
class SequentialReader {
public:
    explicit SequentialReader(const ByteReader& reader) : reader_(reader) {}
    std::size_t read(void* buffer, std::size_t n) {
        const std::size_t got = reader_.readAt(offset_, buffer, n);
        offset_ += got;
        return got;
    }
    void skip(std::uint64_t n) { offset_ += n; }
    std::uint64_t offset() const { return offset_; }

private:
    const ByteReader& reader_;
    std::uint64_t offset_ = 0;
};

} // namespace vimbra
