#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vimbra {

// Bytes the partial file's name adds to the final name: ".part" and six random characters.
inline constexpr std::size_t kPartialNameExtraBytes = 11;

// A file written beside its final path under a fresh private name ("<path>.partXXXXXX") and
// renamed into place by commit(), so that a failure or a crash never leaves a half-written file
// where a good one stood. Without commit() the partial file is removed; the partial file of a run
// that was killed is removed by a later run (RemoveStalePartFiles, done once per folder and run
// before the first file is written there). Writes are buffered. Errors throw ImageError naming
// the final path.
class FileOutput {
public:
    explicit FileOutput(std::string path);
    ~FileOutput();
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    void write(const void* data, std::size_t n);
    // Bytes written so far.
    std::uint64_t size() const { return written_; }
    // Flushes, closes and renames the file into place (replacing what was there).
    void commit();
    const std::string& path() const { return path_; }

private:
    void flush();
    [[noreturn]] void fail(const char* what);

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
};

// Removes the partial files that earlier runs left in the folder: files named like a FileOutput's
// partial file, owned by this user, last written before this run began and not held by a live
// writer (a FileOutput holds a lock on its partial file while it writes). Other files, links and
// folders are left alone. Returns how many files were removed.
int RemoveStalePartFiles(const std::string& folder);

} // namespace vimbra
