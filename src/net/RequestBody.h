#pragma once
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vimbra {

// The body of a POST, read piece by piece while it goes out, so that a large picture is never
// held in memory. read() and rewind() run on the transfer thread; nothing else touches the body
// while a request runs.
class RequestBody {
public:
    virtual ~RequestBody() = default;
    // The exact number of bytes read() delivers from the start to the end.
    virtual std::uint64_t size() const = 0;
    // Copies up to max next bytes into buffer: the count, 0 at the end, -1 when a source fails
    // (a file that shrank or cannot be read).
    virtual std::int64_t read(char* buffer, std::size_t max) = 0;
    // Back to the first byte (a redirect that repeats the POST).
    virtual bool rewind() = 0;
};

// A file descriptor opened for reading, closed on destruction.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ~ReadOnlyFile();

    // Opens the file and reads its size; false (and the reason in error) when it cannot.
    bool open(const QString& path, QString* error);
    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }

private:
    void close();
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// A body made of bytes in memory and whole files, in order. The files are opened (and their
// sizes taken) when they are added and read when the body goes out.
class SegmentedBody final : public RequestBody {
public:
    void addBytes(const QByteArray& bytes);
    // False (with the reason in error) when the file cannot be opened.
    bool addFile(const QString& path, QString* error);

    std::uint64_t size() const override { return size_; }
    std::int64_t read(char* buffer, std::size_t max) override;
    bool rewind() override;

private:
    struct Segment {
        QByteArray bytes;
        ReadOnlyFile file;
        bool isFile = false;
        std::uint64_t length = 0;
    };
    std::vector<Segment> segments_;
    std::uint64_t size_ = 0;
    std::size_t index_ = 0;
    std::uint64_t offset_ = 0; // within segments_[index_]
};

} // namespace vimbra
