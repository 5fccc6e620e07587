// Errors of the graphics converter as values: what failed and in which file.
#pragma once

#include "core/file_error.h"

#include <optional>
#include <string>
#include <utility>

namespace faldrane::gfx {

enum class GfxErrorKind {
    CannotRead,     // a file could not be opened or read
    CannotWrite,    // a file could not be written
    CorruptPng,     // not a PNG, or libpng rejected it
    WrongSize,      // a picture or an unpacked block has the wrong dimensions or length
    TooManyColours, // more colours than the block can hold
    BadStream,      // an LZ77 stream that is truncated, overruns or refers before its start
    TooLarge,       // data longer than the LZ77 header can describe
};

// A failure of the converter: the file concerned (or a caller's label for data in memory; may
// be empty), what is wrong with it, and which kind of failure it is.
struct GfxError : FileError {
    GfxErrorKind kind = GfxErrorKind::CannotRead;
    GfxError() = default;
    GfxError(GfxErrorKind kind, std::string path, std::string reason)
        : FileError{std::move(path), std::move(reason)}, kind(kind) {}
};

// A value or the error that prevented it.
template <typename T> class GfxResult {
  public:
    GfxResult(T value) : m_value(std::move(value)) {}
    GfxResult(GfxError error) : m_error(std::move(error)) {}

    explicit operator bool() const { return m_value.has_value(); }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    // Only meaningful when the result holds no value.
    const GfxError& error() const { return m_error; }

  private:
    std::optional<T> m_value;
    GfxError m_error;
};

struct Done {};
// The result of an operation that yields nothing but success or an error.
using GfxStatus = GfxResult<Done>;

} // namespace faldrane::gfx
