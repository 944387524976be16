// The content of a file being stored, as its record holds it: cut, or filled
// up with zeros, to the size read when the file was opened, so the record
// stays well-formed when the file changes meanwhile. The file may be read
// twice (a compress attempt given up, then the stored form); each byte still
// reaches the data hook once, in file order, counted by the highest offset
// handed on so far. The content hash starts again with every read from the
// first byte, so it is the hash of the bytes the record finally holds, even
// where the file changed between the two reads.
#pragma once

#include <functional>
#include <span>

#include "archive/ChecksumTrailer.h"
#include "codec/LZSHStream.h"
#include "platform/FileHandle.h"

class TFileContentReader : public LZSHReader {
public:
    using DataHook = std::function<void(std::span<const char> bytes)>;

    // `onData` may be empty; file, hasher and hook must outlive the reader,
    // which starts the hasher afresh.
    TFileContentReader(TFileHandle& file, int32_t size, TContentHasher& hasher, const DataHook& onData);

    // Bytes copied, 0 once the recorded size is reached, -1 on a read error.
    std::ptrdiff_t Read(uint8_t* buffer, std::size_t size) override;
    // Back to the first byte, with the hash started afresh; false when the file cannot go there.
    bool Rewind();
    // Once the recorded size has been read: whether the file turned out shorter or longer.
    bool SizeChanged();

private:
    void Pass(const uint8_t* bytes, int64_t count);

    TFileHandle& file_;
    TContentHasher& hasher_;
    const DataHook& onData_;
    int64_t size_;
    int64_t offset_ = 0;
    int64_t passed_ = 0;  // bytes handed to the hook
    bool shrank_ = false;
};
