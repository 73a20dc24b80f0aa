#pragma once
#include <stdexcept>
#include <string>

namespace vimbra {

// Every failure of the picture code is an ImageError whose message names the file.
// - DecodeError: the picture data was refused (corrupt, truncated, absurd or unsupported).
// - EncodeError: an encoder refused the bitmap it was given.
// - a plain ImageError: the file could not be opened, read, written or renamed, or a setting
//   did not hold what it must.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DecodeError : public ImageError {
public:
    using ImageError::ImageError;
};

class EncodeError : public ImageError {
public:
    using ImageError::ImageError;
};

} // namespace vimbra
