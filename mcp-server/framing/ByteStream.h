#pragma once

#include <cstddef>
#include <span>

namespace kestrovane::mcpserver::framing {

// A source of bytes. read fills at least one byte of buffer and returns how many, returns 0 only at the
// end of the stream, and throws a ServerError when reading fails.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    virtual std::size_t read(std::span<char> buffer) = 0;
};

// A sink of bytes. write hands over some of bytes and returns how many it took; it throws a ServerError
// when writing fails.
class ByteWriter {
public:
    virtual ~ByteWriter() = default;
    virtual std::ptrdiff_t write(std::span<const char> bytes) = 0;
};

}
